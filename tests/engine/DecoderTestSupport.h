#pragma once

#include "WavFixture.h"
#include "dsp/BlockDecoder.h"
#include "recording/SRFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <utility>
#include <vector>

/** The block decoder as the main component runs it, with the output mode it would read from the
    navigation bar. */
class ModeDelegate : public SRFileDelegate
{
public:
    int decodeBlock (SRFile& file, float* input, float* output, bool eqEnabled) override
    {
        return decodeRecordingBlock (file.info, input, output, eqEnabled, mode.load());
    }

    std::atomic<int> mode { OutputMode::stereo };
};

/** Decodes one silent FuMa block in a mode: takes up posted ramp starts and advances nothing else
    that another test could see (neither mode runs a kernel with a memory). */
inline void decodeSilentBlock (int outputMode)
{
    float input[inputBlockFloats] = {};
    float output[outputBlockFloats] = {};
    RecordingInfo fuma;
    fuma.format = SourceFormat::fuMa;
    decodeRecordingBlock (fuma, input, output, false, outputMode);
}

/** Sets the rotation at once, with no ramp running: a start at a rate below 63 Hz has no samples. */
inline void reachRotation (const RotationMatrix& matrix)
{
    startRotationRamp (matrix, 0.0);
    decodeSilentBlock (OutputMode::stereo);
}

/** Sets both virtual microphones at once, with no ramp running. */
inline void reachMicrophones (const MicrophoneWeights& left, const MicrophoneWeights& right)
{
    startMicrophoneRamps (left, right, 0.0);
    decodeSilentBlock (OutputMode::customStereo);
}

/** A renderer that copies the first two channels of each input frame into output slots 0 and 1,
    so that a test can follow every frame of a recording through the player unchanged. */
class PassThroughDelegate : public SRFileDelegate
{
public:
    int decodeBlock (SRFile&, float* input, float* output, bool) override
    {
        for (int f = 0; f < decodeBlockSize; ++f)
            for (int c = 0; c < 2; ++c)
                output[outputFrameStride * f + c] = input[inputFrameStride * f + c];

        return 2;
    }
};

/** Noise with about 32 bits in every sample (fixtureNoise has 16), so that the first two channels
    of a frame tell which frame of a recording it is, even after 24-bit quantisation. */
inline float fineNoise (int channel, juce::int64 frame)
{
    return fixtureNoise (channel, frame) + fixtureNoise (channel + 16, frame) / 65536.0f;
}

/** Tells which frame of a recording a delivered frame is, by the samples of its first two
    channels (fineNoise, so that each pair occurs once). */
class FrameFinder
{
public:
    static constexpr int absent = -1;
    static constexpr int ambiguous = -2; // a pair the recording holds more than once

    explicit FrameFinder (const juce::AudioBuffer<float>& samples)
    {
        for (int f = 0; f < samples.getNumSamples(); ++f)
        {
            const auto [entry, added] =
                frames.emplace (std::make_pair (samples.getSample (0, f), samples.getSample (1, f)), f);

            if (! added)
                entry->second = ambiguous;
        }
    }

    int find (float first, float second) const
    {
        const auto found = frames.find (std::make_pair (first, second));
        return found != frames.end() ? found->second : absent;
    }

private:
    std::map<std::pair<float, float>, int> frames;
};

/** Runs the player as a device would, with buffers of the given sizes in turn, and returns the
    totalFrames it delivered. Before each buffer, meanwhile (when given) is called with the number
    of buffers rendered so far, to act on the player as the message thread would between
    callbacks. */
inline juce::AudioBuffer<float> renderAsDevice (juce::AudioSource& player,
                                                const std::vector<int>& sizes,
                                                int totalFrames,
                                                int channels,
                                                const std::function<void (int callback)>& meanwhile = {})
{
    juce::AudioBuffer<float> stream (channels, totalFrames);
    juce::AudioBuffer<float> device (channels, 4096);
    int done = 0;

    for (size_t i = 0; done < totalFrames; ++i)
    {
        if (meanwhile)
            meanwhile ((int) i);

        const int n = std::min (sizes[i % sizes.size()], totalFrames - done);
        device.clear();
        renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, n));

        for (int c = 0; c < channels; ++c)
            stream.copyFrom (c, done, device, c, 0, n);

        done += n;
    }

    return stream;
}

/** The audio device's thread as the tests stand it in: it renders the player's output without
    pause, from construction until finish() or destruction (so that an assertion that ends the test
    early does not leave it running). Each block has the length blockFramesFor gives for the number
    of blocks rendered before it; onBlock, when given, sees every block on that thread. */
class DeviceThread
{
public:
    using BlockFrames = std::function<int (int blocksRendered)>;
    using BlockCheck = std::function<void (const juce::AudioBuffer<float>& block, int frames)>;

    DeviceThread (juce::AudioSource& player,
                  int numChannels,
                  int bufferFrames,
                  BlockFrames blockFramesFor,
                  BlockCheck onBlock = {})
        : framesFor (std::move (blockFramesFor))
        , check (std::move (onBlock))
        , thread (
              [this, &player, numChannels, bufferFrames]
              {
                  juce::AudioBuffer<float> buffer (numChannels, bufferFrames);

                  while (! stopRequested.load())
                  {
                      const int frames = framesFor (blocks.load());
                      renderDeviceBlock (player, juce::AudioSourceChannelInfo (&buffer, 0, frames));

                      if (check != nullptr)
                          check (buffer, frames);

                      blocks.fetch_add (1);
                  }
              })
    {
    }

    ~DeviceThread() { stop(); }

    /** Stops the thread once it has rendered ten blocks: on a busy machine it may not have run yet,
        so it is given its turn, for ten seconds at most. */
    void finish()
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (blocks.load() < 10 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();

        stop();
    }

    int blocksRendered() const { return blocks.load(); }

private:
    void stop()
    {
        stopRequested.store (true);

        if (thread.joinable())
            thread.join();
    }

    const BlockFrames framesFor;
    const BlockCheck check;
    std::atomic<bool> stopRequested { false };
    std::atomic<int> blocks { 0 };
    std::thread thread; // last: it starts once everything it reads is in place
};
