#include "WavFixture.h"
#include "recording/SRFile.h"

#include <gtest/gtest.h>

#include <random>

// Recordings come from cards pulled mid-write and from editors with odd headers. Whatever a file
// with a .wav name holds, opening it gives the refused state or a readable recording, never a
// crash or a hang, and a readable one can be read to its claimed end and have its metadata
// rewritten.

namespace
{
juce::MemoryBlock validRecording (const TemporaryFolder& folder, std::optional<std::string> ixml = {})
{
    WavFixture fixture;
    fixture.numFrames = 1000;
    fixture.originator = "R5-TX";
    fixture.codingHistory = "Rec Mode=Ambisonics A;Mic Position=Upright;";
    fixture.cues = { { 1, 10, "one" } };
    fixture.ixml = std::move (ixml);
    fixture.signal = [] (int channel, juce::int64 frame) { return 0.01f * (float) ((frame + channel) % 50); };

    juce::MemoryBlock bytes;
    fixture.writeTo (folder.file ("valid.wav")).loadFileAsData (bytes);
    return bytes;
}

/** Offset of the header of the first chunk with this id in a RIFF file's bytes. */
size_t chunkOffset (const juce::MemoryBlock& bytes, const char* id)
{
    if (const auto position = findChunkHeader (bytes, id))
        return *position;

    ADD_FAILURE() << "no chunk " << id;
    return 0;
}

void patch32 (juce::MemoryBlock& bytes, size_t offset, juce::uint32 value)
{
    auto* p = static_cast<unsigned char*> (bytes.getData()) + offset;

    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char) (value >> (8 * i));
}

struct DamagedCase
{
    const char* name;
    std::function<juce::MemoryBlock (const TemporaryFolder&)> make;
};

std::ostream& operator<< (std::ostream& out, const DamagedCase& c)
{
    return out << c.name;
}

const DamagedCase damagedCases[] = {
    { "zeroBytes", [] (const TemporaryFolder&) { return juce::MemoryBlock(); } },
    { "riffHeaderOnly", [] (const TemporaryFolder&) { return juce::MemoryBlock ("RIFF\x04\0\0\0WAVE", 12); } },
    { "cutInsideFmt",
      [] (const TemporaryFolder& f)
      {
          auto bytes = validRecording (f);
          bytes.setSize (30);
          return bytes;
      } },
    { "cutInsideData",
      [] (const TemporaryFolder& f)
      {
          auto bytes = validRecording (f);
          bytes.setSize (chunkOffset (bytes, "data") + 8 + 1001);
          return bytes;
      } },
    // JUCE writes the data chunk last, as recorders do: a card pulled mid-write leaves it too long.
    { "dataLongerThanFile",
      [] (const TemporaryFolder& f)
      {
          auto bytes = validRecording (f);
          patch32 (bytes, chunkOffset (bytes, "data") + 4, 0x7ffffff0u);
          return bytes;
      } },
    { "riffSizeLies",
      [] (const TemporaryFolder& f)
      {
          auto bytes = validRecording (f);
          patch32 (bytes, 4, 0xffffffffu);
          return bytes;
      } },
    { "absurdCueCount",
      [] (const TemporaryFolder& f)
      {
          auto bytes = validRecording (f);
          patch32 (bytes, chunkOffset (bytes, "cue ") + 8, 0x7fffffffu);
          return bytes;
      } },
    { "cueCountAboveHeld",
      [] (const TemporaryFolder& f)
      {
          auto bytes = validRecording (f);
          patch32 (bytes, chunkOffset (bytes, "cue ") + 8, 3);
          return bytes;
      } },
    { "bextLengthHuge",
      [] (const TemporaryFolder& f)
      {
          auto bytes = validRecording (f);
          patch32 (bytes, chunkOffset (bytes, "bext") + 4, 0x7ffffff0u);
          return bytes;
      } },
    { "iXMLLengthHuge",
      [] (const TemporaryFolder& f)
      {
          auto bytes = validRecording (f, std::string ("<BWFXML><CHANNEL_INDEX>1</CHANNEL_INDEX></BWFXML>"));
          patch32 (bytes, chunkOffset (bytes, "iXML") + 4, 0xfffffff0u);
          return bytes;
      } },
    { "iXMLNotUtf8",
      [] (const TemporaryFolder& f) {
          return validRecording (f, std::string ("\xc3\x28<BWFXML>\xff\xfe\xfd<CHANNEL_INDEX>1</CHANNEL_INDEX>\x80"));
      } },
    { "descriptionEndsInCutCharacter", // the lead byte of a three-byte character, then the end of the text
      [] (const TemporaryFolder& f)
      {
          auto bytes = validRecording (f);
          static_cast<char*> (bytes.getData())[chunkOffset (bytes, "bext") + 8] = (char) 0xe2;
          return bytes;
      } },
    { "zeroChannels",
      [] (const TemporaryFolder& f)
      {
          auto bytes = validRecording (f);
          static_cast<char*> (bytes.getData())[chunkOffset (bytes, "fmt ") + 10] = 0;
          static_cast<char*> (bytes.getData())[chunkOffset (bytes, "fmt ") + 11] = 0;
          return bytes;
      } },
    { "channelCountOf32768OrMore", // JUCE reads it sign-extended, as a negative count
      [] (const TemporaryFolder& f)
      {
          auto bytes = validRecording (f);
          static_cast<char*> (bytes.getData())[chunkOffset (bytes, "fmt ") + 10] = 0x04;
          static_cast<char*> (bytes.getData())[chunkOffset (bytes, "fmt ") + 11] = (char) 0xff;
          return bytes;
      } },
    { "sixtyFourBitSamples",
      [] (const TemporaryFolder& f)
      {
          auto bytes = validRecording (f);
          static_cast<char*> (bytes.getData())[chunkOffset (bytes, "fmt ") + 22] = 64;
          return bytes;
      } },
    { "garbageAfterWaveHeader",
      [] (const TemporaryFolder&)
      {
          std::mt19937 random (20261221);
          juce::MemoryBlock bytes ("RIFF\0\x10\0\0WAVE", 12);

          for (int i = 0; i < 4096; ++i)
              bytes.append (std::vector<char> (1, (char) (random() & 0xff)).data(), 1);

          return bytes;
      } },
};

