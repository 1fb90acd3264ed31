#pragma once

// Plain direct-form versions of the decoder's FIR kernels, written the obvious way (shift the
// history by one, take the new sample in at element 0, sum every tap) as an independent reference
// for the engine's kernels in the tests and as the baseline of the decoder benchmark.

#include "dsp/DecoderKernels.h"

#include <cstddef>
#include <cstring>

/** A bank of four FIRs of n taps with their own histories (element 0 the newest). */
template <int n>
struct DirectFormFirBank
{
    float coefficients[4][static_cast<std::size_t> (n)] {};
    float histories[4][static_cast<std::size_t> (n)] {};

    /** Filters one sample of channel c. */
    float process (int c, float sample)
    {
        auto& h = histories[c];

        for (int k = n - 1; k > 0; --k)
            h[k] = h[k - 1];

        h[0] = sample;
        float sum = 0.0f;

        for (int k = 0; k < n; ++k)
            sum += coefficients[c][k] * h[k];

        return sum;
    }
};

/** The binaural rendering: four 512-tap FIRs, both ears from the same filters. */
struct DirectFormBinaural
{
    static constexpr float outputGain = 1.1220185f; // +1 dB

    DirectFormFirBank<binauralTapCount> firs;

    /** filters: the four rows W, X, Y, Z. */
    explicit DirectFormBinaural (const float (*filters)[binauralTapCount])
    {
        std::memcpy (firs.coefficients, filters, sizeof (firs.coefficients));
    }

    void process (const float* input, float* output)
    {
        for (int f = 0; f < decodeBlockSize; ++f)
        {
            float s[4];

            for (int c = 0; c < 4; ++c)
                s[c] = firs.process (c, input[4 * f + c]);

            output[6 * f] = (s[0] + s[1] + s[2] + s[3]) * outputGain;
            output[6 * f + 1] = (s[0] + s[1] - s[2] + s[3]) * outputGain;
        }
    }
};

/** The correction filter: filter 0 on W, filter 1 on X, Y and Z. */
struct DirectFormSpatialEq
{
    DirectFormFirBank<spatialEqTapCount> firs;

    /** filters: filter 0 (W) and filter 1 (X, Y, Z). */
    explicit DirectFormSpatialEq (const float (*filters)[spatialEqTapCount])
    {
        for (int c = 0; c < 4; ++c)
            std::memcpy (firs.coefficients[c], filters[c == 0 ? 0 : 1], sizeof (firs.coefficients[c]));
    }

    void process (float* block)
    {
        for (int c = 0; c < 4; ++c)
            for (int f = 0; f < decodeBlockSize; ++f)
                block[4 * f + c] = firs.process (c, block[4 * f + c]);
    }
};
