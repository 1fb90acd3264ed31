// A recording played on a device of another rate goes through the transport's rate conversion.
// It must keep the audible band flat and let nothing from above the lower rate's half into the
// output: neither the ultrasound of a 96 kHz field recording folding down into what is heard, nor
// the images an up-conversion makes. Levels are measured on what the player delivers, with the
// tone measurements of ToneMeasurement.h, for every ordered pair of the common rates.

#include "DecoderTestSupport.h"
#include "ToneMeasurement.h"
#include "WavFixture.h"
#include "dsp/BlockDecoder.h"
#include "playback/AudioPlayer.h"
#include "playback/SincResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// What the conversion must meet: flat within 0.5 dB up to 0.4 times the lower rate, and every
// image or alias of content above the lower rate's half at least 70 dB down.
constexpr double passbandToleranceDb = 0.5;
constexpr double passbandEdgeFraction = 0.4;
constexpr double strayLimitDb = -70.0;

constexpr int callbackFrames = 512;
constexpr double recordingSeconds = 0.5;

// The measurements skip the first tenth of a second (the tones start abruptly at the first frame,
// which is sound in the audible band) and look at the next 0.3 s.
constexpr double settleSeconds = 0.1;
constexpr double measuredSeconds = 0.3;

struct RatePair
{
    double recordingRate, deviceRate;

    double lowerRate() const { return std::min (recordingRate, deviceRate); }
    bool convertsDown() const { return deviceRate < recordingRate; }
};

void PrintTo (const RatePair& p, std::ostream* out)
{
    *out << p.recordingRate << " Hz on " << p.deviceRate << " Hz";
}

std::string pairName (const testing::TestParamInfo<RatePair>& info)
{
    return std::to_string ((int) info.param.recordingRate) + "On" + std::to_string ((int) info.param.deviceRate);
}

std::vector<RatePair> ratePairs (std::function<bool (const RatePair&)> wanted)
{
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0 };
    std::vector<RatePair> pairs;

    for (const double recording : rates)
        for (const double device : rates)
            if (recording != device && wanted ({ recording, device }))
                pairs.push_back ({ recording, device });

    return pairs;
}

/** Each channel of a recording: tones of equal amplitude. */
using ChannelTones = std::vector<std::vector<double>>;

class RateConversionTest : public testing::TestWithParam<RatePair>
{
protected:
    /** Writes a two-channel recording at the pair's recording rate, each channel the sum of its
        tones, and returns what a player prepared for the device's rate delivers of it from its
        start. */
    juce::AudioBuffer<float> play (const ChannelTones& channelTones, double amplitude)
    {
        return play (tones::sumOfTones (channelTones, amplitude, GetParam().recordingRate));
    }

    juce::AudioBuffer<float> play (std::function<float (int, juce::int64)> signal,
                                   std::function<void (AudioPlayer&, int callback)> meanwhile = {})
    {
        const auto& pair = GetParam();
        WavFixture fixture;
        fixture.numChannels = 2;
        fixture.sampleRate = pair.recordingRate;
        fixture.numFrames = (juce::int64) (recordingSeconds * pair.recordingRate);
        fixture.codingHistory = "Ambisonics=Stereo;"; // played as it is, without the decoder
        fixture.signal = std::move (signal);
        const auto file = fixture.writeTo (folder.file ("tones.wav"));

        AudioPlayer player;
        prepareDecoderAndPlayer (player, callbackFrames, pair.deviceRate);
        EXPECT_TRUE (player.loadFile (file));
        player.start();

        const int frames = (int) ((settleSeconds + measuredSeconds) * pair.deviceRate) + callbackFrames;
        return renderAsDevice (player,
                               { callbackFrames },
                               frames,
                               2,
                               [&] (int callback)
                               {
                                   if (meanwhile)
                                       meanwhile (player, callback);
                               });
    }

    /** The measured stretch of a delivered channel. */
    const float* measured (const juce::AudioBuffer<float>& delivered, int channel) const
    {
        return delivered.getReadPointer (channel, (int) (settleSeconds * GetParam().deviceRate));
    }

    int measuredFrames() const { return (int) (measuredSeconds * GetParam().deviceRate); }

    TemporaryFolder folder;
};

class DownConversionTest : public RateConversionTest
{
};
} // namespace

