#pragma once

#include "dsp/BlockLayout.h"
#include "dsp/DecoderTables.h"

// The decoding kernels: A-format conversion, the Ambisonics correction filter, the binaural and the
// 5.1 rendering of one 64-frame block, and the coefficient sets they run with.
//
// Block layouts: an input block is 64 frames of 4 interleaved floats (sample k of frame f at 4 f + k;
// after conversion FuMa W, X, Y, Z); an output block is 64 frames of 6 floats (channel c of frame f
// at 6 f + c). Two-channel renderings write slots 0 and 1 and leave slots 2..5 as they were.
//
// Coefficients and filter memories are one process-wide KernelState, all zero at program start, so
// that until the first load the correction filter (when on), the binaural and the 5.1 kernels output
// zeros. Each kernel's memory advances only in the blocks that run it; loading a coefficient set
// clears every memory and touches nothing else. The state is not synchronised: playback, export and
// conversion take turns through audioEnabled, so only one thread uses it at a time; the player
// clears the memories between recordings while its device callback is kept out by its own lock.
// The kernels use fixed arrays only: no allocation, no lock, no call out.

/** 0 for exactly 44100, 1 for 48000, 2 for 96000, 3 for any other rate (no tolerance: 44100.5 gives 3). */
int decoderRateIndexFor (double sampleRate);

/** The coefficient set (0..2) that serves a rate: the one of the nearest of 44100, 48000 and
    96000 Hz (22050 → 0, 64000 → 1, 88200 and 192000 → 2); any value, even zero or NaN, gives a set. */
int nearestDecoderTableSet (double sampleRate);

/** Installs the set of that index and clears every filter memory; installedDecoderRateIndex then
    gives the index. Index 3 (any other rate) carries no rate, so it installs the 48000 Hz set; a
    caller that knows the rate uses loadDecoderTablesForRate instead. An index outside 0..3 is taken
    as 3. [message thread, never while the audio thread may render] */
void loadDecoderTables (int rateIndex);

/** Installs the set of the nearest rate and records decoderRateIndexFor (sampleRate), so that an
    88200 Hz rate runs with the 96000 Hz set and still records 3. [message thread, as above] */
void loadDecoderTablesForRate (double sampleRate);

/** Clears every filter memory (the binaural FIRs', the LFE low-pass', the correction filter's)
    and keeps the coefficient set: what is rendered next starts from silence, as after a load, so
    that nothing of one recording rings on into the next. [message thread, while nothing renders
    with the process-wide state: inside a ScopedAudioRenderingPause, or holding the lock under which
    the player's device callback decodes (see AudioPlayer)] */
void clearDecoderMemories() noexcept;

/** The rate index recorded by the last load; 0 before the first. [any thread that may render] */
int installedDecoderRateIndex();

/** What a load installed: the recorded rate index and the coefficient set actually in use (they
    differ only for index 3), so that a job can put back exactly what playback had. */
struct InstalledDecoderTables
{
    int rateIndex = 0;
    int tableSet = 0;
};

/** [any thread that may render] */
InstalledDecoderTables installedDecoderTables();

/** Installs that set again, clearing every filter memory, and records its rate index.
    [message thread, as loadDecoderTables] */
void reinstallDecoderTables (InstalledDecoderTables tables);

/** Turns a block of capsule signals into FuMa B-format for a MicPosition code (0 "Upright",
    1 "Upside Down", 2 "Endfire", 3 "Endfire Invert"); any other code returns at once and leaves the
    output untouched. Input and output may be the same block. Stateless. [any thread] */
void convertAFormatToBFormat (const float* input, float* output, int micPosition);

/** The correction filter: a 64-tap FIR on each channel (W with filter 0, X, Y, Z with filter 1)
    when enabled, an exact copy that leaves the filter memory alone when not. In place allowed.
    [audio thread, or the job that holds the decoder state] */
void applySpatialEq (const float* input, float* output, bool enabled);

/** Headphone rendering through four 512-tap FIRs into slots 0 (left) and 1 (right):
    left = (W' + X' + Y' + Z') × 1.1220185, right = (W' + X' - Y' + Z') × 1.1220185.
    [audio thread, or the job that holds the decoder state] */
void decodeBinaural (const float* input, float* output);

/** 5.1 rendering into slots 0..5 (L, R, C, LFE, Ls, Rs): five virtual cardioids and a 120 Hz
    low-pass of W for the LFE. [audio thread, or the job that holds the decoder state] */
void decodeSurround (const float* input, float* output);

