/*
 * Checks the string pairs that createMetadata returns when part of a recording is to be saved in
 * another format. The helper rewrite sets up a WavFixture, writes it as a WAV file, opens it with
 * openRecording and asks for the metadata, which the tests compare with exact text. Two tables
 * cover the coding history and the description, whose rules depend on the originator; separate
 * tests cover a source without broadcast-wave fields and the cues of a sample range. The last test
 * sends the result through JUCE's WAV writer and opens the written file again.
 */
#include "WavFixture.h"
#include "recording/SRFile.h"

#include <gtest/gtest.h>

namespace
{
// The originator selects the rewriting rules: with this one the format name is looked for after
// "Rec Mode=" and padded with blanks, with the next one it is looked for after "Ambisonics=" and
// not padded.
constexpr const char* recorder = "R5-TX 1234";
constexpr const char* otherRecorder = "Osterhag OA-4"; // an invented maker's recorder

/** The metadata that createMetadata builds for a source with the given bext fields and cues. */
juce::StringPairArray rewrite (const char* originator,
                               const juce::String& codingHistory,
                               const juce::String& description,
                               int target,
                               std::vector<FixtureCue> cues = {},
                               uint64_t startSample = 0,
                               uint64_t endSample = 4800)
{
    TemporaryFolder folder;
    WavFixture fixture;
    // As long as the default range of 0 to 4800, so a caller that names no range asks for the
    // whole source.
    fixture.numFrames = 4800;
    fixture.originator = originator;
    fixture.codingHistory = codingHistory;
    fixture.description = description;
    // The vector came in by value, so a caller's own list stays intact and can serve for several
    // calls.
    fixture.cues = std::move (cues);

    const auto opened = openRecording (fixture.writeTo (folder.file ("source.wav")));
    // ASSERT_NE would not compile here, because it returns without a value and this function has a
    // return type. A failed open is recorded and the next line still runs.
    EXPECT_NE (opened->reader, nullptr);
    return opened->createMetadata (target, startSample, endSample);
}
} // namespace

//==============================================================================
struct HistoryCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and consist
    // of letters, digits and underscores.
    const char* name;
    const char* originator;
    const char* history;
    // A format as a plain number. The expected texts show the name written for each: 0 FuMa, 1
    // AmbiX, 2 Ambisonics A, 3 Binaural, 4 Stereo, 5 Surround, and 6 Stereo once more.
    int target;
    const char* expected;
};

// GoogleTest prints a parameter through this operator; without it, a failure would show the raw
// bytes of the struct, which are only pointers and a number.
std::ostream& operator<< (std::ostream& out, const HistoryCase& c)
{
    return out << c.name;
}

class CodingHistoryRewriteTest : public testing::TestWithParam<HistoryCase>
{
};

TEST_P (CodingHistoryRewriteTest, RewritesFormatAndModeFields)
{
    const auto& c = GetParam();
    // The description is empty and there are no cues, so a difference can only come from the
    // history.
    const auto result = rewrite (c.originator, c.history, {}, c.target);
    EXPECT_EQ (result["bwav coding history"], juce::String (c.expected));
}

