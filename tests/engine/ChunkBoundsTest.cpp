#include "ChunkFixtures.h"
#include "WavFixture.h"
#include "recording/SRFile.h"
#include "recording/WavChunks.h"

#include <gtest/gtest.h>

#include <map>

// What JUCE's WAV reader is shown of a recording goes through WavChunks::ClampedChunkStream: files
// within its bounds read exactly as they read without it, files whose chunks claim more open with
// the first entries up to each bound and everything after the cut chunk where it was.

namespace
{
using namespace ChunkFixtures;
using namespace std::string_literals;

constexpr juce::int64 dataFrames = 4800;
const std::string markerOriginator = "Halvard Quist"; // in a bext chunk after the chunks under test

/** The chunks under test between a format chunk and a bext chunk, then the audio. */
std::vector<Chunk> recording (std::vector<Chunk> chunks)
{
    chunks.insert (chunks.begin(), fmtChunk());
    chunks.push_back (bextChunk (markerOriginator));
    chunks.push_back (dataChunk (dataFrames));
    return chunks;
}

/** JUCE's reader on the file, through our stream as SRFile builds it or on the file alone. */
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, bool throughOurStream)
{
    std::unique_ptr<juce::InputStream> input = std::make_unique<juce::FileInputStream> (file);

    if (throughOurStream)
        input = WavChunks::readerStreamOn (std::move (input));

    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (input.release(), true));
}

/** The first key whose value differs between the two, or that only one of them has. */
std::string firstDifference (const juce::StringPairArray& ours, const juce::StringPairArray& theirs)
{
    auto asMap = [] (const juce::StringPairArray& metadata)
    {
        std::map<juce::String, juce::String> map;

        for (int i = 0; i < metadata.size(); ++i)
            map[metadata.getAllKeys()[i]] = metadata.getAllValues()[i];

        return map;
    };

    const auto oursByKey = asMap (ours), theirsByKey = asMap (theirs);
    auto valueIn = [] (const std::map<juce::String, juce::String>& map, const juce::String& key)
    {
        const auto found = map.find (key);
        return found == map.end() ? juce::String ("(none)") : "\"" + found->second + "\"";
    };

    for (const auto* side : { &oursByKey, &theirsByKey })
        for (const auto& [key, value] : *side)
            if (valueIn (oursByKey, key) != valueIn (theirsByKey, key))
                return (key + ": ours " + valueIn (oursByKey, key) + ", without " + valueIn (theirsByKey, key))
                    .toStdString();

    return {};
}

std::vector<int> readFrames (juce::AudioFormatReader& reader, juce::int64 start, int frames)
{
    std::vector<std::vector<int>> channels ((size_t) reader.numChannels, std::vector<int> ((size_t) frames));
    std::vector<int*> pointers;

    for (auto& channel : channels)
        pointers.push_back (channel.data());

    reader.read (pointers.data(), (int) reader.numChannels, start, frames, false);
    std::vector<int> interleaved;

    for (int frame = 0; frame < frames; ++frame)
        for (const auto& channel : channels)
            interleaved.push_back (channel[(size_t) frame]);

    return interleaved;
}

void expectSameAsWithoutOurStream (const juce::File& file)
{
    const auto ours = openReader (file, true);
    const auto theirs = openReader (file, false);
    ASSERT_EQ (ours == nullptr, theirs == nullptr);

    if (ours == nullptr)
        return;

    EXPECT_EQ (ours->lengthInSamples, theirs->lengthInSamples);
    EXPECT_EQ (ours->numChannels, theirs->numChannels);
    EXPECT_EQ (ours->sampleRate, theirs->sampleRate);
    EXPECT_EQ (ours->bitsPerSample, theirs->bitsPerSample);
    EXPECT_EQ (ours->metadataValues.size(), theirs->metadataValues.size());
    EXPECT_EQ (firstDifference (ours->metadataValues, theirs->metadataValues), "");

    const auto frames = (int) juce::jmin (ours->lengthInSamples, dataFrames);

    if (frames > 0 && ours->numChannels > 0)
    {
        EXPECT_EQ (readFrames (*ours, 0, frames), readFrames (*theirs, 0, frames));
    }
}

/** The fixture's audio, read back at both ends of the recording (24-bit samples arrive in the
    top bits of the reader's integers). */
