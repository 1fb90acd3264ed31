#include "playback/AudioPlayer.h"
#include "DecoderTestSupport.h"
#include "WavFixture.h"
#include "dsp/BlockDecoder.h"
#include "dsp/DecoderKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <numeric>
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
        fixture.signal = fineNoise;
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

    /** One pass of the decoder over the recording's frames, a block at a time, with denormals
        flushed as the device callback flushes them; channels the recording lacks are silent. */
    static juce::AudioBuffer<float>
        decodeInOnePass (const juce::File& file, int mode, bool eq, int totalFrames, int channels)
    {
        const juce::ScopedNoDenormals noDenormals;
        const auto samples = readAllSamples (file);
        const auto recording = openRecording (file);
        juce::AudioBuffer<float> stream (channels, totalFrames);
        float in[inputBlockFloats], out[outputBlockFloats];

        for (int first = 0; first < totalFrames; first += decodeBlockSize)
        {
            for (int f = 0; f < decodeBlockSize; ++f)
                for (int c = 0; c < inputFrameStride; ++c)
                    in[inputFrameStride * f + c] = c < samples.getNumChannels() && first + f < samples.getNumSamples()
                                                       ? samples.getSample (c, first + f)
                                                       : 0.0f;

            EXPECT_EQ (decodeRecordingBlock (recording->info, in, out, eq, mode), channels);

            for (int f = 0; f < decodeBlockSize && first + f < totalFrames; ++f)
                for (int c = 0; c < channels; ++c)
                    stream.setSample (c, first + f, out[outputFrameStride * f + c]);
        }

        return stream;
    }

    /** The frame of the recording that each delivered frame is (-1 for silence or a frame the
        recording does not hold), for a stream rendered with PassThroughDelegate or passed through. */
    static std::vector<int>
        framesOf (const juce::AudioBuffer<float>& stream, const FrameFinder& finder, int first, int count)
    {
        std::vector<int> frames;

        for (int f = first; f < first + count; ++f)
            frames.push_back (finder.find (stream.getSample (0, f), stream.getSample (1, f)));

        return frames;
    }

    /** n consecutive frames from `first` on. */
    static std::vector<int> run (int first, int n)
    {
        std::vector<int> frames ((size_t) n);
        std::iota (frames.begin(), frames.end(), first);
        return frames;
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
        const auto delivered = renderAsDevice (player, GetParam().sizes, frames, channels);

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
        const auto delivered = renderAsDevice (player, { 441 }, 5000, channels);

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
    const auto delivered = renderAsDevice (player, { 512 }, 4096, 2);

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

struct PlayToTheEndCase
{
    const char* label;
    int channels; // 2: played as it stands; 4: through the decoder, which the test passes through
    int frames; // the recording's length
    int blockFrames; // the device's buffers
};

void PrintTo (const PlayToTheEndCase& c, std::ostream* os)
{
    *os << c.label;
}

class PlayToTheEndTest
    : public PlayerFixture
    , public testing::WithParamInterface<PlayToTheEndCase>
{
};

TEST_P (PlayToTheEndTest, StopsAndReturnsToTheStart)
{
    const auto& c = GetParam();
    const auto file =
        writeRecording ("short.wav", c.channels, c.frames, c.channels == 2 ? "Ambisonics=Stereo;" : "Rec Mode=FuMa;");
    const FrameFinder finder (readAllSamples (file));
    PassThroughDelegate passThrough;
    decoderDelegate.store (&passThrough);

    AudioPlayer player;
    player.prepareToPlay (512, rate);
    ASSERT_TRUE (player.loadFile (file));
    player.setTrimStart (0.0125); // 600 frames

    struct Listener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    } listener;

    player.addChangeListener (&listener);
    player.start();

    // The start's own message comes first; only a message after it can be the stop's.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    listener.changes = 0;

    juce::AudioBuffer<float> device (2, c.blockFrames);
    int lastFrame = -1, callbacks = 0, heardAgain = 0;

    while (player.isPlaying() && callbacks < c.frames / c.blockFrames + 20)
    {
        renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, c.blockFrames));
        ++callbacks;
        EXPECT_LE (player.getCurrentPosition(), player.getLengthInSeconds());

        for (const int frame : framesOf (device, finder, 0, c.blockFrames))
        {
            heardAgain += frame >= 0 && frame <= lastFrame ? 1 : 0;
            lastFrame = juce::jmax (lastFrame, frame);
        }
    }

    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (lastFrame, c.frames - 1); // the recording played to its last frame before it stopped
    EXPECT_EQ (heardAgain, 0) << "frames heard again: the recording went on from the trim start";
    EXPECT_EQ (listener.changes, 0); // delivered on the message thread, not from the callback
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_GE (listener.changes, 1); // the transport's stop, forwarded

    // The next callback puts the position back at the trim start and stays silent.
    device.setSample (0, 0, 1.0f);
    renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, c.blockFrames));
    EXPECT_EQ (device.getMagnitude (0, c.blockFrames), 0.0f);
    EXPECT_DOUBLE_EQ (player.getCurrentPosition(), 0.0125);
    EXPECT_FALSE (player.isPlaying());
    player.removeChangeListener (&listener);
}

