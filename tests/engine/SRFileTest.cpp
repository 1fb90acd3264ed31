/*
 * Checks what openRecording makes of a file: its format, microphone position, note, cues and
 * diagnostic print, and how it answers missing or unreadable files. Most tests fill a WavFixture,
 * write it to a temporary folder and compare the opened recording with known values; tables hold
 * the text rules, where several keys can compete. The later tests go through harder input, namely
 * deeply nested XML chunks, a large chunk that is not UTF-8, and RF64 files assembled byte by byte
 * from a fixture's chunks. The nested case also plays and exports the file, because those steps
 * open it anew.
 */
#include "recording/SRFile.h"
#include "DecoderTestSupport.h"
#include "DeepNesting.h"
#include "WavFixture.h"
#include "dsp/BlockDecoder.h"
#include "playback/AudioPlayer.h"
#include "recording/WavChunks.h"

#include <gtest/gtest.h>

TEST (RecorderTextTest, FieldValueAndIntegerParsing)
{
    struct FieldCase
    {
        const char* text;
        const char* key;
        const char* expected;
    };

    // The value is the text between the key and the next ";". A missing key, a missing ";" and an
    // empty value all give an empty string, so a caller cannot tell them apart.
    const FieldCase fields[] = {
        { "A=1;Rec Mode=FuMa;B=2;", "Rec Mode=", "FuMa" },
        { "Rec Mode=FuMa", "Rec Mode=", "" }, // no ";" after the key
        { "x;Rec Mode=;", "Rec Mode=", "" }, // empty value
        { "Rec Mode=A;Rec Mode=B;", "Rec Mode=", "A" }, // first occurrence
        { "rec mode=A;", "Rec Mode=", "" }, // case-sensitive
    };

    for (const auto& c : fields)
        EXPECT_EQ (RecorderText::fieldValue (c.text, c.key), juce::String (c.expected)) << c.text;

    struct IntegerCase
    {
        const char* text;
        int64_t expected;
    };

    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // not a digit, so "12 34" gives 12. Text without a leading number gives 0. The value
    // 4294967295 does not fit in 32 bits, which is why the result is compared as int64_t.
    const IntegerCase integers[] = {
        { "42", 42 },
        { "  -7", -7 },
        { "+5x", 5 },
        { "abc", 0 },
        { "", 0 },
        { "12 34", 12 },
        { "4294967295", 4294967295LL },
    };

    for (const auto& c : integers)
        EXPECT_EQ (RecorderText::parseInteger (c.text), c.expected) << c.text;

    // A count too large for any integer saturates instead of wrapping to a negative or small value.
    EXPECT_GT (RecorderText::parseInteger ("99999999999999999999999"), 4294967295LL);
}

TEST (SRFileTest, MissingFilesFailWithFileDoesNotExist)
{
    TemporaryFolder folder;
    // An empty File, a path with nothing behind it, and a folder that does exist: all three must
    // be refused in the same way.
    const juce::File cases[] = { juce::File(), folder.file ("absent.wav"), folder.get() };

    for (const auto& file : cases)
    {
        try
        {
            openRecording (file);
            // Reached only if openRecording did not throw; without it, a file that opened by
            // mistake would pass the test.
            ADD_FAILURE() << "opened " << file.getFullPathName();
        }
        catch (const std::runtime_error& e)
        {
            // what() returns a char pointer, so the texts have to be compared, not the addresses.
            EXPECT_STREQ (e.what(), "File does not exist");
        }
    }
}

TEST (SRFileTest, TextFileWithWavNameIsRefusedSilently)
{
    TemporaryFolder folder;
    const auto file = folder.file ("notes.wav");
    file.replaceWithText ("These are my notes, not a recording.\n");

    // Receives what openRecording prints, so that silence can be checked.
    std::string printed;
    const auto opened = openRecording (file, &printed);

    // Unlike a missing file, an unreadable one does not throw: the object comes back with its
    // stream but no reader, and its information keeps the default values. Callers must therefore
    // test reader before using it.
    EXPECT_EQ (opened->reader, nullptr);
    EXPECT_NE (opened->stream, nullptr);
    EXPECT_TRUE (opened->info.path.isEmpty());
    EXPECT_EQ (opened->info.format, SourceFormat::unknown);
    EXPECT_EQ (opened->info.micPosition, MicPosition::unknown);
    EXPECT_TRUE (opened->cuePoints.empty());
    EXPECT_TRUE (printed.empty()) << printed;
}