// Worked padding: "FuMa;" has 5 characters and gets 8 blanks, "AmbiX;" has 6 and gets 7, and
// "Ambisonics A;" fills all 13 and gets none. The "M=" field is handled apart from the name:
// "multi " and "stereo" are both six characters long, so text after a complete field keeps its
// place. It changes even where no format name is replaced, as recorderWithoutRecMode shows.
INSTANTIATE_TEST_SUITE_P (
    Targets,
    CodingHistoryRewriteTest,
    testing::Values (
        // The recorder pads its format field to 13 characters; the blanks after the old ";" go.
        HistoryCase { "recorderToFuma",
                      recorder,
                      "A=PCM,M=multi ,Rec Mode=Ambisonics A;  Mic Position=Upright;",
                      0,
                      "A=PCM,M=multi ,Rec Mode=FuMa;        Mic Position=Upright;" },
        HistoryCase { "recorderToAmbix",
                      recorder,
                      "Rec Mode=Ambisonics A;  Mic Position=Upright;",
                      1,
                      "Rec Mode=AmbiX;       Mic Position=Upright;" },
        HistoryCase { "recorderWideName", recorder, "Rec Mode=FuMa;   x", 2, "Rec Mode=Ambisonics A;x" },
        HistoryCase { "recorderCustomStereo",
                      recorder,
                      "M=multi ,Rec Mode=FuMa;Mic",
                      6,
                      "M=stereo,Rec Mode=Stereo;      Mic" },
        // Any other file: the name and its ";" alone.
        HistoryCase { "otherToBinaural",
                      otherRecorder,
                      "Ambisonics=FuMa;  Mic Position=Upright;",
                      3,
                      "Ambisonics=Binaural;Mic Position=Upright;" },
        HistoryCase { "otherSurround",
                      otherRecorder,
                      "A=PCM,M=stereo,Ambisonics=AmbiX;",
                      5,
                      "A=PCM,M=multi ,Ambisonics=Surround;" },
        HistoryCase { "otherBlanksToEnd", otherRecorder, "Ambisonics=FuMa;   ", 4, "Ambisonics=Stereo;" },
        // A recorder file is looked at only for "Rec Mode=".
        HistoryCase { "recorderWithoutRecMode", recorder, "M=multi ,Ambisonics=FuMa;", 3, "M=stereo,Ambisonics=FuMa;" },
        HistoryCase { "otherWithoutKey", otherRecorder, "Rec Mode=FuMa;", 3, "Rec Mode=FuMa;" },
        // No ";" after the key: the new field goes in front of the old value, which stays.
        HistoryCase { "noSeparator", recorder, "Rec Mode=FuMa", 1, "Rec Mode=AmbiX;       FuMa" },
        // Fewer than seven characters after "M=": those that follow are replaced.
        HistoryCase { "shortModeField", otherRecorder, "T=1,M=st", 0, "T=1,M=multi ," },
        HistoryCase { "modeForAmbix", otherRecorder, "M=stereo,", 1, "M=multi ," },
        HistoryCase { "modeForCustom", otherRecorder, "M=multi ,", 6, "M=stereo," }),
    [] (const testing::TestParamInfo<HistoryCase>& param) { return std::string (param.param.name); });

TEST (CreateMetadataTest, SourceWithoutBroadcastWaveGetsTheKeysEmpty)
{
    TemporaryFolder folder;
    WavFixture fixture;
    fixture.numChannels = 2;
    fixture.numFrames = 64;
    const auto opened = openRecording (fixture.writeTo (folder.file ("plain.wav")));
    ASSERT_NE (opened->reader, nullptr);
    // Makes sure the source brings no such key, so that the entries found below must have been
    // added by createMetadata.
    ASSERT_FALSE (opened->reader->metadataValues.containsKey ("bwav coding history"));

    const auto result = opened->createMetadata (SourceFormat::binaural, 0, 64);
    // Looking up a missing key in a StringPairArray also gives an empty string, so comparing with
    // "" alone would not prove that the key is present.
    EXPECT_TRUE (result.containsKey ("bwav coding history"));
    EXPECT_TRUE (result.containsKey ("bwav description"));
    EXPECT_EQ (result["bwav coding history"], "");
    EXPECT_EQ (result["NumCuePoints"], "0");
    EXPECT_EQ (result["NumCueLabels"], "0");
}

//==============================================================================
struct DescriptionCase
{
    const char* name;
    const char* originator;
    const char* description;
    int target;
    const char* expected;
};

// Same purpose as the operator for HistoryCase: a failing case is reported by its name.
std::ostream& operator<< (std::ostream& out, const DescriptionCase& c)
{
    return out << c.name;
}

