#pragma once

#include "dsp/DecoderKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The parts the export and the conversion share: the file written beside its destination, the
// coefficient set of the recording's rate for the job, and the overlapped reading and writing.
// All of it runs on the message thread, apart from the threads the pipeline starts for itself.

/** Frames read, rendered and written at a time: large sequential reads and writes, while the
    rendering itself runs in 64-frame blocks. */
inline constexpr int jobChunkFrames = 64 * 1024;

static_assert (jobChunkFrames % decodeBlockSize == 0, "jobs render whole blocks");

/** Asks every export and conversion, the running ones and those still to come, to stop: each
    notices it before its next chunk, removes its unfinished file, leaves its destination as it was
    and returns JobOutcome::Kind::stopped. The request is never withdrawn: it is made when the
    program is quitting. It is one store to a lock-free atomic flag and nothing else, so a signal
    handler may make it. [any thread, a signal handler included] */
void requestJobsToStop() noexcept;

/** Whether requestJobsToStop has been called. [any thread] */
bool jobsStopRequested() noexcept;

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

/** A chunk of samples in the form JUCE's readers and writers exchange without converting them, one
    array per channel: integers left-justified in 32 bits, or, for a floating-point file, the bits
    of its 32-bit floats. Read and written in this form, every sample of a copied file comes out as
    it is stored. Floats would not do: JUCE's reader divides by 2^(n-1) where its writer multiplies
    by 2^(n-1)-1, so every sample above half of full scale would come out one step lower. */
class IntegerSampleBuffer
{
public:
    IntegerSampleBuffer() = default;

    /** Allocates the channels, silent. [outside any time-critical thread] */
    void setSize (int numChannels, int numFrames);

    void clear() noexcept;
    void copyFrom (const IntegerSampleBuffer& other, int numFrames) noexcept;

    int getNumChannels() const noexcept { return channels; }

    /** The channels, followed by a null pointer (as JUCE's writer expects). */
    int* const* getArrayOfWritePointers() noexcept { return pointers.data(); }
    const int* const* getArrayOfReadPointers() const noexcept { return pointers.data(); }

private:
    int channels = 0, frames = 0;
    std::vector<int> samples;
    std::vector<int*> pointers { nullptr };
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

    /** Writes samples as JUCE's writer takes them unconverted (see IntegerSampleBuffer). */
    bool write (const IntegerSampleBuffer& buffer, int numFrames);

    /** Whether the file stores floating-point samples (JUCE writes 32-bit WAV files as floats).
        After a successful open. */
    bool storesFloatingPoint() const;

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

/** How a ChunkPipeline run ended. */
enum class ChunkRunEnd
{
    complete,
    writeFailed, // a write returned false; nothing was written after it
    stopped, // requestJobsToStop was called: no chunk was started after it
};

/** Runs a job's chunks with the reading of the next chunk and the writing of the previous one
    overlapping the rendering of the current one. The reader and the writer are each called from one
    thread of the pipeline's own, one chunk at a time and in order; the renderer on the calling
    thread. Two buffers of each kind are allocated once, for the whole job. Buffer is
    juce::AudioBuffer<float> or IntegerSampleBuffer. */
template <typename Buffer>
class ChunkPipeline
{
public:
    using Reader = std::function<void (Buffer& into, uint64_t firstFrame, int frames)>;
    using Renderer = std::function<void (const Buffer& read, Buffer& written, int frames)>;
    using Writer = std::function<bool (const Buffer& from, int frames)>;

    ChunkPipeline (int readChannels, int writeChannels);

    /** Goes through totalFrames in chunks of jobChunkFrames. Ends early after the first write that
        fails, or before the next chunk once a stop is requested (requestJobsToStop), and returns
        only when the pipeline's threads have finished what they were doing. */
    ChunkRunEnd run (uint64_t totalFrames, const Reader& read, const Renderer& render, const Writer& write);

private:
    Buffer readBuffers[2], writeBuffers[2];
};

extern template class ChunkPipeline<juce::AudioBuffer<float>>;
extern template class ChunkPipeline<IntegerSampleBuffer>;