TEST_P (RateConversionTest, PassbandIsFlatToFourTenthsOfTheLowerRate)
{
    // Twelve tones from 50 Hz to the edge, taken in turn by the two channels: neighbours in a
    // channel lie far enough apart for the window to tell them apart.
    const auto& pair = GetParam();
    const auto frequencies = tones::logSpaced (50.0, passbandEdgeFraction * pair.lowerRate(), 12);
    ChannelTones channelTones (2);

    for (size_t i = 0; i < frequencies.size(); ++i)
        channelTones[i % 2].push_back (frequencies[i]);

    constexpr double amplitude = 0.08;
    const auto delivered = play (channelTones, amplitude);

    for (int c = 0; c < 2; ++c)
        for (const double frequency : channelTones[(size_t) c])
        {
            const auto level =
                tones::toneAmplitude (measured (delivered, c), measuredFrames(), frequency, pair.deviceRate);
            EXPECT_NEAR (tones::decibels (level / amplitude), 0.0, passbandToleranceDb) << frequency << " Hz";
        }
}

TEST_P (RateConversionTest, TonesComeOutWithoutImagesOrAliases)
{
    // 1 kHz, and a tone high in the band (20 kHz at 44.1 kHz, scaled to the lower rate): whatever
    // else comes out besides them is what the conversion added, its images above all.
    const auto& pair = GetParam();
    const ChannelTones channelTones { { 1000.0 }, { 20000.0 * pair.lowerRate() / 44100.0 } };
    const auto delivered = play (channelTones, 0.5);

    for (int c = 0; c < 2; ++c)
    {
        const double frequency = channelTones[(size_t) c][0];
        EXPECT_LE (tones::residualBelowToneDb (measured (delivered, c), measuredFrames(), frequency, pair.deviceRate),
                   strayLimitDb)
            << frequency << " Hz";
    }
}

TEST_P (DownConversionTest, ContentAboveTheLowerHalfDoesNotFoldDown)
{
    // Tones across the band that the device's rate cannot hold, from just above its half to just
    // below the recording's: everything the output holds of them counts, wherever it lies.
    const auto& pair = GetParam();
    const double low = 0.5 * pair.deviceRate, high = 0.5 * pair.recordingRate;
    const auto at = [&] (double fraction) { return low + fraction * (high - low); };
    const ChannelTones channelTones { { at (0.02), at (0.5), at (0.95) }, { at (0.25), at (0.75) } };

    constexpr double amplitude = 0.25;
    const auto delivered = play (channelTones, amplitude);

    for (int c = 0; c < 2; ++c)
    {
        const auto level = tones::rms (measured (delivered, c), measuredFrames());
        EXPECT_LE (tones::decibels (level / (amplitude / std::sqrt (2.0))), strayLimitDb) << "channel " << c;
    }
}

TEST_P (RateConversionTest, AMoveLandsOnTheSamplesThatPlayingThroughGives)
{
    // After a seek the conversion starts afresh from the recording's frames before the new
    // position: what follows is, sample for sample, what playing on to that position gives.
    const auto& pair = GetParam();
    const auto through = play (fineNoise);

    struct Move
    {
        int callback;
        double seconds;
    };

    for (const Move move : { Move { 10, 0.3 }, Move { 30, 0.05 }, Move { 5, 0.0 } })
    {
        const auto moved = play (fineNoise,
                                 [&] (AudioPlayer& player, int callback)
                                 {
                                     if (callback == move.callback)
                                         player.setPosition (move.seconds);
                                 });

        // The position the player moves to, in device frames, as it computes it.
        const int target = (int) (pair.deviceRate * move.seconds);
        const int first = move.callback * callbackFrames;
        const int frames = std::min (moved.getNumSamples() - first, through.getNumSamples() - target);
        float largest = 0.0f;

        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < frames; ++f)
                largest =
                    std::max (largest, std::abs (moved.getSample (c, first + f) - through.getSample (c, target + f)));

        EXPECT_EQ (largest, 0.0f) << "moved to " << move.seconds << " s at callback " << move.callback;
    }
}

INSTANTIATE_TEST_SUITE_P (RatePairs,
                          RateConversionTest,
                          testing::ValuesIn (ratePairs ([] (const RatePair&) { return true; })),
                          pairName);

INSTANTIATE_TEST_SUITE_P (RatePairs,
                          DownConversionTest,
                          testing::ValuesIn (ratePairs ([] (const RatePair& p) { return p.convertsDown(); })),
                          pairName);

