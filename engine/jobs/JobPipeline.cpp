/*
 * Carries a job's audio from a reader through a renderer into a WAV file, and leaves the
 * destination alone until that file is complete. ChunkPipeline::run overlaps the three stages by
 * giving reading and writing a SerialWorker thread each, while rendering stays on the calling
 * thread. The stop flag is polled once per chunk. PendingWavFile has to be opened successfully
 * before a write or finish, because both go through the writer that open creates.
 */
#include "jobs/JobPipeline.h"

#include "recording/WavChunks.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
constexpr int streamBufferBytes = 32768;

/** Set once by requestJobsToStop, never cleared. Nothing is published through it, hence relaxed. */
std::atomic<bool> stopRequested { false };

static_assert (std::atomic<bool>::is_always_lock_free, "a signal handler may only store to a lock-free atomic");

/** One thread running one task at a time. */
class SerialWorker
{
public:
    SerialWorker()
        : thread ([this] { loop(); })
    {
    }

    // A task already posted still runs before the join returns, since loop looks at pending before
    // it gives up. Whatever the task refers to has to live that long.
    ~SerialWorker()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            quit = true;
        }

        changed.notify_all();
        thread.join();
    }

    // There is one slot, so call wait between two posts. busy is set here rather than in loop:
    // otherwise a wait straight after a post could return before the task had begun.
    void post (std::function<void()> task)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            jassert (! busy);
            pending = std::move (task);
            busy = true;
        }

        changed.notify_all();
    }

    // Returns at once when nothing was posted. Taking the mutex also makes what the task wrote
    // visible to the caller, which is why run can share plain variables with its tasks.
    void wait()
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return ! busy; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock (mutex);

        for (;;)
        {
            changed.wait (lock, [this] { return quit || pending != nullptr; });

            if (pending == nullptr)
                return; // quit with nothing left to do

            auto task = std::move (pending);
            // A moved-from std::function is in an unspecified state, so only this null makes the
            // tests of pending reliable.
            pending = nullptr;
            lock.unlock();
            task();
            lock.lock();
            busy = false;
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> pending;
    bool busy = false, quit = false;
    // Declared last: the thread starts in the constructor and uses the members above at once.
    std::thread thread;
};
} // namespace

void requestJobsToStop() noexcept
{
    stopRequested.store (true, std::memory_order_relaxed);
}

bool jobsStopRequested() noexcept
{
    return stopRequested.load (std::memory_order_relaxed);
}

// The installed set is saved in the initialiser list, before the body replaces it.
ScopedDecoderTables::ScopedDecoderTables (double recordingSampleRate)
    : previous (installedDecoderTables())
{
    loadDecoderTablesForRate (recordingSampleRate);
}

ScopedDecoderTables::~ScopedDecoderTables()
{
    reinstallDecoderTables (previous);
}

//==============================================================================
PendingWavFile::PendingWavFile (const juce::File& destinationFile)
    : destination (destinationFile)
    , temporary (destinationFile, juce::TemporaryFile::useHiddenFile)
{
}

PendingWavFile::~PendingWavFile()
{
    // An unfinished writer still owns the stream on the temporary file: close it before the
    // temporary file is deleted.
    writer.reset();
}

juce::String PendingWavFile::open (double sampleRate,
                                   const juce::AudioChannelSet& layout,
                                   int bitsPerSample,
                                   const juce::StringPairArray& metadata)
{
    // The texts pass through the translation table with their placeholders, before the folder's
    // name and the system's reason go in.
    const auto parent = destination.getParentDirectory();
    const auto folder = parent.getFullPathName();

    if (! parent.isDirectory())
        return juce::translate ("The folder FLDR does not exist.").replace ("FLDR", folder);

    auto output = std::make_unique<juce::FileOutputStream> (temporary.getFile(), streamBufferBytes);

    if (! output->openedOk())
        return juce::translate ("Unable to write to FLDR: ERR")
            .replace ("FLDR", folder)
            .replace ("ERR", output->getStatus().getErrorMessage());

    juce::WavAudioFormat wav;
    // The writer takes the stream over only if it is created. On failure, output still owns the
    // stream and closes it.
    writer.reset (wav.createWriterFor (output.get(), sampleRate, layout, bitsPerSample, metadata, 0));

    if (writer == nullptr)
        return juce::translate ("A WAV file of BITS-bit audio cannot be written.")
            .replace ("BITS", juce::String (bitsPerSample));

    stream = output.release(); // the writer owns it
    // Kept as hex text until finish decodes it; empty when the metadata has no such entry, and
    // finish then appends nothing.
    ixmlHexDump = metadata.getValue (WavChunks::iXMLKey, {});
    return {};
}

bool PendingWavFile::write (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    return writer->writeFromAudioSampleBuffer (buffer, 0, numFrames) && ! stream->getStatus().failed();
}

bool PendingWavFile::write (const IntegerSampleBuffer& buffer, int numFrames)
{
    // The writer's array parameter is not const, but it only reads through it.
    auto** channels = const_cast<const int**> (buffer.getArrayOfReadPointers());
    return writer->write (channels, numFrames) && ! stream->getStatus().failed();
}

