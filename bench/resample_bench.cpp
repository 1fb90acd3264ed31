// Playback's rate conversion, for every ordered pair of 44.1, 48, 88.2 and 96 kHz, through two
// paths: "player", the AudioPlayer of the tree this is built in, and "juce", JUCE's own
// AudioTransportSource correcting the rate (its ResamplingAudioSource), set up as the player set
// it up before it converted by itself. Built in an older tree, "player" is that tree's player.
//
//     resample-bench [CALLBACKS]
//
// Per pair and path, one row:
//   flat     the largest deviation in dB of 24 tones from 20 Hz to 0.4 x the lower rate
//   @20k     the level in dB of a tone at 20 kHz scaled to the lower rate (20 kHz at 44.1 kHz)
//   alias    down-conversions: the loudest output in dB of any of five tones across the band
//            above the device's half that it cannot hold (and of 30 kHz, where it lies there):
//            everything the output holds of each, relative to the tone
//   stray    the loudest of what comes out besides each of four tones from 5 kHz to 20 kHz
//            (scaled to the lower rate): images and aliases of the conversion, in dB
//   thd+n    THD+N of a 1 kHz tone at -6 dBFS, in dB
//   us/cb    CPU time of one 512-frame device callback playing a four-channel recording (no
//            decoder installed, so that the conversion stage is what is measured), the best of
//            three runs of CALLBACKS (600) callbacks, and that as a percentage of the callback's
//            duration
// The equal-rate rows show the cost of the transport stage without a conversion. Built where
// SincResampler exists, a second table follows: per pair, the CPU time of designing the filter
// (done when a recording is loaded), its phases, taps, frames read ahead and table size.

#include "ThreadCpu.h"
#include "ToneMeasurement.h"
#include "WavFixture.h"
#include "dsp/BlockDecoder.h"
#include "playback/AudioPlayer.h"

#include <juce_audio_devices/juce_audio_devices.h>

#if __has_include("playback/SincResampler.h")
    #include "playback/SincResampler.h"
    #define SONARIUM_HAS_SINC_RESAMPLER 1
#endif

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int callbackFrames = 512;
constexpr double recordingSeconds = 1.0;
constexpr double settleSeconds = 0.2;
constexpr double measuredSeconds = 0.6;
constexpr double toneAmplitude = 0.5; // -6 dBFS
constexpr double cpuRecordingSeconds = 8.0;

/** SRFile prints the metadata of every recording it opens: not into the table. */
class QuietStandardOutput
{
public:
    QuietStandardOutput()
    {
        std::fflush (stdout);
        saved = dup (STDOUT_FILENO);
        const int devNull = open ("/dev/null", O_WRONLY);
        dup2 (devNull, STDOUT_FILENO);
        close (devNull);
    }

    ~QuietStandardOutput()
    {
        std::fflush (stdout);
        dup2 (saved, STDOUT_FILENO);
        close (saved);
    }

private:
    int saved = -1;
};

/** Something that plays a recording at a device's rate, a callback at a time. */
class Path
{
public:
    virtual ~Path() = default;
    virtual bool load (const juce::File& file, double deviceRate) = 0;
    virtual void render (juce::AudioBuffer<float>& device) = 0;
};

class PlayerPath : public Path
{
public:
    bool load (const juce::File& file, double deviceRate) override
    {
        player = std::make_unique<AudioPlayer>();
        prepareDecoderAndPlayer (*player, callbackFrames, deviceRate);
        const QuietStandardOutput quiet;

        if (! player->loadFile (file))
            return false;

        player->start();
        return true;
    }

    void render (juce::AudioBuffer<float>& device) override
    {
        renderDeviceBlock (*player, juce::AudioSourceChannelInfo (&device, 0, device.getNumSamples()));
    }

private:
    std::unique_ptr<AudioPlayer> player;
};

class JuceTransportPath : public Path
{
public:
    JuceTransportPath() { formats.registerBasicFormats(); }
    ~JuceTransportPath() override { transport.setSource (nullptr); }

    bool load (const juce::File& file, double deviceRate) override
    {
        transport.setSource (nullptr);
        source.reset();
        auto* reader = formats.createReaderFor (file);

        if (reader == nullptr)
            return false;

        // As the player prepared its transport: for whole 64-frame blocks, at least 2048 frames.
        source = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
        transport.setSource (source.get(), 0, nullptr, reader->sampleRate, (int) reader->numChannels);
        transport.prepareToPlay (std::max (2048, (callbackFrames + 63) / 64 * 64), deviceRate);
        transport.start();
        return true;
    }

    void render (juce::AudioBuffer<float>& device) override
    {
        device.clear();
        transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&device, 0, device.getNumSamples()));
    }

private:
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReaderSource> source;
    juce::AudioTransportSource transport;
};