// A buffer that ends on the recording's last frame leaves the transport playing until the next
// one. Through the decoder, frames decoded ahead wait to be heard.
INSTANTIATE_TEST_SUITE_P (Player,
                          PlayToTheEndTest,
                          testing::Values (PlayToTheEndCase { "BuffersPastTheEnd", 2, 3000, 512 },
                                           PlayToTheEndCase { "BuffersEndingOnTheEnd", 2, 3000, 1000 },
                                           PlayToTheEndCase { "DecodedPastTheEnd", 4, 3000, 512 },
                                           PlayToTheEndCase { "DecodedEndingOnTheEnd", 4, 3008, 64 }),
                          [] (const auto& param) { return std::string (param.param.label); });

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
    for (const int channels : { 2, 4 })
    {
        PassThroughDelegate passThrough;
        decoderDelegate.store (&passThrough);
        const auto next = writeRecording ("b.wav", channels, 24000);
        const FrameFinder finder (readAllSamples (next));

        AudioPlayer player;
        player.prepareToPlay (512, rate);
        ASSERT_TRUE (player.loadFile (writeRecording ("a.wav", 4, 48000)));
        player.start();
        renderAsDevice (player, { 512 }, 5120, 2);
        ASSERT_GT (player.getCurrentPosition(), 0.0);

        ASSERT_TRUE (player.loadFile (next));
        EXPECT_FALSE (player.isPlaying());
        EXPECT_EQ (player.getCurrentPosition(), 0.0);
        EXPECT_EQ (player.getTrimStart(), 0.0);
        EXPECT_DOUBLE_EQ (player.getTrimEnd(), 0.5);

        // Until it is started, nothing of the new recording is heard and its position stays.
        const auto beforeStart = renderAsDevice (player, { 512 }, 2048, 2);
        EXPECT_EQ (beforeStart.getMagnitude (0, 2048), 0.0f) << channels;
        EXPECT_EQ (player.getCurrentPosition(), 0.0) << channels;

        player.start();
        const auto started = renderAsDevice (player, { 512 }, 1024, 2);
        EXPECT_EQ (framesOf (started, finder, 0, 1024), run (0, 1024)) << channels;
        decoderDelegate.store (&delegate);
    }
}