class DamagedFileTest : public testing::TestWithParam<DamagedCase>
{
};
} // namespace

TEST_P (DamagedFileTest, OpensRefusedOrReadable)
{
    TemporaryFolder folder;
    const auto file = folder.file ("damaged.wav");
    const auto bytes = GetParam().make (folder);
    ASSERT_TRUE (file.create());

    if (bytes.getSize() > 0)
    {
        ASSERT_TRUE (juce::FileOutputStream (file).write (bytes.getData(), bytes.getSize()));
    }

    ASSERT_EQ (file.getSize(), (juce::int64) bytes.getSize());

    const auto recording = openRecording (file);
    auto& opened = *recording;

    if (opened.reader == nullptr)
    {
        EXPECT_TRUE (opened.info.path.isEmpty());
        EXPECT_EQ (opened.info.format, SourceFormat::unknown);
        return;
    }

    // Texts taken from the file are valid UTF-8, whatever bytes it held: JUCE's string functions
    // read past the end of texts that are not.
    for (const auto& value : opened.reader->metadataValues.getAllValues())
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (value.toRawUTF8(), (int) std::strlen (value.toRawUTF8())));

    EXPECT_GT (opened.info.sampleRate, 0.0);
    EXPECT_GT (opened.info.numChannels, 0);
    EXPECT_LE (opened.cuePoints.size(), 1u); // never more cues than the file holds

    // Never more audio than the file holds either: the valid recording has 1000 frames.
    EXPECT_LE (opened.reader->lengthInSamples, 1000);

    // Reading the claimed end of a file that holds less gives silence, not a fault.
    juce::AudioBuffer<float> tail (opened.info.numChannels, 64);
    opened.reader->read (&tail, 0, 64, juce::jmax ((juce::int64) 0, opened.reader->lengthInSamples - 64), true, true);

    const auto metadata = opened.createMetadata (SourceFormat::fuMa, 0, (uint64_t) opened.reader->lengthInSamples);
    EXPECT_TRUE (metadata.containsKey ("bwav coding history"));
}

INSTANTIATE_TEST_SUITE_P (Files,
                          DamagedFileTest,
                          testing::ValuesIn (damagedCases),
                          [] (const testing::TestParamInfo<DamagedCase>& param)
                          { return std::string (param.param.name); });

TEST (DamagedFileTest, CueCountBeyondTheCuesHeldReadsTheCuesHeld)
{
    TemporaryFolder folder;
    auto bytes = validRecording (folder);
    patch32 (bytes, chunkOffset (bytes, "cue ") + 8, 3);
    const auto file = folder.file ("cues.wav");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto recording = openRecording (file);
    const auto& opened = *recording;

    ASSERT_NE (opened.reader, nullptr);
    EXPECT_EQ (opened.reader->metadataValues["NumCuePoints"], "3");
    ASSERT_EQ (opened.cuePoints.size(), 1u);
    EXPECT_EQ (opened.cuePoints[0].offset, 10u);
    EXPECT_EQ (opened.cuePoints[0].label, "one");
}
