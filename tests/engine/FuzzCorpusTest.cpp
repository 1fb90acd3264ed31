// The fuzzers' starting points and what they have found.
//
// SeedsOpenAsIntended writes the seed corpus of both fuzz targets: valid broadcast-wave recordings
// with bext, iXML and cue chunks, and valid library files, and of each some nested far deeper than
// a recursive reader's stack allows. With SONARIUM_FUZZ_SEED_DIR set it
// writes them there (tools/fuzz does this), otherwise into a temporary folder. Either way it
// checks that each seed is what it should be, so the fuzzers start from files the program reads
// in full. RegressionInputs replays every input a fuzzer made fail, kept in tests/fuzz/regressions.

#include "DeepNesting.h"
#include "WavFixture.h"
#include "fuzz/FuzzTargets.h"
#include "library/AssetLibrary.h"
#include "recording/SRFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
juce::File seedFolder (const TemporaryFolder& fallback)
{
    if (const auto* dir = std::getenv ("SONARIUM_FUZZ_SEED_DIR"))
        return juce::File::getCurrentWorkingDirectory().getChildFile (dir);

    return fallback.get();
}

void replay (const juce::File& input, void (*target) (const uint8_t*, size_t))
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (input.loadFileAsData (bytes)) << input.getFullPathName();
    target (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
}
} // namespace

TEST (FuzzCorpusTest, SeedsOpenAsIntended)
{
    TemporaryFolder temporary;
    const auto recordings = seedFolder (temporary).getChildFile ("recording");
    const auto libraries = seedFolder (temporary).getChildFile ("library");
    ASSERT_TRUE (recordings.createDirectory());
    ASSERT_TRUE (libraries.createDirectory());

    struct Seed
    {
        const char* name;
        int channels, bits;
        const char* history;
        bool withIXML;
        int expectedFormat;
    };

    const Seed seeds[] = {
        { "a-format",
          4,
          24,
          "A=PCM,F=48000,W=24,M=multi ,T=R5-TX;Rec Mode=Ambisonics A;  Mic Position=Endfire;",
          true,
          SourceFormat::ambisonicsA },
        { "dual", 4, 16, "A=PCM,M=multi ,Ambisonics=FuMa+AmbiX;MICPOSITION=UPRIGHT;", true, SourceFormat::ambiX },
        { "stereo", 2, 16, "Ambisonics=Stereo;", false, SourceFormat::stereo },
        { "surround", 6, 32, "", false, SourceFormat::surround },
    };

    for (const auto& seed : seeds)
    {
        WavFixture fixture;
        fixture.numChannels = seed.channels;
        fixture.bitsPerSample = seed.bits;
        fixture.numFrames = 200;
        fixture.originator = "R5-TX 0001";
        fixture.originationDate = "2026-12-21";
        fixture.originationTime = "12:00:00";
        fixture.description = "qTRK1=W\r\nqTRK2=X\r\nqTRK3=Y\r\nqTRK4=Z\r\nqNOTE=seed";
        fixture.codingHistory = seed.history;
        fixture.cues = { { 1, 10, "first" }, { 2, 150, "" } };
        fixture.signal = fixtureNoise;

        if (seed.withIXML)
            fixture.ixml = "<BWFXML><TRACK_LIST><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX></TRACK></TRACK_LIST></BWFXML>";

        const auto file = fixture.writeTo (recordings.getChildFile (juce::String (seed.name) + ".wav"));
        const auto opened = openRecording (file);
        ASSERT_NE (opened->reader, nullptr) << seed.name;
        EXPECT_EQ (opened->info.format, seed.expectedFormat) << seed.name;
        EXPECT_EQ (opened->cuePoints.size(), 2u) << seed.name;
        EXPECT_EQ (opened->info.note, "seed");
        EXPECT_EQ (opened->reader->metadataValues.containsKey ("iXML"), seed.withIXML);
        replay (file, fuzzRecording);
    }

    // Recordings whose iXML or axml chunk nests deep enough to exhaust a recursive parser's stack:
    // they start the fuzzer among inputs of that size.
    for (const auto* chunk : { "iXML", "axml" })
    {
        WavFixture fixture;
        fixture.numFrames = 200;
        fixture.codingHistory = "A=PCM,M=multi ,Ambisonics=FuMa+AmbiX;";

        if (juce::String (chunk) == "iXML")
            fixture.ixml = DeepNesting::ixmlNested (200000);
        else
            fixture.appendedChunks = { { "axml", DeepNesting::axmlNested (200000) } };

        const auto file = fixture.writeTo (recordings.getChildFile ("nested-" + juce::String (chunk) + ".wav"));
        const auto opened = openRecording (file);
        ASSERT_NE (opened->reader, nullptr) << chunk;
        replay (file, fuzzRecording);
    }

    for (int rows : { 0, 1, 3 })
    {
        TemporaryFolder folder;
        AssetLibrary library;

        for (int i = 0; i < rows; ++i)
            library.addAsset ("/field/take" + juce::String (i) + ".wav", "take" + juce::String (i), formatNames[i % 3]);

        ASSERT_TRUE (library.save (folder.get().getFullPathName()));
        const auto seed = libraries.getChildFile ("rows" + juce::String (rows) + ".db");
        ASSERT_TRUE (AssetLibrary::locateFile (folder.get().getFullPathName()).copyFileTo (seed));

        AssetLibrary loaded;
        loaded.load (folder.get().getFullPathName());
        EXPECT_EQ (loaded.getNumRows(), rows);
        replay (seed, fuzzLibrary);
    }

    const std::pair<const char*, std::vector<uint8_t>> nested[] = {
        { "rows-nested.db", DeepNesting::libraryRowsNested (200000) },
        { "arrays-nested.db", DeepNesting::libraryArraysNested (200000) },
    };

    for (const auto& [name, bytes] : nested)
    {
        const auto seed = libraries.getChildFile (name);
        ASSERT_TRUE (seed.replaceWithData (bytes.data(), bytes.size()));

        TemporaryFolder folder;
        ASSERT_TRUE (seed.copyFileTo (AssetLibrary::locateFile (folder.get().getFullPathName())));
        AssetLibrary loaded;
        loaded.load (folder.get().getFullPathName());
        EXPECT_EQ (loaded.getNumRows(), 1) << name;
        replay (seed, fuzzLibrary);
    }
}

TEST (FuzzCorpusTest, RegressionInputs)
{
    const juce::File regressions (SONARIUM_FUZZ_REGRESSIONS_DIR);
    int replayed = 0;

    using Target = void (*) (const uint8_t*, size_t);
    const std::pair<const char*, Target> targets[] = { { "recording", fuzzRecording }, { "library", fuzzLibrary } };

    for (const auto& [folder, target] : targets)
    {
        for (const auto& input : regressions.getChildFile (folder).findChildFiles (juce::File::findFiles, false))
        {
            SCOPED_TRACE (input.getFileName().toStdString());
            replay (input, target);
            ++replayed;
        }
    }

    EXPECT_GT (replayed, 0) << "no inputs in " << regressions.getFullPathName();
}
