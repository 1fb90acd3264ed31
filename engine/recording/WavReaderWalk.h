#pragma once

#include "recording/WavChunks.h"
#include "recording/WavReaderTypes.h"
#include "recording/XmlText.h"

#include <vector>

// The walk of JUCE 7's WavAudioFormatReader constructor through a WAVE file, mirrored to decide
// what ClampedChunkStream shows the reader. For WavChunks.cpp only.

namespace WavChunks::ReaderMirror
{
using Patch = ClampedChunkStream::Patch;

/** Walks a WAVE file as JUCE's WavAudioFormatReader constructor does (its main walk, its INFO
    and adtl walks, what it reads of each chunk) and writes the patches that keep the reader
    within the bounds. Positions follow the reader's arithmetic exactly, lying sizes included:
    the patches must land on the bytes the reader is about to read. */
class ReaderWalk
{
public:
    ReaderWalk (juce::InputStream& source, std::vector<Patch>& patchesToWrite)
        : window (source)
        , total (window.getTotalLength())
        , patches (patchesToWrite)
        , xmlSource (source)
    {
    }

    void run()
    {
        char header[riffHeaderBytes];

        if (! window.read (0, header, (int) riffHeaderBytes))
            return;

        const auto isRf64 = idEquals (header, "RF64");

        if (! (isRf64 || idEquals (header, "RIFF")) || ! idEquals (header + 8, "WAVE"))
            return;

        // The reader walks while its position is below the end of the RIFF form: for RF64
        // files the size in the ds64 chunk, which must come first.
        juce::uint64 formEnd = (juce::uint64) readLittleEndian32 (header + 4) + 8;
        juce::int64 position = riffHeaderBytes;
        juce::int64 dataLength = 0; // an RF64 file's, from its ds64 chunk
        constexpr juce::int64 ds64DataSizeOffset = riffHeaderBytes + chunkHeaderBytes + 8;
        bool ds64Patched = false;

        if (isRf64)
        {
            const auto ds64Length = window.read32 (riffHeaderBytes + 4);
            constexpr juce::uint32 ds64MinimumLength = 28;

            if (window.read32 (riffHeaderBytes) != fourcc ("ds64") || ds64Length < ds64MinimumLength)
                return;

            formEnd = (juce::uint64) window.read64 (riffHeaderBytes + chunkHeaderBytes) + 8;
            dataLength = window.read64 (ds64DataSizeOffset);
            position = riffHeaderBytes + chunkHeaderBytes + ds64Length + (ds64Length & 1);
        }

        juce::int64 walked = 0;

        while ((juce::uint64) position < formEnd && position + chunkHeaderBytes <= total)
        {
            if (++walked > maxWalkedChunks)
            {
                // An unknown chunk of no length ends the reader's walk.
                flushRun();
                patchHeader (position, "JUNK", 0);
                return;
            }

            const auto id = window.read32 (position);
            const auto claimed = window.read32 (position + 4);
            const auto body = position + chunkHeaderBytes;
            const auto available = total - body;
            const auto sizedByDs64 = isRf64 && id == fourcc ("data") && dataLength > 0;
            auto length = (juce::int64) claimed;

            if (! sizedByDs64 && length > available)
                length = available;

            if (sizedByDs64 && dataLength > available && ! ds64Patched)
            {
                dataLength = available;
                patch64 (ds64DataSizeOffset, available);
                ds64Patched = true;
            }

            const auto next = body + (sizedByDs64 ? dataLength + (dataLength & 1) : length + (length & 1));

            const auto kind = kindOf (id, id == fourcc ("LIST") ? window.read32 (body) : 0);

            if (kind == unknownKind)
            {
                // The reader steps over chunks it does not know, and stops at one of no length.
                if (length == 0)
                    break;

                if (length != (juce::int64) claimed)
                {
                    // It runs past the end of the file: nothing follows it.
                    flushRun();
                    patch32 (position + 4, (juce::uint32) length);
                    return;
                }

                addToRun ({ position, next, false });
                position = next;
                continue;
            }

            if (! sizedByDs64 && (++shownOfKind[kind] > maxChunksOfOneType || ! isShownAsXml (kind, body, length)))
            {
                addToRun ({ position, next, true });
                position = next;
                continue;
            }

            flushRun();
            const auto shownLength = show (kind, position, length, next);

            if (shownLength != (juce::int64) claimed && ! sizedByDs64)
                patch32 (position + 4, (juce::uint32) shownLength);

            position = next; // a cut chunk's JUNK leads there, a shortened list ends the walk
        }

        flushRun();
    }

private:
    static constexpr juce::int64 cueHeaderBytes = 4, samplerHeaderBytes = 36, entryBytes = 24;
    static constexpr juce::int64 samplerCountOffset = 28;
    static constexpr juce::int64 listTypeBytes = 4;
    static constexpr juce::int64 ltxtWeight = 4; // its metadata keys, as labels (see maxListEntries)

