#include "playback/ResampledSource.h"

#include <cmath>

namespace
{
// Positions and lengths are multiplied by the ratio's terms (at most 2^24): kept below 2^38
// frames (16 days at 192 kHz), the products stay far inside 64 bits.
constexpr juce::int64 largestFrame = (juce::int64) 1 << 38;

// A request is converted in pieces of at least this many frames, whatever the device announced.
constexpr int smallestChunk = 64;

// JUCE's AudioBuffer refers to this many channels without allocating.
constexpr int channelsReferredInPlace = 31;

juce::int64 clampedFrame (juce::int64 frame)
{
    return juce::jlimit (-largestFrame, largestFrame, frame);
}
} // namespace

ResampledSource::ResampledSource (juce::PositionableAudioSource& inputToUse, double inputRateHz, int channels)
    : input (inputToUse)
    , inputRate (inputRateHz)
    , numChannels (juce::jmax (1, channels))
{
}

void ResampledSource::prepareToPlay (int samplesPerBlockExpected, double deviceRateHz)
{
    const bool convert = inputRate > 0.0 && deviceRateHz > 0.0 && inputRate != deviceRateHz;
    const int frames = juce::jmax (smallestChunk, samplesPerBlockExpected);

    if (deviceRateHz == deviceRate && (! convert || frames <= preparedFrames))
        return;

    // Where the recording is now, in its own frames: a new device rate continues from there.
    const auto before = resampler.getRatio();
    const double recordingFrame =
        converting ? (double) position * before.down / before.up : (double) input.getNextReadPosition();

    deviceRate = deviceRateHz;
    preparedFrames = frames;
    converting = convert;
    input.prepareToPlay (frames, inputRate);

    if (! converting)
    {
        input.setNextReadPosition ((juce::int64) recordingFrame);
        return;
    }

    resampler.prepare (inputRate, deviceRate, numChannels, frames);
    const auto after = resampler.getRatio();
    setNextReadPosition ((juce::int64) std::llround (recordingFrame * after.up / after.down));
}

void ResampledSource::releaseResources()
{
    input.releaseResources();
}

void ResampledSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& request)
{
    if (! converting)
    {
        passThrough (request);
        return;
    }

    resampler.process (input, request);
    position += request.numSamples;
}

void ResampledSource::passThrough (const juce::AudioSourceChannelInfo& request)
{
    const int bufferChannels = request.buffer->getNumChannels();

    // JUCE's reader copies its last channel into any further channels of the buffer it fills: a
    // buffer wider than the recording gets a view of the recording's channels only.
    if (numChannels >= bufferChannels || numChannels > channelsReferredInPlace)
    {
        input.getNextAudioBlock (request);
        return;
    }

    float* channels[channelsReferredInPlace];

    for (int c = 0; c < numChannels; ++c)
        channels[c] = request.buffer->getWritePointer (c);

    juce::AudioBuffer<float> view (channels, numChannels, request.buffer->getNumSamples());
    input.getNextAudioBlock (juce::AudioSourceChannelInfo (&view, request.startSample, request.numSamples));
}

void ResampledSource::setNextReadPosition (juce::int64 deviceFrame)
{
    if (! converting)
    {
        input.setNextReadPosition (deviceFrame);
        return;
    }

    position = clampedFrame (deviceFrame);

    // The frame's time in the recording: whole frames, and the rest in steps of 1 / up.
    const auto ratio = resampler.getRatio();
    const auto scaled = position * ratio.down;
    auto whole = scaled / ratio.up;

    if (whole * ratio.up > scaled)
        --whole; // rounded towards minus infinity, for a position before the start

    const auto phase = (int) (scaled - whole * ratio.up);

    // The frames before it that the filter weighs are read again, except those before the
    // recording's start: those are silence.
    const int leadIn = (int) juce::jlimit ((juce::int64) 0, (juce::int64) resampler.getHalfLength(), whole);
    input.setNextReadPosition (whole - leadIn);
    resampler.reset (leadIn, phase);
}

juce::int64 ResampledSource::getNextReadPosition() const
{
    return converting ? position : input.getNextReadPosition();
}

juce::int64 ResampledSource::getTotalLength() const
{
    const auto length = input.getTotalLength();

    if (! converting)
        return length;

    const auto ratio = resampler.getRatio();
    return clampedFrame (length) * ratio.up / ratio.down;
}
