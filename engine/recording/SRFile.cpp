#include "recording/SRFile.h"

#include "recording/RegularFile.h"
#include "recording/WavChunks.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace RecorderText
{
juce::String fieldValue (const juce::String& text, const juce::String& key)
{
    const auto keyStart = text.indexOf (key);

    if (keyStart < 0)
        return {};

    const auto valueStart = keyStart + key.length();
    const auto valueEnd = text.indexOf (valueStart, ";");

    if (valueEnd < 0)
        return {};

    return text.substring (valueStart, valueEnd);
}

int64_t parseInteger (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    constexpr auto limit = std::numeric_limits<int64_t>::max() / 10 - 1;
    int64_t value = 0;

    while (p.isDigit())
    {
        if (value < limit)
            value = value * 10 + (*p - '0');

        ++p;
    }

    return negative ? -value : value;
}

juce::String bytesToText (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getSize();

    if (juce::CharPointer_UTF8::isValidString (data, size))
        return juce::String::fromUTF8 (data, size);

    // Latin-1 to UTF-8 in one pass: appending to a String one character at a time measures the
    // whole text again for each, which takes minutes for a chunk of a megabyte.
    std::string utf8;
    utf8.reserve ((size_t) size * 2);

    for (int i = 0; i < size; ++i)
    {
        const auto byte = (unsigned char) data[i];

        if (byte < 0x80)
        {
            utf8 += (char) byte;
        }
        else
        {
            utf8 += (char) (0xc0 | (byte >> 6));
            utf8 += (char) (0x80 | (byte & 0x3f));
        }
    }

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

MetadataLookup::MetadataLookup (const juce::StringPairArray& metadata)
    : ignoreCase (metadata.getIgnoresCase())
{
    const auto& keys = metadata.getAllKeys();
    const auto& values = metadata.getAllValues();
    entries.reserve ((size_t) keys.size());

    for (int i = 0; i < keys.size(); ++i)
        entries.emplace (normalise (keys[i]), values[i]);
}

MetadataLookup::MetadataLookup (const juce::StringPairArray& metadata, const juce::String& keyPrefix)
    : ignoreCase (metadata.getIgnoresCase())
{
    const auto& keys = metadata.getAllKeys();
    const auto& values = metadata.getAllValues();

    for (int i = 0; i < keys.size(); ++i)
        if (ignoreCase ? keys[i].startsWithIgnoreCase (keyPrefix) : keys[i].startsWith (keyPrefix))
            entries.emplace (normalise (keys[i]), values[i]);
}

bool MetadataLookup::contains (const juce::String& key) const
{
    return entries.find (normalise (key)) != entries.end();
}

juce::String MetadataLookup::get (const juce::String& key, const juce::String& fallback) const
{
    const auto found = entries.find (normalise (key));
    return found != entries.end() ? found->second : fallback;
}

juce::String MetadataLookup::normalise (const juce::String& key) const
{
    return ignoreCase ? key.toLowerCase() : key;
}
} // namespace RecorderText

//==============================================================================
namespace
{
constexpr const char* codingHistoryKey = "bwav coding history";

/** The most channels a WAV header can describe without JUCE reading the count as negative. */
constexpr unsigned int maxChannelCount = 32767;

/** The recorder writes both B-format orders into one file and marks in iXML which one comes first:
    the flag is set when the chunk names no channel index, or when the first one is 3. */
bool firstOfDualFormat (const juce::StringPairArray& metadata)
{
    juce::MemoryBlock bytes;
    bytes.loadFromHexString (metadata.getValue (WavChunks::iXMLKey, {}));
    const auto ixml = RecorderText::bytesToText (bytes);

    const juce::String tag ("<CHANNEL_INDEX>");
    const auto tagStart = ixml.indexOf (tag);

    if (tagStart < 0)
        return true;

    return ixml[tagStart + tag.length()] == '3';
}

/** JUCE's reader takes metadata texts from the file as UTF-8 without checking them, and its string
    functions step past the end of a text whose last character is cut short. Every value that is
    not valid UTF-8 is replaced by its bytes read as Latin-1 before anything looks at it. */
void makeTextsValid (juce::StringPairArray& metadata)
{
    const auto keys = metadata.getAllKeys();
    const auto values = metadata.getAllValues();

    for (int i = 0; i < keys.size(); ++i)
    {
        const auto* raw = values[i].getCharPointer().getAddress();
        const auto bytes = (int) std::strlen (raw);

        if (! juce::CharPointer_UTF8::isValidString (raw, bytes))
            metadata.set (keys[i], RecorderText::bytesToText (juce::MemoryBlock (raw, (size_t) bytes)));
    }
}

/** Makes the recording's iXML chunk available under "iXML", as older JUCE readers did. */
void addIXMLChunk (const juce::File& file, juce::StringPairArray& metadata)
{
    juce::FileInputStream in (file);
    juce::MemoryBlock chunk;

    if (in.openedOk() && WavChunks::readChunk (in, WavChunks::iXMLKey, chunk))
        metadata.set (WavChunks::iXMLKey, juce::String::toHexString (chunk.getData(), (int) chunk.getSize()));
}
} // namespace

//==============================================================================
SRFile::SRFile (const juce::File& file)
{
    if (! isRegularFile (file))
        throw std::runtime_error ("File does not exist");

    auto clamped = WavChunks::readerStreamOn (std::make_unique<juce::FileInputStream> (file));
    stream = clamped.get();

    juce::WavAudioFormat wav;
    reader.reset (wav.createReaderFor (stream, false));

    // The header stores the channel count in 16 bits, which JUCE's reader sign-extends: a count of
    // 32768 or more arrives as a huge unsigned value that its own reading code then indexes with
    // as a negative int. No recording has that many channels; the file is damaged.
    if (reader != nullptr && reader->numChannels > maxChannelCount)
    {
        reader->input = nullptr; // the stream stays ours, as for any refused file
        reader.reset();
    }

    if (reader == nullptr)
    {
        refusedStream = std::move (clamped);
        return;
    }

    clamped.release(); // the reader owns it now

    makeTextsValid (reader->metadataValues);
    addIXMLChunk (file, reader->metadataValues);
    info.path = file.getFullPathName();
    readMetadata();
}

SRFile::~SRFile() = default;

void SRFile::readMetadata()
{
    const auto& metadata = reader->metadataValues;
    const auto& keys = metadata.getAllKeys();
    const auto& values = metadata.getAllValues();

    for (int i = 0; i < keys.size(); ++i)
        if (keys[i] != WavChunks::iXMLKey)
            std::printf ("%s : %s (size = %d)\n", keys[i].toRawUTF8(), values[i].toRawUTF8(), values[i].length());

    std::fflush (stdout);

    info.bitsPerSample = (uint8_t) reader->bitsPerSample;
    info.sampleRate = reader->sampleRate;
    info.duration = (double) reader->lengthInSamples / reader->sampleRate;
    info.originator = metadata.getValue (juce::WavAudioFormat::bwavOriginator, {});

    const auto codingHistory = metadata.getValue (codingHistoryKey, {});
    decideFormat (codingHistory, metadata);
    info.numChannels = (int) reader->numChannels;
    decideMicPosition (codingHistory);

    info.originationDate = metadata.getValue (juce::WavAudioFormat::bwavOriginationDate, {});
    info.originationTime = metadata.getValue (juce::WavAudioFormat::bwavOriginationTime, {});

    const auto description = metadata.getValue (juce::WavAudioFormat::bwavDescription, {});
    const juce::String noteKey ("NOTE=");
    const auto noteStart = description.indexOf (noteKey);

    if (noteStart >= 0)
        info.note = description.substring (noteStart + noteKey.length());

    readCuePoints (metadata);
}

void SRFile::decideFormat (const juce::String& codingHistory, const juce::StringPairArray& metadata)
{
    const auto channels = (int) reader->numChannels;

    if (codingHistory.contains ("Rec Mode="))
    {
        const auto value = RecorderText::fieldValue (codingHistory, "Rec Mode=");

        for (int code = 0; code < SourceFormat::unknown; ++code)
        {
            if (value == formatNames[code])
            {
                info.format = code;
                break;
            }
        }

        return;
    }

    if (codingHistory.contains ("Ambisonics="))
    {
        const bool first = firstOfDualFormat (metadata);
        const auto value = RecorderText::fieldValue (codingHistory, "Ambisonics=");

        struct Entry
        {
            const char* text;
            int whenFirst, otherwise;
        };

        static constexpr Entry table[] = {
            { "FuMa", SourceFormat::fuMa, SourceFormat::fuMa },
            { "FuMa(Dual)", SourceFormat::fuMa, SourceFormat::fuMa },
            { "FuMa+AmbiX", SourceFormat::fuMa, SourceFormat::ambiX },
            { "FuMa+Ambisonics A", SourceFormat::fuMa, SourceFormat::ambisonicsA },
            { "AmbiX", SourceFormat::ambiX, SourceFormat::ambiX },
            { "AmbiX(Dual)", SourceFormat::ambiX, SourceFormat::ambiX },
            { "AmbiX+Ambisonics A", SourceFormat::ambiX, SourceFormat::ambisonicsA },
            { "Ambisonics A", SourceFormat::ambisonicsA, SourceFormat::ambisonicsA },
            { "Stereo", SourceFormat::stereo, SourceFormat::stereo },
            { "Binaural", SourceFormat::binaural, SourceFormat::binaural },
        };

        for (const auto& entry : table)
        {
            if (value == entry.text)
            {
                info.format = first ? entry.whenFirst : entry.otherwise;
                return;
            }
        }

        if (channels == 6)
            info.format = SourceFormat::surround;

        return;
    }

    if (channels == 6)
        info.format = SourceFormat::surround;
    else if (channels == 2)
        info.format = SourceFormat::stereo;
}

void SRFile::decideMicPosition (const juce::String& codingHistory)
{
    if (codingHistory.contains ("Mic Position="))
    {
        const auto value = RecorderText::fieldValue (codingHistory, "Mic Position=");

        for (int code = 0; code < MicPosition::unknown; ++code)
            if (value == micPositionNames[code])
                info.micPosition = code;
    }

    if (codingHistory.contains ("MICPOSITION="))
    {
        const auto value = RecorderText::fieldValue (codingHistory, "MICPOSITION=");

        for (int code = 0; code < MicPosition::unknown; ++code)
            if (value.equalsIgnoreCase (micPositionNames[code].removeCharacters (" ")))
                info.micPosition = code;
    }
}

void SRFile::readCuePoints (const juce::StringPairArray& metadata)
{
    const RecorderText::MetadataLookup lookup (metadata);
    const auto declared = RecorderText::parseInteger (lookup.get ("NumCuePoints", "0"));

    // A damaged cue chunk can declare far more cues than it holds: read only the cues the file
    // describes, that is those whose position the reader found.
    for (int64_t i = 0; i < declared; ++i)
    {
        const juce::String index (i);
        const auto offsetKey = "Cue" + index + "Offset";

        if (! lookup.contains (offsetKey))
            break;

        CuePoint cue;
        cue.identifier =
            (int32_t) (uint32_t) RecorderText::parseInteger (lookup.get ("Cue" + index + "Identifier", "0"));
        cue.offset = (uint32_t) RecorderText::parseInteger (lookup.get (offsetKey, "0"));
        cue.label = lookup.get ("CueLabel" + index + "Text", {}).toStdString();
        cuePoints.push_back (std::move (cue));
    }
}