    /** A chunk cut short is followed by a JUNK chunk to where it ended, at least this long so
        that the reader steps over it (it stops at an unknown chunk of no length). */
    static constexpr juce::int64 minimumJunkBytes = 16;

    /** The longest JUNK chunk: an even length, so that its end needs no pad byte. */
    static constexpr juce::int64 maxJunkLength = 0xfffffffeLL;

    /** Runs of chunks the reader skips one by one that are turned into one JUNK chunk even
        when none of them is hidden. */
    static constexpr size_t runToCoalesce = 1024;

    /** Decides what the reader is shown of a chunk it reads, writes the patches inside it, and
        returns the length its header is to give. */
    juce::int64 show (Kind kind, juce::int64 position, juce::int64 length, juce::int64 next)
    {
        const auto body = position + chunkHeaderBytes;

        switch (kind)
        {
            case bextKind:
                return length > maxBextBytes ? cut (body, next, maxBextBytes, length) : length;

            case instrumentKind:
                return length > maxInstBytes ? cut (body, next, maxInstBytes, length) : length;

            case tracktionKind:
            {
                // The reader reads the whole chunk as text.
                const auto shown = length > textBytesLeft ? cut (body, next, textBytesLeft, length) : length;
                textBytesLeft = juce::jmax ((juce::int64) 0, textBytesLeft - shown);
                return shown;
            }

            case cueKind:
                return showEntries (body, next, length, cueHeaderBytes, body, cuePointsLeft, maxCuePoints);

            case samplerKind:
                return showEntries (body,
                                    next,
                                    length,
                                    samplerHeaderBytes,
                                    body + samplerCountOffset,
                                    sampleLoopsLeft,
                                    maxSampleLoops);

            case infoListKind:
                walkInfo (body, next);
                return length;

            case adtlListKind:
                return walkAdtl (body, next, length);

            case axmlKind:
            case ixmlKind:
                xmlBytesLeft -= length;
                return length;

            case formatKind:
            case dataKind:
            case otherListKind:
            case acidKind:
            case numKinds:
                break;
        }

        return length;
    }

    /** Lowers a chunk's length to at most `wanted` (even) and covers the rest of it, to where
        the reader's walk goes on, with a JUNK chunk. Returns the new length. */
    juce::int64 cut (juce::int64 body, juce::int64 next, juce::int64 wanted, juce::int64 length)
    {
        const auto newLength = juce::jmin (wanted, next - body - minimumJunkBytes) & ~(juce::int64) 1;

        if (newLength < 0)
            return length;

        const auto junkStart = body + newLength;
        patchHeader (junkStart, "JUNK", (juce::uint32) (next - junkStart - chunkHeaderBytes));
        return newLength;
    }

    /** A cue or smpl chunk: the reader makes metadata of each entry that both the count and the
        chunk's length hold (the count read as a signed number, as it does). */
    juce::int64 showEntries (juce::int64 body,
                             juce::int64 next,
                             juce::int64 length,
                             juce::int64 headerBytes,
                             juce::int64 countAt,
                             juce::int64& entriesLeft,
                             juce::int64 bound)
    {
        const auto count = (juce::int32) window.read32 (countAt);
        const auto capacity = length >= headerBytes ? (length - headerBytes) / entryBytes : 0;
        const auto held = juce::jmin ((juce::int64) juce::jmax (0, count), capacity);
        const auto shown = juce::jmin (held, entriesLeft);
        entriesLeft -= shown;

        if (shown < held)
        {
            patch32 (countAt, (juce::uint32) shown);
            return cut (body, next, headerBytes + entryBytes * shown, length);
        }

        // A chunk far longer than its entries costs the reader its length in memory.
        if (length > headerBytes + entryBytes * bound + minimumJunkBytes)
            return cut (body, next, headerBytes + entryBytes * shown, length);

        return length;
    }