class DescriptionRewriteTest : public testing::TestWithParam<DescriptionCase>
{
};

TEST_P (DescriptionRewriteTest, RewritesTrackList)
{
    const auto& c = GetParam();
    // The history is the same for each case, whatever the originator, because only the description
    // is compared here.
    const auto result = rewrite (c.originator, "Rec Mode=FuMa;", c.description, c.target);
    EXPECT_EQ (result["bwav description"], juce::String (c.expected));
}

// The list runs from its first track key up to the note key, and all of that is replaced by lines
// that each end in "\r\n". In recorderFuma the leading "x " stays, while the blank before "qNOTE="
// goes with the old list. The number of lines follows the target, not the old list: four for 0 and
// 1, six for 5, two for 3, 4 and 6. A list whose keys start with "q" needs "qNOTE=" as its end;
// with a bare "NOTE=" the text comes back unchanged.
INSTANTIATE_TEST_SUITE_P (
    Targets,
    DescriptionRewriteTest,
    testing::Values (
        DescriptionCase { "recorderAmbix",
                          recorder,
                          "qTRK1=Tr1\r\nqTRK2=Tr2\r\nqNOTE=hi",
                          1,
                          "qTRK1=W\r\nqTRK2=Y\r\nqTRK3=Z\r\nqTRK4=X\r\nqNOTE=hi" },
        DescriptionCase { "recorderFuma",
                          recorder,
                          "x qTRK1=a qNOTE=z",
                          0,
                          "x qTRK1=W\r\nqTRK2=X\r\nqTRK3=Y\r\nqTRK4=Z\r\nqNOTE=z" },
        DescriptionCase { "recorderTwoChannel",
                          recorder,
                          "qTRK1=a\r\nqNOTE=z",
                          6,
                          "qTRK1=TrL\r\nqTRK2=TrR\r\nqNOTE=z" },
        DescriptionCase { "recorderSurroundPrefixed",
                          recorder,
                          "qTRK1=a\r\nqNOTE=z",
                          5,
                          "qTRK1=Tr1\r\nqTRK2=Tr2\r\nqTRK3=Tr3\r\nqTRK4=Tr4\r\nqTRK5=Tr5\r\nqTRK6=Tr6\r\nqNOTE=z" },
        DescriptionCase { "recorderSurroundPlain",
                          recorder,
                          "TRK1=a\r\nNOTE=z",
                          5,
                          "TRK1=Tr1\r\nTRK2=Tr2\r\nTRK3=Tr3\r\nTRK4=Tr4\r\nTRK5=Tr5\r\nTRK6=Tr6\r\nNOTE=z" },
        DescriptionCase { "recorderPlainListStillPrefixedLines",
                          recorder,
                          "TRK1=a\r\nNOTE=z",
                          3,
                          "qTRK1=TrL\r\nqTRK2=TrR\r\nNOTE=z" },
        DescriptionCase { "otherPrefixedBinaural",
                          otherRecorder,
                          "qTRK1=a\r\nqNOTE=z",
                          3,
                          "qTRKL=TrL\r\nqTRKR=TrR\r\nqNOTE=z" },
        DescriptionCase { "otherPlainStereo", otherRecorder, "TRK1=a\r\nNOTE=z", 4, "TRKL=TrL\r\nTRKR=TrR\r\nNOTE=z" },
        DescriptionCase { "otherPlainFuma",
                          otherRecorder,
                          "TRK1=a\r\nNOTE=z",
                          0,
                          "TRK1=Tr1\r\nTRK2=Tr2\r\nTRK3=Tr3\r\nTRK4=Tr4\r\nNOTE=z" },
        DescriptionCase { "otherPrefixedAmbix",
                          otherRecorder,
                          "qTRK1=a\r\nqNOTE=z",
                          1,
                          "qTRK1=Tr1\r\nqTRK2=Tr2\r\nqTRK3=Tr3\r\nqTRK4=Tr4\r\nqNOTE=z" },
        DescriptionCase { "prefixedListWithoutItsNoteKey", recorder, "qTRK1=a\r\nNOTE=z", 0, "qTRK1=a\r\nNOTE=z" },
        DescriptionCase { "noList", recorder, "just words NOTE=z", 0, "just words NOTE=z" }),
    [] (const testing::TestParamInfo<DescriptionCase>& param) { return std::string (param.param.name); });