TEST (SRFileTest, ReadsInformationRecord)
{
    TemporaryFolder folder;
    WavFixture fixture;
    fixture.numChannels = 4;
    fixture.sampleRate = 96000.0;
    fixture.bitsPerSample = 16;
    fixture.numFrames = 48000;
    fixture.originator = "R5-TX 0042";
    fixture.originationDate = "2026-05-04";
    fixture.originationTime = "06:30:15";
    fixture.description = "qTRK1=W\r\nqTRK2=X\r\nqNOTE=dawn chorus, wind from the west";
    fixture.codingHistory = recorderCodingHistory ("Ambisonics A", "Endfire");

    // The extension is in capitals to show that letter case in the file name does not stop the
    // file from opening.
    const auto file = fixture.writeTo (folder.file ("dawn.WAV"));
    const auto opened = openRecording (file);
    ASSERT_NE (opened->reader, nullptr);

    const auto& info = opened->info;
    EXPECT_EQ (info.path, file.getFullPathName());
    EXPECT_EQ (info.originator, "R5-TX 0042");
    EXPECT_EQ (info.originationDate, "2026-05-04");
    EXPECT_EQ (info.originationTime, "06:30:15");
    EXPECT_EQ (info.sampleRate, 96000.0);
    EXPECT_EQ (info.bitsPerSample, 16);
    EXPECT_EQ (info.numChannels, 4);
    // 48000 frames at 96000 Hz last 0.5 seconds.
    EXPECT_DOUBLE_EQ (info.duration, 0.5);
    EXPECT_EQ (info.format, SourceFormat::ambisonicsA);
    EXPECT_EQ (info.micPosition, MicPosition::endfire);
    // The note begins after "qNOTE=", so the track list in front of it is left out.
    EXPECT_EQ (info.note, "dawn chorus, wind from the west");
    EXPECT_EQ (opened->pendingFrames, 0);
}

//==============================================================================
struct FormatCase
{
    const char* name;
    const char* codingHistory; // nullptr: no broadcast-wave chunk at all
    int channels;
    // No value means that the file has no iXML chunk, which is decided differently from a chunk
    // without a usable index.
    std::optional<std::string> ixml;
    int expectedFormat;
};

std::ostream& operator<< (std::ostream& out, const FormatCase& c)
{
    return out << c.name;
}

class FormatDecisionTest : public testing::TestWithParam<FormatCase>
{
};

TEST_P (FormatDecisionTest, DecidesFormat)
{
    const auto& c = GetParam();
    TemporaryFolder folder;
    WavFixture fixture;
    fixture.numChannels = c.channels;
    fixture.numFrames = 64;
    fixture.ixml = c.ixml;

    // For nullptr the broadcast-wave fields stay unset, so that the channel count alone has to
    // decide.
    if (c.codingHistory != nullptr)
    {
        fixture.originator = "Field recorder";
        fixture.codingHistory = c.codingHistory;
    }

    const auto opened = openRecording (fixture.writeTo (folder.file ("take.wav")));
    ASSERT_NE (opened->reader, nullptr);
    EXPECT_EQ (opened->info.format, c.expectedFormat);
}

// The channel index tells the two orders of a "FuMa+AmbiX" recording apart: 3 stands for FuMa, and
// 1 for AmbiX.
const std::string ixmlFirstIndex3 =
    "<BWFXML><TRACK_LIST><TRACK><CHANNEL_INDEX>3</CHANNEL_INDEX></TRACK></TRACK_LIST></BWFXML>";
const std::string ixmlFirstIndex1 =
    "<BWFXML><TRACK_LIST><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX></TRACK></TRACK_LIST></BWFXML>";
