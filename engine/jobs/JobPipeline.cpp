/*
 * Carries audio jobs from source to finished file. A pipeline reads one chunk ahead on one thread,
 * renders on the calling thread and writes the chunk before on another, handing two buffers of
 * each kind back and forth. The file side writes to a temporary file and swaps it in at the end:
 * open() has to succeed before write() or finish() is called, since both use the writer without
 * testing it. The decoder tables are swapped for the lifetime of a scoped object.
 */
#include "jobs/JobPipeline.h"

#include "recording/WavChunks.h"

namespace
{
constexpr int streamBufferBytes = 32768;
}

// The installed set is taken in the initialiser list, before the body replaces it.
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
    // The temporary file is created beside the destination, so its folder has to exist already.
    if (! destination.getParentDirectory().isDirectory())
        return "The folder " + destination.getParentDirectory().getFullPathName() + " does not exist.";

    auto output = std::make_unique<juce::FileOutputStream> (temporary.getFile(), streamBufferBytes);

    if (! output->openedOk())
        return "Unable to write to " + destination.getParentDirectory().getFullPathName() + ": "
               + output->getStatus().getErrorMessage();

    juce::WavAudioFormat wav;
    // When JUCE returns no writer, the stream stays with the caller: output still owns it and
    // closes it on the early return.
    writer.reset (wav.createWriterFor (output.get(), sampleRate, layout, bitsPerSample, metadata, 0));

    if (writer == nullptr)
        return "A WAV file of " + juce::String (bitsPerSample) + "-bit audio cannot be written.";

    stream = output.release(); // the writer owns it
    ixmlHexDump = metadata.getValue (WavChunks::iXMLKey, {});
    return {};
}

bool PendingWavFile::write (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    // The stream's status is tested as well, because its buffer can hold data back and report a
    // failed disk write later.
    return writer->writeFromAudioSampleBuffer (buffer, 0, numFrames) && ! stream->getStatus().failed();
}

juce::String PendingWavFile::finish()
{
    writer->flush();
    // The status has to be read before the reset below, which destroys the stream along with the
    // writer.
    const bool streamFailed = stream->getStatus().failed();
    writer.reset();
    stream = nullptr;

    if (streamFailed)
        return writeFailed();

    if (ixmlHexDump.isNotEmpty())
    {
        juce::MemoryBlock ixml;
        ixml.loadFromHexString (ixmlHexDump);

        // The chunk is appended only now that the writer has closed the file, and before the file
        // takes the destination's place.
        if (! WavChunks::appendChunk (temporary.getFile(), WavChunks::iXMLKey, ixml))
            return writeFailed();
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return "Unable to replace " + destination.getFullPathName() + ".";

    return {};
}

juce::String PendingWavFile::writeFailed() const
{
    return "Writing " + destination.getFileName() + " failed.";
}

//==============================================================================
ChunkPipeline::SerialWorker::SerialWorker()
    : thread ([this] { loop(); })
{
}

ChunkPipeline::SerialWorker::~SerialWorker()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // A task already posted still runs, since loop() returns only when nothing is pending.
        quit = true;
    }

    changed.notify_all();
    thread.join();
}

// The worker must be idle: there is no queue, just one pending slot, so call wait() before posting
// again.
void ChunkPipeline::SerialWorker::post (std::function<void()> task)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        jassert (! busy);
        pending = std::move (task);
        // Set here and not when the task starts, so that a wait() right after post() cannot return
        // before the task has run.
        busy = true;
    }

    changed.notify_all();
}

void ChunkPipeline::SerialWorker::wait()
{
    std::unique_lock<std::mutex> lock (mutex);
    changed.wait (lock, [this] { return ! busy; });
}

void ChunkPipeline::SerialWorker::loop()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        changed.wait (lock, [this] { return quit || pending != nullptr; });

        if (pending == nullptr)
            return; // quit with nothing left to do

        auto task = std::move (pending);
        // A moved-from std::function is in an unspecified state, so it is emptied explicitly for
        // the test at the top of the loop.
        pending = nullptr;
        // The task runs without the lock, which leaves wait() and the destructor free to take it
        // meanwhile.
        lock.unlock();
        task();
        lock.lock();
        busy = false;
        changed.notify_all();
    }
}

ChunkPipeline::ChunkPipeline (int readChannels, int writeChannels)
{
    for (auto& buffer : readBuffers)
        buffer.setSize (readChannels, jobChunkFrames);

    for (auto& buffer : writeBuffers)
        buffer.setSize (writeChannels, jobChunkFrames);
}

bool ChunkPipeline::run (uint64_t totalFrames, const Reader& read, const Renderer& render, const Writer& write)
{
    // Rounds up: 150016 frames make 3 chunks, of 65536, 65536 and 18944 frames. The minimum in
    // framesOf is taken in 64 bits, before the cast to int.
    const auto chunks = (totalFrames + jobChunkFrames - 1) / jobChunkFrames;
    const auto framesOf = [&] (uint64_t chunk)
    { return (int) std::min<uint64_t> ((uint64_t) jobChunkFrames, totalFrames - chunk * jobChunkFrames); };

    SerialWorker reader, writer;
    bool written = true;

    if (chunks > 0)
        reader.post ([&] { read (readBuffers[0], 0, framesOf (0)); });

    for (uint64_t chunk = 0; chunk < chunks; ++chunk)
    {
        // Chunks alternate between the buffers: chunk 5 uses slot 1 while chunk 6 is read into
        // slot 0.
        const auto slot = (size_t) (chunk % 2);
        reader.wait();

        // The other read buffer was rendered in the last round: it takes the next chunk.
        if (chunk + 1 < chunks)
            reader.post ([&, slot, chunk]
                         { read (readBuffers[1 - slot], (chunk + 1) * jobChunkFrames, framesOf (chunk + 1)); });

        // This write buffer was written two rounds ago, and that write has been waited for.
        render (readBuffers[slot], writeBuffers[slot], framesOf (chunk));

        // Once this returns, the previous write has ended, so `written` can be read here without a
        // lock.
        writer.wait();

        if (! written)
            break;

        // slot and chunk are captured by value, because the write goes on while the loop moves to
        // the next chunk.
        writer.post ([&, slot, chunk] { written = write (writeBuffers[slot], framesOf (chunk)); });
    }

    // After a break a read may still be filling a buffer, and after a full run the last write is
    // still to give its result.
    reader.wait();
    writer.wait();
    return written;
}