    /** The reader's walk through an INFO list: a type, a length, and the text for the types it
        knows; for the others it steps over the type and the length only. */
    void walkInfo (juce::int64 body, juce::int64 end)
    {
        auto position = body + listTypeBytes;

        while (position < end && position + chunkHeaderBytes <= total)
        {
            const auto type = window.read32 (position);
            position += 4;
            const auto remaining = end - position;

            if (remaining <= 0)
                break;

            const auto lengthAt = position;
            const auto textLength = juce::jmin (remaining, (juce::int64) (juce::int32) window.read32 (position));
            position += 4;

            if (textLength <= 0)
                break;

            const auto textBytes = isInfoTypeTheReaderReads (type) ? juce::jmin (textLength, total - position) : 0;

            if (infoStepsLeft == 0 || textBytes > textBytesLeft)
            {
                // A length of zero ends the reader's walk. A length that runs into the next
                // chunk is the list's last (it leaves less than four bytes of text).
                if (lengthAt + 4 <= end)
                    patch32 (lengthAt, 0);

                break;
            }

            --infoStepsLeft;
            textBytesLeft -= textBytes;
            position += textBytes;
        }
    }

    /** The reader's walk through an adtl list: the text of each labl, note and ltxt entry
        (everything after their fixed fields, to the end of the file when the length is too
        short for them), every other entry stepped over. Returns the length the list's header
        is to give. */
    juce::int64 walkAdtl (juce::int64 body, juce::int64 end, juce::int64 length)
    {
        auto position = body + listTypeBytes;

        while (position < end)
        {
            if (position + chunkHeaderBytes > total)
            {
                // The reader reads what is left of this header as zeros and sets its position to
                // the end of the file, and from there forever when the list claims a byte more
                // (an odd length at the end of the file): the list ends at the file's last even
                // byte instead, which changes nothing else.
                if (end > total)
                    return (total - body) & ~(juce::int64) 1;

                break;
            }

            const auto type = window.read32 (position);
            const auto entryLength = window.read32 (position + 4);
            const auto next = position + chunkHeaderBytes + (juce::uint32) (entryLength + (entryLength & 1u));

            // An entry whose header runs into the next chunk has its length read from that
            // chunk's header, which may be patched: it may read as far as the file goes.
            const auto crossesEnd = position + chunkHeaderBytes > end;
            juce::int64 textBytes = 0, weight = 1;

            if (type == fourcc ("labl") || type == fourcc ("note"))
            {
                textBytes = textRead (position + 12, (juce::int32) (entryLength - 4u), crossesEnd);
            }
            else if (type == fourcc ("ltxt"))
            {
                textBytes = textRead (position + 28, (juce::int32) (entryLength - 20u), crossesEnd);
                weight = ltxtWeight;
            }

            if (listEntriesLeft < weight || textBytes > textBytesLeft)
            {
                endAdtlWalk (position, end);
                break;
            }

            listEntriesLeft -= weight;
            textBytesLeft -= textBytes;
            position = next;
        }

        return length;
    }

    /** The bytes the reader reads as an entry's text from `start`: a negative length reads to
        the end of the file. */
    juce::int64 textRead (juce::int64 start, juce::int32 textLength, bool toTheEnd) const
    {
        const auto held = total - juce::jmin (start, total);
        return toTheEnd || textLength < 0 ? held : juce::jmin ((juce::int64) textLength, held);
    }

    /** Turns the entry at `position` into one the reader steps over to the end of the list. */
    void endAdtlWalk (juce::int64 position, juce::int64 end)
    {
        if (position + chunkHeaderBytes <= end)
        {
            patchHeader (position, "JUNK", (juce::uint32) (end - position - chunkHeaderBytes));
            return;
        }

        // The header runs into the next chunk, whose bytes are not this list's to change: a
        // type that reads no text is enough, as nothing follows this entry.
        patchBytes (position, "JUNK", (int) juce::jmin ((juce::int64) 4, end - position));
    }