// The text ends right after the tag, so a reader that looks for the number there must not run past
// the end.
const std::string ixmlTagAtEnd = "<BWFXML><CHANNEL_INDEX>";
// The bytes ff and fe never occur in UTF-8, and c3 must be followed by a continuation byte, not by
// "<". The tag has to be found all the same.
const std::string ixmlNotUtf8 = "\xff\xfe<BWFXML>\xc3<CHANNEL_INDEX>2</CHANNEL_INDEX>";

// "Rec Mode=" is looked at first and settles the format alone: with an unknown name the result is
// unknown, even on six channels. Next comes "Ambisonics=", where an unrecognised or empty value
// gives surround on six channels and unknown on two. With neither key, six channels mean surround,
// two mean stereo, and other counts are unknown. The iXML index matters only for "FuMa+AmbiX": no
// chunk or index 3 gives FuMa, and a chunk with another index or none gives AmbiX. "FuMa(Dual)"
// stays FuMa even with index 1.
INSTANTIATE_TEST_SUITE_P (
    Recordings,
    FormatDecisionTest,
    testing::Values (
        FormatCase { "plain6", nullptr, 6, {}, SourceFormat::surround },
        FormatCase { "plain2", nullptr, 2, {}, SourceFormat::stereo },
        FormatCase { "plain4", nullptr, 4, {}, SourceFormat::unknown },
        FormatCase { "plain1", nullptr, 1, {}, SourceFormat::unknown },
        FormatCase { "recModeA",
                     "M=multi ,Rec Mode=Ambisonics A;  Mic Position=Upright;",
                     4,
                     {},
                     SourceFormat::ambisonicsA },
        FormatCase { "recModeCustom", "Rec Mode=CustomStereo;", 2, {}, SourceFormat::customStereo },
        FormatCase { "recModeNoSeparator", "Rec Mode=FuMa", 6, {}, SourceFormat::unknown },
        FormatCase { "recModeUnknownName", "Rec Mode=Quad;", 6, {}, SourceFormat::unknown },
        FormatCase { "recModeUnknownEntry", "Rec Mode=Unknown;", 2, {}, SourceFormat::unknown },
        FormatCase { "recModeWinsOverAmbisonics", "Ambisonics=FuMa;Rec Mode=AmbiX;", 4, {}, SourceFormat::ambiX },
        FormatCase { "dualNoIxml", "Ambisonics=FuMa+AmbiX;", 4, {}, SourceFormat::fuMa },
        FormatCase { "dualIndex3", "Ambisonics=FuMa+AmbiX;", 4, ixmlFirstIndex3, SourceFormat::fuMa },
        FormatCase { "dualIndex1", "Ambisonics=FuMa+AmbiX;", 4, ixmlFirstIndex1, SourceFormat::ambiX },
        FormatCase { "dualTagEndsText", "Ambisonics=FuMa+AmbiX;", 4, ixmlTagAtEnd, SourceFormat::ambiX },
        FormatCase { "dualIxmlNotUtf8", "Ambisonics=FuMa+AmbiX;", 4, ixmlNotUtf8, SourceFormat::ambiX },
        FormatCase { "fumaPlusA", "Ambisonics=FuMa+Ambisonics A;", 4, ixmlFirstIndex1, SourceFormat::ambisonicsA },
        FormatCase { "ambixPlusA", "Ambisonics=AmbiX+Ambisonics A;", 4, {}, SourceFormat::ambiX },
        FormatCase { "ambixDual", "Ambisonics=AmbiX(Dual);", 4, ixmlFirstIndex1, SourceFormat::ambiX },
        FormatCase { "fumaDual", "Ambisonics=FuMa(Dual);", 4, ixmlFirstIndex1, SourceFormat::fuMa },
        FormatCase { "binaural", "Ambisonics=Binaural;", 2, {}, SourceFormat::binaural },
        FormatCase { "stereo", "Ambisonics=Stereo;", 2, {}, SourceFormat::stereo },
        FormatCase { "otherOn6", "Ambisonics=Octagon;", 6, {}, SourceFormat::surround },
        FormatCase { "otherOn2", "Ambisonics=Octagon;", 2, {}, SourceFormat::unknown },
        FormatCase { "emptyOn6", "Ambisonics=", 6, {}, SourceFormat::surround },
        FormatCase { "neitherKeyOn2", "A=PCM,F=48000;", 2, {}, SourceFormat::stereo }),
    [] (const testing::TestParamInfo<FormatCase>& param) { return std::string (param.param.name); });

