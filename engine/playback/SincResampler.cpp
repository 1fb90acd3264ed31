#include "playback/SincResampler.h"

#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

namespace
{
// The filter's edges, as fractions of the lower of the two rates: flat up to 20 kHz of 44.1 kHz,
// and silent from half the lower rate on, where every image and every alias lies.
constexpr double passbandEdgeFraction = 0.455;
constexpr double stopbandEdgeFraction = 0.5;

// The attenuation the Kaiser window is chosen for. Well beyond what can be heard next to a
// full-scale signal, and still far above the float arithmetic's own error (about -140 dB).
constexpr double stopbandAttenuationDb = 100.0;

/** The zeroth-order modified Bessel function of the first kind, by its power series (which
    converges quickly for the window's arguments, below 15). */
double besselI0 (double x)
{
    const double quarterSquare = 0.25 * x * x;
    double term = 1.0;
    double sum = 1.0;

    for (int k = 1; k < 100 && term > 1.0e-17 * sum; ++k)
    {
        term *= quarterSquare / ((double) k * (double) k);
        sum += term;
    }

    return sum;
}

/** A dot product with eight independent partial sums, which the compiler can keep in vector
    registers without reordering any one sum (no fast-math needed), so that every build gives the
    same bits. */
inline float dotProduct (const float* a, const float* b, int n) noexcept
{
    constexpr int lanes = 8;
    float partial[lanes] = {};
    int i = 0;

    for (; i + lanes <= n; i += lanes)
        for (int l = 0; l < lanes; ++l)
            partial[l] += a[i + l] * b[i + l];

    float rest = 0.0f;

    for (; i < n; ++i)
        rest += a[i] * b[i];

    return ((partial[0] + partial[1]) + (partial[2] + partial[3]))
           + ((partial[4] + partial[5]) + (partial[6] + partial[7])) + rest;
}
} // namespace

SincResampler::Ratio SincResampler::ratioFor (double inputRateHz, double outputRateHz)
{
    jassert (inputRateHz > 0.0 && outputRateHz > 0.0);
    constexpr double largestWholeRate = 1.0e9;

    // Rates are nearly always whole numbers of hertz: their own ratio, in lowest terms.
    if (inputRateHz == std::floor (inputRateHz) && outputRateHz == std::floor (outputRateHz)
        && inputRateHz <= largestWholeRate && outputRateHz <= largestWholeRate)
    {
        const auto in = (juce::int64) inputRateHz;
        const auto out = (juce::int64) outputRateHz;
        const auto divisor = std::gcd (in, out);

        if (out / divisor <= maxPhases)
            return { (int) (out / divisor), (int) (in / divisor) };
    }

    // Otherwise the last convergent of the ratio's continued fraction whose numerator fits: the
    // closest fraction with so small a numerator. It starts from 1 / n, for a ratio below 1 / maxPhases.
    const double target = outputRateHz / inputRateHz;
    constexpr double largestDown = 1 << 24;
    Ratio best { 1, (int) juce::jlimit (1.0, largestDown, std::round (1.0 / target)) };
    juce::int64 upBefore = 0, downBefore = 1, up = 1, down = 0;
    double rest = target;

    for (int term = 0; term < 64; ++term)
    {
        const auto whole = std::floor (rest);

        if (whole > (double) maxPhases)
            break;

        const auto nextUp = (juce::int64) whole * up + upBefore;
        const auto nextDown = (juce::int64) whole * down + downBefore;

        if (nextUp > maxPhases || (double) nextDown > largestDown)
            break;

        if (nextUp > 0)
            best = { (int) nextUp, (int) nextDown };

        upBefore = std::exchange (up, nextUp);
        downBefore = std::exchange (down, nextDown);

        if (rest - whole < 1.0e-12)
            break;

        rest = 1.0 / (rest - whole);
    }

    return best;
}

