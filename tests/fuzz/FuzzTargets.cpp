/*
 * Writes arbitrary bytes to a file and runs the program's own loading, editing and saving code on
 * it. Results are not compared with anything: an input counts as bad when it crashes, hangs or
 * reaches the abort. Each target reuses one fixed path, so calls within a process must not
 * overlap.
 */
#include "FuzzTargets.h"

#include "library/AssetLibrary.h"
#include "recording/SRFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <unistd.h>

namespace
{
/** A folder of this process's own for the files the inputs are written to. */
const juce::File& scratchFolder()
{
    // Set up on first use and then kept. The process id keeps fuzzers that run side by side out of
    // each other's files.
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("sonarium-fuzz-" + juce::String ((int) getpid()));
        f.createDirectory();
        return f;
    }();

    return folder;
}

void writeBytes (const juce::File& file, const uint8_t* data, size_t size)
{
    // FileOutputStream appends to an existing file, so bytes of the previous input would otherwise
    // stay in front.
    file.deleteFile();
    juce::FileOutputStream out (file);

    // Empty input still leaves an empty file behind, because opening the stream creates it.
    if (size > 0)
        out.write (data, size);
}
} // namespace

int silenceStandardOutput()
{
    return std::freopen ("/dev/null", "w", stdout) == nullptr ? 1 : 0;
}

void fuzzRecording (const uint8_t* data, size_t size)
{
    const auto file = scratchFolder().getChildFile ("input.wav");
    writeBytes (file, data, size);

    try
    {
        SRFile recording (file);

        // Refusing the input is a normal outcome.
        if (recording.reader == nullptr)
            return;

        auto& reader = *recording.reader;
        // A negative length would become a huge number in the unsigned cast, so it is raised to 0
        // first.
        const auto length = (uint64_t) juce::jmax ((juce::int64) 0, reader.lengthInSamples);

        for (const int target :
             { SourceFormat::fuMa, SourceFormat::ambiX, SourceFormat::binaural, SourceFormat::surround })
            recording.createMetadata (target, 0, length);

        recording.createMetadata (SourceFormat::stereo, length / 2, length / 4);

        // The channel count comes from the input, so the cap bounds the memory: at most 64
        // channels of 256 samples.
        juce::AudioBuffer<float> buffer ((int) juce::jmin (reader.numChannels, 64u), 256);
        reader.read (&buffer, 0, 256, 0, true, true);
        // Reads across the end: with 1000 samples it starts at 900 and asks for 156 more than
        // there are. Recordings under 100 samples start at 0.
        reader.read (&buffer, 0, 256, juce::jmax ((juce::int64) 0, reader.lengthInSamples - 100), true, true);
    }
    catch (const std::runtime_error&)
    {
        // "File does not exist": not for a file just written.
        std::abort();
    }
}

void fuzzLibrary (const uint8_t* data, size_t size)
{
    const auto folder = scratchFolder().getChildFile ("library");
    folder.deleteRecursively();
    folder.createDirectory();
    writeBytes (folder.getChildFile (AssetLibrary::fileName), data, size);

    AssetLibrary library;
    library.load (folder.getFullPathName());

    // Goes one row past either end on purpose: with 3 rows it asks for -1 to 3.
    for (int row = -1; row <= library.getNumRows(); ++row)
        library.isConvertible (row);

    library.addAsset ("/recordings/take.wav", "take", "Ambisonics A");
    library.moveAsset (library.getNumRows() - 1, 0);
    library.removeAsset (0);
    library.save (folder.getFullPathName());
}