//==============================================================================
TEST (SRFileTest, MicPositionRules)
{
    struct Case
    {
        const char* codingHistory;
        int expected;
    };

    // A recognised "MICPOSITION=" value wins over "Mic Position=" and is compared without regard
    // to letter case. If it is not recognised, the other key still counts: "Mic
    // Position=Endfire;MICPOSITION=bogus;" gives endfire.
    const Case cases[] = {
        { "Mic Position=Upright;", MicPosition::upright },
        { "Mic Position=Upright;MICPOSITION=UPSIDEDOWN;", MicPosition::upsideDown },
        { "MICPOSITION=endfireinvert;", MicPosition::endfireInvert },
        { "MICPOSITION=Upside Down;", MicPosition::unknown }, // the value keeps its blanks
        { "Mic Position=upright;", MicPosition::unknown }, // this key compares letter case
        { "Mic Position=Endfire;MICPOSITION=bogus;", MicPosition::endfire },
        { "Mic Position=Unknown;", MicPosition::unknown },
        { "Mic Position=Endfire", MicPosition::unknown }, // no ";": empty value
    };

    TemporaryFolder folder;

    for (const auto& c : cases)
    {
        WavFixture fixture;
        fixture.numFrames = 64;
        fixture.codingHistory = c.codingHistory;
        // The recording is local to the round, so it is gone before the next round writes to the
        // same file name.
        const auto opened = openRecording (fixture.writeTo (folder.file ("mic.wav")));
        ASSERT_NE (opened->reader, nullptr);
        EXPECT_EQ (opened->info.micPosition, c.expected) << c.codingHistory;
    }
}

TEST (SRFileTest, NoteIsTheTextAfterNoteKey)
{
    struct Case
    {
        const char* description;
        const char* expected;
    };

    // The note runs to the end of the description, so a ";" inside it is kept, unlike in the
    // coding history fields. The key is found with or without a leading "q", and an empty note
    // looks the same as a missing one.
    const Case cases[] = {
        { "qTRK1=W\r\nqNOTE=rain on the tin roof", "rain on the tin roof" },
        { "TRK1=Tr1\r\nNOTE=first; second", "first; second" },
        { "NOTE=", "" },
        { "no note here", "" },
    };

    TemporaryFolder folder;

    for (const auto& c : cases)
    {
        WavFixture fixture;
        fixture.numFrames = 64;
        fixture.description = c.description;
        const auto opened = openRecording (fixture.writeTo (folder.file ("note.wav")));
        ASSERT_NE (opened->reader, nullptr);
        EXPECT_EQ (opened->info.note, juce::String (c.expected)) << c.description;
    }
}

TEST (SRFileTest, CuePointsInFileOrder)
{
    TemporaryFolder folder;
    WavFixture fixture;
    fixture.numFrames = 48000;
    // The middle cue has an empty label, so there are three cues but only two label texts. The
    // last offset is the final frame of 48000, and the last label holds a two-byte UTF-8
    // character.
    fixture.cues = { { 7, 1000, "wind" }, { 9, 24000, "" }, { 11, 47999, "bird \xc3\xa9" } };

    const auto opened = openRecording (fixture.writeTo (folder.file ("cues.wav")));
    ASSERT_NE (opened->reader, nullptr);
    ASSERT_EQ (opened->cuePoints.size(), 3u);

    EXPECT_EQ (opened->cuePoints[0].identifier, 7);
    EXPECT_EQ (opened->cuePoints[0].offset, 1000u);
    EXPECT_EQ (opened->cuePoints[0].label, "wind");
    EXPECT_EQ (opened->cuePoints[2].offset, 47999u);

    // Labels follow the label chunks' order, which JUCE numbers apart from the cues.
    EXPECT_EQ (opened->cuePoints[1].label, "bird \xc3\xa9");
    // With the two labels given to the first two cues, none is left for the third.
    EXPECT_EQ (opened->cuePoints[2].label, "");
}

