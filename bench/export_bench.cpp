// Times the two jobs that write files, on a long recording, and prints the peak memory:
//
//   export-bench FOLDER            generates FOLDER/bench-a-format.wav (10 minutes, 48 kHz, 24-bit,
//                                  four capsules of noise at -20 dBFS) unless it is there, converts
//                                  it to FOLDER/bench-fuma.wav, exports that as binaural to
//                                  FOLDER/bench-binaural.wav, and prints the times
//   export-bench --filters FOLDER  writes the 48 kHz binaural filters as W.wav X.wav Y.wav Z.wav
//                                  (32-bit float), for running the same rendering in other tools
//
// bench/run-peers runs both and the peers on the same files.

#include "dsp/BlockDecoder.h"
#include "dsp/DecoderKernels.h"
#include "jobs/RenderJobs.h"
#include "playback/AudioPlayer.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchMinutes = 10;
// This is the peak: samples are spread evenly between -0.1 and 0.1, and 20 * log10 (0.1) = -20.
constexpr float noiseLevel = 0.1f; // -20 dBFS

bool writeRecording (const juce::File& file)
{
    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::bwavOriginator, "R5-TX bench");
    // Labels the file as an upright A-format recording; main later gives convertRecording the file
    // and the target format, but no source format.
    metadata.set (juce::WavAudioFormat::bwavCodingHistory,
                  "A=PCM,M=multi ,Rec Mode=Ambisonics A;Mic Position=Upright;");

    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), benchRate, 4, 24, metadata, 0));

    if (writer == nullptr)
        return false;

    // The writer owns the stream only once it has been created. Releasing it after the null check
    // avoids a double delete on success and a leak on failure.
    stream.release();
    juce::Random random (20261221);
    juce::AudioBuffer<float> buffer (4, 48000);
    // 48000 * 60 * 10 = 28800000 frames, exactly 600 buffers of 48000, so no shorter last buffer
    // is needed.
    const auto totalFrames = (juce::int64) benchRate * 60 * benchMinutes;

    for (juce::int64 done = 0; done < totalFrames; done += buffer.getNumSamples())
    {
        for (int c = 0; c < 4; ++c)
            for (int f = 0; f < buffer.getNumSamples(); ++f)
                buffer.setSample (c, f, noiseLevel * (2.0f * random.nextFloat() - 1.0f));

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return false;
    }

    return true;
}

bool writeFilters (const juce::File& folder)
{
    const char* names[] = { "W.wav", "X.wav", "Y.wav", "Z.wav" };
    constexpr int set48k = 1;

    for (int filter = 0; filter < 4; ++filter)
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (folder.getChildFile (names[filter]));
        // A FileOutputStream opens an existing file at its end. Rewinding and truncating replaces
        // an earlier export instead of appending to it.
        stream->setPosition (0);
        stream->truncate();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), benchRate, 1, 32, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release();
        // The writer expects an array of channel pointers; a mono file needs just one.
        const float* taps[] = { binauralFilters[set48k][filter] };

        if (! writer->writeFromFloatArrays (taps, 1, binauralTapCount))
            return false;
    }

    return true;
}

// Uses the steady clock, so a change of the system time cannot distort the result. A failed job
// gives -1, which no real duration can be, and main tests for a negative value.
double secondsOf (const std::function<bool()>& job)
{
    const auto start = std::chrono::steady_clock::now();

    if (! job())
        return -1.0;

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

long peakMemoryKiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    // A high-water mark in KiB on Linux: it never falls, so a later reading includes all earlier
    // peaks.
    return usage.ru_maxrss;
}
} // namespace

int main (int argc, char* argv[])
{
    // Declared first and therefore destroyed last, so JUCE's message system outlives the player
    // created below.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc == 3 && juce::String (argv[1]) == "--filters")
        return writeFilters (juce::File (argv[2])) ? 0 : 1;

    if (argc != 2)
    {
        std::fprintf (stderr, "usage: export-bench FOLDER | export-bench --filters FOLDER\n");
        return 2;
    }

    // getChildFile resolves a relative argument against the working directory and takes an
    // absolute path as it is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();
    const auto recording = folder.getChildFile ("bench-a-format.wav");
    const auto converted = folder.getChildFile ("bench-fuma.wav");
    const auto binaural = folder.getChildFile ("bench-binaural.wav");

    // The recording is generated only when absent, so later runs reuse it; generation is never
    // part of the printed times.
    if (! recording.existsAsFile() && ! writeRecording (recording))
    {
        std::fprintf (stderr, "cannot write %s\n", recording.getFullPathName().toRawUTF8());
        return 1;
    }

    // Done before the first timed job, so this preparation is not charged to the conversion.
    prepareDecoderForDevice (benchRate);
    const auto afterGeneration = peakMemoryKiB();

    const auto conversionSeconds = secondsOf (
        [&] {
            return convertRecording (recording, SourceFormat::fuMa, false, converted).kind == JobOutcome::Kind::written;
        });

    AudioPlayer player;
    startRotationRamp (rotationMatrixFor (0, 0, 0), 0.0);

    // Reads the file the conversion has just written, so the order of the two jobs matters.
    // Loading counts towards the export time, and a failed load skips the export.
    const auto exportSeconds = secondsOf (
        [&]
        {
            return player.loadFile (converted)
                   && player.exportRangeTo (binaural, SourceFormat::binaural, false).kind == JobOutcome::Kind::written;
        });

    std::printf ("recording %d min, %.0f Hz, 24-bit, 4 channels: %s\n",
                 benchMinutes,
                 benchRate,
                 recording.getFullPathName().toRawUTF8());
    std::printf ("conversion A-format to FuMa: %.3f s\n", conversionSeconds);
    std::printf ("binaural export: %.3f s\n", exportSeconds);
    std::printf ("peak memory: %ld KiB (%ld KiB before the jobs)\n", peakMemoryKiB(), afterGeneration);
    // One failed job is enough for exit status 1, even if the other succeeded; its time is printed
    // as -1.000 s.
    return conversionSeconds < 0 || exportSeconds < 0 ? 1 : 0;
}
