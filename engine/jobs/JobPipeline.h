#pragma once

#include "dsp/DecoderKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The parts the export and the conversion share: the file written beside its destination, the
// coefficient set of the recording's rate for the job, and the overlapped reading and writing.
// All of it runs on the message thread, apart from the threads the pipeline starts for itself.

/** Frames read, rendered and written at a time: large sequential reads and writes, while the
    rendering itself runs in 64-frame blocks. */
inline constexpr int jobChunkFrames = 64 * 1024;

static_assert (jobChunkFrames % decodeBlockSize == 0, "jobs render whole blocks");

/** Installs the coefficient set of a recording's rate for one job and puts back the set that was
    installed before on every exit, so that playback continues with the device's set. */
class ScopedDecoderTables
{
public:
    explicit ScopedDecoderTables (double recordingSampleRate);
    ~ScopedDecoderTables();

    ScopedDecoderTables (const ScopedDecoderTables&) = delete;
    ScopedDecoderTables& operator= (const ScopedDecoderTables&) = delete;

private:
    InstalledDecoderTables previous;
};

/** A WAV file written beside its destination, which it replaces only when complete: a failure at
    any point leaves an existing destination as it was and no partial file behind. */
class PendingWavFile
{
public:
    explicit PendingWavFile (const juce::File& destination);
    ~PendingWavFile();

    /** Creates the writer; returns what failed, or an empty text. */
    juce::String open (double sampleRate,
                       const juce::AudioChannelSet& layout,
                       int bitsPerSample,
                       const juce::StringPairArray& metadata);

    bool write (const juce::AudioBuffer<float>& buffer, int numFrames);

    /** Completes the file (with the iXML chunk of the metadata, which JUCE's writer leaves out)
        and moves it into place; returns what failed, or an empty text. */
    juce::String finish();

    juce::String writeFailed() const;

private:
    juce::File destination;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr; // owned by the writer
    juce::String ixmlHexDump;
};

/** Runs a job's chunks with the reading of the next chunk and the writing of the previous one
    overlapping the rendering of the current one. The reader and the writer are each called from one
    thread of the pipeline's own, one chunk at a time and in order; the renderer on the calling
    thread. Two buffers of each kind are allocated once, for the whole job. */
class ChunkPipeline
{
public:
    using Reader = std::function<void (juce::AudioBuffer<float>& into, uint64_t firstFrame, int frames)>;
    using Renderer =
        std::function<void (const juce::AudioBuffer<float>& read, juce::AudioBuffer<float>& written, int frames)>;
    using Writer = std::function<bool (const juce::AudioBuffer<float>& from, int frames)>;

    ChunkPipeline (int readChannels, int writeChannels);

    /** Goes through totalFrames in chunks of jobChunkFrames; stops after the first write that
        fails and returns false then. */
    bool run (uint64_t totalFrames, const Reader& read, const Renderer& render, const Writer& write);

private:
    /** One thread running one task at a time. */
    class SerialWorker
    {
    public:
        SerialWorker();
        ~SerialWorker();

        void post (std::function<void()> task);
        void wait();

    private:
        void loop();

        std::mutex mutex;
        std::condition_variable changed;
        std::function<void()> pending;
        bool busy = false, quit = false;
        std::thread thread;
    };

    juce::AudioBuffer<float> readBuffers[2], writeBuffers[2];
};
