// Time per 64-frame block of each decoding kernel, and the speed-up of the binaural kernel over the
// plain direct-form FIRs it replaces. Every benchmark iteration renders one block, so the reported
// time is the time per block; items per second are frames per second.
//
//     build/bench/decoder-bench [--benchmark_filter=Binaural]

#include "DirectFormKernels.h"
#include "dsp/BlockDecoder.h"
#include "dsp/DecoderKernels.h"
#include "recording/SRFile.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// Both block types follow from this size: with the 64 frames named above, an input block holds 64
// * 4 = 256 floats and an output block 64 * 6 = 384.
constexpr int blockFrames = decodeBlockSize;
using InputBlock = std::array<float, blockFrames * 4>;
using OutputBlock = std::array<float, blockFrames * 6>;

/** Seeded noise blocks, cycled through so that no two consecutive iterations see the same data. */
struct NoiseBlocks
{
    // Sixteen blocks of 256 floats take 16 KiB in all.
    static constexpr int count = 16;
    std::array<InputBlock, count> blocks;

    NoiseBlocks()
    {
        // The fixed seed gives the same noise on each start of the program, so times from two runs
        // are measured on equal data.
        std::mt19937 random (2024u);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

        for (auto& block : blocks)
            for (auto& s : block)
                s = sample (random);
    }

    // The index wraps, so callers can pass a running iteration counter without a bound: iteration
    // 35 reads block 35 % 16 = 3.
    const InputBlock& operator[] (benchmark::IterationCount i) const { return blocks[(size_t) i % count]; }
};

// Filled during static initialisation, before main, so generating the noise falls into no timed
// loop.
const NoiseBlocks noise;

/** Binaural filters with every tap in use (multiples of 1/32768 like the shipped ones): the cost of
    the longest responses, whatever the shipped tables hold. */
struct FullLengthFilters
{
    // One row of taps per filter. loadedState hands out a pointer to these rows, so the object has
    // to outlive the tables that refer to it; its static lifetime ensures that.
    float taps[4][binauralTapCount];

    FullLengthFilters()
    {
        std::mt19937 random (77u);
        // Both ends are included, so taps lie between -2048 / 32768 = -0.0625 and +0.0625, and
        // dividing by a power of two keeps them exact in float.
        std::uniform_int_distribution<int> tap (-2048, 2048);

        for (auto& filter : taps)
            for (auto& t : filter)
                t = (float) tap (random) / 32768.0f;
    }
};

const FullLengthFilters fullLengthFilters;

// Negative, so it cannot collide with a table index, which starts at 0.
constexpr int fullLengthSet = -1; // instead of a shipped rate set

// Each call builds a separate state, so no filter history passes from one benchmark to the next.
// Callers do this before their timed loop, which keeps the table loading out of the result.
std::unique_ptr<KernelState> loadedState (int tableSet)
{
    auto state = std::make_unique<KernelState>();

    if (tableSet == fullLengthSet)
    {
        // A copy of set 0 in which only the pointer to the binaural filters is replaced; the other
        // tables stay as shipped.
        auto tables = decoderTableSet (0);
        tables.binaural = fullLengthFilters.taps;
        loadDecoderTables (*state, tables, 0);
    }
    else
    {
        loadDecoderTables (*state, tableSet);
    }

    return state;
}

// To be called after the timed loop, when iterations() is the final count: 1000 iterations of 64
// frames report 64000 items.
void countFrames (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockFrames);
}

//==============================================================================
// The kernels one by one.