TEST_F (PlayerFixture, LoadingDuringDeviceCallbacks)
{
    // Each recording has a signature no other one matches: the first two are passed through, the
    // third is decoded in stereo (W alone: both sides alike and positive), the fourth plays its
    // third channel alone.
    struct Kind
    {
        int channels;
        const char* history;
        std::function<float (int, juce::int64)> signal;
        std::function<bool (const float* frame)> matches;
    };

    const Kind kinds[] = {
        { 2,
          "Ambisonics=Stereo;",
          [] (int c, juce::int64) { return c == 0 ? 0.25f : -0.25f; },
          [] (const float* f) { return f[0] > 0 && f[1] < 0 && f[2] == 0; } },
        { 2,
          "Ambisonics=Stereo;",
          [] (int c, juce::int64) { return c == 0 ? -0.5f : 0.125f; },
          [] (const float* f) { return f[0] < 0 && f[1] > 0 && f[2] == 0; } },
        { 4,
          "Rec Mode=FuMa;",
          [] (int c, juce::int64) { return c == 0 ? 0.25f : 0.0f; },
          [] (const float* f) { return f[0] > 0 && f[0] == f[1] && f[2] == 0; } },
        { 6,
          "",
          [] (int c, juce::int64) { return c == 2 ? 0.5f : 0.0f; },
          [] (const float* f) { return f[0] == 0 && f[1] == 0 && f[2] > 0; } },
    };

    std::vector<juce::File> files;

    for (const auto& kind : kinds)
    {
        WavFixture fixture;
        fixture.numChannels = kind.channels;
        fixture.numFrames = 20000;
        fixture.codingHistory = kind.history;
        fixture.signal = kind.signal;
        files.push_back (fixture.writeTo (folder.file ("take" + juce::String ((int) files.size()) + ".wav")));
    }

    AudioPlayer player;
    player.prepareToPlay (256, rate);
    reachRotation (rotationMatrixFor (0, 0, 0));

    // 3 i + 0 while recording i is being loaded, 3 i + 1 once it is loaded and not started, 3 i + 2
    // once it plays. A block rendered entirely within one phase shows what that phase may hold.
    std::atomic<int> phase { -1 };
    std::atomic<bool> stop { false };
    std::atomic<int> foreign { 0 }, soundBeforeStart { 0 }, checkedBlocks[3] {};

    std::thread device (
        [&]
        {
            juce::AudioBuffer<float> buffer (6, 480);

            while (! stop.load())
            {
                const int before = phase.load();
                renderDeviceBlock (player, juce::AudioSourceChannelInfo (&buffer, 0, 480));

                // While a recording is being loaded, the one before may still be heard.
                if (before < 0 || phase.load() != before || before % 3 == 0)
                    continue;

                const auto& kind = kinds[(size_t) (before / 3) % std::size (kinds)];
                ++checkedBlocks[before % 3];

                for (int f = 0; f < 480; ++f)
                {
                    float frame[6];

                    for (int c = 0; c < 6; ++c)
                        frame[c] = buffer.getSample (c, f);

                    const bool silent = std::all_of (frame, frame + 6, [] (float x) { return x == 0.0f; });

                    if (before % 3 == 1 && ! silent)
                        ++soundBeforeStart;

                    if (before % 3 == 2 && ! silent && ! kind.matches (frame))
                        ++foreign;
                }
            }
        });

    // Waits for the device thread to check a block of the phase just entered (on a busy machine it
    // may not get its turn at once).
    const auto awaitCheckedBlock = [&] (int kindOfPhase)
    {
        const int seen = checkedBlocks[kindOfPhase].load();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (2);

        while (checkedBlocks[kindOfPhase].load() < seen + 2 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
    };

    for (int i = 0; i < 60; ++i)
    {
        phase.store (3 * i);
        ASSERT_TRUE (player.loadFile (files[(size_t) i % files.size()]));
        phase.store (3 * i + 1);
        awaitCheckedBlock (1);
        player.start();
        phase.store (3 * i + 2);
        awaitCheckedBlock (2);
    }

    stop.store (true);
    device.join();

    EXPECT_GT (checkedBlocks[1].load(), 0);
    EXPECT_GT (checkedBlocks[2].load(), 0);
    EXPECT_EQ (foreign.load(), 0) << "blocks held samples of another recording than the one loaded";
    EXPECT_EQ (soundBeforeStart.load(), 0) << "a recording was heard before it was started";
}

TEST_F (PlayerFixture, AmbisonicsRecordingsWithMissingChannelsDecodeThemAsSilence)
{
    for (const int channels : { 1, 3 })
    {
        const auto file = writeRecording ("short.wav", channels, 9000);
        const int frames = 4000;

        resetDecoder();
        const auto expected = decodeInOnePass (file, OutputMode::stereo, false, frames, 2);

        // A four-channel recording first, so that the scratch channels the short one leaves alone
        // hold sound.
        resetDecoder();
        AudioPlayer player;
        player.prepareToPlay (480, rate);
        ASSERT_TRUE (player.loadFile (writeRecording ("full.wav", 4, 9000)));
        player.start();
        renderAsDevice (player, { 480 }, 4800, 2);

        resetDecoder();
        ASSERT_TRUE (player.loadFile (file));
        player.start();
        const auto delivered = renderAsDevice (player, { 480 }, frames, 2);

        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < frames; ++f)
                ASSERT_EQ (delivered.getSample (c, f), expected.getSample (c, f))
                    << channels << " channels, channel " << c << " frame " << f;
    }
}