//==============================================================================
TEST (CreateMetadataTest, KeepsAndRenumbersCuesOfTheRange)
{
    // Both ends of the range count for cues: of the offsets 50, 100, 300 and 301, the range 100 to
    // 300 keeps 100 and 300. They become 0 and 200, relative to the start of the range.
    const auto result = rewrite (recorder,
                                 "Rec Mode=FuMa;",
                                 {},
                                 SourceFormat::binaural,
                                 { { 5, 50, "a" }, { 6, 100, "b" }, { 7, 300, "c" }, { 8, 301, "d" } },
                                 100,
                                 300);

    EXPECT_EQ (result["NumCuePoints"], "2");
    EXPECT_EQ (result["NumCueLabels"], "2");
    // The kept cues had the identifiers 6 and 7; numbering starts again at 1, while the index in
    // the key starts at 0.
    EXPECT_EQ (result["Cue0Identifier"], "1");
    EXPECT_EQ (result["Cue0Offset"], "0");
    EXPECT_EQ (result["Cue1Identifier"], "2");
    EXPECT_EQ (result["Cue1Offset"], "200");
    EXPECT_EQ (result["CueLabel0Text"], "b");
    EXPECT_EQ (result["CueLabel1Text"], "c");
    EXPECT_EQ (result["CueLabel0Identifier"], "1"); // the labels go with their cues' new identifiers
    EXPECT_EQ (result["CueLabel1Identifier"], "2");

    // The source had four cues, so its keys run up to index 3. Left in place, those of index 2 and
    // 3 would contradict the new count of two.
    for (const auto* index : { "2", "3" })
    {
        for (const auto* key : { "Identifier", "Order", "ChunkID", "ChunkStart", "BlockStart", "Offset" })
            EXPECT_FALSE (result.containsKey (juce::String ("Cue") + index + key)) << index << key;

        EXPECT_FALSE (result.containsKey (juce::String ("CueLabel") + index + "Identifier"));
        EXPECT_FALSE (result.containsKey (juce::String ("CueLabel") + index + "Text"));
    }

    // Kept cues keep the per-cue keys the rewrite does not own.
    EXPECT_TRUE (result.containsKey ("Cue0ChunkID"));
    EXPECT_TRUE (result.containsKey ("Cue1Order"));
}

TEST (CreateMetadataTest, EmptyOrInvertedRangeKeepsNoCue)
{
    const std::vector<FixtureCue> cues = { { 1, 10, "x" }, { 2, 20, "y" } };

    // The first pair is inverted. The second starts at 21, one sample after the last cue at 20, so
    // it is a valid range that happens to hold no cue.
    for (const auto& [start, end] : { std::pair<uint64_t, uint64_t> { 300, 100 }, { 21, 4800 } })
    {
        const auto result = rewrite (recorder, "Rec Mode=FuMa;", {}, SourceFormat::stereo, cues, start, end);
        EXPECT_EQ (result["NumCuePoints"], "0");
        EXPECT_EQ (result["NumCueLabels"], "0");
        EXPECT_FALSE (result.containsKey ("Cue0Offset"));
        EXPECT_FALSE (result.containsKey ("Cue1Identifier"));
        EXPECT_FALSE (result.containsKey ("CueLabel0Text"));
    }

    // A source that never had cues still gets an explicit count of zero.
    const auto none = rewrite (recorder, "Rec Mode=FuMa;", {}, SourceFormat::stereo);
    EXPECT_EQ (none["NumCuePoints"], "0");
    EXPECT_FALSE (none.containsKey ("Cue0Offset"));
}

