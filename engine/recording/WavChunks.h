#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** Raw access to the chunks of a RIFF/RF64 WAVE file.

    JUCE 7's WAV reader no longer hands out the iXML chunk itself (it keeps only the ASWG fields it
    knows), and its writer writes no chunk it did not build. The recorder's dual-format flag lives in
    that chunk, and written files must carry it on unchanged, so we read and append it ourselves.
*/
namespace WavChunks
{
/** The metadata key under which a recording's iXML chunk is kept, as a hexadecimal dump of its
    bytes (two digits a byte, bytes separated by blanks), the form JUCE's reader used to give. */
inline constexpr const char* iXMLKey = "iXML";

/** The largest chunk we read into memory; a header that claims more is damaged or not ours. */
inline constexpr juce::int64 maxChunkBytes = 16 * 1024 * 1024;

/** Finds the first chunk with the given four-character id in a WAVE file and returns its bytes
    (what the file holds of them when the chunk is cut short). Returns false when the stream is not
    a RIFF/RF64 WAVE file, has no such chunk, or the chunk is larger than maxChunkBytes. The walk is
    bounded by the stream's length, so a header that lies about its sizes cannot make it loop. */
bool readChunk (juce::InputStream& input, const char* chunkId, juce::MemoryBlock& result);

//==============================================================================
// What JUCE's WAV reader is shown of a file, at most. Its cost grows with what the chunks claim
// (six metadata keys a cue or a loop, two to eight a list entry, a read of four bytes for each
// step of a list walk), so each bound sits far above what recorders and editors write and low
// enough that a file holding all of them at once still opens in well under half a second and a
// few tens of megabytes. They count over the whole file, in the order the reader walks it.

/** Cue points of "cue " chunks. Recorders mark a take with a few markers, a long session with a
    few hundred; editors' marker lists run to a few thousand at most. Each costs the reader and
    SRFile some twenty microseconds (six metadata keys, hashed, sorted and looked up). */
inline constexpr juce::int64 maxCuePoints = 4096;

/** Sampler loops of "smpl" chunks. Samplers keep a handful; JUCE's own writer writes at most 64. */
inline constexpr juce::int64 maxSampleLoops = 1000;

/** Entries of "LIST"/"adtl" chunks (labels, notes, ltxt regions, anything else): one or two for
    each cue a file can show. An ltxt region gives the reader four times the metadata keys of a
    label and counts as four. */
inline constexpr juce::int64 maxListEntries = 2 * maxCuePoints;

/** Steps of the reader's walk through "LIST"/"INFO" chunks. It steps over the entries it knows
    and through the text of those it does not, four or eight bytes a step: a real INFO list takes
    a few hundred. */
inline constexpr juce::int64 maxInfoSteps = 100000;

/** Bytes of text the reader reads from list entries and "Trkn" chunks. A label or an INFO field
    holds a line or two. */
inline constexpr juce::int64 maxTextBytes = 4 * 1024 * 1024;

/** Bytes of a "bext" chunk: its fixed fields and a coding history of a few lines. */
inline constexpr juce::int64 maxBextBytes = 1024 * 1024;

/** Bytes of an "inst" chunk: seven one-byte fields (the reader reads the whole chunk for them). */
inline constexpr juce::int64 maxInstBytes = 4096;

/** Bytes of "iXML" and "axml" text the reader parses, over the whole file: a recorder's iXML
    chunk takes a few kilobytes, a broadcaster's axml chunk a few tens. */
inline constexpr juce::int64 maxXmlBytes = 4 * 1024 * 1024;

/** Chunks of one type the reader is shown: a file holds one of each, a LIST of each kind. */
inline constexpr int maxChunksOfOneType = 64;

/** Chunks of any type a walk goes through. Past them nothing more is read, the data chunk
    included; a file that long is not a recording. */
inline constexpr juce::int64 maxWalkedChunks = 1 << 24;

/** A WAV file as JUCE's reader should see it: within the bounds above, and every chunk that claims
    more bytes than the file holds after its header cut to what the file holds (for an RF64 file's
    audio, the data size in its ds64 chunk).

    JUCE's reader trusts what the chunks say: it allocates a metadata chunk's claimed size (2 GiB
    for a damaged bext header), turns a cue or loop count into that many metadata keys, reads every
    entry of a list four bytes at a time, and a data chunk that claims more than was written (a
    card pulled mid-write) gives a recording that runs on in silence for as long as the header
    says. This stream walks the chunks as the reader will, and patches the bytes the reader is
    about to see: a count and a length lowered to the bound with the rest covered by a JUNK chunk,
    a list walk ended at the bound, a chunk past its type's bound or a run of thousands of chunks
    the reader would skip one by one turned into JUNK, an iXML or axml chunk that its XML parser
    cannot take safely (see isTextTheXmlParserCanTake) hidden in the same way, an adtl list that
    ends at an odd length at the end of the file (whose missing last byte the reader would read
    forever) ended at the file's last even byte. The reader's walk goes on where it would have
    gone: every chunk after a cut one is found where it was. The bytes are otherwise passed through
    unchanged, so a real file reads exactly as it would without it.

    Reads cost a binary search among the patches and allocate nothing; give the reader this stream
    through a juce::BufferedInputStream, as it reads four bytes at a time. The constructor reads
    the chunk headers and the entries the reader will see, through a window of the file.
    [any thread, one at a time] */
class ClampedChunkStream : public juce::InputStream
{
public:
    explicit ClampedChunkStream (std::unique_ptr<juce::InputStream> source);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

    /** Bytes that read differently from the file: at most eight, never overlapping another's. */
    struct Patch
    {
        juce::int64 offset;
        int size;
        char bytes[8];
    };

private:
    std::unique_ptr<juce::InputStream> source;
    juce::int64 totalLength; // as the patches were made for; the reader asks for it at every text it reads
    std::vector<Patch> patches; // in order of offset
};

/** The stream JUCE's WAV reader is given on a recording: a ClampedChunkStream over the source,
    read through a buffer, since the reader reads its chunk headers and list entries four bytes at a
    time. [any thread] */
std::unique_ptr<juce::InputStream> readerStreamOn (std::unique_ptr<juce::InputStream> source);

/** Appends a chunk to a complete RIFF WAVE file and updates the RIFF size. RF64 files, and files
    that would grow past the RIFF limit, are left unchanged and give false. */
bool appendChunk (const juce::File& wavFile, const char* chunkId, const juce::MemoryBlock& data);
} // namespace WavChunks
