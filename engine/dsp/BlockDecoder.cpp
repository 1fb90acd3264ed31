/*
 * Turns one block of recorded four-channel sound into speaker or headphone channels. A block is
 * first converted in place to W, X, Y, Z order, equalised and, except for custom stereo, rotated;
 * it is then rendered in the chosen output mode. Both halves share the ramps from decoderRamps(),
 * so preparation must come before rendering, once for each block. The remaining functions set up
 * the decoder for a device and guard its render callback.
 */
#include "dsp/BlockDecoder.h"

#include "dsp/DecoderKernels.h"
#include "recording/SRFile.h"

namespace
{
constexpr float ambiXToFuMaW = 0.70794576f; // -3 dB: AmbiX's W is a plane wave's full amplitude
constexpr float stereoGain = 0.3548134f; // -9 dB: two cardioids aimed 45 degrees left and right

// W has no direction and stays as it is. X, Y and Z are copied out first because each new value
// needs all three old ones; the matrix is stored row by row and moves on one step per frame.
void rotate (float* block, Ramp<9>& ramp) noexcept
{
    for (int f = 0; f < decodeBlockSize; ++f)
    {
        auto* frame = block + inputFrameStride * f;
        const auto& m = ramp.current;
        const auto x = frame[1], y = frame[2], z = frame[3];
        frame[1] = m[0] * x + m[1] * y + m[2] * z;
        frame[2] = m[3] * x + m[4] * y + m[5] * z;
        frame[3] = m[6] * x + m[7] * y + m[8] * z;
        ramp.advance();
    }
}

// A source at 45 degrees left has W near 0.708 and X = Y = 0.707, giving about 1.0 on the left and
// 0.5 on the right.
void renderStereo (const float* input, float* output) noexcept
{
    for (int f = 0; f < decodeBlockSize; ++f)
    {
        const auto* in = input + inputFrameStride * f;
        auto* out = output + outputFrameStride * f;
        const auto front = 2.0f * in[0] + in[1];
        out[0] = (front + in[2]) * stereoGain;
        out[1] = (front - in[2]) * stereoGain;
    }
}

float microphone (const float* frame, const std::array<float, 4>& c) noexcept
{
    return c[0] * frame[0] + c[1] * frame[1] + c[2] * frame[2] + c[3] * frame[3];
}

// Each side has its own ramp, advanced once per frame, so coefficient changes glide through the
// block.
void renderMicrophones (const float* input, float* output, Ramp<4>& left, Ramp<4>& right) noexcept
{
    for (int f = 0; f < decodeBlockSize; ++f)
    {
        const auto* in = input + inputFrameStride * f;
        auto* out = output + outputFrameStride * f;
        out[0] = microphone (in, left.current);
        left.advance();
        out[1] = microphone (in, right.current);
        right.advance();
    }
}
} // namespace

void convertAmbiXToFuMa (const float* input, float* output) noexcept
{
    for (int f = 0; f < decodeBlockSize; ++f)
    {
        const auto* in = input + inputFrameStride * f;
        auto* out = output + inputFrameStride * f;
        // AmbiX orders its channels W, Y, Z, X. All four are read before any is written, since
        // prepareBlock passes the same buffer as input and output.
        const auto w = in[0], y = in[1], z = in[2], x = in[3];
        out[0] = w * ambiXToFuMaW;
        out[1] = x;
        out[2] = y;
        out[3] = z;
    }
}

// Overwrites input. An unknown format returns false before the block or the ramps are touched.
bool prepareBlock (const RecordingInfo& recording, float* input, bool eqEnabled, int outputMode) noexcept
{
    switch (recording.format)
    {
        case SourceFormat::fuMa:
            break;
        case SourceFormat::ambiX:
            convertAmbiXToFuMa (input, input);
            break;
        case SourceFormat::ambisonicsA:
            convertAFormatToBFormat (input, input, recording.micPosition);
            break;
        default:
            return false;
    }

    applySpatialEq (input, input, eqEnabled);

    auto& ramps = decoderRamps();
    // Must precede the first use of a ramp in this block: the rotation below and the microphone
    // ramps in renderPreparedBlock.
    ramps.collectStarts();

    if (outputMode != OutputMode::customStereo)
        rotate (input, ramps.rotationRamp);

    return true;
}

// Returns the number of channels rendered; 0 means an unknown mode, with output left unwritten.
int renderPreparedBlock (const float* input, float* output, int outputMode) noexcept
{
    auto& ramps = decoderRamps();

    switch (outputMode)
    {
        case OutputMode::stereo:
            renderStereo (input, output);
            return 2;
        case OutputMode::binaural:
            decodeBinaural (input, output);
            return 2;
        case OutputMode::surround:
            decodeSurround (input, output);
            return 6;
        case OutputMode::customStereo:
            renderMicrophones (input, output, ramps.leftMicRamp, ramps.rightMicRamp);
            return 2;
        default:
            return 0;
    }
}

int decodeRecordingBlock (const RecordingInfo& recording,
                          float* input,
                          float* output,
                          bool eqEnabled,
                          int outputMode) noexcept
{
    if (! prepareBlock (recording, input, eqEnabled, outputMode))
        return 0;

    return renderPreparedBlock (input, output, outputMode);
}

void prepareDecoderForDevice (double deviceSampleRate)
{
    loadDecoderTablesForRate (deviceSampleRate);
}

// The decoder tables are loaded for the device rate before the player is prepared.
void prepareDecoderAndPlayer (juce::AudioSource& player, int samplesPerBlockExpected, double deviceSampleRate)
{
    prepareDecoderForDevice (deviceSampleRate);
    player.prepareToPlay (samplesPerBlockExpected, deviceSampleRate);
}

void renderDeviceBlock (juce::AudioSource& player, const juce::AudioSourceChannelInfo& request)
{
    // Has to stay alive until the player has finished its block, so it is a named local. When
    // rendering is refused, the region is cleared so that no stale samples are played.
    const ScopedDeviceRender render;

    if (render.mayRender())
        player.getNextAudioBlock (request);
    else
        request.clearActiveBufferRegion();
}
