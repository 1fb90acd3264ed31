#pragma once

// The one block layout that playback, export and conversion share with the decoder.

/** Frames in one processing block: every recording that is decoded goes through the decoder in
    blocks of this many frames. */
constexpr int decodeBlockSize = 64;

/** Floats per frame of an input block: the first four channels of the recording, interleaved
    (sample k of frame f at inputFrameStride f + k; after conversion FuMa W, X, Y, Z). */
constexpr int inputFrameStride = 4;

/** Floats per frame of an output block: six slots (channel c of frame f at outputFrameStride f + c),
    of which the first 2 or 6 are meaningful. */
constexpr int outputFrameStride = 6;

constexpr int inputBlockFloats = decodeBlockSize * inputFrameStride;
constexpr int outputBlockFloats = decodeBlockSize * outputFrameStride;
