#pragma once

#include "playback/SincResampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The player's transport source: a recording's reader source played at the device's rate. Its
    positions and its length count device frames.

    At equal rates it is the reader source itself, frame for frame, with nothing in between.
    Otherwise every block goes through a SincResampler. A move starts the conversion afresh from
    the recording's frames just before the new position, so that what follows a move (a seek, a
    turn of the trim loop) is, sample for sample, what playing through to that position gives.

    Threads: constructed and prepared on the message thread. Everything else is called by the
    device callback, or by the message thread while it keeps that callback out (the player's lock
    and the transport's); nothing here locks or waits, and only prepareToPlay allocates. */
class ResampledSource : public juce::PositionableAudioSource
{
public:
    /** Plays the first numChannels channels of input (a recording at inputRateHz; 0 for unknown,
        which plays it unconverted). The input outlives this. [message thread] */
    ResampledSource (juce::PositionableAudioSource& input, double inputRateHz, int numChannels);

    /** Designs the conversion to the device's rate for requests of up to samplesPerBlockExpected
        frames, unless the one in place already serves them, and keeps the position in the
        recording. Until it is first called, the recording plays unconverted. [message thread] */
    void prepareToPlay (int samplesPerBlockExpected, double deviceRateHz) override;
    /** Keeps the design: the next prepareToPlay at the same rate costs nothing. */
    void releaseResources() override;

    /** Fills the first min(numChannels, the buffer's) channels of the request and leaves the rest
        as they are; serves requests of any size without allocating. [audio thread] */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& request) override;

    /** In device frames. */
    void setNextReadPosition (juce::int64 deviceFrame) override;
    /** In device frames. */
    juce::int64 getNextReadPosition() const override;
    /** The recording's length in device frames. */
    juce::int64 getTotalLength() const override;
    /** The player loops at the trim end itself. */
    bool isLooping() const override { return false; }

private:
    void passThrough (const juce::AudioSourceChannelInfo& request);

    juce::PositionableAudioSource& input;
    const double inputRate;
    const int numChannels;

    double deviceRate = 0.0; // 0 until prepared
    int preparedFrames = 0;
    bool converting = false;
    SincResampler resampler;

    /** The next device frame, while converting (otherwise the input's position is the one). */
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (ResampledSource)
};
