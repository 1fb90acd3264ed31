#include "playback/AudioPlayer.h"
#include "DecoderTestSupport.h"
#include "WavFixture.h"
#include "dsp/BlockDecoder.h"
#include "dsp/DecoderKernels.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
constexpr double rate = 48000.0;

/** Installs a test delegate as the process-wide renderer for the test's duration. */
class PlayerFixture : public testing::Test
{
protected:
    void SetUp() override { decoderDelegate.store (&delegate); }
    void TearDown() override { decoderDelegate.store (nullptr); }

    juce::File writeRecording (const juce::String& name,
                               int channels,
                               juce::int64 frames,
                               const juce::String& history = "Rec Mode=FuMa;")
    {
        WavFixture fixture;
        fixture.numChannels = channels;
        fixture.numFrames = frames;
        fixture.sampleRate = rate;
        fixture.bitsPerSample = 24;
        fixture.codingHistory = history;
        fixture.signal = fixtureNoise;
        return fixture.writeTo (folder.file (name));
    }

    /** The same starting state for every run: device set installed with cleared memories, a
        fixed rotation and fixed microphones, reached with no ramp running. */
    static void resetDecoder()
    {
        reachRotation (rotationMatrixFor (10, 20, 30));
        reachMicrophones (microphoneWeightsFor (-30, 0), microphoneWeightsFor (30, 10));
        prepareDecoderForDevice (rate);
    }

    /** Runs the player as a device would, with buffers of the given sizes in turn. */
    static juce::AudioBuffer<float>
        play (AudioPlayer& player, const std::vector<int>& sizes, int totalFrames, int channels)
    {
        juce::AudioBuffer<float> stream (channels, totalFrames);
        juce::AudioBuffer<float> device (channels, 4096);
        int done = 0;

        for (size_t i = 0; done < totalFrames; ++i)
        {
            const int n = std::min (sizes[i % sizes.size()], totalFrames - done);
            device.clear();
            renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, n));

            for (int c = 0; c < channels; ++c)
                stream.copyFrom (c, done, device, c, 0, n);

            done += n;
        }

        return stream;
    }

    /** One pass of the decoder over the recording's frames, 64 at a time. */
    juce::AudioBuffer<float> decodeInOnePass (const juce::File& file, int mode, bool eq, int totalFrames, int channels)
    {
        const auto samples = readAllSamples (file);
        const auto recording = openRecording (file);
        juce::AudioBuffer<float> stream (channels, totalFrames);
        float in[256], out[384];

        for (int first = 0; first < totalFrames; first += 64)
        {
            for (int f = 0; f < 64; ++f)
                for (int c = 0; c < 4; ++c)
                    in[4 * f + c] = first + f < samples.getNumSamples() ? samples.getSample (c, first + f) : 0.0f;

            EXPECT_EQ (decodeRecordingBlock (recording->info, in, out, eq, mode), channels);

            for (int f = 0; f < 64 && first + f < totalFrames; ++f)
                for (int c = 0; c < channels; ++c)
                    stream.setSample (c, first + f, out[6 * f + c]);
        }

        return stream;
    }

    TemporaryFolder folder;
    ModeDelegate delegate;
};

struct DeviceCase
{
    const char* name;
    std::vector<int> sizes;
};

std::ostream& operator<< (std::ostream& o, const DeviceCase& c)
{
    return o << c.name;
}

class DeviceBufferTest
    : public PlayerFixture
    , public testing::WithParamInterface<DeviceCase>
{
};
} // namespace

TEST_P (DeviceBufferTest, DeliversEveryDecodedFrameOnceInOrder)
{
    const auto file = writeRecording ("take.wav", 4, 9000);

    for (const int mode : { (int) OutputMode::stereo, (int) OutputMode::surround, (int) OutputMode::customStereo })
    {
        const int channels = mode == OutputMode::surround ? 6 : 2;
        const int frames = 8000; // short of the end: the transport fades its last block out
        delegate.mode.store (mode);

        resetDecoder();
        const auto expected = decodeInOnePass (file, mode, true, frames, channels);

        resetDecoder();
        AudioPlayer player;
        player.prepareToPlay (512, rate);
        ASSERT_TRUE (player.loadFile (file));
        player.setSpatialEqEnabled (true);
        player.start();
        const auto delivered = play (player, GetParam().sizes, frames, channels);

        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < frames; ++f)
                ASSERT_EQ (delivered.getSample (c, f), expected.getSample (c, f))
                    << "mode " << mode << " channel " << c << " frame " << f;

        EXPECT_LT (player.getCurrentFile()->pendingFrames, 64);
    }
}

