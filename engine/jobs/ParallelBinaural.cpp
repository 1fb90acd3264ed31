/*
 * Splits a run of binaural blocks into contiguous shares and renders them at once, share 0 on the
 * calling thread and the others on threads that live as long as the renderer. render() publishes
 * the run under the mutex and raises the generation; each worker that sees a new generation
 * renders its share and counts `pending` down, and render() returns at zero. Shares write to
 * separate parts of the output, so rendering itself takes no lock.
 */
#include "jobs/ParallelBinaural.h"

#include "recording/SRFile.h"

namespace
{
constexpr auto inputFloats = (size_t) inputBlockFloats;
constexpr auto outputFloats = (size_t) outputBlockFloats;
} // namespace

ParallelBinauralRenderer::ParallelBinauralRenderer (double recordingSampleRate)
    : cleared (std::make_unique<KernelState>())
{
    loadDecoderTablesForRate (*cleared, recordingSampleRate);
    // hardware_concurrency() may return 0 when the count is unknown; the limit makes that one
    // share, rendered without extra threads.
    const auto shares = (int) juce::jlimit (1u, (unsigned) maxShares, std::thread::hardware_concurrency());

    for (int i = 0; i < shares; ++i)
        states.push_back (std::make_unique<KernelState>());

    for (int i = 1; i < shares; ++i)
        threads.emplace_back ([this, i] { workerLoop (i); });
}

ParallelBinauralRenderer::~ParallelBinauralRenderer()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        quit = true;
    }

    wake.notify_all();

    for (auto& thread : threads)
        thread.join();
}

void ParallelBinauralRenderer::render (const float* prepared, int blocks, float* output)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        run = { prepared, blocks, output };
        pending = (int) threads.size();
        ++generation;
    }

    wake.notify_all();
    renderShare (0);

    std::unique_lock<std::mutex> lock (mutex);
    finished.wait (lock, [this] { return pending == 0; });
}

void ParallelBinauralRenderer::renderShare (int share)
{
    const auto shares = (int) states.size();
    // With 1024 blocks and 8 shares, share 1 gets blocks 128 to 255. With 3 blocks some shares are
    // empty: share 0 gets 0 to 0.
    const int first = run.blocks * share / shares;
    const int end = run.blocks * (share + 1) / shares;

    if (first == end)
        return;

    // Each thread flushes denormals itself, as the device callback does: the floating-point mode
    // belongs to the thread.
    const juce::ScopedNoDenormals noDenormals;
    auto& state = *states[(size_t) share];
    state = *cleared;
    float discarded[outputFloats];

    // `prepared` starts historyBlocks before the run, so index `first` is the oldest block this
    // share needs. With a history of 8, the share starting at 128 warms up on indices 128 to 135
    // and renders from 136.
    for (int b = first; b < first + historyBlocks; ++b)
        decodeBinaural (state, run.prepared + (size_t) b * inputFloats, discarded);

    for (int b = first; b < end; ++b)
        decodeBinaural (state,
                        run.prepared + (size_t) (historyBlocks + b) * inputFloats,
                        run.output + (size_t) b * outputFloats);
}

void ParallelBinauralRenderer::workerLoop (int share)
{
    // Starting at 0 lets a thread that comes up after the first render() call still notice
    // generation 1.
    int seen = 0;

    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [&] { return quit || generation != seen; });

            if (quit)
                return;

            seen = generation;
        }

        renderShare (share);

        {
            const std::lock_guard<std::mutex> lock (mutex);
            --pending;
        }

        finished.notify_one();
    }
}