    /** An iXML or axml chunk is shown when the reader's XML parser can take it safely and the
        file's XML so far stays within the bound. */
    bool isShownAsXml (Kind kind, juce::int64 body, juce::int64 length)
    {
        if (kind != axmlKind && kind != ixmlKind)
            return true;

        if (length > xmlBytesLeft || length > maxChunkBytes || ! xmlSource.setPosition (body))
            return false;

        juce::MemoryBlock bytes;
        bytes.setSize ((size_t) length);

        if (xmlSource.read (bytes.getData(), (int) length) != (int) length)
            return false;

        return isTextTheXmlParserCanTake (static_cast<const char*> (bytes.getData()), length);
    }

    //==============================================================================
    /** A chunk the reader steps over: one it does not know, or one hidden from it. */
    struct Skipped
    {
        juce::int64 position, next;
        bool hidden;
    };

    /** Chunks the reader would step over one after the other are gathered: a run of many, or
        one that holds a hidden chunk, becomes JUNK chunks as long as they can be. */
    void addToRun (const Skipped& chunk)
    {
        if (coalescing)
        {
            addToPiece (chunk);
            return;
        }

        pendingRun.push_back (chunk);

        if (chunk.hidden || pendingRun.size() >= runToCoalesce)
        {
            coalescing = true;

            for (const auto& earlier : pendingRun)
                addToPiece (earlier);

            pendingRun.clear();
        }
    }

    void flushRun()
    {
        if (coalescing)
            emitPiece();

        coalescing = false;
        pendingRun.clear();
    }

    void addToPiece (const Skipped& chunk)
    {
        if (pieceChunks > 0 && chunk.next - pieceStart - chunkHeaderBytes <= maxJunkLength)
        {
            pieceEnd = chunk.next;
            ++pieceChunks;
            return;
        }

        emitPiece();
        pieceStart = chunk.position;
        pieceEnd = chunk.next;
        pieceChunks = 1;
        pieceHidden = chunk.hidden;
    }

    void emitPiece()
    {
        if (pieceChunks == 0)
            return;

        const auto junkLength = pieceEnd - pieceStart - chunkHeaderBytes;

        if (junkLength > maxJunkLength)
            patchBytes (pieceStart, "JUNK", 4); // one chunk of 4 GiB and a pad byte: its length stays
        else if (junkLength > 0)
            patchHeader (pieceStart, "JUNK", (juce::uint32) junkLength);
        else if (pieceHidden)
            patchHeader (pieceStart, "LIST", 0); // a known chunk of no length: an empty list reads nothing

        pieceChunks = 0;
    }

    //==============================================================================
    void patchBytes (juce::int64 offset, const char* bytes, int size)
    {
        Patch patch { offset, size, {} };
        std::memcpy (patch.bytes, bytes, (size_t) size);
        patches.push_back (patch);
    }

    /** The value's lowest byteCount bytes, little-endian, as a RIFF file holds its numbers. */
    static void putLittleEndian (char* bytes, juce::uint64 value, int byteCount)
    {
        for (int i = 0; i < byteCount; ++i)
            bytes[i] = (char) ((value >> (8 * i)) & 0xff);
    }

    void patch32 (juce::int64 offset, juce::uint32 value)
    {
        char bytes[4];
        putLittleEndian (bytes, value, 4);
        patchBytes (offset, bytes, 4);
    }

    void patch64 (juce::int64 offset, juce::int64 value)
    {
        char bytes[8];
        putLittleEndian (bytes, (juce::uint64) value, 8);
        patchBytes (offset, bytes, 8);
    }

    void patchHeader (juce::int64 offset, const char* id, juce::uint32 length)
    {
        char bytes[8];
        std::memcpy (bytes, id, 4);
        putLittleEndian (bytes + 4, length, 4);
        patchBytes (offset, bytes, 8);
    }

    Window window;
    const juce::int64 total;
    std::vector<Patch>& patches;
    juce::InputStream& xmlSource;

    int shownOfKind[numKinds] = {};
    juce::int64 cuePointsLeft = maxCuePoints, sampleLoopsLeft = maxSampleLoops, listEntriesLeft = maxListEntries;
    juce::int64 infoStepsLeft = maxInfoSteps, textBytesLeft = maxTextBytes, xmlBytesLeft = maxXmlBytes;

    std::vector<Skipped> pendingRun; // until it is known to become JUNK
    bool coalescing = false;
    juce::int64 pieceStart = 0, pieceEnd = 0;
    juce::int64 pieceChunks = 0;
    bool pieceHidden = false;
};
} // namespace WavChunks::ReaderMirror
