#pragma once

// Levels of sine tones in rendered audio, for the rate-conversion tests and resample-bench:
// a windowed single-frequency DFT (a Goertzel-style evaluation at any frequency, not only at bin
// centres) and the least-squares removal of a tone of known frequency.

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace tones
{
constexpr double pi = 3.14159265358979323846;

/** A sine of amplitude `amplitude` at `frequencyHz`, sampled at `rateHz`, at a frame. */
inline float sine (double amplitude, double frequencyHz, double rateHz, long long frame)
{
    // The phase is reduced in whole cycles first, so that it keeps its precision late in a file.
    const double cycles = std::fmod ((double) frame * frequencyHz / rateHz, 1.0);
    return (float) (amplitude * std::sin (2.0 * pi * cycles));
}

/** A recording's signal (channel, frame) in which channel c is the sum of sines of the amplitude at
    the frequencies channelTones[c], sampled at rateHz. */
inline std::function<float (int, long long)>
    sumOfTones (std::vector<std::vector<double>> channelTones, double amplitude, double rateHz)
{
    return [channelTones = std::move (channelTones), amplitude, rateHz] (int channel, long long frame)
    {
        float sum = 0.0f;

        for (const double frequency : channelTones[(size_t) channel])
            sum += sine (amplitude, frequency, rateHz, frame);

        return sum;
    };
}

inline double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

/** The amplitude of the component at frequencyHz in length samples, through a four-term
    Blackman-Harris window: its side lobes lie 92 dB down, so tones more than about five window
    lengths' worth of bandwidth (5 / duration) away, and the tone's own negative frequency, bias
    the estimate by less than 0.001 dB. */
inline double toneAmplitude (const float* samples, int length, double frequencyHz, double rateHz)
{
    constexpr double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
    const double step = 2.0 * pi * frequencyHz / rateHz;
    double re = 0.0, im = 0.0, windowSum = 0.0;

    for (int n = 0; n < length; ++n)
    {
        const double x = 2.0 * pi * n / (length - 1);
        const double w = a0 - a1 * std::cos (x) + a2 * std::cos (2.0 * x) - a3 * std::cos (3.0 * x);
        re += w * samples[n] * std::cos (step * n);
        im -= w * samples[n] * std::sin (step * n);
        windowSum += w;
    }

    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

inline double rms (const float* samples, int length)
{
    double sum = 0.0;

    for (int n = 0; n < length; ++n)
        sum += (double) samples[n] * samples[n];

    return std::sqrt (sum / length);
}

/** What is left of length samples after the sine at frequencyHz that fits them best (least
    squares, any amplitude and phase) is taken away: everything the signal holds besides that
    tone. In dB below the fitted tone's level; THD+N for a pure tone in. */
inline double residualBelowToneDb (const float* samples, int length, double frequencyHz, double rateHz)
{
    const double step = 2.0 * pi * frequencyHz / rateHz;
    double cc = 0.0, ss = 0.0, cs = 0.0, xc = 0.0, xs = 0.0;

    for (int n = 0; n < length; ++n)
    {
        const double c = std::cos (step * n), s = std::sin (step * n);
        cc += c * c;
        ss += s * s;
        cs += c * s;
        xc += samples[n] * c;
        xs += samples[n] * s;
    }

    const double determinant = cc * ss - cs * cs;
    const double a = (xc * ss - xs * cs) / determinant;
    const double b = (xs * cc - xc * cs) / determinant;
    double residual = 0.0, tone = 0.0;

    for (int n = 0; n < length; ++n)
    {
        const double fitted = a * std::cos (step * n) + b * std::sin (step * n);
        residual += (samples[n] - fitted) * (samples[n] - fitted);
        tone += fitted * fitted;
    }

    return 10.0 * std::log10 (residual / tone);
}

/** count frequencies from lowestHz to highestHz, evenly spaced on a logarithmic scale. */
inline std::vector<double> logSpaced (double lowestHz, double highestHz, int count)
{
    std::vector<double> frequencies;

    for (int i = 0; i < count; ++i)
        frequencies.push_back (lowestHz * std::pow (highestHz / lowestHz, (double) i / (count - 1)));

    return frequencies;
}
} // namespace tones
