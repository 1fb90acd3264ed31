#include "recording/WavChunks.h"

#include "recording/WavReaderWalk.h"

namespace WavChunks
{
namespace
{
    using namespace ReaderMirror;

    struct Chunk
    {
        juce::uint32 id;
        juce::int64 position; // of the chunk's header
        juce::int64 length; // as the file claims it (an RF64 data chunk's from the ds64 chunk)
        juce::int64 available; // bytes the file holds after the header

        juce::int64 bodyStart() const { return position + chunkHeaderBytes; }
    };

    /** Calls visit (chunk) for each chunk of a RIFF or RF64 WAVE stream in turn, until it returns
        false, a header cannot be read, or a chunk runs past the end of the stream (nothing can
        follow it). The chunks are the ones JUCE's reader walks through: an RF64 data chunk's
        length is the data size of the ds64 chunk, and the walk ends at an empty chunk of a type
        the reader does not know, as its walk does. The headers are read through a window of the
        file, and the walk is bounded by the stream's length and maxWalkedChunks, so a header that
        lies about its sizes cannot make it loop. False when the stream is not a WAVE file. */
    template <typename Visit>
    bool forEachChunk (juce::InputStream& source, Visit&& visit)
    {
        Window window (source);
        const auto totalLength = window.getTotalLength();
        char header[riffHeaderBytes];

        if (! window.read (0, header, (int) riffHeaderBytes))
            return false;

        const bool isRf64 = idEquals (header, "RF64");

        if (! (idEquals (header, "RIFF") || isRf64) || ! idEquals (header + 8, "WAVE"))
            return false;

        auto position = riffHeaderBytes;
        juce::int64 rf64DataLength = 0;

        for (juce::int64 walked = 0; position + chunkHeaderBytes <= totalLength && walked < maxWalkedChunks; ++walked)
        {
            char chunkHeader[chunkHeaderBytes];

            if (! window.read (position, chunkHeader, (int) chunkHeaderBytes))
                break;

            Chunk chunk { readLittleEndian32 (chunkHeader),
                          position,
                          readLittleEndian32 (chunkHeader + 4),
                          totalLength - position - chunkHeaderBytes };

            // The ds64 chunk comes first: the RIFF size, the data size, the sample count.
            constexpr int ds64DataSizeOffset = 8;

            if (isRf64 && position == riffHeaderBytes && chunk.id == fourcc ("ds64")
                && chunk.length >= ds64DataSizeOffset + 8)
                rf64DataLength = window.read64 (chunk.bodyStart() + ds64DataSizeOffset);

            if (isRf64 && chunk.id == fourcc ("data") && rf64DataLength > 0)
                chunk.length = rf64DataLength;

            if (! visit (chunk) || chunk.length > chunk.available
                || (chunk.length == 0 && kindOf (chunk.id, 0) == unknownKind))
                break;

            position = chunk.bodyStart() + chunk.length + (chunk.length & 1);
        }

        return true;
    }
} // namespace

bool readChunk (juce::InputStream& input, const char* chunkId, juce::MemoryBlock& result)
{
    bool found = false;
    const auto wanted = fourcc (chunkId);

    forEachChunk (input,
                  [&] (const Chunk& chunk)
                  {
                      if (chunk.id != wanted)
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

//==============================================================================
ClampedChunkStream::ClampedChunkStream (std::unique_ptr<juce::InputStream> sourceToUse)
    : source (std::move (sourceToUse))
    , totalLength (source->getTotalLength())
{
    ReaderMirror::ReaderWalk (*source, patches).run();

    std::sort (patches.begin(), patches.end(), [] (const Patch& a, const Patch& b) { return a.offset < b.offset; });

    for (size_t i = 1; i < patches.size(); ++i)
        jassert (patches[i - 1].offset + patches[i - 1].size <= patches[i].offset);

    source->setPosition (0);
}

juce::int64 ClampedChunkStream::getTotalLength()
{
    return totalLength;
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

    if (numRead <= 0 || patches.empty())
        return numRead;

    const auto end = start + numRead;
    auto* bytes = static_cast<char*> (destBuffer);
    auto patch = std::upper_bound (patches.begin(),
                                   patches.end(),
                                   start,
                                   [] (juce::int64 position, const Patch& p) { return position < p.offset + p.size; });

    for (; patch != patches.end() && patch->offset < end; ++patch)
        for (int i = 0; i < patch->size; ++i)
            if (const auto at = patch->offset + i - start; at >= 0 && at < numRead)
                bytes[at] = patch->bytes[i];

    return numRead;
}

std::unique_ptr<juce::InputStream> readerStreamOn (std::unique_ptr<juce::InputStream> source)
{
    constexpr int readerBufferBytes = 64 * 1024;
    return std::make_unique<juce::BufferedInputStream> (new ClampedChunkStream (std::move (source)),
                                                        readerBufferBytes,
                                                        true);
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