/** A recording whose channel c is the sum of the tones channelTones[c]. */
juce::File writeTones (const juce::File& destination,
                       double rate,
                       const std::vector<std::vector<double>>& channelTones,
                       double amplitude)
{
    WavFixture fixture;
    fixture.numChannels = (int) channelTones.size();
    fixture.sampleRate = rate;
    fixture.numFrames = (juce::int64) (recordingSeconds * rate);
    fixture.codingHistory = "Ambisonics=Stereo;";
    fixture.signal = tones::sumOfTones (channelTones, amplitude, rate);
    return fixture.writeTo (destination);
}

/** What the path delivers of the recording over the settling time and the measured stretch. */
juce::AudioBuffer<float> play (Path& path, const juce::File& file, int channels, double deviceRate)
{
    const int frames = (int) ((settleSeconds + measuredSeconds) * deviceRate) + callbackFrames;
    juce::AudioBuffer<float> delivered (channels, frames);
    juce::AudioBuffer<float> device (channels, callbackFrames);
    delivered.clear();

    if (! path.load (file, deviceRate))
        return delivered;

    for (int done = 0; done < frames; done += callbackFrames)
    {
        path.render (device);

        for (int c = 0; c < channels; ++c)
            delivered.copyFrom (c, done, device, c, 0, std::min (callbackFrames, frames - done));
    }

    return delivered;
}

struct Figures
{
    double flatDb = 0.0, at20kDb = 0.0, aliasDb = -999.0, strayDb = -999.0, thdnDb = 0.0, cpuMicroseconds = 0.0;
};

Figures measure (Path& path, const TemporaryFolder& folder, double recordingRate, double deviceRate, int callbacks)
{
    Figures figures;
    const double lower = std::min (recordingRate, deviceRate);
    const double scale = lower / 44100.0;
    const int first = (int) (settleSeconds * deviceRate);
    const int length = (int) (measuredSeconds * deviceRate);
    const auto name = [&] (const char* what)
    {
        return folder.file (juce::String (what) + "_" + juce::String ((int) recordingRate) + "_"
                            + juce::String ((int) deviceRate) + ".wav");
    };

    // The passband, and 20 kHz scaled.
    {
        const auto frequencies = tones::logSpaced (20.0, 0.4 * lower, 24);
        std::vector<std::vector<double>> channelTones (2);

        for (size_t i = 0; i < frequencies.size(); ++i)
            channelTones[i % 2].push_back (frequencies[i]);

        channelTones[1].push_back (20000.0 * scale);
        constexpr double amplitude = 0.03;
        const auto file = name ("flat");

        if (! file.existsAsFile())
            writeTones (file, recordingRate, channelTones, amplitude);

        const auto delivered = play (path, file, 2, deviceRate);

        for (int c = 0; c < 2; ++c)
            for (const double frequency : channelTones[(size_t) c])
            {
                const auto level = tones::decibels (
                    tones::toneAmplitude (delivered.getReadPointer (c, first), length, frequency, deviceRate)
                    / amplitude);

                if (frequency == 20000.0 * scale)
                    figures.at20kDb = level;
                else if (std::abs (level) > std::abs (figures.flatDb))
                    figures.flatDb = level;
            }
    }

    // Aliases: tones the device's rate cannot hold, one a channel.
    if (deviceRate < recordingRate)
    {
        const double low = 0.5 * deviceRate, high = 0.5 * recordingRate;
        std::vector<std::vector<double>> channelTones;

        for (const double fraction : { 0.02, 0.25, 0.5, 0.75, 0.95 })
            channelTones.push_back ({ low + fraction * (high - low) });

        constexpr double ultrasound = 30000.0;
        const auto near = [] (const std::vector<double>& tone) { return std::abs (tone[0] - ultrasound) < 1.0; };

        if (ultrasound > low && ultrasound < high && std::none_of (channelTones.begin(), channelTones.end(), near))
            channelTones.push_back ({ ultrasound });

        const auto file = name ("alias");

        if (! file.existsAsFile())
            writeTones (file, recordingRate, channelTones, toneAmplitude);
        const auto delivered = play (path, file, (int) channelTones.size(), deviceRate);

        for (int c = 0; c < (int) channelTones.size(); ++c)
            figures.aliasDb = std::max (figures.aliasDb,
                                        tones::decibels (tones::rms (delivered.getReadPointer (c, first), length)
                                                         / (toneAmplitude / std::sqrt (2.0))));
    }

    // What comes out besides a tone: 1 kHz (THD+N), then tones high in the band.
    {
        const std::vector<std::vector<double>> channelTones { { 1000.0 },
                                                              { 5000.0 * scale },
                                                              { 10000.0 * scale },
                                                              { 0.4 * lower },
                                                              { 20000.0 * scale } };
        const auto file = name ("tones");

        if (! file.existsAsFile())
            writeTones (file, recordingRate, channelTones, toneAmplitude);

        const auto delivered = play (path, file, (int) channelTones.size(), deviceRate);

        for (int c = 0; c < (int) channelTones.size(); ++c)
        {
            const auto residual = tones::residualBelowToneDb (delivered.getReadPointer (c, first),
                                                              length,
                                                              channelTones[(size_t) c][0],
                                                              deviceRate);

            if (c == 0)
                figures.thdnDb = residual;
            else
                figures.strayDb = std::max (figures.strayDb, residual);
        }
    }

    // The callback's CPU time, on four channels of noise.
    {
        const auto file = folder.file ("noise_" + juce::String ((int) recordingRate) + ".wav");

        if (! file.existsAsFile())
        {
            WavFixture fixture;
            fixture.numChannels = 4;
            fixture.sampleRate = recordingRate;
            fixture.numFrames = (juce::int64) (cpuRecordingSeconds * recordingRate);
            fixture.codingHistory = "Rec Mode=FuMa;";
            fixture.signal = fixtureNoise;
            fixture.writeTo (file);
        }

        juce::AudioBuffer<float> device (4, callbackFrames);
        const int runs = std::min (callbacks, (int) (0.95 * cpuRecordingSeconds * deviceRate) / callbackFrames);
        double best = 1.0e9;

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (! path.load (file, deviceRate))
                break;

            const double start = threadCpuSeconds();

            for (int i = 0; i < runs; ++i)
                path.render (device);

            best = std::min (best, (threadCpuSeconds() - start) / runs);
        }

        figures.cpuMicroseconds = 1.0e6 * best;
    }

    return figures;
}
} // namespace