bool PendingWavFile::storesFloatingPoint() const
{
    return writer->isFloatingPoint();
}

juce::String PendingWavFile::finish()
{
    writer->flush();
    // Read after the flush, which brings out errors of data still buffered, and before the reset,
    // which deletes the stream. The reset also closes the file before appendChunk and the
    // replacement work on it by name.
    const bool streamFailed = stream->getStatus().failed();
    writer.reset();
    stream = nullptr;

    if (streamFailed)
        return writeFailed();

    if (ixmlHexDump.isNotEmpty())
    {
        juce::MemoryBlock ixml;
        ixml.loadFromHexString (ixmlHexDump);

        if (! WavChunks::appendChunk (temporary.getFile(), WavChunks::iXMLKey, ixml))
            return writeFailed();
    }

    // The destination changes only here, so the returns above leave it as it was.
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::translate ("Unable to replace FILE.").replace ("FILE", destination.getFullPathName());

    return {};
}

juce::String PendingWavFile::writeFailed() const
{
    return juce::translate ("Writing FILE failed.").replace ("FILE", destination.getFileName());
}

//==============================================================================
void IntegerSampleBuffer::setSize (int numChannels, int numFrames)
{
    channels = numChannels;
    frames = numFrames;
    samples.resize ((size_t) numChannels * (size_t) numFrames);
    // The channels lie end to end in samples: with 65536 frames, channel 1 starts at index 65536.
    // The pointers are rebuilt because the resize may move the storage.
    pointers.assign ((size_t) numChannels + 1, nullptr);

    for (int c = 0; c < numChannels; ++c)
        pointers[(size_t) c] = samples.data() + (size_t) c * (size_t) numFrames;
}

void IntegerSampleBuffer::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0);
}

void IntegerSampleBuffer::copyFrom (const IntegerSampleBuffer& other, int numFrames) noexcept
{
    jassert (numFrames <= frames && numFrames <= other.frames);

    for (int c = 0; c < juce::jmin (channels, other.channels); ++c)
        std::memcpy (pointers[(size_t) c], other.pointers[(size_t) c], (size_t) numFrames * sizeof (int));
}

//==============================================================================
template <typename Buffer>
ChunkPipeline<Buffer>::ChunkPipeline (int readChannels, int writeChannels)
{
    for (auto& buffer : readBuffers)
        buffer.setSize (readChannels, jobChunkFrames);

    for (auto& buffer : writeBuffers)
        buffer.setSize (writeChannels, jobChunkFrames);
}

template <typename Buffer>
ChunkRunEnd
    ChunkPipeline<Buffer>::run (uint64_t totalFrames, const Reader& read, const Renderer& render, const Writer& write)
{
    // Rounds up: 150016 frames make 3 chunks of 65536, 65536 and 18944. Zero frames make none, and
    // the run ends as complete.
    const auto chunks = (totalFrames + jobChunkFrames - 1) / jobChunkFrames;
    const auto framesOf = [&] (uint64_t chunk)
    { return (int) std::min<uint64_t> ((uint64_t) jobChunkFrames, totalFrames - chunk * jobChunkFrames); };

    SerialWorker reader, writer;
    // written is set on the writer's thread and read here only after writer.wait(), so it needs no
    // atomic.
    bool written = true, stopped = false;

    if (chunks > 0)
        reader.post ([&] { read (readBuffers[0], 0, framesOf (0)); });

    for (uint64_t chunk = 0; chunk < chunks; ++chunk)
    {
        // In round 2 of a longer run, chunk 2 is rendered from read buffer 0 into write buffer 0,
        // while chunk 3 is read into buffer 1 and chunk 1 is written from buffer 1.
        const auto slot = (size_t) (chunk % 2);
        reader.wait();

        // The chunk just read is dropped. A request made after the last chunk's check goes
        // unnoticed here, and the run can still end as complete.
        if (jobsStopRequested())
        {
            stopped = true;
            break;
        }

        // The other read buffer was rendered in the last round: it takes the next chunk.
        if (chunk + 1 < chunks)
            reader.post ([&, slot, chunk]
                         { read (readBuffers[1 - slot], (chunk + 1) * jobChunkFrames, framesOf (chunk + 1)); });

        // This write buffer was written two rounds ago, and that write has been waited for.
        render (readBuffers[slot], writeBuffers[slot], framesOf (chunk));

        writer.wait();

        // A failed write shows one round later, when the next chunk has been rendered but not yet
        // posted.
        if (! written)
            break;

        // slot and chunk are captured by value because the loop moves on while the task may still
        // be running.
        writer.post ([&, slot, chunk] { written = write (writeBuffers[slot], framesOf (chunk)); });
    }

    // A break can leave a read or a write under way, and both use this call's locals. The last
    // chunk's result is also known only after this.
    reader.wait();
    writer.wait();

    if (stopped)
        return ChunkRunEnd::stopped;

    return written ? ChunkRunEnd::complete : ChunkRunEnd::writeFailed;
}

// The member bodies are visible only in this file, so another Buffer type needs its own line here
// and in the header.
template class ChunkPipeline<juce::AudioBuffer<float>>;
template class ChunkPipeline<IntegerSampleBuffer>;