/** Rows L, R, C, Ls, Rs; columns the weights of W, X, Y, Z. */
extern const float surroundMatrix[5][4];

/** Per rate set: b0, b1, b2, a1, a2 of the LFE low-pass, y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2
    (the feedback coefficients carry the sign under which they are added). */
extern const float lfeFilterCoefficients[numDecoderRateSets][5];

//==============================================================================
// The kernel state itself, and the kernels on an explicit state: the functions above run these on
// the one process-wide state. A separate state serves tests and benchmarks that compare runs.

/** The coefficients a load copies into a state: the shipped tables of one rate set, or others
    (tests install known filters through this). */
struct DecoderTableSet
{
    const float (*binaural)[binauralTapCount]; // [4]: W, X, Y, Z
    const float (*spatialEq)[spatialEqTapCount]; // [2]: filter 0 for W, filter 1 for X, Y, Z
    const float (*surround)[4]; // [5]
    const float* lfe; // [5]
};

/** The shipped tables of a set 0..2. */
DecoderTableSet decoderTableSet (int tableSet);

/** Kernel coefficients and filter memories. All zero is the state before the first load. */
struct KernelState
{
    static constexpr int binauralPartitionCount = binauralTapCount / decodeBlockSize;
    static constexpr int binauralFftSize = 2 * decodeBlockSize;
    static constexpr int binauralSpectrumBins = binauralFftSize / 2 + 1;
    static constexpr int binauralSpectrumStride = 72; // bins padded to whole 32-byte rows

    /** The non-redundant half of the spectrum of a real signal of binauralFftSize samples, bins
        0 .. binauralSpectrumBins - 1; the padding bins after them stay zero, so that the kernel can
        run over whole vectors. */
    struct HalfSpectrum
    {
        alignas (32) float re[binauralSpectrumStride] {};
        alignas (32) float im[binauralSpectrumStride] {};
    };

    int decoderRateIndex = 0; // 0..3, recorded by the last load
    int tableSet = 0; // the shipped set installed by the last load; -1 for other coefficients

    float binauralCoefficients[4][binauralTapCount] {}; // W, X, Y, Z as installed
    float surroundCoefficients[5][4] {};
    float lfeCoefficients[5] {}; // b0, b1, b2, a1, a2
    float lfeX1 = 0, lfeX2 = 0, lfeY1 = 0, lfeY2 = 0; // last two inputs and outputs of the LFE biquad
    float eqCoefficients[4][spatialEqTapCount] {}; // W: filter 0; X, Y, Z: filter 1
    float eqHistories[4][spatialEqTapCount] {}; // last 64 inputs of W, X, Y, Z, element 0 the newest

    /** The binaural FIRs run as a uniformly partitioned convolution: 8 partitions of 64 taps, each
        applied in the frequency domain to the spectrum of the input block it weighs, with no added
        latency. Its memory, the equivalent of the last 512 inputs of each channel, is the previous
        input block and the spectra of the last 8 two-block windows. */
    struct BinauralMemory
    {
        // Spectrum of partition p of each filter (taps 64 p .. 64 p + 63 followed by 64 zeros),
        // pre-scaled by 1 / (2 × binauralFftSize) for the transforms of the block.
        HalfSpectrum filterSpectra[binauralPartitionCount][4];

        // Partitions from this one on are zero in all four filters and are skipped.
        int activePartitions = 0;

        // The last two input blocks by channel, the newest in slot newestInput % 2.
        alignas (32) float recentInputs[2][4][decodeBlockSize] {};

        // Ring of the window spectra (scaled by 2), newestInput the latest; partition p meets the
        // window taken p blocks ago.
        HalfSpectrum inputSpectra[binauralPartitionCount][4];
        int newestInput = 0;
    } binaural;
};

/** The process-wide state that the kernels without a state argument use.
    [the one thread that may render at the time: see audioEnabled] */
KernelState& decoderKernelState();

/** Installs the given coefficients into a state and clears its memories, recording the rate index
    given (anything outside 0..3 as 3) and tableSet -1. */
void loadDecoderTables (KernelState& state, const DecoderTableSet& tables, int rateIndex);
void loadDecoderTables (KernelState& state, int rateIndex);
void loadDecoderTablesForRate (KernelState& state, double sampleRate);
void clearDecoderMemories (KernelState& state) noexcept;

void applySpatialEq (KernelState& state, const float* input, float* output, bool enabled);
void decodeBinaural (KernelState& state, const float* input, float* output);
void decodeSurround (KernelState& state, const float* input, float* output);