void expectFixtureAudio (juce::AudioFormatReader& reader)
{
    ASSERT_EQ (reader.lengthInSamples, dataFrames);
    ASSERT_EQ ((int) reader.numChannels, fixtureChannels);
    constexpr int framesChecked = 256;

    for (const auto start : { (juce::int64) 0, dataFrames - framesChecked })
    {
        const auto frames = readFrames (reader, start, framesChecked);

        for (int frame = 0; frame < framesChecked; ++frame)
            for (int channel = 0; channel < fixtureChannels; ++channel)
                ASSERT_EQ (frames[(size_t) (frame * fixtureChannels + channel)] / 256,
                           fixtureSample (channel, start + frame))
                    << "frame " << start + frame << ", channel " << channel;
    }
}

/** A field of numbered metadata keys (prefix, entry number, field name) and the value entry i
    holds in it. */
struct Field
{
    const char* name;
    std::function<juce::String (juce::int64)> value;
};

/** Checks that the first entries up to the last one shown hold their values in each field, that
    there is none after it, and that countKey says how many there are. */
void expectNumberedEntries (const juce::StringPairArray& metadata,
                            const juce::String& countKey,
                            const juce::String& prefix,
                            juce::int64 shown,
                            const std::vector<Field>& fields)
{
    EXPECT_EQ (metadata.getValue (countKey, "(none)"), juce::String (shown));

    for (const auto& field : fields)
    {
        for (const auto i : { (juce::int64) 0, shown / 2, shown - 1 })
            EXPECT_EQ (metadata.getValue (prefix + juce::String (i) + field.name, "(none)"), field.value (i))
                << prefix << i << field.name;

        EXPECT_FALSE (metadata.containsKey (prefix + juce::String (shown) + field.name));
    }
}

std::function<juce::String (juce::int64)> multipleOf (juce::int64 step, juce::int64 offset = 0)
{
    return [step, offset] (juce::int64 i) { return juce::String (step * i + offset); };
}

juce::String identifierOf (juce::int64 i)
{
    return juce::String (i + 1);
}

juce::String labelOf (juce::int64 i)
{
    return labelText (i);
}

std::string littleEndian32 (juce::uint32 value)
{
    std::string bytes;

    for (int i = 0; i < 4; ++i)
        bytes += (char) ((value >> (8 * i)) & 0xff);

    return bytes;
}

/** A list entry (or a chunk) as the bytes of its header and body, with a pad byte when asked. */
std::string entry (const std::string& id, const std::string& body, bool padded = true)
{
    return id + littleEndian32 ((juce::uint32) body.size()) + body + (padded && (body.size() & 1) != 0 ? "\0"s : ""s);
}

/** An entry whose header claims `length` whatever its body holds. */
std::string entryClaiming (const std::string& id, juce::uint32 length, const std::string& body)
{
    return id + littleEndian32 (length) + body;
}

/** The list chunk with `prefix` written at the start of its entries, after its list type. */
Chunk withEntriesFirst (const Chunk& list, const std::string& prefix)
{
    juce::MemoryOutputStream body;
    list.writeBody (body);
    const auto* bytes = static_cast<const char*> (body.getData());
    return bytesChunk (list.id, std::string (bytes, 4) + prefix + std::string (bytes + 4, body.getDataSize() - 4));
}

/** Entries of an adtl list that are no label, note or region and count one each: an odd length,
    and a length whose sum with its pad byte wraps to zero in the reader's arithmetic. */
const std::string otherAdtlEntries =
    entry ("abcd", "xyz") + entry ("abcd", "wxyz") + entryClaiming ("zzzz", 0xffffffffu, "");
constexpr juce::int64 numOtherAdtlEntries = 3;

/** An INFO list of `steps` steps of the reader's walk: first ten entries of a type it does not
    know, each two steps (it reads their text as a further type and length), then IART entries.
    The one at step `marked` says "y", those after it "x". */
Chunk infoSteps (juce::int64 steps, juce::int64 marked)
{
    constexpr int unknownEntries = 10, stepsEach = 2;
    std::string body = "INFO";

    for (int i = 0; i < unknownEntries; ++i)
        body += entry ("ZZZZ", "QQQQ" + littleEndian32 (4));

    for (auto step = (juce::int64) unknownEntries * stepsEach; step < steps; ++step)
        body += entry ("IART", (step < marked ? "\0"s : step == marked ? "y"s : "x"s) + "\0"s);

    return bytesChunk ("LIST", body);
}

//==============================================================================
struct BoundCase
{
    const char* name;
    juce::int64 bound;
    std::function<std::vector<Chunk> (juce::int64 count)> chunksHolding; // `count` entries
    std::function<void (const juce::StringPairArray&, juce::int64 shown)> expectShown;
};

