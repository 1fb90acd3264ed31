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

/** A WAV file as JUCE's reader should see it: every chunk that claims more bytes than the file
    holds after its header reads as cut to what the file holds, and an iXML or axml chunk that its
    XML parser cannot take safely (see isTextTheXmlParserCanTake) reads as a JUNK chunk, which the reader skips.

    JUCE's reader trusts chunk lengths: it allocates a metadata chunk's claimed size (2 GiB for a
    damaged bext header) and turns a cue chunk's claimed size into that many cues; a data chunk that
    claims more than was written (a card pulled mid-write) gives a recording that runs on in silence
    for as long as the header says. The file's bytes are otherwise passed through unchanged. */
class ClampedChunkStream : public juce::InputStream
{
public:
    explicit ClampedChunkStream (std::unique_ptr<juce::InputStream> source);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    struct Patch
    {
        juce::int64 offset; // of the four bytes of a chunk's length field
        char bytes[4];
    };

    static Patch lengthPatch (juce::int64 offset, juce::uint32 length);
    bool holdsParseableXml (juce::int64 start, juce::int64 length);

    std::unique_ptr<juce::InputStream> source;
    std::vector<Patch> patches;
};

/** Appends a chunk to a complete RIFF WAVE file and updates the RIFF size. RF64 files, and files
    that would grow past the RIFF limit, are left unchanged and give false. */
bool appendChunk (const juce::File& wavFile, const char* chunkId, const juce::MemoryBlock& data);
} // namespace WavChunks