TEST_F (PlayerFixture, AMoveDropsTheFramesDecodedBeforeIt)
{
    PassThroughDelegate passThrough;
    decoderDelegate.store (&passThrough);
    const auto file = writeRecording ("take.wav", 4, 48000);
    const FrameFinder finder (readAllSamples (file));

    AudioPlayer player;
    player.prepareToPlay (480, rate);
    ASSERT_TRUE (player.loadFile (file));
    player.start();

    juce::AudioBuffer<float> device (2, 480);
    const auto callback = [&]
    {
        renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, 480));
        return framesOf (device, finder, 0, 480);
    };

    EXPECT_EQ (callback(), run (0, 480)); // 512 decoded, 32 waiting
    ASSERT_EQ (player.getCurrentFile()->pendingFrames, 32);

    // A seek: the next callback starts at the new position.
    player.setPosition (0.5);
    EXPECT_EQ (callback(), run (24000, 480));

    // The trim end pulled in before the position: the position goes to the end, the callback that
    // finds it there wraps to the trim start silently, and the one after starts there.
    ASSERT_EQ (player.getCurrentFile()->pendingFrames, 32);
    player.setTrimStart (0.25);
    player.setTrimEnd (0.3);
    EXPECT_EQ (callback(), std::vector<int> (480, -1));
    EXPECT_EQ (callback(), run (12000, 480));
}

namespace
{
struct ResamplingCase
{
    const char* name;
    double fileRate, deviceRate;
    int channels;
    int frames = 0; // the recording's length; 0: one second
    int bufferFrames = 441; // the device's buffers
};

void PrintTo (const ResamplingCase& c, std::ostream* out)
{
    *out << c.name;
}

class ResampledPlaybackTest
    : public PlayerFixture
    , public testing::WithParamInterface<ResamplingCase>
{
};
} // namespace

