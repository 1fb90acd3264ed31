#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Sample-rate conversion by a polyphase windowed-sinc filter, for planar float audio.

    The conversion runs at an exact ratio up / down (output frames per input frame), the rates'
    own ratio whenever it has a numerator of at most maxPhases, else the nearest one that has. Output
    frame k of a stream lies at input time leadIn + (phase + k * down) / up; every output frame is
    the sum of the input frames within halfLength of that time, each weighted by a Kaiser-windowed
    sinc taken at its distance. The filter's cut-off follows the lower of the two rates: flat
    to 0.455 times that rate (20 kHz at 44.1 kHz), and from half of it on (every image of an
    up-conversion, every alias of a down-conversion) more than 90 dB down. Its delay is compensated
    by reading halfLength input frames ahead, so the output is aligned with the input.

    Lifecycle: prepare (designs the filter and sizes every buffer: it allocates), then any number of
    reset and process calls, which never allocate, lock or wait. [prepare: message thread; reset,
    process: audio thread, or whichever thread owns the object meanwhile] */
class SincResampler
{
public:
    /** The largest numerator of the conversion ratio: the number of filter phases kept. Every
        ratio between the common rates from 8 kHz to 192 kHz but one (11.025 kHz to 192 kHz) has
        a smaller one. */
    static constexpr int maxPhases = 2048;

    /** Output frames per input frame, as a fraction in lowest terms. */
    struct Ratio
    {
        int up = 1;
        int down = 1;
    };

    /** The exact ratio of the two rates when its numerator is at most maxPhases, otherwise the
        closest fraction whose numerator is. Both rates must be positive. [any thread] */
    static Ratio ratioFor (double inputRateHz, double outputRateHz);

    /** Designs the filter for the two rates and sizes the buffers for numChannels channels and
        requests of up to maxFramesPerChunk output frames at a time (larger requests are served
        in pieces). Leaves the stream reset at time 0. [message thread] */
    void prepare (double inputRateHz, double outputRateHz, int numChannels, int maxFramesPerChunk);

    /** Starts a new stream whose first output frame lies at input time
        leadInFrames + phase / up, counted from the first input frame the next process call pulls;
        input before that frame counts as silence. 0 <= leadInFrames <= getHalfLength(),
        0 <= phase < up. Never allocates. */
    void reset (int leadInFrames, int phase) noexcept;

    /** Writes output.numSamples converted frames into the first min(numChannels, the buffer's)
        channels of output, pulling from input exactly the frames they need, in order (into
        a buffer of numChannels channels). Never allocates. */
    void process (juce::AudioSource& input, const juce::AudioSourceChannelInfo& output);

    Ratio getRatio() const noexcept { return ratio; }

    /** How far, in input frames, the filter reaches on either side of an output frame's time: the
        input read ahead of the output, and the lead-in a seamless start needs. */
    int getHalfLength() const noexcept { return halfLength; }

private:
    void pull (juce::AudioSource& input, int frames);

    Ratio ratio;
    int halfLength = 0;
    int taps = 1; // 2 * halfLength + 1 input frames per output frame
    int framesPerChunk = 0;

    /** taps coefficients per phase, phase after phase, in the order of the input frames they weigh
        (oldest first). */
    std::vector<float> coefficients;

    /** The input frames the next output frames need, oldest at index 0, and room for one chunk's
        new input. */
    juce::AudioBuffer<float> history;
    int buffered = 0; // valid frames in history
    int newest = 0; // the index of the newest input frame that the next output frame weighs
    int phase = 0; // the next output frame's time past that of frame newest - halfLength, in 1 / up
};