TEST (SRFileTest, DiagnosticPrintListsEveryKeyButIXML)
{
    TemporaryFolder folder;
    WavFixture fixture;
    fixture.numFrames = 64;
    fixture.originator = "R5-TX";
    fixture.codingHistory = "Rec Mode=FuMa;";
    // Present so that the test can show it being left out of the print.
    fixture.ixml = ixmlFirstIndex3;

    std::string output;
    const auto opened = openRecording (fixture.writeTo (folder.file ("print.wav")), &output);
    const auto printed = juce::String (output);
    ASSERT_NE (opened->reader, nullptr);

    const auto& metadata = opened->reader->metadataValues;
    ASSERT_TRUE (metadata.containsKey ("iXML"));

    juce::StringArray lines;
    // addLines would turn the final line break into one more, empty line, so it is trimmed first.
    // The count also relies on no value of this fixture containing a line break.
    lines.addLines (printed.trimEnd());
    // One line for each key, less the iXML entry.
    EXPECT_EQ (lines.size(), metadata.size() - 1);

    // The size is the number of characters in the value: "R5-TX" has 5, and "Rec Mode=FuMa;" below
    // has 14.
    EXPECT_TRUE (lines.contains ("bwav originator : R5-TX (size = 5)"));
    EXPECT_TRUE (lines.contains ("bwav description :  (size = 0)"));
    EXPECT_TRUE (lines.contains ("bwav coding history : Rec Mode=FuMa; (size = 14)"));
    EXPECT_FALSE (printed.contains ("iXML :"));
}