INSTANTIATE_TEST_SUITE_P (Devices,
                          DeviceBufferTest,
                          testing::Values (DeviceCase { "buffers512", { 512 } },
                                           DeviceCase { "buffers480", { 480 } },
                                           DeviceCase { "buffers441", { 441 } },
                                           DeviceCase { "buffers32", { 32 } },
                                           DeviceCase { "buffers1", { 1 } },
                                           DeviceCase { "mixed", { 512, 480, 441, 32, 1, 3000 } }),
                          [] (const testing::TestParamInfo<DeviceCase>& p) { return std::string (p.param.name); });

TEST_F (PlayerFixture, PendingFramesFollowTheBlocks)
{
    AudioPlayer player;
    player.prepareToPlay (480, rate);
    ASSERT_TRUE (player.loadFile (writeRecording ("take.wav", 4, 9000)));
    player.start();

    juce::AudioBuffer<float> device (2, 512);
    const std::pair<int, int> steps[] = { { 480, 32 }, { 480, 0 }, { 32, 32 }, { 32, 0 }, { 512, 0 } };

    for (const auto& [size, waiting] : steps)
    {
        renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, size));
        EXPECT_EQ (player.getCurrentFile()->pendingFrames, waiting) << size;
    }
}

TEST_F (PlayerFixture, TwoAndSixChannelRecordingsPlayAsTheyAre)
{
    for (const int channels : { 2, 6 })
    {
        // Their format plays no part: a stereo-named six-channel file plays all six.
        const auto file = writeRecording ("plain.wav", channels, 6000, "Ambisonics=Stereo;");
        const auto samples = readAllSamples (file);

        AudioPlayer player;
        player.prepareToPlay (441, rate);
        ASSERT_TRUE (player.loadFile (file));
        player.start();
        const auto delivered = play (player, { 441 }, 5000, channels);

        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < 5000; ++f)
                ASSERT_EQ (delivered.getSample (c, f), samples.getSample (c, f)) << channels << " " << c << " " << f;
    }
}

TEST_F (PlayerFixture, FourChannelRecordingOfOtherFormatPlaysSilentWhilePositionRuns)
{
    AudioPlayer player;
    player.prepareToPlay (512, rate);
    ASSERT_TRUE (player.loadFile (writeRecording ("odd.wav", 4, 9000, "Rec Mode=Stereo;")));
    player.start();
    const auto delivered = play (player, { 512 }, 4096, 2);

    EXPECT_EQ (delivered.getMagnitude (0, 4096), 0.0f);
    EXPECT_NEAR (player.getCurrentPosition(), 4096 / rate, 64 / rate);
}

TEST_F (PlayerFixture, TrimRangeRulesAndWrap)
{
    AudioPlayer player;
    player.prepareToPlay (512, rate);
    ASSERT_TRUE (player.loadFile (writeRecording ("take.wav", 4, 48000)));
    EXPECT_DOUBLE_EQ (player.getTrimEnd(), 1.0);

    player.setTrimEnd (0.5);
    player.setTrimStart (0.75); // beyond the end: ignored
    EXPECT_DOUBLE_EQ (player.getTrimStart(), 0.0);
    player.setTrimStart (0.25);
    EXPECT_DOUBLE_EQ (player.getTrimStart(), 0.25);
    EXPECT_DOUBLE_EQ (player.getCurrentPosition(), 0.25); // moved forward to the new start
    player.setTrimEnd (0.1); // before the start: ignored
    EXPECT_DOUBLE_EQ (player.getTrimEnd(), 0.5);

    player.setPosition (0.4);
    player.setTrimEnd (0.3); // before the position: the position is pulled back to the end
    EXPECT_DOUBLE_EQ (player.getCurrentPosition(), 0.3);

    player.start();
    juce::AudioBuffer<float> device (2, 512);
    device.setSample (0, 10, 1.0f);
    renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, 512));
    EXPECT_EQ (device.getMagnitude (0, 512), 0.0f); // the wrapping callback is silent
    EXPECT_DOUBLE_EQ (player.getCurrentPosition(), 0.25);

    // While playing, the trimmed range repeats.
    for (int i = 0; i < 100; ++i)
    {
        renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, 512));
        EXPECT_GE (player.getCurrentPosition(), 0.25);
        EXPECT_LE (player.getCurrentPosition(), 0.3 + 512 / rate);
    }
}