TEST_P (ResampledPlaybackTest, DeliversTheWholeRecordingAndLoopsAtTheTrimEnd)
{
    const auto& c = GetParam();
    PassThroughDelegate passThrough;
    decoderDelegate.store (&passThrough);

    // A constant level that the resampler passes unchanged, so that every delivered frame of the
    // recording is recognisable as such.
    WavFixture fixture;
    fixture.numChannels = c.channels;
    fixture.sampleRate = c.fileRate;
    fixture.numFrames = c.frames > 0 ? c.frames : (juce::int64) c.fileRate;
    const double seconds = (double) fixture.numFrames / c.fileRate;
    fixture.codingHistory = c.channels == 4 ? "Rec Mode=FuMa;" : "Ambisonics=Stereo;";
    fixture.signal = [] (int, juce::int64) { return 0.5f; };
    const auto file = fixture.writeTo (folder.file ("take.wav"));

    const int bufferFrames = c.bufferFrames;
    const int slack = decodeBlockSize + 4; // frames decoded ahead, and the resampler's look-ahead
    AudioPlayer player;
    player.prepareToPlay (bufferFrames, c.deviceRate);
    ASSERT_TRUE (player.loadFile (file));
    EXPECT_NEAR (player.getLengthInSeconds(), seconds, 1.0 / c.deviceRate);
    player.start();

    juce::AudioBuffer<float> device (2, bufferFrames);
    int delivered = 0, sounding = 0;

    while (player.isPlaying() && delivered < 3 * (int) c.deviceRate)
    {
        renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, bufferFrames));
        delivered += bufferFrames;

        for (int f = 0; f < bufferFrames; ++f)
            sounding += device.getSample (0, f) > 0.25f ? 1 : 0;

        if (player.isPlaying())
        {
            EXPECT_NEAR (player.getCurrentPosition() * c.deviceRate, (double) delivered, slack);
        }
    }

    // The recording's length at the device's rate, give or take the resampler's filter at both ends.
    EXPECT_FALSE (player.isPlaying());
    EXPECT_NEAR (sounding, seconds * c.deviceRate, 4);

    // The trim range [0.25 s, 0.5 s) repeats, each turn a quarter of a second at the device's rate.
    renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, bufferFrames)); // back to the start
    player.setTrimEnd (0.5);
    player.setTrimStart (0.25);
    player.start();
    std::vector<int> turns;
    int turn = -1;

    for (int i = 0; i < 200; ++i)
    {
        renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, bufferFrames));
        const bool wrapped = device.getMagnitude (0, bufferFrames) == 0.0f;
        EXPECT_GE (player.getCurrentPosition(), 0.25);
        EXPECT_LE (player.getCurrentPosition(), 0.5 + (bufferFrames + slack) / c.deviceRate);

        if (wrapped)
        {
            if (turn >= 0)
                turns.push_back (turn);

            turn = 0;
        }
        else if (turn >= 0)
        {
            turn += bufferFrames;
        }
    }

    ASSERT_GE (turns.size(), 3u);

    for (const int frames : turns)
        EXPECT_NEAR (frames, 0.25 * c.deviceRate, bufferFrames + slack);
}

INSTANTIATE_TEST_SUITE_P (
    Rates,
    ResampledPlaybackTest,
    testing::Values (ResamplingCase { "fourChannels44100On48000", 44100, 48000, 4 },
                     ResamplingCase { "fourChannels48000On44100", 48000, 44100, 4 },
                     ResamplingCase { "twoChannels44100On48000", 44100, 48000, 2 },
                     ResamplingCase { "twoChannels48000On44100", 48000, 44100, 2 },
                     // 44109 frames at the device's rate (87 buffers), which
                     // seconds times the rate give back just below 44109.
                     ResamplingCase { "twoChannels48000On44100RoundedEnd", 48000, 44100, 2, 48010, 507 }),
    [] (const testing::TestParamInfo<ResamplingCase>& p) { return std::string (p.param.name); });

TEST_F (PlayerFixture, DecayingFilterTailsEndInZerosNotSubnormals)
{
    // A burst of sound, then silence: the 5.1 rendering's low-pass of W and the binaural filters
    // decay towards zero. Without flushing, their tails go subnormal (and far slower).
    WavFixture fixture;
    fixture.numChannels = 4;
    fixture.numFrames = 96000;
    fixture.codingHistory = "Rec Mode=FuMa;";
    fixture.signal = [] (int channel, juce::int64 frame)
    { return frame < 2400 ? fixtureNoise (channel, frame) : 0.0f; };
    const auto file = fixture.writeTo (folder.file ("burst.wav"));

    for (const int mode : { (int) OutputMode::surround, (int) OutputMode::binaural })
    {
        delegate.mode.store (mode);
        resetDecoder();
        AudioPlayer player;
        player.prepareToPlay (512, rate);
        ASSERT_TRUE (player.loadFile (file));
        player.start();

        const auto delivered = renderAsDevice (player, { 512 }, 90000, 6);
        int subnormals = 0;

        for (int c = 0; c < 6; ++c)
            for (int f = 0; f < 90000; ++f)
                subnormals += std::fpclassify (delivered.getSample (c, f)) == FP_SUBNORMAL ? 1 : 0;

        EXPECT_EQ (subnormals, 0) << "mode " << mode;
        EXPECT_GT (delivered.getMagnitude (0, 2400), 0.0f);
        EXPECT_EQ (delivered.getMagnitude (80000, 10000), 0.0f) << "mode " << mode;
    }
}

