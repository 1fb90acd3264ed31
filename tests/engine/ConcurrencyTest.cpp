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
    std::atomic<bool> stop { false };
    std::atomic<int> callbacks { 0 };

    std::thread device (
        [&]
        {
            juce::AudioBuffer<float> buffer (6, 480);

            while (! stop.load())
            {
                renderDeviceBlock (player, juce::AudioSourceChannelInfo (&buffer, 0, 441 + callbacks.load() % 40));
                callbacks.fetch_add (1);
            }
        });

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

        player.setPosition (0.05);
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    // On a busy machine the device thread may not have run yet: give it its turn.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (callbacks.load() < 10 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();

    stop.store (true);
    device.join();
    decoderDelegate.store (nullptr);

    EXPECT_TRUE (audioEnabled.load());
    EXPECT_GT (callbacks.load(), 0);
}
