#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/** A folder under the system's temporary folder, deleted with everything in it when the object goes. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};

struct FixtureCue
{
    juce::uint32 identifier = 0;
    juce::uint32 offset = 0;
    std::string label; // no label chunk when empty
};

/** A broadcast-wave test recording, written through JUCE's WAV writer. The bext chunk is written
    when any of its fields is set; the iXML chunk, which JUCE's writer cannot write, is appended. */
struct WavFixture
{
    int numChannels = 4;
    double sampleRate = 48000.0;
    int bitsPerSample = 24;
    juce::int64 numFrames = 4800;

    juce::String description, originator, originationDate, originationTime, codingHistory;
    std::optional<std::string> ixml; // the chunk's bytes

    /** Further chunks (four-character id, bytes), appended after the iXML chunk. */
    std::vector<std::pair<std::string, std::string>> appendedChunks;
    std::vector<FixtureCue> cues;

    /** Sample value of a channel at a frame; silence when empty. */
    std::function<float (int channel, juce::int64 frame)> signal;

    /** Writes the file and returns it; fails the calling test when it cannot. */
    juce::File writeTo (const juce::File& destination) const;

    juce::StringPairArray metadata() const;
};

/** A coding history in the recorder's own style, with the fields the player reads. */
juce::String recorderCodingHistory (const juce::String& recMode, const juce::String& micPosition);

/** Reads every channel of a whole WAV file through JUCE's reader. */
juce::AudioBuffer<float> readAllSamples (const juce::File& file);

class SRFile;

/** Opens a recording with its diagnostic print to standard output captured (and handed back
    through `printed` when given), so that test output stays readable. */
std::unique_ptr<SRFile> openRecording (const juce::File& file, std::string* printed = nullptr);

/** Where the header of the first chunk with this id starts in a RIFF file's bytes, following the
    chunks' lengths from the first chunk on; nothing when no chunk has that id. */
std::optional<size_t> findChunkHeader (const juce::MemoryBlock& riffBytes, const char* id);

/** Deterministic noise in [-0.5, 0.5): different in every channel and frame. */
float fixtureNoise (int channel, juce::int64 frame);
