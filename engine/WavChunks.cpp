/*
 * Reads, shields and adds chunks of RIFF/WAVE data. The walks start after the 12-byte form header
 * and hop from one 8-byte chunk header to the next. readChunk copies one body out, while
 * ClampedChunkStream walks once in its constructor and collects four-byte patches, which its read
 * lays over the bytes it hands out, so the source data stays unchanged. appendChunk needs no walk:
 * it adds its chunk where the form ends and then updates the form size.
 */
#include "WavChunks.h"

namespace WavChunks
{
namespace
{
    // Chunk ids are four bytes without a terminator, so both pointers must have four readable
    // bytes and nothing past them counts.
    bool idEquals (const char* bytes, const char* chunkId)
    {
        return std::memcmp (bytes, chunkId, 4) == 0;
    }

    juce::uint32 readLittleEndian32 (const char* bytes)
    {
        return juce::ByteOrder::littleEndianInt (bytes);
    }

    constexpr juce::int64 riffHeaderBytes = 12;
    constexpr juce::int64 chunkHeaderBytes = 8;
} // namespace

// The first chunk with the id wins; a later duplicate is not reached. False stands alike for a
// stream that is not WAVE, a failed read, an oversized chunk and an absent one.
bool readChunk (juce::InputStream& input, const char* chunkId, juce::MemoryBlock& result)
{
    const auto totalLength = input.getTotalLength();

    if (totalLength < riffHeaderBytes || ! input.setPosition (0))
        return false;

    char header[riffHeaderBytes];

    if (input.read (header, (int) riffHeaderBytes) != (int) riffHeaderBytes)
        return false;

    const bool isRf64 = idEquals (header, "RF64");

    if (! (idEquals (header, "RIFF") || isRf64) || ! idEquals (header + 8, "WAVE"))
        return false;

    auto position = riffHeaderBytes;
    juce::int64 rf64DataLength = -1;

    while (position + chunkHeaderBytes <= totalLength)
    {
        char chunkHeader[chunkHeaderBytes];

        if (! input.setPosition (position)
            || input.read (chunkHeader, (int) chunkHeaderBytes) != (int) chunkHeaderBytes)
            return false;

        juce::int64 length = readLittleEndian32 (chunkHeader + 4);

        if (isRf64 && idEquals (chunkHeader, "ds64") && length >= 24)
        {
            char ds64[24];

            if (input.read (ds64, 24) == 24)
                rf64DataLength = (juce::int64) juce::ByteOrder::littleEndianInt64 (ds64 + 16);
        }

        if (isRf64 && idEquals (chunkHeader, "data") && length == 0xffffffff && rf64DataLength >= 0)
            length = rf64DataLength;

        const auto bodyStart = position + chunkHeaderBytes;

        if (idEquals (chunkHeader, chunkId))
        {
            // A body cut off by the end of the stream is returned as far as it goes: 1000 declared
            // bytes with 600 left give 600. The limit below tests the declared length, so an
            // oversized claim fails before anything is allocated, even if few bytes remain.
            const auto available = juce::jmin (length, totalLength - bodyStart);

            if (length > maxChunkBytes)
                return false;

            result.setSize ((size_t) available);

            // An empty body skips the read and succeeds with an empty block.
            if (available > 0 && input.read (result.getData(), (int) available) != (int) available)
                return false;

            return true;
        }

        // Bodies are padded to an even length and the pad byte is not counted: a 5-byte body at 20
        // puts the next header at 26.
        position = bodyStart + length + (length & 1);
    }

    return false;
}

// The form header is read without seeking first, so the source must be non-null and stand at its
// start. All patches are found here; later reads only apply them.
ClampedChunkStream::ClampedChunkStream (std::unique_ptr<juce::InputStream> sourceToUse)
    : source (std::move (sourceToUse))
{
    const auto totalLength = source->getTotalLength();
    char header[riffHeaderBytes];

    if (totalLength < riffHeaderBytes || source->read (header, (int) riffHeaderBytes) != (int) riffHeaderBytes
        || ! (idEquals (header, "RIFF") || idEquals (header, "RF64")) || ! idEquals (header + 8, "WAVE"))
    {
        source->setPosition (0);
        return;
    }

    // RF64 files keep their real sizes in the ds64 chunk; their lengths are left as they are.
    const bool isRf64 = idEquals (header, "RF64");
    juce::int64 rf64DataLength = -1;
    auto position = riffHeaderBytes;

    while (position + chunkHeaderBytes <= totalLength)
    {
        char chunkHeader[chunkHeaderBytes];

        if (! source->setPosition (position)
            || source->read (chunkHeader, (int) chunkHeaderBytes) != (int) chunkHeaderBytes)
            break;

        juce::int64 length = readLittleEndian32 (chunkHeader + 4);
        const auto bodyStart = position + chunkHeaderBytes;
        const auto available = totalLength - bodyStart;

        if (isRf64 && idEquals (chunkHeader, "ds64") && length >= 24)
        {
            char ds64[24];

            if (source->read (ds64, 24) == 24)
                rf64DataLength = (juce::int64) juce::ByteOrder::littleEndianInt64 (ds64 + 16);
        }

        if (isRf64 && idEquals (chunkHeader, "data") && length == 0xffffffff && rf64DataLength >= 0)
            length = rf64DataLength;

        const bool cutShort = length > available;

        // Here available is below a 32-bit length, so the cast loses nothing. With a header at 36
        // in a 1044-byte file the body starts at 44, and a larger declared length reads as 1000.
        if (cutShort && ! isRf64)
            patches.push_back (lengthPatch (position + 4, (juce::uint32) available));

        // JUCE's reader parses these as XML from text it takes as UTF-8 unchecked, and its parser
        // reads past the end of a text whose last character is cut short: it gets to see only
        // valid text. The chunk itself is still there for those who read the file directly.
        if ((idEquals (chunkHeader, "iXML") || idEquals (chunkHeader, "axml"))
            && ! holdsValidText (bodyStart, juce::jmin (length, available)))
            patches.push_back ({ position, { 'J', 'U', 'N', 'K' } });

        // A cut-short body reaches the end of the stream, so no further header can follow.
        if (cutShort)
            break;

        position = bodyStart + length + (length & 1);
    }

    // The walk has moved the source; whoever reads next must begin at the form header.
    source->setPosition (0);
}

// RIFF sizes are little-endian, so the lowest byte goes first: 1000 becomes E8 03 00 00.
ClampedChunkStream::Patch ClampedChunkStream::lengthPatch (juce::int64 offset, juce::uint32 length)
{
    Patch patch { offset, {} };

    for (int i = 0; i < 4; ++i)
        patch.bytes[i] = (char) ((length >> (8 * i)) & 0xff);

    return patch;
}

// Moves the source, which the walk tolerates because it seeks before reading each header. Text
// that is too long or cannot be read in full counts as invalid, so its chunk is renamed too.
bool ClampedChunkStream::holdsValidText (juce::int64 start, juce::int64 length)
{
    if (length > maxChunkBytes || ! source->setPosition (start))
        return false;

    juce::MemoryBlock text;
    text.setSize ((size_t) length);

    return source->read (text.getData(), (int) length) == (int) length
           && juce::CharPointer_UTF8::isValidString (static_cast<const char*> (text.getData()), (int) length);
}

// Patches replace bytes one for one, so lengths and positions are those of the source.
juce::int64 ClampedChunkStream::getTotalLength()
{
    return source->getTotalLength();
}

bool ClampedChunkStream::isExhausted()
{
    return source->isExhausted();
}

juce::int64 ClampedChunkStream::getPosition()
{
    return source->getPosition();
}

bool ClampedChunkStream::setPosition (juce::int64 newPosition)
{
    return source->setPosition (newPosition);
}

int ClampedChunkStream::read (void* destBuffer, int maxBytesToRead)
{
    // Taken before the read, which advances the position the patches are measured from.
    const auto start = source->getPosition();
    const auto numRead = source->read (destBuffer, maxBytesToRead);

    // A read may cover only part of a patch, so each byte is tested alone: for a patch at 40 and a
    // read from 42, only its last two bytes land, at 0 and 1.
    for (const auto& patch : patches)
        for (int i = 0; i < 4; ++i)
            if (const auto at = patch.offset + i - start; at >= 0 && at < numRead)
                static_cast<char*> (destBuffer)[at] = patch.bytes[i];

    return numRead;
}

// Accepts plain RIFF only, not RF64. An existing chunk with the same id is neither looked for nor
// replaced.
bool appendChunk (const juce::File& wavFile, const char* chunkId, const juce::MemoryBlock& data)
{
    juce::int64 riffSize = 0;

    {
        juce::FileInputStream in (wavFile);

        if (! in.openedOk())
            return false;

        char header[riffHeaderBytes];

        if (in.read (header, (int) riffHeaderBytes) != (int) riffHeaderBytes || ! idEquals (header, "RIFF")
            || ! idEquals (header + 8, "WAVE"))
            return false;

        riffSize = readLittleEndian32 (header + 4);

        // The chunk goes at the end of the RIFF form, which must be where the file ends.
        if (riffSize + 8 != in.getTotalLength())
            return false;
    }

    // The pad byte counts towards the form size but not the chunk's own length: 5 bytes of data
    // are written as length 5 and add 8 + 6 = 14 to the form.
    const auto paddedSize = (juce::int64) data.getSize() + (juce::int64) (data.getSize() & 1);
    const auto newRiffSize = riffSize + chunkHeaderBytes + paddedSize;

    if (newRiffSize > 0xffffffffLL)
        return false;

    // The input stream is closed by now. Opening an existing file this way keeps its contents, and
    // writing starts at the old end of the form.
    juce::FileOutputStream out (wavFile);

    if (! out.openedOk() || ! out.setPosition (riffSize + 8))
        return false;

    bool ok = out.write (chunkId, 4) && out.writeInt ((int) (juce::uint32) data.getSize())
              && out.write (data.getData(), data.getSize());

    if (ok && (data.getSize() & 1) != 0)
        ok = out.writeByte (0);

    // The form size comes last, and only if the whole chunk was written, so after a failed write
    // the header still describes the old form.
    ok = ok && out.setPosition (4) && out.writeInt ((int) (juce::uint32) newRiffSize);
    // Writes are buffered, so an error may show in the status only after the flush.
    out.flush();

    return ok && ! out.getStatus().failed();
}
} // namespace WavChunks
