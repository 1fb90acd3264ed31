#pragma once

// WAVE files assembled chunk by chunk, for the tests and the opening benchmark: chunks that claim
// and hold millions of entries, odd lengths, missing pad bytes, holes. JUCE's writer cannot make
// any of them. A chunk's body can be left as a hole, so a file of gigabytes costs a few blocks of
// disk and a moment to write.

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

namespace ChunkFixtures
{
constexpr int fixtureChannels = 4;
constexpr int fixtureRateHz = 48000;
constexpr int fixtureBytesPerSample = 3;
constexpr int fixtureBytesPerFrame = fixtureChannels * fixtureBytesPerSample;

/** The 24-bit sample the fixtures' data chunks hold for a channel and frame. */
inline juce::int32 fixtureSample (int channel, juce::int64 frame)
{
    return (juce::int32) (((frame * fixtureChannels + channel) * 7919 + 13) % 0x7fffff) - 0x400000;
}

struct Chunk
{
    std::string id; // four characters
    juce::int64 length = 0; // written into the header (as 32 bits, or the ds64 size for RF64 data)
    std::function<void (juce::OutputStream&)> writeBody; // may write less than `length`: a hole follows
    bool padded = true; // a pad byte after an odd length
    juce::int64 repeat = 1; // written this many times in a row
};

inline void writeLittleEndian32 (juce::OutputStream& out, juce::uint32 value)
{
    out.writeInt ((int) value);
}

inline void writeId (juce::OutputStream& out, const std::string& id)
{
    jassert (id.size() == 4);
    out.write (id.data(), 4);
}

/** Writes the chunks after a RIFF (or RF64, with a ds64 chunk) WAVE header; the form's size is
    what the chunks take. */
inline bool writeWave (const juce::File& file, const std::vector<Chunk>& chunks, bool rf64 = false)
{
    file.deleteFile();
    constexpr int outputBufferBytes = 1 << 20;
    juce::FileOutputStream out (file, outputBufferBytes);

    if (! out.openedOk())
        return false;

    writeId (out, rf64 ? "RF64" : "RIFF");
    writeLittleEndian32 (out, 0xffffffffu);
    writeId (out, "WAVE");

    if (rf64)
    {
        writeId (out, "ds64");
        writeLittleEndian32 (out, 28);
        out.writeInt64 (0); // the form's size, the data size and the frame count, set below
        out.writeInt64 (0);
        out.writeInt64 (0);
        writeLittleEndian32 (out, 0); // no table
    }

    juce::int64 dataLength = 0;

    for (const auto& chunk : chunks)
    {
        for (juce::int64 copy = 0; copy < chunk.repeat; ++copy)
        {
            const auto isRf64Data = rf64 && chunk.id == "data";
            writeId (out, chunk.id);
            writeLittleEndian32 (out, isRf64Data ? 0xffffffffu : (juce::uint32) chunk.length);
            const auto bodyStart = out.getPosition();

            if (chunk.writeBody)
                chunk.writeBody (out);

            if (out.getPosition() - bodyStart > chunk.length)
                return false;

            if (isRf64Data)
                dataLength = chunk.length;

            const auto end = bodyStart + chunk.length + (chunk.padded ? (chunk.length & 1) : 0);

            if (out.getPosition() != end && ! out.setPosition (end))
                return false;
        }
    }

    const auto fileLength = out.getPosition();
    out.truncate(); // gives a hole at the end its length

    if (rf64)
    {
        constexpr juce::int64 ds64SizesOffset = 12 + 8;

        if (! out.setPosition (ds64SizesOffset))
            return false;

        out.writeInt64 (fileLength - 8);
        out.writeInt64 (dataLength);
        out.writeInt64 (dataLength / fixtureBytesPerFrame);
    }
    else
    {
        if (! out.setPosition (4))
            return false;

        writeLittleEndian32 (out, (juce::uint32) (fileLength - 8));
    }

    out.flush();
    return ! out.getStatus().failed() && file.getSize() == fileLength;
}

//==============================================================================
inline Chunk fmtChunk()
{
    return { "fmt ",
             16,
             [] (juce::OutputStream& out)
             {
                 out.writeShort (1); // PCM
                 out.writeShort ((short) fixtureChannels);
                 out.writeInt (fixtureRateHz);
                 out.writeInt (fixtureRateHz * fixtureBytesPerFrame);
                 out.writeShort ((short) fixtureBytesPerFrame);
                 out.writeShort ((short) (8 * fixtureBytesPerSample));
             } };
}

/** A data chunk of `frames` frames; only the first `framesWritten` are written (the rest is a
    hole, silence), all of them when negative. */
inline Chunk dataChunk (juce::int64 frames, juce::int64 framesWritten = -1)
{
    const auto written = framesWritten < 0 ? frames : juce::jmin (frames, framesWritten);

    return { "data",
             frames * fixtureBytesPerFrame,
             [written] (juce::OutputStream& out)
             {
                 for (juce::int64 frame = 0; frame < written; ++frame)
                 {
                     for (int channel = 0; channel < fixtureChannels; ++channel)
                     {
                         const auto sample = (juce::uint32) fixtureSample (channel, frame);
                         const char bytes[] = { (char) (sample & 0xff),
                                                (char) ((sample >> 8) & 0xff),
                                                (char) ((sample >> 16) & 0xff) };
                         out.write (bytes, sizeof (bytes));
                     }
                 }
             } };
}

inline Chunk bytesChunk (const std::string& id, const std::string& bytes, bool padded = true)
{
    return { id,
             (juce::int64) bytes.size(),
             [bytes] (juce::OutputStream& out) { out.write (bytes.data(), bytes.size()); },
             padded };
}

/** Cue i has identifier i + 1 and lies at frame 10 i. `written` cues are written (the rest of
    `held` is a hole: cues of zeros); the count field says `claimed`. */
inline Chunk cueChunk (juce::uint32 claimed, juce::int64 held, juce::int64 written)
{
    return { "cue ",
             4 + 24 * held,
             [claimed, held, written] (juce::OutputStream& out)
             {
                 writeLittleEndian32 (out, claimed);

                 for (juce::int64 i = 0; i < juce::jmin (held, written); ++i)
                 {
                     writeLittleEndian32 (out, (juce::uint32) (i + 1)); // identifier
                     writeLittleEndian32 (out, (juce::uint32) i); // order
                     out.write ("data", 4);
                     writeLittleEndian32 (out, 0); // chunk start
                     writeLittleEndian32 (out, 0); // block start
                     writeLittleEndian32 (out, (juce::uint32) (10 * i)); // offset
                 }
             } };
}

/** Loop i starts at frame 100 i and ends 50 frames later; written and held as for cueChunk. */
inline Chunk samplerChunk (juce::uint32 claimed, juce::int64 held, juce::int64 written)
{
    return {
        "smpl",
        36 + 24 * held,
        [claimed, held, written] (juce::OutputStream& out)
        {
            for (const juce::uint32 field : { 0u, 0u, 20833u, 60u, 0u, 0u, 0u })
                writeLittleEndian32 (out, field); // maker, product, period, unity note ...
            writeLittleEndian32 (out, claimed);
            writeLittleEndian32 (out, 0); // no sampler data

            for (juce::int64 i = 0; i < juce::jmin (held, written); ++i)
            {
                for (const auto field :
                     { (juce::uint32) (i + 1), 0u, (juce::uint32) (100 * i), (juce::uint32) (100 * i + 50), 0u, 0u })
                    writeLittleEndian32 (out, field);
            }
        }
    };
}

/** The text of the label for cue i in the fixtures' adtl lists (its length varies, and with it
    the entries' pad bytes). */
inline std::string labelText (juce::int64 i)
{
    return "take " + std::to_string (i);
}

/** An adtl list of `count` entries of one type ("labl", "note" or "ltxt"), entry i naming cue
    identifier i + 1 with labelText (i); each text is written with its terminating zero and a pad
    byte when its length is odd. An ltxt region of cue i is 10 i frames long. */
inline Chunk adtlChunk (juce::int64 count, const std::string& type = "labl")
{
    const juce::int64 fieldBytes = type == "ltxt" ? 20 : 4;
    juce::int64 length = 4;

    for (juce::int64 i = 0; i < count; ++i)
    {
        const auto entry = fieldBytes + (juce::int64) labelText (i).size() + 1;
        length += 8 + entry + (entry & 1);
    }

    return { "LIST",
             length,
             [count, type, fieldBytes] (juce::OutputStream& out)
             {
                 out.write ("adtl", 4);

                 for (juce::int64 i = 0; i < count; ++i)
                 {
                     const auto text = labelText (i);
                     const auto entry = (juce::uint32) (fieldBytes + (juce::int64) text.size() + 1);
                     writeId (out, type);
                     writeLittleEndian32 (out, entry);
                     writeLittleEndian32 (out, (juce::uint32) (i + 1));

                     if (type == "ltxt")
                     {
                         writeLittleEndian32 (out, (juce::uint32) (10 * i)); // sample length
                         out.write ("rgn ", 4); // purpose
                         out.writeInt64 (0); // country, language, dialect, code page
                     }

                     out.write (text.c_str(), text.size() + 1);

                     if ((entry & 1) != 0)
                         out.writeByte (0);
                 }
             } };
}

/** An INFO list of `count` entries that repeat one key with an empty text (the zero and a pad);
    from entry `markedFrom` on (when not negative) the text is "x" instead. */
inline Chunk infoChunk (juce::int64 count, const char* key = "IART", juce::int64 markedFrom = -1)
{
    constexpr int entryBytes = 10;

    return { "LIST",
             4 + entryBytes * count,
             [count, key, markedFrom] (juce::OutputStream& out)
             {
                 out.write ("INFO", 4);
                 constexpr int entriesPerBlock = 4096;

                 auto block = [key] (char text)
                 {
                     juce::MemoryOutputStream entries;

                     for (int i = 0; i < entriesPerBlock; ++i)
                     {
                         entries.write (key, 4);
                         writeLittleEndian32 (entries, 2);
                         entries.writeByte (text);
                         entries.writeByte (0);
                     }

                     return entries.getMemoryBlock();
                 };

                 const auto empty = block (0), marked = block ('x');
                 const auto firstMarked = markedFrom < 0 ? count : markedFrom;

                 for (juce::int64 done = 0; done < count;)
                 {
                     const auto isMarked = done >= firstMarked;
                     const auto limit = isMarked ? count : firstMarked;
                     const auto entries = juce::jmin ((juce::int64) entriesPerBlock, limit - done);
                     out.write ((isMarked ? marked : empty).getData(), (size_t) (entryBytes * entries));
                     done += entries;
                 }
             } };
}

/** A broadcast-wave chunk with only its originator set. */
inline Chunk bextChunk (const std::string& originator)
{
    constexpr int descriptionBytes = 256, fixedBytes = 602;

    return { "bext",
             fixedBytes,
             [originator] (juce::OutputStream& out)
             {
                 std::string fields ((size_t) fixedBytes, '\0');
                 fields.replace ((size_t) descriptionBytes, originator.size(), originator);
                 out.write (fields.data(), fields.size());
             } };
}
} // namespace ChunkFixtures