void PrintTo (const BoundCase& c, std::ostream* out)
{
    *out << c.name;
}

const BoundCase boundCases[] = {
    { "cues",
      WavChunks::maxCuePoints,
      [] (juce::int64 count) { return std::vector<Chunk> { cueChunk ((juce::uint32) count, count, count) }; },
      [] (const juce::StringPairArray& metadata, juce::int64 shown)
      {
          expectNumberedEntries (metadata,
                                 "NumCuePoints",
                                 "Cue",
                                 shown,
                                 { { "Offset", multipleOf (10) }, { "Identifier", identifierOf } });
      } },
    { "loops",
      WavChunks::maxSampleLoops,
      [] (juce::int64 count) { return std::vector<Chunk> { samplerChunk ((juce::uint32) count, count, count) }; },
      [] (const juce::StringPairArray& metadata, juce::int64 shown)
      {
          expectNumberedEntries (metadata,
                                 "NumSampleLoops",
                                 "Loop",
                                 shown,
                                 { { "Start", multipleOf (100) }, { "End", multipleOf (100, 50) } });
      } },
    { "labels", // after entries that are no labels, of lying lengths
      WavChunks::maxListEntries,
      [] (juce::int64 count)
      { return std::vector<Chunk> { withEntriesFirst (adtlChunk (count - numOtherAdtlEntries), otherAdtlEntries) }; },
      [] (const juce::StringPairArray& metadata, juce::int64 shown)
      {
          expectNumberedEntries (metadata,
                                 "NumCueLabels",
                                 "CueLabel",
                                 shown - numOtherAdtlEntries,
                                 { { "Text", labelOf }, { "Identifier", identifierOf } });
      } },
    { "notes",
      WavChunks::maxListEntries,
      [] (juce::int64 count) { return std::vector<Chunk> { adtlChunk (count, "note") }; },
      [] (const juce::StringPairArray& metadata, juce::int64 shown) {
          expectNumberedEntries (metadata, "NumCueNotes", "CueNote", shown, { { "Text", labelOf } });
      } },
    { "regions", // an ltxt region counts as four labels
      WavChunks::maxListEntries / 4,
      [] (juce::int64 count) { return std::vector<Chunk> { adtlChunk (count, "ltxt") }; },
      [] (const juce::StringPairArray& metadata, juce::int64 shown)
      {
          expectNumberedEntries (metadata,
                                 "NumCueRegions",
                                 "CueRegion",
                                 shown,
                                 { { "Text", labelOf }, { "SampleLength", multipleOf (10) } });
      } },
    { "infoSteps", // the last step shown says "y"
      WavChunks::maxInfoSteps,
      [] (juce::int64 count) { return std::vector<Chunk> { infoSteps (count, WavChunks::maxInfoSteps - 1) }; },
      [] (const juce::StringPairArray& metadata, juce::int64)
      { EXPECT_EQ (metadata.getValue (juce::WavAudioFormat::riffInfoArtist, "(none)"), "y"); } },
    { "tracktionChunks", // one chunk a type is shown this many times; the later ones say "late"
      WavChunks::maxChunksOfOneType,
      [] (juce::int64 count)
      {
          auto early = bytesChunk ("Trkn", "early");
          early.repeat = juce::jmin (count, (juce::int64) WavChunks::maxChunksOfOneType);
          auto late = bytesChunk ("Trkn", "late");
          late.repeat = count - early.repeat;
          return std::vector<Chunk> { early, late };
      },
      [] (const juce::StringPairArray& metadata, juce::int64)
      { EXPECT_EQ (metadata.getValue (juce::WavAudioFormat::tracktionLoopInfo, "(none)"), "early"); } },
};

class ChunkBoundTest : public testing::TestWithParam<BoundCase>
{
};
} // namespace

TEST_P (ChunkBoundTest, AtTheBoundReadsAsWithoutOurStream)
{
    const auto& c = GetParam();
    TemporaryFolder folder;
    const auto file = folder.file ("at.wav");
    ASSERT_TRUE (writeWave (file, recording (c.chunksHolding (c.bound))));

    expectSameAsWithoutOurStream (file);

    const auto ours = openReader (file, true);
    ASSERT_NE (ours, nullptr);
    c.expectShown (ours->metadataValues, c.bound);
}