namespace
{
struct StaleSoundCase
{
    const char* name;
    int mode;
};

void PrintTo (const StaleSoundCase& c, std::ostream* out)
{
    *out << c.name;
}

class NextRecordingTest
    : public PlayerFixture
    , public testing::WithParamInterface<StaleSoundCase>
{
};
} // namespace

TEST_P (NextRecordingTest, HoldsNothingOfTheRecordingPlayedBefore)
{
    // Every mode with the correction filter on, so that each has a filter memory to carry over:
    // the correction filter's in all of them, the binaural FIRs' and the LFE low-pass' of their own.
    delegate.mode.store (GetParam().mode);
    const auto earlier = writeRecording ("earlier.wav", 4, 48000);
    const auto next = writeRecording ("next.wav", 4, 48000, "Rec Mode=AmbiX;");
    constexpr int framesHeard = 4800;
    // Two callbacks: the first after a load settles the transport and decodes nothing. Together
    // shorter than the binaural FIRs, so that what rings on is heard after the start too.
    constexpr int framesStopped = 960;
    constexpr int channels = 6;

    // The device runs on while the loaded recording waits to be started, as it does in the program.
    struct Heard
    {
        juce::AudioBuffer<float> whileStopped, afterStart;
    };

    const auto waitThenPlay = [&] (AudioPlayer& player)
    {
        Heard heard;
        heard.whileStopped = renderAsDevice (player, { 480 }, framesStopped, channels);
        player.start();
        heard.afterStart = renderAsDevice (player, { 480 }, framesHeard, channels);
        return heard;
    };

    // Each player from the same decoder state, prepared as the device does, the filter on.
    const auto prepare = [] (AudioPlayer& player)
    {
        resetDecoder();
        player.prepareToPlay (480, rate);
        player.setSpatialEqEnabled (true);
    };

    AudioPlayer fresh;
    prepare (fresh);
    ASSERT_TRUE (fresh.loadFile (next));
    const auto afterFreshStart = waitThenPlay (fresh);

    for (int c = 0; c < channels; ++c)
        ASSERT_EQ (afterFreshStart.whileStopped.getMagnitude (c, 0, framesStopped), 0.0f);

    // The next recording selected straight after the earlier one, and through a row whose file is
    // missing (the player's file released in between).
    for (const bool throughMissingRow : { false, true })
    {
        SCOPED_TRACE (throughMissingRow ? "through a missing row" : "directly");
        AudioPlayer player;
        prepare (player);
        ASSERT_TRUE (player.loadFile (earlier));
        player.start();
        renderAsDevice (player, { 480 }, 9600, channels); // stopped mid-sound: every memory holds some

        if (throughMissingRow)
        {
            EXPECT_FALSE (player.loadFile (folder.file ("missing.wav")));
        }

        ASSERT_TRUE (player.loadFile (next));
        const auto heard = waitThenPlay (player);

        for (int c = 0; c < channels; ++c)
        {
            EXPECT_EQ (heard.whileStopped.getMagnitude (c, 0, framesStopped), 0.0f) << "channel " << c;

            for (int f = 0; f < framesHeard; ++f)
                ASSERT_EQ (heard.afterStart.getSample (c, f), afterFreshStart.afterStart.getSample (c, f))
                    << "channel " << c << " frame " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (OutputModes,
                          NextRecordingTest,
                          testing::Values (StaleSoundCase { "stereo", OutputMode::stereo },
                                           StaleSoundCase { "binaural", OutputMode::binaural },
                                           StaleSoundCase { "surround", OutputMode::surround },
                                           StaleSoundCase { "customStereo", OutputMode::customStereo }),
                          [] (const testing::TestParamInfo<StaleSoundCase>& p) { return std::string (p.param.name); });