//==============================================================================
namespace
{
struct XmlChunkCase
{
    const char* name;
    const char* chunkId;
    // How deeply the elements are nested: 10 is harmless for a recursive parser, while 200000
    // would exhaust its stack.
    int levels;
    // Puts a document type declaration in front of the XML; even at 10 levels this keeps the
    // reader from parsing the chunk.
    bool withDocumentType;
    bool parsedByTheReader; // JUCE's reader takes an ASWG project or an ISRC from a chunk it parses
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stand in the
// same unnamed namespace as XmlChunkCase.
void PrintTo (const XmlChunkCase& c, std::ostream* out)
{
    *out << c.name;
}

class NestedXmlChunkTest : public testing::TestWithParam<XmlChunkCase>
{
};
} // namespace

TEST_P (NestedXmlChunkTest, RecordingOpensPlaysAndExports)
{
    // JUCE's reader parses iXML and axml chunks with its recursive XML parser: nested this deep,
    // a chunk would crash the program wherever it opens the recording.
    const auto& c = GetParam();
    TemporaryFolder folder;
    WavFixture fixture;
    fixture.numFrames = 9600;
    fixture.originator = "R5-TX 0042";
    fixture.codingHistory = "A=PCM,M=multi ,Ambisonics=FuMa+AmbiX;";
    // The signal must not be silent, or the check that playback produced sound could not succeed.
    fixture.signal = fixtureNoise;

    const auto xml = (c.withDocumentType ? "<!DOCTYPE chunk>" : "")
                     + (juce::String (c.chunkId) == "iXML" ? DeepNesting::ixmlNested (c.levels)
                                                           : DeepNesting::axmlNested (c.levels));

    if (juce::String (c.chunkId) == "iXML")
        fixture.ixml = xml;
    else
        fixture.appendedChunks = { { "axml", xml } };

    const auto file = fixture.writeTo (folder.file ("deep.wav"));
    const auto opened = openRecording (file);
    ASSERT_NE (opened->reader, nullptr);
    EXPECT_EQ (opened->info.originator, "R5-TX 0042");
    EXPECT_EQ (opened->reader->lengthInSamples, 9600);

    // The recorder's flag is read from the chunk's bytes whether or not the reader parses it.
    EXPECT_EQ (opened->info.format, juce::String (c.chunkId) == "iXML" ? SourceFormat::ambiX : SourceFormat::fuMa);
    // A key that JUCE adds only when it has parsed the chunk in question, so its presence shows
    // whether the parser ran.
    const auto* parsedKey = juce::String (c.chunkId) == "iXML"
                                ? juce::WavAudioFormat::aswgProject
                                : juce::WavAudioFormat::internationalStandardRecordingCode;
    EXPECT_EQ (opened->reader->metadataValues.containsKey (parsedKey), c.parsedByTheReader);

    ModeDelegate delegate;
    // The pointer is shared with the decoder, so it is set before the decoder is prepared and
    // playback starts.
    decoderDelegate.store (&delegate);
    prepareDecoderForDevice (48000.0);
    AudioPlayer player;
    player.prepareToPlay (512, 48000.0);
    // Text printed while the file loads is caught and dropped, which keeps it out of the test log.
    testing::internal::CaptureStdout();
    ASSERT_TRUE (player.loadFile (file));
    testing::internal::GetCapturedStdout();
    player.start();
    juce::AudioBuffer<float> device (2, 512);

    // Each round overwrites the same buffer, so the level checked afterwards is that of the fourth
    // block, frames 1536 to 2047 of the output.
    for (int i = 0; i < 4; ++i)
        renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, 512));

    EXPECT_GT (device.getMagnitude (0, 512), 0.0f);
    // The delegate is a local object, and the shared pointer would outlive it. The export below
    // therefore runs with no delegate set.
    decoderDelegate.store (nullptr);

    EXPECT_EQ (player.exportRangeTo (folder.file ("deep_Binaural.wav"), SourceFormat::binaural, false).kind,
               JobOutcome::Kind::written);
    const auto exported = openRecording (folder.file ("deep_Binaural.wav"));
    ASSERT_NE (exported->reader, nullptr);
    // The export has as many frames as the source, so nothing was cut off at either end.
    EXPECT_EQ (exported->reader->lengthInSamples, 9600);
}

// For both chunk types, an ordinary nesting of 10 levels still reaches JUCE's parser, while 200000
// levels do not. The document type case has only 10 levels, so it shows that the declaration alone
// is enough to hold the chunk back.
INSTANTIATE_TEST_SUITE_P (Chunks,
                          NestedXmlChunkTest,
                          testing::Values (XmlChunkCase { "iXMLOfARecorder", "iXML", 10, false, true },
                                           XmlChunkCase { "iXML200000Deep", "iXML", 200000, false, false },
                                           XmlChunkCase { "iXMLWithADocumentType", "iXML", 10, true, false },
                                           XmlChunkCase { "axmlOfARecorder", "axml", 10, false, true },
                                           XmlChunkCase { "axml200000Deep", "axml", 200000, false, false }),
                          [] (const testing::TestParamInfo<XmlChunkCase>& p) { return std::string (p.param.name); });

TEST (SRFileTest, MegabyteIXMLChunkThatIsNotUtf8IsReadInOnePass)
{
    // Read as Latin-1, one character at a time, such a chunk once took minutes to open.
    TemporaryFolder folder;
    WavFixture fixture;
    fixture.numFrames = 64;
    fixture.codingHistory = "Ambisonics=FuMa+AmbiX;";
    // The lone byte e9 makes the text invalid as UTF-8 from the start. The index stands before the
    // long run of ff bytes, so it can be found without the rest being understood.
    std::string ixml = "<BWFXML>\xe9<CHANNEL_INDEX>1</CHANNEL_INDEX>";
    ixml.append ((size_t) 1024 * 1024, '\xff');
    fixture.ixml = ixml + "</BWFXML>";

    const auto opened = openRecording (fixture.writeTo (folder.file ("latin1.wav")));
    ASSERT_NE (opened->reader, nullptr);
    EXPECT_EQ (opened->info.format, SourceFormat::ambiX);
}

