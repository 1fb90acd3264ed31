#include "recording/WavChunks.h"

#include "recording/XmlText.h"

namespace WavChunks
{
namespace
{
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

    struct Chunk
    {
        char id[4];
        juce::int64 position; // of the chunk's header
        juce::int64 length; // as the file claims it (an RF64 data chunk's from the ds64 chunk)
        juce::int64 available; // bytes the file holds after the header

        juce::int64 bodyStart() const { return position + chunkHeaderBytes; }
        bool is (const char* chunkId) const { return idEquals (id, chunkId); }
    };

    /** The chunk types JUCE's reader reads; any other type with a length of zero ends its walk. */
    bool readByJuce (const Chunk& chunk)
    {
        for (const auto* id :
             { "fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "LIST", "acid", "Trkn", "axml", "iXML" })
            if (chunk.is (id))
                return true;

        return false;
    }

    /** Calls visit (chunk) for each chunk of a RIFF or RF64 WAVE stream in turn, until it returns
        false, a header cannot be read, or a chunk runs past the end of the stream (nothing can
        follow it). The chunks are the ones JUCE's reader walks through: an RF64 data chunk's
        length is the data size of the ds64 chunk, and the walk ends at an empty chunk of a type
        the reader does not know, as its walk does. The headers are read through a buffer, and the
        walk is bounded by the stream's length, so a header that lies about its sizes cannot make
        it loop. False when the stream is not a WAVE file. */
    template <typename Visit>
    bool forEachChunk (juce::InputStream& source, bool& isRf64, Visit&& visit)
    {
        const auto totalLength = source.getTotalLength();
        constexpr int walkBufferBytes = 4096;
        juce::BufferedInputStream input (&source, walkBufferBytes, false);
        char header[riffHeaderBytes];

        if (totalLength < riffHeaderBytes || ! input.setPosition (0)
            || input.read (header, (int) riffHeaderBytes) != (int) riffHeaderBytes)
            return false;

        isRf64 = idEquals (header, "RF64");

        if (! (idEquals (header, "RIFF") || isRf64) || ! idEquals (header + 8, "WAVE"))
            return false;

        auto position = riffHeaderBytes;
        juce::int64 rf64DataLength = 0;

        while (position + chunkHeaderBytes <= totalLength)
        {
            char chunkHeader[chunkHeaderBytes];

            if (! input.setPosition (position)
                || input.read (chunkHeader, (int) chunkHeaderBytes) != (int) chunkHeaderBytes)
                break;

            Chunk chunk { {},
                          position,
                          readLittleEndian32 (chunkHeader + 4),
                          totalLength - position - chunkHeaderBytes };
            std::memcpy (chunk.id, chunkHeader, 4);

            // The ds64 chunk comes first: the RIFF size, the data size, the sample count.
            constexpr int ds64DataSizeOffset = 8;

            if (isRf64 && position == riffHeaderBytes && chunk.is ("ds64") && chunk.length >= ds64DataSizeOffset + 8)
            {
                char ds64[ds64DataSizeOffset + 8];

                if (input.read (ds64, (int) sizeof (ds64)) == (int) sizeof (ds64))
                    rf64DataLength = (juce::int64) juce::ByteOrder::littleEndianInt64 (ds64 + ds64DataSizeOffset);
            }

            if (isRf64 && chunk.is ("data") && rf64DataLength > 0)
                chunk.length = rf64DataLength;

            if (! visit (chunk) || chunk.length > chunk.available || (chunk.length == 0 && ! readByJuce (chunk)))
                break;

            position = chunk.bodyStart() + chunk.length + (chunk.length & 1);
        }

        return true;
    }
} // namespace

bool readChunk (juce::InputStream& input, const char* chunkId, juce::MemoryBlock& result)
{
    bool isRf64 = false, found = false;

    forEachChunk (input,
                  isRf64,
                  [&] (const Chunk& chunk)
                  {
                      if (! chunk.is (chunkId))
                          return true;

                      if (chunk.length > maxChunkBytes || ! input.setPosition (chunk.bodyStart()))
                          return false;

                      const auto held = juce::jmin (chunk.length, chunk.available);
                      result.setSize ((size_t) held);
                      found = held == 0 || input.read (result.getData(), (int) held) == (int) held;
                      return false;
                  });

    return found;
}

ClampedChunkStream::ClampedChunkStream (std::unique_ptr<juce::InputStream> sourceToUse)
    : source (std::move (sourceToUse))
{
    // RF64 files keep their real sizes in the ds64 chunk; their lengths are left as they are.
    bool isRf64 = false;

    forEachChunk (*source,
                  isRf64,
                  [&] (const Chunk& chunk)
                  {
                      if (chunk.length > chunk.available && ! isRf64)
                          patches.push_back (lengthPatch (chunk.position + 4, (juce::uint32) chunk.available));

                      // JUCE's reader parses these as XML, for metadata the program does not use.
                      // It gets to see only those its parser can take: the chunk itself is still
                      // there for those who read the file directly (the recorder's dual-format flag
                      // is found in its bytes).
                      if ((chunk.is ("iXML") || chunk.is ("axml"))
                          && ! holdsParseableXml (chunk.bodyStart(), juce::jmin (chunk.length, chunk.available)))
                          patches.push_back ({ chunk.position, { 'J', 'U', 'N', 'K' } });

                      return true;
                  });

    source->setPosition (0);
}

ClampedChunkStream::Patch ClampedChunkStream::lengthPatch (juce::int64 offset, juce::uint32 length)
{
    Patch patch { offset, {} };

    for (int i = 0; i < 4; ++i)
        patch.bytes[i] = (char) ((length >> (8 * i)) & 0xff);

    return patch;
}

bool ClampedChunkStream::holdsParseableXml (juce::int64 start, juce::int64 length)
{
    if (length > maxChunkBytes || ! source->setPosition (start))
        return false;

    juce::MemoryBlock bytes;
    bytes.setSize ((size_t) length);

    if (source->read (bytes.getData(), (int) length) != (int) length)
        return false;

    return isTextTheXmlParserCanTake (static_cast<const char*> (bytes.getData()), length);
}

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
    const auto start = source->getPosition();
    const auto numRead = source->read (destBuffer, maxBytesToRead);

    for (const auto& patch : patches)
        for (int i = 0; i < 4; ++i)
            if (const auto at = patch.offset + i - start; at >= 0 && at < numRead)
                static_cast<char*> (destBuffer)[at] = patch.bytes[i];

    return numRead;
}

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

    const auto paddedSize = (juce::int64) data.getSize() + (juce::int64) (data.getSize() & 1);
    const auto newRiffSize = riffSize + chunkHeaderBytes + paddedSize;

    if (newRiffSize > 0xffffffffLL)
        return false;

    juce::FileOutputStream out (wavFile);

    if (! out.openedOk() || ! out.setPosition (riffSize + 8))
        return false;

    bool ok = out.write (chunkId, 4) && out.writeInt ((int) (juce::uint32) data.getSize())
              && out.write (data.getData(), data.getSize());

    if (ok && (data.getSize() & 1) != 0)
        ok = out.writeByte (0);

    ok = ok && out.setPosition (4) && out.writeInt ((int) (juce::uint32) newRiffSize);
    out.flush();

    return ok && ! out.getStatus().failed();
}
} // namespace WavChunks
