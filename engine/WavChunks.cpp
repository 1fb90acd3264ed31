#include "WavChunks.h"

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
} // namespace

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
            const auto available = juce::jmin (length, totalLength - bodyStart);

            if (length > maxChunkBytes)
                return false;

            result.setSize ((size_t) available);

            if (available > 0 && input.read (result.getData(), (int) available) != (int) available)
                return false;

            return true;
        }

        position = bodyStart + length + (length & 1);
    }

    return false;
}

ClampedChunkStream::ClampedChunkStream (std::unique_ptr<juce::InputStream> sourceToUse)
    : source (std::move (sourceToUse))
{
    const auto totalLength = source->getTotalLength();
    char header[riffHeaderBytes];

    if (totalLength < riffHeaderBytes || source->read (header, (int) riffHeaderBytes) != (int) riffHeaderBytes
        || ! idEquals (header, "RIFF") || ! idEquals (header + 8, "WAVE"))
    {
        source->setPosition (0);
        return;
    }

    // RF64 files keep their real sizes in the ds64 chunk, which is left as it is.
    auto position = riffHeaderBytes;

    while (position + chunkHeaderBytes <= totalLength)
    {
        char chunkHeader[chunkHeaderBytes];

        if (! source->setPosition (position)
            || source->read (chunkHeader, (int) chunkHeaderBytes) != (int) chunkHeaderBytes)
            break;

        const juce::int64 length = readLittleEndian32 (chunkHeader + 4);
        const auto bodyStart = position + chunkHeaderBytes;
        const auto available = totalLength - bodyStart;

        if (length > available)
        {
            Patch patch { position + 4, {} };
            const auto clamped = (juce::uint32) available;

            for (int i = 0; i < 4; ++i)
                patch.bytes[i] = (char) ((clamped >> (8 * i)) & 0xff);

            patches.push_back (patch);
            break;
        }

        position = bodyStart + length + (length & 1);
    }

    source->setPosition (0);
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