TEST_P (ChunkBoundTest, PastTheBoundOpensWithTheFirstEntriesAndEverythingAfter)
{
    const auto& c = GetParam();
    TemporaryFolder folder;
    const auto file = folder.file ("past.wav");
    constexpr int timesTheBound = 4;
    ASSERT_TRUE (writeWave (file, recording (c.chunksHolding (timesTheBound * c.bound))));

    const auto opened = openRecording (file);
    ASSERT_NE (opened->reader, nullptr);
    c.expectShown (opened->reader->metadataValues, c.bound);
    EXPECT_EQ (opened->info.originator, juce::String (markerOriginator)); // the chunk after the cut one
    expectFixtureAudio (*opened->reader);
}

INSTANTIATE_TEST_SUITE_P (Entries,
                          ChunkBoundTest,
                          testing::ValuesIn (boundCases),
                          [] (const testing::TestParamInfo<BoundCase>& p) { return std::string (p.param.name); });

//==============================================================================
namespace
{
struct LyingCase
{
    const char* name;
    std::function<std::vector<Chunk>()> chunks;
};

void PrintTo (const LyingCase& c, std::ostream* out)
{
    *out << c.name;
}

const LyingCase lyingCases[] = {
    { "cueCountAboveTheCuesHeld", [] { return recording ({ cueChunk (100, 10, 10) }); } },
    { "cueChunkLongerThanItsCount", [] { return recording ({ cueChunk (10, 100, 100) }); } },
    { "cueCountNegativeAsASignedNumber", [] { return recording ({ cueChunk (0x80000005u, 10, 10) }); } },
    { "loopCountAboveTheLoopsHeld", [] { return recording ({ samplerChunk (50, 3, 3) }); } },
    { "oddChunkWithoutItsPad", [] { return recording ({ bytesChunk ("FLLR", "abc", false) }); } },
    { "infoTextOfOddLengthWithoutItsPad",
      [] {
          return recording ({ bytesChunk ("LIST", "INFO" + entry ("INAM", "ab\0"s, false) + entry ("IART", "c\0"s)) });
      } },
    { "infoEntriesTheReaderDoesNotKnow", // their texts are read as further entries
      []
      { return recording ({ bytesChunk ("LIST", "INFO" + entry ("ZZZZ", "IART" + littleEndian32 (2) + "d\0"s)) }); } },
    { "infoLengthPastTheList",
      [] { return recording ({ bytesChunk ("LIST", "INFO" + entryClaiming ("INAM", 4000, "abcd"s)) }); } },
    { "labelOfOddLengthWithoutItsPad",
      []
      {
          return recording ({ bytesChunk ("LIST",
                                          "adtl" + entry ("labl", littleEndian32 (1) + "ab\0"s, false)
                                              + entry ("labl", littleEndian32 (2) + "c\0"s)) });
      } },
    { "labelShorterThanItsIdentifier", // its text runs to the end of the file
      []
      {
          return recording (
              { bytesChunk ("LIST", "adtl" + entry ("labl", "ab"s) + entry ("labl", littleEndian32 (2) + "c\0"s)) });
      } },
    { "regionShorterThanItsFields",
      []
      {
          return recording (
              { bytesChunk ("LIST",
                            "adtl" + entry ("ltxt", "abcdefgh"s) + entry ("note", littleEndian32 (2) + "e\0"s)) });
      } },
    { "entryLengthOfAllOnes", // the reader's sum of length and pad wraps to zero
      []
      {
          return recording ({ bytesChunk ("LIST",
                                          "adtl" + entryClaiming ("labl", 0xffffffffu, littleEndian32 (3))
                                              + entry ("labl", littleEndian32 (4) + "f\0"s)) });
      } },
    { "thousandsOfUnknownChunks",
      []
      {
          auto filler = bytesChunk ("FLLR", "gh");
          filler.repeat = 5000;
          return recording ({ filler });
      } },
    { "emptyChunksPastTheirTypesBound", // hidden without ending the reader's walk
      []
      {
          auto empty = bytesChunk ("acid", "");
          empty.repeat = WavChunks::maxChunksOfOneType + 40;
          auto justPast = bytesChunk ("inst", "");
          justPast.repeat = WavChunks::maxChunksOfOneType + 1;
          return recording ({ empty, justPast });
      } },
    { "unknownChunkOfNoLength", [] { return recording ({ bytesChunk ("FLLR", "") }); } },
};

class LyingSizeTest : public testing::TestWithParam<LyingCase>
{
};
} // namespace

TEST_P (LyingSizeTest, ReadsAsWithoutOurStream)
{
    const auto& c = GetParam();
    TemporaryFolder folder;
    const auto file = folder.file ("lying.wav");
    ASSERT_TRUE (writeWave (file, c.chunks()));
    expectSameAsWithoutOurStream (file);
}

