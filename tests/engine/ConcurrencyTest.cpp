// A device thread renders without pause while the message thread does what the user interface
// does to the engine: loads recordings, turns the field and the microphones, exports. Run under
// ThreadSanitizer this checks every hand-over between the two threads; in any build it checks that
// nothing crashes, blocks or leaves the device switched off.

#include "DecoderTestSupport.h"
#include "WavFixture.h"
#include "dsp/BlockDecoder.h"
#include "dsp/DecoderKernels.h"
#include "playback/AudioPlayer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <thread>

TEST (ConcurrencyTest, MessageThreadWorksWhileTheDeviceRenders)
{
    TemporaryFolder folder;
    std::vector<juce::File> files;
    const std::pair<int, const char*> kinds[] = {
        { 4, "Rec Mode=FuMa;" },
        { 4, "Rec Mode=Ambisonics A;Mic Position=Upright;" },
        { 2, "Ambisonics=Stereo;" },
        { 6, "Ambisonics=Surround;" },
    };

    for (const auto& [channels, history] : kinds)
    {
        WavFixture fixture;
        fixture.numChannels = channels;
        fixture.numFrames = 24000;
        fixture.codingHistory = history;
        fixture.signal = fixtureNoise;
        files.push_back (fixture.writeTo (folder.file ("take" + juce::String ((int) files.size()) + ".wav")));
    }

    ModeDelegate delegate;
    decoderDelegate.store (&delegate);

    AudioPlayer player;
    prepareDecoderAndPlayer (player, 480, 48000.0);
    DeviceThread device (player, 6, 480, [] (int blocks) { return 441 + blocks % 40; });

    for (int round = 0; round < 40; ++round)
    {
        ASSERT_TRUE (player.loadFile (files[(size_t) round % files.size()]));
        player.setSpatialEqEnabled (round % 3 == 0);
        player.start();
        delegate.mode.store (round % 4);

        for (int step = 0; step < 5; ++step)
        {
            player.setRotation (round, step * 10.0, round * 7.0);
            player.setCustomMicrophones (-30.0 - step, 0.0, 30.0 + step, 5.0);
            std::this_thread::yield();
        }

        if (round % 8 == 7)
        {
            player.setTrimEnd (0.1);
            ASSERT_EQ (player.exportRangeTo (folder.file ("export.wav"), SourceFormat::binaural, true).kind,
                       JobOutcome::Kind::written);
        }

        // Not used by the program, but they change the transport's source too.
        if (round % 10 == 9)
        {
            ASSERT_TRUE (player.open (files[0]));
            player.start();
            std::this_thread::sleep_for (std::chrono::microseconds (300));
            player.close();
        }

        player.setPosition (0.05);
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    device.finish();
    decoderDelegate.store (nullptr);

    EXPECT_TRUE (audioEnabled.load());
    EXPECT_GT (device.blocksRendered(), 0);
}

namespace
{
struct MoveCase
{
    const char* name;
    int channels;
};

void PrintTo (const MoveCase& c, std::ostream* out)
{
    *out << c.name;
}

class PositionUnderLoadTest : public testing::TestWithParam<MoveCase>
{
};
} // namespace

TEST_P (PositionUnderLoadTest, EveryBlockStartsWhereItWasAsked)
{
    // The message thread seeks, reads the position and moves the trim range as fast as it can
    // while the device thread renders callbacks of many sizes. Every delivered block must be a run
    // of consecutive frames of the recording that continues the block before it, or starts at a
    // position that was asked for (a seek, a trim start, a trim end that pulled the position in),
    // or is silent (the callback that wraps at the trim end).
    TemporaryFolder folder;
    constexpr double rate = 48000.0;
    constexpr int frames = 96000;
    WavFixture fixture;
    fixture.numChannels = GetParam().channels;
    fixture.numFrames = frames;
    fixture.codingHistory = GetParam().channels == 4 ? "Rec Mode=FuMa;" : "Ambisonics=Stereo;";
    fixture.signal = fineNoise;
    const auto file = fixture.writeTo (folder.file ("take.wav"));
    const FrameFinder finder (readAllSamples (file));

    // Every position asked for lies on this grid, whose steps are exact in seconds and in frames.
    constexpr double gridSeconds = 0.015625;
    constexpr int gridFrames = 750;
    constexpr int gridSteps = 120; // up to 1.875 s, inside the recording

    PassThroughDelegate passThrough;
    decoderDelegate.store (&passThrough);
    AudioPlayer player;
    prepareDecoderAndPlayer (player, 480, rate);
    ASSERT_TRUE (player.loadFile (file));
    player.setTrimEnd (gridSteps * gridSeconds);
    player.start();

    std::atomic<bool> stop { false };
    std::atomic<int> callbacks { 0 }, soundingBlocks { 0 }, misplacedBlocks { 0 };
    std::atomic<int> firstMisplacedStart { 0 }, firstMisplacedPrevious { 0 };

    std::thread device (
        [&]
        {
            const int sizes[] = { 480, 1, 63, 64, 65, 512, 333, 2048 };
            juce::AudioBuffer<float> buffer (2, 2048);
            int previousLast = -2;

            while (! stop.load())
            {
                const int n = sizes[(size_t) callbacks.load() % std::size (sizes)];
                renderDeviceBlock (player, juce::AudioSourceChannelInfo (&buffer, 0, n));
                callbacks.fetch_add (1);

                const int first = finder.find (buffer.getSample (0, 0), buffer.getSample (1, 0));

                if (buffer.getMagnitude (0, n) == 0.0f)
                {
                    previousLast = -2;
                    continue;
                }

                bool consecutive = first >= 0;

                for (int f = 1; f < n && consecutive; ++f)
                    consecutive = finder.find (buffer.getSample (0, f), buffer.getSample (1, f)) == first + f;

                const bool continues = first == previousLast + 1;
                const bool asked = first >= 0 && first % gridFrames == 0;

                if (! consecutive || ! (continues || asked))
                {
                    if (misplacedBlocks.fetch_add (1) == 0)
                    {
                        firstMisplacedStart.store (first);
                        firstMisplacedPrevious.store (previousLast);
                    }
                }

                soundingBlocks.fetch_add (1);
                previousLast = consecutive ? first + n - 1 : -2;
            }
        });

    juce::Random random (8);
    const double length = player.getLengthInSeconds();

    // As long as the device thread needs for a few thousand callbacks (bounded, for a machine so
    // busy that it hardly gets a turn).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    for (int i = 0; callbacks.load() < 3000 && std::chrono::steady_clock::now() < giveUp; ++i)
    {
        const double asked = random.nextInt (gridSteps) * gridSeconds;

        switch (random.nextInt (4))
        {
            case 0:
                player.setPosition (asked);
                break;
            case 1:
                player.setTrimStart (asked);
                break;
            case 2:
                player.setTrimEnd (asked);
                break;
            default:
                break;
        }

        const double position = player.getCurrentPosition();
        ASSERT_GE (position, 0.0);
        ASSERT_LE (position, length);

        if (i % 64 == 0)
            std::this_thread::yield();
    }

    stop.store (true);
    device.join();
    decoderDelegate.store (nullptr);

    EXPECT_GT (soundingBlocks.load(), 0);
    EXPECT_EQ (misplacedBlocks.load(), 0)
        << "of " << soundingBlocks.load() << " blocks; the first started at frame " << firstMisplacedStart.load()
        << " after a block that ended at " << firstMisplacedPrevious.load();
}

INSTANTIATE_TEST_SUITE_P (Recordings,
                          PositionUnderLoadTest,
                          testing::Values (MoveCase { "decodedFourChannels", 4 },
                                           MoveCase { "passedThroughTwoChannels", 2 }),
                          [] (const testing::TestParamInfo<MoveCase>& p) { return std::string (p.param.name); });