//==============================================================================
namespace
{
/** The body of a chunk of a WAV file written by the fixture. */
juce::MemoryBlock chunkOf (const juce::File& file, const char* id)
{
    juce::FileInputStream in (file);
    juce::MemoryBlock body;
    // An expectation, not an assertion, since the function returns a value. If the chunk is
    // missing, the id is reported and the body is returned as it is.
    EXPECT_TRUE (WavChunks::readChunk (in, id, body)) << id;
    return body;
}

void writeChunk (juce::OutputStream& out, const char* id, const void* data, size_t size)
{
    out.write (id, 4);
    // The size leaves out the padding byte. JUCE's writeInt stores the low byte first, as RIFF
    // requires.
    out.writeInt ((int) (juce::uint32) size);
    out.write (data, size);

    // RIFF chunks start at even offsets, so an odd body is followed by one zero byte that is not
    // counted in its size.
    if ((size & 1) != 0)
        out.writeByte (0);
}

/** An RF64 file as a recorder writes one: ds64 first, then the fixture's fmt and bext chunks, the
    audio (the data chunk's size in the ds64 chunk only), and the iXML chunk after the audio. The
    audio is the fixture's own; for a data size larger than that, the file has a hole (which reads
    as silence) before the fixture's audio, at the end of the data. */
juce::File writeRf64 (const WavFixture& fixture, const juce::File& destination, juce::int64 dataBytes = 0)
{
    TemporaryFolder scratch;
    // An ordinary WAV file serves as the source of the chunk bodies, so the RF64 file has the same
    // fmt, bext and audio bytes as the fixture would write.
    const auto plain = fixture.writeTo (scratch.file ("plain.wav"));
    const auto format = chunkOf (plain, "fmt ");
    const auto bext = chunkOf (plain, "bext");
    const auto audio = chunkOf (plain, "data");
    // The default of 0 becomes the size of the fixture's own audio, and a smaller request could
    // not hold it.
    dataBytes = juce::jmax (dataBytes, (juce::int64) audio.getSize());
    const auto frameBytes = fixture.numChannels * fixture.bitsPerSample / 8;

    // FileOutputStream continues at the end of an existing file, so an old one has to go first.
    destination.deleteFile();
    juce::FileOutputStream out (destination);
    EXPECT_TRUE (out.openedOk());

    // The offset of the first audio byte: 12 for the file header, 8 + 28 for ds64, then fmt and
    // bext with their 8-byte headers, and 8 for the header of the data chunk. It assumes that fmt
    // and bext have even sizes and need no padding, which the position check further down
    // confirms.
    const auto dataStart =
        12 + (8 + 28) + (8 + (juce::int64) format.getSize()) + (8 + (juce::int64) bext.getSize()) + 8;
    const auto ixml = fixture.ixml.value_or ("");
    // A RIFF size leaves out the first 8 bytes of the file, its id and the size field itself,
    // hence the 8 taken off at the end. The 8 added before it is the header of the iXML chunk.
    const auto riffBytes = dataStart + dataBytes + (dataBytes & 1) + 8 + (juce::int64) ixml.size() - 8;

    out.write ("RF64", 4);
    // All bits set, which is 0xFFFFFFFF: in RF64 this marks a 32-bit size as unusable and sends
    // the reader to the ds64 chunk.
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    // Three 64-bit numbers and one 32-bit number: 3 * 8 + 4 = 28.
    out.writeInt (28);
    out.writeInt64 (riffBytes);
    out.writeInt64 (dataBytes);
    out.writeInt64 (dataBytes / frameBytes); // the sample count: not the data size
    // The number of entries in the table of further large chunks; there are none.
    out.writeInt (0);
    writeChunk (out, "fmt ", format.getData(), format.getSize());
    writeChunk (out, "bext", bext.getData(), bext.getSize());
    out.write ("data", 4);
    // The same mark as in the file header, so the length of the audio is known only from ds64.
    out.writeInt (-1);
    EXPECT_EQ (out.getPosition(), dataStart);

    // The fixture's audio ends the data; whatever lies before it is a hole.
    EXPECT_TRUE (out.setPosition (dataStart + dataBytes - (juce::int64) audio.getSize()));
    out.write (audio.getData(), audio.getSize());

    if ((dataBytes & 1) != 0)
        out.writeByte (0);

    if (! ixml.empty())
        writeChunk (out, "iXML", ixml.data(), ixml.size());

    // The stream buffers its writes, so a late failure such as a full disk would only show in the
    // status after a flush.
    out.flush();
    EXPECT_TRUE (out.getStatus().wasOk());
    return destination;
}
} // namespace