INSTANTIATE_TEST_SUITE_P (Files,
                          LyingSizeTest,
                          testing::ValuesIn (lyingCases),
                          [] (const testing::TestParamInfo<LyingCase>& p) { return std::string (p.param.name); });

//==============================================================================
TEST (ChunkBoundsTest, AdtlListEndingAtAnOddLengthWithoutItsPadOpens)
{
    // JUCE's reader, left alone, reads the missing header byte at the end of the file forever.
    TemporaryFolder folder;
    const auto file = folder.file ("odd.wav");
    auto labels = adtlChunk (3);
    const auto writeLabels = labels.writeBody;
    labels.length += 1;
    labels.writeBody = [writeLabels] (juce::OutputStream& out)
    {
        writeLabels (out);
        out.writeByte (0);
    };
    labels.padded = false;
    ASSERT_TRUE (writeWave (file, { fmtChunk(), bextChunk (markerOriginator), dataChunk (dataFrames), labels }));
    ASSERT_EQ (file.getSize() % 2, 1);

    const auto opened = openRecording (file);
    ASSERT_NE (opened->reader, nullptr);
    expectNumberedEntries (opened->reader->metadataValues, "NumCueLabels", "CueLabel", 3, { { "Text", labelOf } });
    expectFixtureAudio (*opened->reader);
}

TEST (ChunkBoundsTest, LabelTextsRunningToTheEndOfALargeFileAreNotRead)
{
    // A label shorter than its identifier has the reader read the rest of the file as its text,
    // once for each such label: past the bound on text, the list ends before it.
    TemporaryFolder folder;
    const auto file = folder.file ("text.wav");
    std::string entries;

    for (int i = 0; i < 10; ++i)
        entries += entry ("labl", "");

    constexpr juce::int64 holeBytes = WavChunks::maxTextBytes + 1024;
    ASSERT_TRUE (writeWave (file, recording ({ bytesChunk ("LIST", "adtl" + entries), { "FLLR", holeBytes, {} } })));

    const auto opened = openRecording (file);
    ASSERT_NE (opened->reader, nullptr);
    EXPECT_FALSE (opened->reader->metadataValues.containsKey ("CueLabel0Text"));
    EXPECT_FALSE (opened->reader->metadataValues.containsKey ("NumCueLabels"));
    EXPECT_EQ (opened->info.originator, juce::String (markerOriginator));
    expectFixtureAudio (*opened->reader);
}

TEST (ChunkBoundsTest, XmlPastItsBoundIsHiddenFromTheReaderOnly)
{
    // The reader parses iXML for fields the program does not use; the program reads the chunk's
    // bytes itself.
    TemporaryFolder folder;
    const auto file = folder.file ("xml.wav");
    const auto ixml = "<BWFXML><ASWG><project>owls</project></ASWG><NOTE>"
                      + std::string ((size_t) WavChunks::maxXmlBytes, 'a') + "</NOTE></BWFXML>";
    ASSERT_TRUE (writeWave (file, recording ({ bytesChunk ("iXML", ixml) })));

    const auto opened = openRecording (file);
    ASSERT_NE (opened->reader, nullptr);
    EXPECT_FALSE (opened->reader->metadataValues.containsKey (juce::WavAudioFormat::aswgProject));
    EXPECT_TRUE (opened->reader->metadataValues.containsKey (WavChunks::iXMLKey));
    EXPECT_EQ (opened->info.originator, juce::String (markerOriginator));
    expectFixtureAudio (*opened->reader);
}

TEST (ChunkBoundsTest, RF64DataSizePastTheFileReadsWhatTheFileHolds)
{
    // A recorder that stops mid-take may leave the data size it meant to write.
    TemporaryFolder folder;
    const auto file = folder.file ("rf64.wav");
    ASSERT_TRUE (writeWave (file, { fmtChunk(), bextChunk (markerOriginator), dataChunk (dataFrames) }, true));

    {
        juce::FileOutputStream out (file);
        constexpr juce::int64 ds64DataSizeOffset = 12 + 8 + 8;
        ASSERT_TRUE (out.setPosition (ds64DataSizeOffset));
        out.writeInt64 (100 * dataFrames * fixtureBytesPerFrame);
    }

    const auto opened = openRecording (file);
    ASSERT_NE (opened->reader, nullptr);
    EXPECT_EQ (opened->info.originator, juce::String (markerOriginator));
    expectFixtureAudio (*opened->reader);
}