TEST (SincResamplerRatioTest, ExactForWholeRatesClosestWhereTheExactOneHasTooManyPhases)
{
    struct Exact
    {
        double in, out;
        int up, down;
    };

    for (const auto& c : { Exact { 44100, 48000, 160, 147 },
                           Exact { 96000, 44100, 147, 320 },
                           Exact { 48000, 96000, 2, 1 },
                           Exact { 22050, 192000, 1280, 147 },
                           Exact { 192000, 8000, 1, 24 } })
    {
        const auto ratio = SincResampler::ratioFor (c.in, c.out);
        EXPECT_EQ (ratio.up, c.up) << c.in << " -> " << c.out;
        EXPECT_EQ (ratio.down, c.down) << c.in << " -> " << c.out;
    }

    // A ratio 10^-5 off is a pitch 0.02 cents off, and a drift of 10 us a second between the
    // position the player shows and the one it plays: nobody hears or sees either.
    constexpr double ratioTolerance = 1.0e-5;

    for (const auto& [in, out] : { std::pair { 44100.0, 47999.0 }, { 48000.5, 44100.0 }, { 11025.0, 96001.0 } })
    {
        const auto ratio = SincResampler::ratioFor (in, out);
        EXPECT_LE (ratio.up, SincResampler::maxPhases);
        EXPECT_NEAR ((double) ratio.up / ratio.down / (out / in), 1.0, ratioTolerance) << in << " -> " << out;
    }
}

TEST (EqualRatesTest, EveryFramePlaysUnchanged)
{
    // No conversion at all when the rates agree: the recording's own samples, frame for frame.
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0 })
    {
        TemporaryFolder folder;
        WavFixture fixture;
        fixture.numChannels = 2;
        fixture.sampleRate = rate;
        fixture.numFrames = 10000;
        fixture.codingHistory = "Ambisonics=Stereo;";
        fixture.signal = fineNoise;
        const auto file = fixture.writeTo (folder.file ("take.wav"));
        const auto samples = readAllSamples (file);

        AudioPlayer player;
        prepareDecoderAndPlayer (player, 441, rate);
        ASSERT_TRUE (player.loadFile (file));
        player.start();
        const auto delivered = renderAsDevice (player, { 441 }, 10000, 2);
        int mismatches = 0;

        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < 10000; ++f)
                mismatches += delivered.getSample (c, f) != samples.getSample (c, f) ? 1 : 0;

        EXPECT_EQ (mismatches, 0) << rate << " Hz";
    }
}

TEST (RateConversionHandOverTest, MessageThreadLoadsAndMovesWhileTheDeviceConverts)
{
    // A device thread at 48 kHz renders without pause while the message thread loads recordings of
    // other rates (and one of its own), starts, moves, trims and stops them. Under ThreadSanitizer
    // this checks the conversion's hand-overs; in any build, that every delivered sample is what
    // a tone of amplitude 0.5 through the filter can give.
    constexpr double deviceRate = 48000.0;
    constexpr float largestSample = 0.6f; // the tone and the ripple of its abrupt start
    TemporaryFolder folder;
    std::vector<juce::File> files;

    for (const double rate : { 44100.0, 96000.0, 48000.0, 88200.0 })
    {
        WavFixture fixture;
        fixture.numChannels = files.size() % 2 == 0 ? 2 : 4;
        fixture.sampleRate = rate;
        fixture.numFrames = (juce::int64) (0.5 * rate);
        fixture.codingHistory = fixture.numChannels == 4 ? "Rec Mode=FuMa;" : "Ambisonics=Stereo;";
        fixture.signal = [rate] (int, juce::int64 frame) { return tones::sine (0.5, 440.0, rate, frame); };
        files.push_back (fixture.writeTo (folder.file ("take" + juce::String ((int) files.size()) + ".wav")));
    }

    PassThroughDelegate passThrough;
    decoderDelegate.store (&passThrough);
    AudioPlayer player;
    prepareDecoderAndPlayer (player, 480, deviceRate);
    std::atomic<int> outOfRange { 0 };

    DeviceThread device (
        player,
        2,
        480,
        [] (int blocks) { return 400 + blocks % 81; },
        [&outOfRange] (const juce::AudioBuffer<float>& block, int frames)
        {
            for (int c = 0; c < 2; ++c)
                for (int f = 0; f < frames; ++f)
                    if (! (std::abs (block.getSample (c, f)) <= largestSample))
                        outOfRange.fetch_add (1);
        });

    for (int round = 0; round < 24; ++round)
    {
        ASSERT_TRUE (player.loadFile (files[(size_t) round % files.size()]));
        player.start();

        for (int step = 0; step < 4; ++step)
        {
            player.setPosition (0.05 * step + 0.01 * round);

            if (step == 2)
            {
                player.setTrimEnd (0.3);
                player.setTrimStart (0.1);
            }

            std::this_thread::sleep_for (std::chrono::microseconds (400));
        }

        if (round % 3 == 2)
            player.stop();
    }

    device.finish();
    decoderDelegate.store (nullptr);

    EXPECT_GT (device.blocksRendered(), 0);
    EXPECT_EQ (outOfRange.load(), 0) << "samples beyond what the recordings hold";
}