void aFormatToBFormat (benchmark::State& state, bool inPlace)
{
    InputBlock output {};
    benchmark::IterationCount i = 0;

    for (auto _ : state)
    {
        if (inPlace)
        {
            // The conversion overwrites its own input, so a fresh block is copied in each time;
            // otherwise it would keep converting its previous result. The copy lies inside the
            // timed loop and is part of the in-place figure.
            output = noise[i++];
            convertAFormatToBFormat (output.data(), output.data(), 0);
        }
        else
        {
            convertAFormatToBFormat (noise[i++].data(), output.data(), 0);
        }

        // Letting the pointer escape and then clobbering memory makes the compiler treat the
        // output as read, so it cannot drop the kernel's stores as dead. The other kernel loops
        // end the same way.
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    countFrames (state);
}

void spatialEq (benchmark::State& state)
{
    auto kernels = loadedState (0);
    InputBlock output {};
    benchmark::IterationCount i = 0;

    for (auto _ : state)
    {
        applySpatialEq (*kernels, noise[i++].data(), output.data(), true);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    countFrames (state);
}

// Takes fullLengthSet as well as the shipped indices, so the longest filters go through exactly
// the same loop.
void binauralShipped (benchmark::State& state, int tableSet)
{
    auto kernels = loadedState (tableSet);
    // Shown as an extra column next to the time, since the number of active partitions depends on
    // the filters that were loaded.
    state.counters["partitions"] = kernels->binaural.activePartitions;
    OutputBlock output {};
    benchmark::IterationCount i = 0;

    for (auto _ : state)
    {
        decodeBinaural (*kernels, noise[i++].data(), output.data());
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    countFrames (state);
}

void binauralDirectForm (benchmark::State& state)
{
    // Uses the same taps as the full-length partitioned run, so the ratio of those two compares
    // equal filtering work.
    auto reference = std::make_unique<DirectFormBinaural> (fullLengthFilters.taps);
    OutputBlock output {};
    benchmark::IterationCount i = 0;

    for (auto _ : state)
    {
        reference->process (noise[i++].data(), output.data());
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    countFrames (state);
}

void surround (benchmark::State& state)
{
    auto kernels = loadedState (0);
    OutputBlock output {};
    benchmark::IterationCount i = 0;

    for (auto _ : state)
    {
        decodeSurround (*kernels, noise[i++].data(), output.data());
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    countFrames (state);
}

// Each name is used for registration, and the direct-form one again to find its result in
// printBinauralSpeedUps. The partitioned names must keep the prefix that function searches for.
const char* const binauralDirectFormName = "Binaural/directForm";
const char* const binauralFullLengthName = "Binaural/partitioned/fullLength";

//==============================================================================
// Whole blocks through the block decoder, as playback renders them: conversion, correction filter,
// rotation (with a ramp running every other block) and the output mode.

void outputMode (benchmark::State& state, int mode, int format, bool eq)
{
    loadDecoderTablesForRate (48000.0);
    RecordingInfo recording;
    recording.format = format;
    recording.micPosition = MicPosition::upright;
    recording.sampleRate = 48000.0;

    InputBlock input;
    OutputBlock output {};
    benchmark::IterationCount i = 0;

    for (auto _ : state)
    {
        // Only even values of i get here, so the first angle runs 0, 2, ... 88 and starts again at
        // 0 after 45 ramps. Starting the ramp is timed too, spread over two blocks.
        if (i % 2 == 0)
            startRotationRamp (rotationMatrixFor ((double) (i % 90), 0, 30), recording.sampleRate);

        // Restores fresh noise whatever the previous call left in the buffer; this copy is timed
        // as well. The increment comes after the ramp test, so both use the same i.
        input = noise[i++];
        benchmark::DoNotOptimize (decodeRecordingBlock (recording, input.data(), output.data(), eq, mode));
        benchmark::ClobberMemory();
    }

    countFrames (state);
}

void registerOutputModeBenchmarks()
{
    benchmark::RegisterBenchmark ("OutputMode/stereo",
                                  outputMode,
                                  (int) OutputMode::stereo,
                                  (int) SourceFormat::fuMa,
                                  false);
    benchmark::RegisterBenchmark ("OutputMode/binaural",
                                  outputMode,
                                  (int) OutputMode::binaural,
                                  (int) SourceFormat::fuMa,
                                  false);
    benchmark::RegisterBenchmark ("OutputMode/surround",
                                  outputMode,
                                  (int) OutputMode::surround,
                                  (int) SourceFormat::fuMa,
                                  false);
    benchmark::RegisterBenchmark ("OutputMode/customStereo",
                                  outputMode,
                                  (int) OutputMode::customStereo,
                                  (int) SourceFormat::fuMa,
                                  false);
    // Differs from OutputMode/binaural only in the source format and the correction flag, so the
    // gap between the two times is the cost of those steps.
    benchmark::RegisterBenchmark ("OutputMode/binaural/aFormatWithCorrection",
                                  outputMode,
                                  (int) OutputMode::binaural,
                                  (int) SourceFormat::ambisonicsA,
                                  true);
}

void registerKernelBenchmarks()
{
    benchmark::RegisterBenchmark ("AFormatToBFormat/separate", aFormatToBFormat, false);
    benchmark::RegisterBenchmark ("AFormatToBFormat/inPlace", aFormatToBFormat, true);
    benchmark::RegisterBenchmark ("SpatialEq/on", spatialEq);
    benchmark::RegisterBenchmark (binauralFullLengthName, binauralShipped, fullLengthSet);
    // The rate in each name belongs to the table index beside it: 0 is 44100, 1 is 48000 and 2 is
    // 96000.
    benchmark::RegisterBenchmark ("Binaural/partitioned/44100", binauralShipped, 0);
    benchmark::RegisterBenchmark ("Binaural/partitioned/48000", binauralShipped, 1);
    benchmark::RegisterBenchmark ("Binaural/partitioned/96000", binauralShipped, 2);
    benchmark::RegisterBenchmark (binauralDirectFormName, binauralDirectForm);
    benchmark::RegisterBenchmark ("Surround", surround);
}

//==============================================================================
/** The console report, plus the time per block of every run for the comparisons at the end. */
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    // Colour codes are used only when stdout is a terminal, so output sent to a file or pipe stays
    // plain text.
    RecordingReporter()
        : ConsoleReporter (isatty (fileno (stdout)) != 0 ? OO_ColorTabular : OO_Tabular)
    {
    }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        // Aggregates such as mean and median are skipped, and the iteration check avoids a
        // division by zero. The value is CPU time, not wall time: 0.5 s over 1000000 iterations
        // gives 0.5 microseconds per block. A repeated name overwrites the earlier entry, so the
        // last repetition counts.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                secondsPerBlock[run.benchmark_name()] = run.cpu_accumulated_time / (double) run.iterations;

        ConsoleReporter::ReportRuns (runs);
    }

    /** Prints how many times faster each run of the binaural kernel is than the direct form. */
    void printBinauralSpeedUps() const
    {
        // A benchmark filter can leave the direct form out; without that baseline nothing is
        // printed.
        const auto direct = secondsPerBlock.find (binauralDirectFormName);

        if (direct == secondsPerBlock.end())
            return;

        // Searching backwards from position 0 can match only at the start of the name, which makes
        // this a prefix test. With 12 microseconds for the direct form and 3 for a partitioned
        // run, the line says 4.0x.
        for (const auto& [name, seconds] : secondsPerBlock)
            if (name.rfind ("Binaural/partitioned/", 0) == 0 && seconds > 0.0)
                std::printf ("%s: %.1fx faster than %s\n",
                             name.c_str(),
                             direct->second / seconds,
                             binauralDirectFormName);
    }

private:
    std::map<std::string, double> secondsPerBlock;
};
} // namespace

int main (int argc, char** argv)
{
    registerKernelBenchmarks();
    registerOutputModeBenchmarks();

    benchmark::Initialize (&argc, argv);

    // Initialize has already removed the flags it knows from argv, so whatever remains is a
    // mistyped or unsupported option.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    // Has to follow the run, because ReportRuns fills the map while the benchmarks finish.
    reporter.printBinauralSpeedUps();
    benchmark::Shutdown();
    return 0;
}
