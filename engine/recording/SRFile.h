#pragma once

#include "dsp/BlockLayout.h"
#include "recording/FormatNames.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/** One cue of a recording, as the WAV reader reports it. */
struct CuePoint
{
    int32_t identifier = 0;
    uint32_t offset = 0; // in sample frames from the start of the file
    std::string label; // UTF-8, empty when the file has none
};

/** The information record of a recording. */
struct RecordingInfo
{
    juce::String path;
    juce::String originationDate;
    juce::String originationTime;
    juce::String originator;
    double sampleRate = 0.0;
    uint8_t bitsPerSample = 0;
    int format = SourceFormat::unknown;
    int micPosition = MicPosition::unknown;
    juce::String note;
    double duration = 0.0; // seconds
    int numChannels = 0;
};

/** One opened recording: the WAV reader on it, the recorder's metadata, and the two scratch blocks
    through which the player hands 64-frame blocks to the block decoder.

    A recording is either readable (reader set, every field filled) or refused (reader null, all
    fields at their defaults); it never changes between the two. Construction and destruction run on
    the message thread; the player's current file is also used on the audio thread, which reads
    through the reader, fills and reads the blocks and updates pendingFrames. The exclusion between
    the two is the player's: this class holds no lock.
*/
class SRFile
{
public:
    /** Opens and parses the recording. Throws std::runtime_error ("File does not exist") for an
        empty path, a missing file, a folder, or anything else that is not a regular file (a pipe,
        a socket, a device: see isRegularFile); a file that the WAV reader refuses gives an object
        whose reader is null. [message thread] */
    explicit SRFile (const juce::File& file);

    virtual ~SRFile();

    SRFile (const SRFile&) = delete;
    SRFile& operator= (const SRFile&) = delete;

    /** The metadata for a file written from this recording in the format `target`, keeping the cue
        points between startSample and endSample (both included). Changes nothing in this object;
        the recording must be readable. [message thread] */
    juce::StringPairArray createMetadata (int target, uint64_t startSample, uint64_t endSample) const;

    RecordingInfo info;
    std::vector<CuePoint> cuePoints;

    /** The WAV reader; null when it refused the file. Once set, it owns `stream`.
        (JUCE 7 keeps its WAV reader class private, so it is held through its public base.) */
    std::unique_ptr<juce::AudioFormatReader> reader;

    /** Frames of the last decoded block that the player has not delivered yet. [audio thread] */
    int pendingFrames = 0;

    /** The stream on the file, owned by `reader` when there is one (JUCE's reader takes a stream
        it accepts as a plain pointer), by this object otherwise. It is a buffer over a file stream
        seen through WavChunks::ClampedChunkStream, so that a header that lies about its sizes or
        claims millions of entries cannot make the reader allocate, read past the file or take
        long, and the reader's small reads are not a system call each. */
    juce::InputStream* stream = nullptr;

    /** One block of the first four channels as stored, interleaved (see BlockLayout.h). */
    float inputBlock[inputBlockFloats] = {};

    /** One block of output slots, interleaved (see BlockLayout.h). */
    float outputBlock[outputBlockFloats] = {};

private:
    /** The stream while no reader holds it: a file the WAV reader refused. */
    std::unique_ptr<juce::InputStream> refusedStream;

    void readMetadata();
    void decideFormat (const juce::String& codingHistory, const juce::StringPairArray& metadata);
    void decideMicPosition (const juce::String& codingHistory);
    void readCuePoints (const juce::StringPairArray& metadata);
};

//==============================================================================
// The text conventions of the recorder's metadata, shared by the reader and the rewriter.
namespace RecorderText
{
/** The text after the first occurrence of key up to the first ";" after it; empty when the key is
    missing or no ";" follows. */
juce::String fieldValue (const juce::String& text, const juce::String& key);

/** Decimal integer: leading white space skipped, optional sign, stops at the first non-digit;
    a text without digits gives 0. Saturates instead of overflowing. */
int64_t parseInteger (const juce::String& text);

/** Bytes as text: UTF-8 when they are valid UTF-8, otherwise each byte taken as one Latin-1
    character, so that damaged text still reads and searches safely. */
juce::String bytesToText (const juce::MemoryBlock& bytes);

/** Constant-time lookups in a metadata set, which JUCE searches linearly: a file with many cues
    carries tens of keys per cue. Keys compare as the set compares them. */
class MetadataLookup
{
public:
    explicit MetadataLookup (const juce::StringPairArray& metadata);

    /** Holds only the keys that begin with this prefix (compared as the set compares keys). */
    MetadataLookup (const juce::StringPairArray& metadata, const juce::String& keyPrefix);

    bool contains (const juce::String& key) const;
    juce::String get (const juce::String& key, const juce::String& fallback) const;

private:
    juce::String normalise (const juce::String& key) const;

    bool ignoreCase;
    std::unordered_map<juce::String, juce::String> entries;
};
} // namespace RecorderText