TEST (RF64Test, IXMLAfterTheAudioIsFound)
{
    // A dual-format recording: its channel order is only known from the iXML chunk, which the
    // recorder writes after the audio.
    TemporaryFolder folder;
    WavFixture fixture;
    fixture.numFrames = 1000;
    fixture.codingHistory = "A=PCM,M=multi ,Ambisonics=FuMa+AmbiX;";
    fixture.ixml = "<BWFXML><TRACK_LIST><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX></TRACK></TRACK_LIST></BWFXML>";
    fixture.signal = fixtureNoise;
    const auto file = writeRf64 (fixture, folder.file ("take.wav"));

    const auto opened = openRecording (file);
    ASSERT_NE (opened->reader, nullptr);
    // The data chunk's own size field holds only the mark, so the right length shows that ds64 was
    // used.
    EXPECT_EQ (opened->reader->lengthInSamples, 1000);
    EXPECT_TRUE (opened->reader->metadataValues.containsKey ("iXML"));
    EXPECT_EQ (opened->info.format, SourceFormat::ambiX);
}

TEST (RF64Test, SixGigabyteRecordingOpensWithItsLengthAndItsLastFrames)
{
    TemporaryFolder folder;
    WavFixture fixture;
    fixture.numFrames = 1000;
    fixture.codingHistory = "A=PCM,M=multi ,Ambisonics=FuMa+AmbiX;";
    fixture.ixml = "<BWFXML><CHANNEL_INDEX>1</CHANNEL_INDEX></BWFXML>";
    fixture.signal = fineNoise;
    constexpr juce::int64 frameBytes = 4 * 3;
    // 6 GiB is 6442450944 bytes, which at 12 bytes a frame makes exactly 536870912 frames. The
    // data is larger than a 32-bit size field can state, and the LL suffix keeps the product
    // itself from overflowing an int.
    constexpr juce::int64 frames = 6LL * 1024 * 1024 * 1024 / frameBytes;
    const auto file = writeRf64 (fixture, folder.file ("long.wav"), frames * frameBytes);
    // The headers and the iXML chunk come on top of the 6 GiB of data, so the file must be larger
    // than that.
    ASSERT_GT (file.getSize(), 6LL * 1024 * 1024 * 1024);

    const auto opened = openRecording (file);
    ASSERT_NE (opened->reader, nullptr);
    EXPECT_EQ (opened->reader->lengthInSamples, frames);
    EXPECT_EQ (opened->info.format, SourceFormat::ambiX); // the iXML after the audio was found
    EXPECT_NEAR (opened->info.duration, (double) frames / 48000.0, 1e-6);

    // The last frames are the fixture's; before them, the hole reads as silence.
    juce::AudioBuffer<float> tail (4, 1064);
    opened->reader->read (&tail, 0, 1064, frames - 1064, true, true);
    EXPECT_EQ (tail.getMagnitude (0, 64), 0.0f);

    // Frame f of the fixture is at 64 + f in the buffer. The tolerance of 1/4194304 is two steps
    // of a 24-bit sample, which leaves room for rounding but not for a shift by a frame or a
    // swapped channel.
    for (int c = 0; c < 4; ++c)
        for (int f = 0; f < 1000; ++f)
            ASSERT_NEAR (tail.getSample (c, 64 + f), fineNoise (c, f), 1.0f / 4194304.0f) << c << " " << f;
}