TEST_F (PlayerFixture, PlayingToTheEndStopsAndReturnsToTheStart)
{
    AudioPlayer player;
    player.prepareToPlay (512, rate);
    ASSERT_TRUE (player.loadFile (writeRecording ("short.wav", 4, 3000)));

    struct Listener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    } listener;

    player.addChangeListener (&listener);
    player.start();
    juce::AudioBuffer<float> device (2, 512);

    for (int i = 0; i < 10; ++i)
    {
        renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, 512));
        EXPECT_LE (player.getCurrentPosition(), player.getLengthInSeconds());
    }

    EXPECT_FALSE (player.isPlaying());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_GE (listener.changes, 1); // the transport's stop, forwarded
    EXPECT_DOUBLE_EQ (player.getCurrentPosition(), 0.0);
    player.removeChangeListener (&listener);
}

TEST_F (PlayerFixture, RefusedAndMissingFilesLeaveNoRecording)
{
    const auto text = folder.file ("notes.wav");
    text.replaceWithText ("not audio");

    AudioPlayer player;
    ASSERT_TRUE (player.loadFile (writeRecording ("take.wav", 4, 4800)));

    for (const auto& file : { text, folder.file ("absent.wav"), folder.get(), juce::File() })
    {
        EXPECT_FALSE (player.loadFile (file)) << file.getFullPathName();
        EXPECT_EQ (player.getCurrentFile(), nullptr);
        EXPECT_EQ (player.getFileInfo().format, SourceFormat::unknown);
        EXPECT_EQ (player.getFileInfo().micPosition, MicPosition::unknown);
        EXPECT_EQ (player.getLengthInSeconds(), 0.0);
    }
}

TEST_F (PlayerFixture, LoadingWhilePlayingOpensStoppedAtTheStart)
{
    AudioPlayer player;
    player.prepareToPlay (512, rate);
    ASSERT_TRUE (player.loadFile (writeRecording ("a.wav", 4, 48000)));
    player.start();
    play (player, { 512 }, 5120, 2);
    ASSERT_GT (player.getCurrentPosition(), 0.0);

    ASSERT_TRUE (player.loadFile (writeRecording ("b.wav", 2, 24000)));
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getCurrentPosition(), 0.0);
    EXPECT_EQ (player.getTrimStart(), 0.0);
    EXPECT_DOUBLE_EQ (player.getTrimEnd(), 0.5);
}

TEST_F (PlayerFixture, LoadingDuringDeviceCallbacks)
{
    const juce::File files[] = { writeRecording ("a.wav", 4, 20000),
                                 writeRecording ("b.wav", 2, 20000),
                                 writeRecording ("c.wav", 6, 20000) };
    AudioPlayer player;
    player.prepareToPlay (256, rate);
    std::atomic<bool> stop { false };

    std::thread device (
        [&]
        {
            juce::AudioBuffer<float> buffer (6, 480);

            while (! stop.load())
                renderDeviceBlock (player, juce::AudioSourceChannelInfo (&buffer, 0, 480));
        });

    for (int i = 0; i < 60; ++i)
    {
        ASSERT_TRUE (player.loadFile (files[i % 3]));
        player.start();
        startRotationRamp (rotationMatrixFor (i, 2 * i, 3 * i), rate);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    stop.store (true);
    device.join();
}