void SincResampler::prepare (double inputRateHz, double outputRateHz, int numChannels, int maxFramesPerChunk)
{
    ratio = ratioFor (inputRateHz, outputRateHz);

    // The edges in cycles per input frame: the filter weighs input frames.
    const double lowerRate = juce::jmin (inputRateHz, outputRateHz);
    const double passbandEdge = passbandEdgeFraction * lowerRate / inputRateHz;
    const double stopbandEdge = stopbandEdgeFraction * lowerRate / inputRateHz;
    const double cutoff = 0.5 * (passbandEdge + stopbandEdge);

    // Kaiser's estimates of the window's length and shape for the attenuation over the transition.
    const double length = (stopbandAttenuationDb - 7.95) / (14.36 * (stopbandEdge - passbandEdge)) + 1.0;
    const double beta = 0.1102 * (stopbandAttenuationDb - 8.7);
    halfLength = (int) std::ceil (0.5 * length);
    taps = 2 * halfLength + 1;

    // The frames an output frame advances over must stay within the frames it weighs, so that
    // no input frame is ever skipped over unread.
    jassert (taps > ratio.down / ratio.up + 1);

    coefficients.assign ((size_t) ratio.up * (size_t) taps, 0.0f);
    const double windowNorm = 1.0 / besselI0 (beta);
    std::vector<double> row ((size_t) taps);

    for (int p = 0; p < ratio.up; ++p)
    {
        double sum = 0.0;

        for (int j = 0; j < taps; ++j)
        {
            // The output frame's time less the input frame's, in input frames.
            const double distance = (double) (halfLength - j) + (double) p / (double) ratio.up;
            const double x = distance / (double) halfLength;
            double weight = 0.0;

            if (std::abs (x) < 1.0)
            {
                const double argument = 2.0 * cutoff * distance;
                const double sinc = argument == 0.0 ? 1.0
                                                    : std::sin (juce::MathConstants<double>::pi * argument)
                                                          / (juce::MathConstants<double>::pi * argument);
                weight = 2.0 * cutoff * sinc * besselI0 (beta * std::sqrt (1.0 - x * x)) * windowNorm;
            }

            row[(size_t) j] = weight;
            sum += weight;
        }

        // Every phase passes a constant level exactly: no ripple at the rate of the phases' cycle.
        for (int j = 0; j < taps; ++j)
            coefficients[(size_t) p * (size_t) taps + (size_t) j] = (float) (row[(size_t) j] / sum);
    }

    framesPerChunk = juce::jmax (1, maxFramesPerChunk);
    const auto inputPerChunk = ((juce::int64) framesPerChunk * ratio.down + ratio.up - 1) / ratio.up;
    history.setSize (juce::jmax (1, numChannels), taps + (int) inputPerChunk + 2);
    history.clear();
    reset (0, 0);
}

void SincResampler::reset (int leadInFrames, int newPhase) noexcept
{
    jassert (leadInFrames >= 0 && leadInFrames <= halfLength && newPhase >= 0 && newPhase < ratio.up);

    // The silence before the first input frame fills the frames the lead-in lacks.
    const int silence = halfLength - juce::jlimit (0, halfLength, leadInFrames);

    if (silence > 0)
        history.clear (0, silence);

    buffered = silence;
    newest = taps - 1;
    phase = juce::jlimit (0, ratio.up - 1, newPhase);
}

void SincResampler::process (juce::AudioSource& input, const juce::AudioSourceChannelInfo& output)
{
    const int channels = juce::jmin (history.getNumChannels(), output.buffer->getNumChannels());
    float* const* out = output.buffer->getArrayOfWritePointers();
    int done = 0;

    while (done < output.numSamples)
    {
        const int frames = juce::jmin (framesPerChunk, output.numSamples - done);

        // The newest input frame that the chunk's last output frame weighs.
        const auto last = newest + (int) (((juce::int64) phase + (juce::int64) (frames - 1) * ratio.down) / ratio.up);

        if (last >= buffered)
            pull (input, last + 1 - buffered);

        const float* const* in = history.getArrayOfReadPointers();
        const int outStart = output.startSample + done;

        for (int k = 0; k < frames; ++k)
        {
            const float* weights = coefficients.data() + (size_t) phase * (size_t) taps;
            const int oldest = newest - (taps - 1);

            for (int c = 0; c < channels; ++c)
                out[c][outStart + k] = dotProduct (weights, in[c] + oldest, taps);

            phase += ratio.down;
            newest += phase / ratio.up;
            phase %= ratio.up;
        }

        done += frames;
    }
}

void SincResampler::pull (juce::AudioSource& input, int frames)
{
    // What no output frame weighs any more goes: everything before the oldest frame of the next.
    const int oldest = newest - (taps - 1);

    if (oldest > 0)
    {
        const int kept = juce::jmax (0, buffered - oldest);

        for (int c = 0; c < history.getNumChannels(); ++c)
        {
            auto* samples = history.getWritePointer (c);
            std::memmove (samples, samples + oldest, sizeof (float) * (size_t) kept);
        }

        buffered = kept;
        newest -= oldest;
    }

    jassert (buffered + frames <= history.getNumSamples());
    input.getNextAudioBlock (juce::AudioSourceChannelInfo (&history, buffered, frames));
    buffered += frames;
}