int main (int argc, char** argv)
{
    const int callbacks = argc > 1 ? std::max (10, std::atoi (argv[1])) : 600;
    std::printf ("resample-bench: %u cores, %d-frame callbacks, best of 3 x %d callbacks\n",
                 std::thread::hardware_concurrency(),
                 callbackFrames,
                 callbacks);
    std::printf ("%-14s %-7s %8s %8s %8s %8s %8s %8s %7s\n",
                 "pair",
                 "path",
                 "flat",
                 "@20k",
                 "alias",
                 "stray",
                 "thd+n",
                 "us/cb",
                 "%cb");

    TemporaryFolder folder;
    PlayerPath player;
    JuceTransportPath juceTransport;
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0 };

    for (const double recording : rates)
        for (const double device : rates)
            for (auto* path : { (Path*) &player, (Path*) &juceTransport })
            {
                const auto f = measure (*path, folder, recording, device, callbacks);
                const double callbackMicroseconds = 1.0e6 * callbackFrames / device;
                const auto pair = juce::String (recording / 1000.0, 1) + "->" + juce::String (device / 1000.0, 1);
                char alias[16] = "-";

                if (device < recording)
                    std::snprintf (alias, sizeof (alias), "%.1f", f.aliasDb);

                std::printf ("%-14s %-7s %8.3f %8.2f %8s %8.1f %8.1f %8.1f %7.2f\n",
                             pair.toRawUTF8(),
                             path == &player ? "player" : "juce",
                             f.flatDb,
                             f.at20kDb,
                             alias,
                             f.strayDb,
                             f.thdnDb,
                             f.cpuMicroseconds,
                             100.0 * f.cpuMicroseconds / callbackMicroseconds);
                std::fflush (stdout);
            }

#if SONARIUM_HAS_SINC_RESAMPLER
    // Loading a recording at another rate than the device's designs its filter (outside the
    // device callback's lock): its time, and the size of what it keeps.
    std::printf ("\n%-14s %9s %7s %6s %6s %9s\n", "filter", "design ms", "phases", "taps", "ahead", "table KiB");

    for (const double recording : rates)
        for (const double device : rates)
        {
            if (recording == device)
                continue;

            SincResampler resampler;
            double best = 1.0e9;

            for (int attempt = 0; attempt < 3; ++attempt)
            {
                const double start = threadCpuSeconds();
                resampler.prepare (recording, device, 4, 2048);
                best = std::min (best, threadCpuSeconds() - start);
            }

            const auto ratio = resampler.getRatio();
            const int taps = 2 * resampler.getHalfLength() + 1;
            const auto pair = juce::String (recording / 1000.0, 1) + "->" + juce::String (device / 1000.0, 1);
            std::printf ("%-14s %9.2f %7d %6d %6d %9.0f\n",
                         pair.toRawUTF8(),
                         1.0e3 * best,
                         ratio.up,
                         taps,
                         resampler.getHalfLength(),
                         (double) ratio.up * taps * (double) sizeof (float) / 1024.0);
        }
#endif

    return 0;
}
