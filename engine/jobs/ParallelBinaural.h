#pragma once

#include "dsp/DecoderKernels.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** Renders runs of binaural blocks on several threads, for the export.

    The export starts with cleared kernel memories (it has just installed the set of the recording's
    rate) and clears them again when it puts the previous set back, so the process-wide binaural
    memory is never needed across it: each share of a run can go through a kernel state of its own.
    The partitioned convolution's output for a block depends only on the eight input blocks up to
    it, so a share that first runs the eight blocks before it from cleared memories renders, bit for
    bit, what the one process-wide kernel would have rendered in sequence.
    [message thread; the renderer's own threads] */
class ParallelBinauralRenderer
{
public:
    /** Blocks before a run that its first share needs. */
    static constexpr int historyBlocks = KernelState::binauralPartitionCount;
    static constexpr int maxShares = 8;

    explicit ParallelBinauralRenderer (double recordingSampleRate);
    ~ParallelBinauralRenderer();

    /** prepared holds historyBlocks + blocks FuMa input blocks, the first historyBlocks of them the
        ones before this run (zeros before the export's first); output receives `blocks` output
        blocks. Returns when all of them are rendered. */
    void render (const float* prepared, int blocks, float* output);

private:
    void renderShare (int share);
    void workerLoop (int share);

    struct Run
    {
        const float* prepared = nullptr;
        int blocks = 0;
        float* output = nullptr;
    };

    std::unique_ptr<KernelState> cleared;
    std::vector<std::unique_ptr<KernelState>> states;
    std::vector<std::thread> threads;

    std::mutex mutex;
    std::condition_variable wake, finished;
    Run run;
    int generation = 0, pending = 0;
    bool quit = false;
};