TEST (CreateMetadataTest, RoundTripThroughTheWavWriter)
{
    TemporaryFolder folder;
    WavFixture fixture;
    // One second at the 48000 Hz used for the writer below; the export range 20000 to 48000 leaves
    // out the first cue and reaches the end of the file.
    fixture.numFrames = 48000;
    fixture.originator = recorder;
    fixture.originationDate = "2026-12-01";
    fixture.originationTime = "23:59:58";
    fixture.codingHistory = "A=PCM,M=multi ,Rec Mode=Ambisonics A;  Mic Position=Upright;";
    fixture.description = "qTRK1=A\r\nqTRK2=B\r\nqTRK3=C\r\nqTRK4=D\r\nqNOTE=owls";
    fixture.cues = { { 1, 100, "start" }, { 2, 30000, "owl" }, { 3, 47000, "end" } };
    fixture.ixml = "<BWFXML><CHANNEL_INDEX>3</CHANNEL_INDEX></BWFXML>";

    const auto source = openRecording (fixture.writeTo (folder.file ("source.wav")));
    ASSERT_NE (source->reader, nullptr);
    const auto metadata = source->createMetadata (SourceFormat::ambiX, 20000, 48000);
    // The iXML text is passed on unchanged, even though its channel index of 3 would mean FuMa in
    // a file marked "FuMa+AmbiX".
    EXPECT_EQ (metadata["iXML"], source->reader->metadataValues["iXML"]);

    const auto written = folder.file ("written.wav");
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (written);
        // The writer takes over the stream only if it is created. Until then the unique_ptr keeps
        // it, so a failure at the check below does not leak it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), 48000.0, 4, 24, metadata, 0));
        ASSERT_NE (writer, nullptr);
        // The writer now owns the stream and deletes it; without this release it would be deleted
        // twice.
        stream.release();
        // As many frames as the range holds: 48000 - 20000 = 28000. Only the metadata matters, so
        // silence will do.
        juce::AudioBuffer<float> silence (4, 28000);
        silence.clear();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples()));
    }

    // The block above has ended, so the writer is destroyed, its header is complete and the file
    // is closed before it is read.
    const auto readBack = openRecording (written);
    ASSERT_NE (readBack->reader, nullptr);
    // Read from the rewritten "Rec Mode=AmbiX;", which shows that the blanks after the ";" do not
    // disturb the reading of the value.
    EXPECT_EQ (readBack->info.format, SourceFormat::ambiX);
    EXPECT_EQ (readBack->info.originator, recorder);
    EXPECT_EQ (readBack->info.originationDate, "2026-12-01");
    EXPECT_EQ (readBack->info.originationTime, "23:59:58");
    EXPECT_EQ (readBack->info.note, "owls");
    EXPECT_EQ (readBack->reader->metadataValues["bwav coding history"],
               "A=PCM,M=multi ,Rec Mode=AmbiX;       Mic Position=Upright;");
    EXPECT_EQ (readBack->reader->metadataValues["bwav description"],
               "qTRK1=W\r\nqTRK2=Y\r\nqTRK3=Z\r\nqTRK4=X\r\nqNOTE=owls");

    // The cues at 30000 and 47000 come back at 10000 and 27000, each less the range start of
    // 20000.
    ASSERT_EQ (readBack->cuePoints.size(), 2u);
    EXPECT_EQ (readBack->cuePoints[0].identifier, 1);
    EXPECT_EQ (readBack->cuePoints[0].offset, 10000u);
    EXPECT_EQ (readBack->cuePoints[0].label, "owl");
    EXPECT_EQ (readBack->cuePoints[1].identifier, 2);
    EXPECT_EQ (readBack->cuePoints[1].offset, 27000u);
    EXPECT_EQ (readBack->cuePoints[1].label, "end");
}
