// The decoding kernels against the direct-form references and the physical relations they are built
// on, with whatever coefficient tables are installed and with made-up tables that use every tap.

#include "dsp/DecoderKernels.h"
#include "DirectFormKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>

namespace
{
// Blocks are interleaved: channel c of frame f sits at 4 * f + c on the way in (W, X, Y, Z) and
// slot s at 6 * f + s on the way out, so both sizes must follow the kernels' block size.
constexpr int blockFrames = decodeBlockSize;
using InputBlock = std::array<float, blockFrames * 4>;
using OutputBlock = std::array<float, blockFrames * 6>;

constexpr double pi = 3.14159265358979323846;
// The kernel applies this gain on top of the tabled taps, so an impulse comes back as tap *
// binauralGain rather than as the bare tap.
constexpr float binauralGain = 1.1220185f;
// W is the capsule sum times this gain: four equal capsules of 1 give 4 * 0.40831938 = 1.6332775,
// the value in the capsule table below.
constexpr float aToBGain = 0.40831938f;

// The binaural kernel convolves through 128-point transforms: its rounding differs from the direct
// sums by some float epsilons of the summed magnitudes (outputs stay below 5 for these inputs; the
// largest difference seen is 3e-6).
constexpr float binauralTolerance = 1.0e-5f;
// The correction filter and the 5.1 rendering compute the reference's products, summed in another order.
constexpr float eqTolerance = 1.0e-6f;
constexpr float surroundTolerance = 1.0e-6f;
constexpr float untouched = 7.0f; // output slots a kernel must not write

// The generator is taken by reference, so successive calls return different blocks while a fixed
// seed repeats the whole sequence.
InputBlock randomBlock (std::mt19937& random)
{
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    InputBlock block;

    for (auto& s : block)
        s = sample (random);

    return block;
}

// Prefills with 7, above the level these outputs reach, so a slot the kernel skipped cannot be
// mistaken for one it wrote.
OutputBlock untouchedOutput()
{
    OutputBlock block;
    block.fill (untouched);
    return block;
}

// Stricter than comparing floats: 0.0f and -0.0f differ here, and a NaN equals an identical NaN.
// It suits data that must be copied or left alone rather than computed.
bool sameBits (const void* a, const void* b, std::size_t bytes)
{
    return std::memcmp (a, b, bytes) == 0;
}

//==============================================================================
/** Coefficients of one test run: a shipped rate set, or made-up filters (taps multiples of 1/32768
    like the shipped ones) that are non-zero up to a given length, so that the convolution is
    exercised whatever the shipped tables hold. */
struct TableSource
{
    const char* name;
    int shippedSet; // -1: made up
    // Read only when shippedSet is -1. It must not exceed binauralTapCount, because the
    // constructor of MadeUpTables fills that many taps unchecked.
    int madeUpLength;
};

// Both arrays start zeroed, so binaural taps from the given length on stay exactly 0. The
// correction filters are filled to full length whatever that argument is.
struct MadeUpTables
{
    float binaural[4][binauralTapCount] {};
    float spatialEq[2][spatialEqTapCount] {};

    MadeUpTables (int length, unsigned seed)
    {
        // A fixed seed makes the made-up filters the same in each test that uses the same length.
        // Integers this small divided by 32768 are exact in float, so the tables carry no rounding
        // of their own.
        std::mt19937 random (seed);
        std::uniform_int_distribution<int> binauralTap (-2048, 2048); // within +-1/16
        std::uniform_int_distribution<int> eqTap (-8192, 8192); // within +-1/4

        for (auto& filter : binaural)
            for (int k = 0; k < length; ++k)
                filter[k] = (float) binauralTap (random) / 32768.0f;

        for (auto& filter : spatialEq)
            for (auto& tap : filter)
                tap = (float) eqTap (random) / 32768.0f;
    }
};

// With 64-frame blocks, 200 taps end inside the fourth partition (taps 192 to 255), so MadeUpShort
// also covers a partition that is partly zero.
const TableSource tableSources[] = {
    { "Shipped44100", 0, 0 },   { "Shipped48000", 1, 0 },
    { "Shipped96000", 2, 0 },   { "MadeUpFull", -1, binauralTapCount },
    { "MadeUpShort", -1, 200 }, // four partitions in use, four skipped
};

// Runs each test once per table source. GoogleTest builds a new fixture for each run, so the
// kernel memories start fresh and no test depends on what another one left in the state.
class KernelTablesTest : public testing::TestWithParam<TableSource>
{
protected:
    void SetUp() override
    {
        const auto& source = GetParam();

        if (source.shippedSet >= 0)
        {
            tables = decoderTableSet (source.shippedSet);
        }
        else
        {
            // The made-up case starts from set 0 and swaps in two of its filter tables; what is
            // not replaced, such as the LFE coefficients, stays that of set 0.
            madeUp = std::make_unique<MadeUpTables> (source.madeUpLength, 1234u);
            tables = decoderTableSet (0);
            tables.binaural = madeUp->binaural;
            tables.spatialEq = madeUp->spatialEq;
        }

        load (*state);
    }

    // Tests call this again to clear the state between runs. The last argument is 0 for each
    // source: the coefficients come from the table set passed in, not from that number.
    void load (KernelState& s) const { loadDecoderTables (s, tables, 0); }

    // Owns the arrays that tables refers to in the made-up case, so it has to live as long as
    // tables is in use.
    std::unique_ptr<MadeUpTables> madeUp;
    DecoderTableSet tables {};
    std::unique_ptr<KernelState> state = std::make_unique<KernelState>();
};

// With a 1 in frame 0 and zeros after it, the output at frame f is tap f itself. Each product is
// exact, which is why the comparison allows no tolerance. All four channels are hit at once
// because each is filtered separately: W by filter 0, and X, Y and Z by filter 1.
TEST_P (KernelTablesTest, CorrectionFilterImpulseReturnsItsTapsThenSilence)
{
    InputBlock block {};

    for (int c = 0; c < 4; ++c)
        block[(size_t) c] = 1.0f;

    applySpatialEq (*state, block.data(), block.data(), true);

    for (int f = 0; f < blockFrames; ++f)
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ (block[(size_t) (4 * f + c)], tables.spatialEq[c == 0 ? 0 : 1][f])
                << "frame " << f << " channel " << c;

    // The impulse has left the 64-sample history.
    block.fill (0.0f);
    // A block of zeros now meets a history of zeros. Any non-zero output would mean the filter
    // remembers more than one block.
    applySpatialEq (*state, block.data(), block.data(), true);

    for (auto s : block)
        ASSERT_EQ (s, 0.0f);
}

// Sends an impulse through one channel at a time, since the ears sum all four channels and
// simultaneous impulses could not be told apart.
TEST_P (KernelTablesTest, BinauralImpulseReturnsItsTapsInBothEars)
{
    // The same filters serve both ears; only Y changes sign on the right.
    const float rightSign[4] = { 1.0f, 1.0f, -1.0f, 1.0f };

    for (int c = 0; c < 4; ++c)
    {
        // Reloading clears the tail of the previous channel's impulse, which would otherwise add
        // to this channel's response.
        load (*state);

        // The <= runs one block past the last tap, so the test also sees the response end: there
        // the expected value is 0.
        for (int b = 0; b <= binauralTapCount / blockFrames; ++b)
        {
            InputBlock block {};

            if (b == 0)
                block[(size_t) c] = 1.0f;

            auto output = untouchedOutput();
            decodeBinaural (*state, block.data(), output.data());

            for (int f = 0; f < blockFrames; ++f)
            {
                // Frame 5 of block 2, for example, must return tap 64 * 2 + 5 = 133, which shows
                // that the partitions are joined at the right delay.
                const int tap = blockFrames * b + f;
                const float expected = tap < binauralTapCount ? tables.binaural[c][tap] * binauralGain : 0.0f;
                ASSERT_NEAR (output[(size_t) (6 * f)], expected, binauralTolerance)
                    << "channel " << c << " tap " << tap;
                ASSERT_NEAR (output[(size_t) (6 * f + 1)], rightSign[c] * expected, binauralTolerance)
                    << "channel " << c << " tap " << tap;
            }
        }
    }
}

/** 5.1 rendering straight from the data model: matrix rows and the LFE biquad on W. */
struct ReferenceSurround
{
    // The last two inputs and outputs of the filter, kept from block to block. The object must
    // therefore see exactly the blocks the kernel sees, in the same order.
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Has no default: it must point at five coefficients before the first call of process.
    const float* lfe;

    void process (const float* input, float* output)
    {
        // The five matrix rows skip slot 3, which belongs to the LFE: row 3 goes to slot 4 and row
        // 4 to slot 5.
        const int slots[5] = { 0, 1, 2, 4, 5 };

        for (int f = 0; f < blockFrames; ++f)
        {
            const float* in = input + 4 * f;

            for (int row = 0; row < 5; ++row)
            {
                float sum = 0.0f;

                for (int k = 0; k < 4; ++k)
                    sum += surroundMatrix[row][k] * in[k];

                output[6 * f + slots[row]] = sum;
            }

            // The feedback terms are added, so lfe[3] and lfe[4] are stored with their signs
            // already turned. The response test below relies on the same convention in its
            // denominator.
            const float y = lfe[0] * in[0] + lfe[1] * x1 + lfe[2] * x2 + lfe[3] * y1 + lfe[4] * y2;
            // The older value has to move first; assigning x1 before x2 would lose the sample from
            // two frames back. The same holds for y2 and y1.
            x2 = x1;
            x1 = in[0];
            y2 = y1;
            y1 = y;
            output[6 * f + 3] = y;
        }
    }
};

// Kernel and reference are skipped together in the off blocks, so both must resume with the memory
// they had when they stopped. A kernel that cleared or advanced its history while off would differ
// in the first block after it comes back on.
TEST_P (KernelTablesTest, KernelsMatchDirectFormWhileSwitchedOnAndOff)
{
    auto eqReference = std::make_unique<DirectFormSpatialEq> (tables.spatialEq);
    auto binauralReference = std::make_unique<DirectFormBinaural> (tables.binaural);
    ReferenceSurround surroundReference;
    surroundReference.lfe = tables.lfe;

    std::mt19937 random (42u);
    constexpr int blockCount = 60;

    for (int b = 0; b < blockCount; ++b)
    {
        // Runs of different lengths, so that each kernel sits out longer than its memory reaches.
        const bool eqOn = b % 7 < 4;
        // On for 12 blocks, then off for 11. With cycles of 7, 23 and 5 blocks the three switches
        // drift against each other, so the decoders run on both filtered and unfiltered input.
        const bool binauralOn = b % 23 < 12;
        const bool surroundOn = b % 5 < 2;

        const auto input = randomBlock (random);
        // The reference filters its own copy. The decoders and their references below are both fed
        // the kernel's filtered block, so rounding in the correction filter does not count against
        // the decoders' tolerances.
        auto expectedFiltered = input;
        float historiesBefore[4][spatialEqTapCount];
        std::memcpy (historiesBefore, state->eqHistories, sizeof (historiesBefore));

        // In place on even blocks, into another block on odd ones.
        InputBlock filtered;
        // On odd blocks with the filter off, the output must still become a copy of the input. The
        // prefill exposes a kernel that returns without writing.
        filtered.fill (untouched);

        if (b % 2 == 0)
        {
            filtered = input;
            applySpatialEq (*state, filtered.data(), filtered.data(), eqOn);
        }
        else
        {
            applySpatialEq (*state, input.data(), filtered.data(), eqOn);
        }

        if (eqOn)
        {
            eqReference->process (expectedFiltered.data());

            for (size_t i = 0; i < filtered.size(); ++i)
                ASSERT_NEAR (filtered[i], expectedFiltered[i], eqTolerance) << "block " << b << " sample " << i;
        }
        else
        {
            // Switched off, the filter passes the samples bit for bit and leaves its histories
            // alone, whether it works in place or between two blocks.
            ASSERT_TRUE (sameBits (filtered.data(), input.data(), sizeof (input))) << "block " << b;
            ASSERT_TRUE (sameBits (state->eqHistories, historiesBefore, sizeof (historiesBefore))) << "block " << b;
        }

        if (binauralOn)
        {
            auto output = untouchedOutput();
            auto expected = untouchedOutput();
            decodeBinaural (*state, filtered.data(), output.data());
            binauralReference->process (filtered.data(), expected.data());

            for (size_t i = 0; i < output.size(); ++i)
            {
                // Slots 0 and 1 are the ears; 2 to 5 must be left as they were. Sample 13, for
                // example, is slot 1 of frame 2 and is compared, while sample 14 is slot 2 and
                // must still hold 7.
                if (i % 6 < 2)
                    ASSERT_NEAR (output[i], expected[i], binauralTolerance) << "block " << b << " sample " << i;
                else
                    ASSERT_EQ (output[i], untouched) << "block " << b << " sample " << i;
            }
        }

        if (surroundOn)
        {
            // No prefill is needed here: the 5.1 rendering covers all six slots, and so does the
            // reference.
            OutputBlock output, expected;
            decodeSurround (*state, filtered.data(), output.data());
            surroundReference.process (filtered.data(), expected.data());

            for (size_t i = 0; i < output.size(); ++i)
                ASSERT_NEAR (output[i], expected[i], surroundTolerance) << "block " << b << " sample " << i;
        }
    }
}

// Runs a used and reloaded state beside a newly built one on the same input. Any memory that
// survived the load would show as a difference, and since both run the same kernels the results
// must be equal without tolerance.
TEST_P (KernelTablesTest, LoadingClearsEveryMemory)
{
    std::mt19937 random (7u);

    const auto runAll = [&random] (KernelState& s)
    {
        auto block = randomBlock (random);
        // Zeroed because the binaural kernel writes two of the six slots; the other four would
        // otherwise hold indeterminate values and spoil the comparison of whole blocks.
        OutputBlock binaural {}, surround {};
        applySpatialEq (s, block.data(), block.data(), true);
        decodeBinaural (s, block.data(), binaural.data());
        decodeSurround (s, block.data(), surround.data());
        return std::make_tuple (block, binaural, surround);
    };

    for (int b = 0; b < 20; ++b)
        runAll (*state);

    load (*state);
    auto fresh = std::make_unique<KernelState>();
    load (*fresh);

    for (int b = 0; b < 10; ++b)
    {
        // Draws a seed and restarts the generator from it before each run, so both states get the
        // same block. The generator then carries on from there, which gives the next round a
        // different one.
        const auto seed = random();
        random.seed (seed);
        const auto reloaded = runAll (*state);
        random.seed (seed);
        const auto loadedOnce = runAll (*fresh);
        ASSERT_TRUE (reloaded == loadedOnce) << "block " << b;
    }
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TableSource. Without it a failure would print the raw bytes of the parameter.
void PrintTo (const TableSource& source, std::ostream* stream)
{
    *stream << source.name;
}

// The result becomes part of the test name, so each source's name must be unique and hold nothing
// but letters, digits and underscores.
std::string tableSourceName (const testing::TestParamInfo<TableSource>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P (Tables, KernelTablesTest, testing::ValuesIn (tableSources), tableSourceName);

//==============================================================================
TEST (DecoderKernelStateTest, KernelsOutputSilenceBeforeTheFirstLoad)
{
    // A state that was built but never loaded must already be usable: the kernels give exact
    // silence instead of reading indeterminate coefficients.
    auto state = std::make_unique<KernelState>();
    std::mt19937 random (3u);
    const auto input = randomBlock (random);

    auto block = input;
    applySpatialEq (*state, block.data(), block.data(), false);
    EXPECT_TRUE (sameBits (block.data(), input.data(), sizeof (input)));

    // The block still holds the input here, because the call with the filter off left it
    // unchanged.
    applySpatialEq (*state, block.data(), block.data(), true);
    for (auto s : block)
        ASSERT_EQ (s, 0.0f);

    auto binaural = untouchedOutput();
    decodeBinaural (*state, input.data(), binaural.data());
    for (size_t i = 0; i < binaural.size(); ++i)
        ASSERT_EQ (binaural[i], i % 6 < 2 ? 0.0f : untouched) << i;

    auto surround = untouchedOutput();
    decodeSurround (*state, input.data(), surround.data());
    for (auto s : surround)
        ASSERT_EQ (s, 0.0f);

    // The index reads 0 before any load, the same as after loading 44100 Hz, so it cannot tell
    // whether tables have been loaded.
    EXPECT_EQ (state->decoderRateIndex, 0);
}

// Index 3 stands for any rate that is not exactly one of the three. Even half a hertz off, as in
// 44100.5, counts as another rate.
TEST (DecoderKernelStateTest, RateIndexIsExactForTheThreeRates)
{
    const std::pair<double, int> cases[] = {
        { 44100.0, 0 }, { 48000.0, 1 },  { 96000.0, 2 }, { 44100.5, 3 }, { 47999.99, 3 },
        { 88200.0, 3 }, { 192000.0, 3 }, { 22050.0, 3 }, { 0.0, 3 },
    };

    for (const auto& [rate, index] : cases)
        EXPECT_EQ (decoderRateIndexFor (rate), index) << rate;
}

// The recorded index and the set in use are separate: 88200 Hz records 3 but runs with set 2. The
// set changes at the midpoint between two rates: 44100 and 48000 meet at 46050, so 46000 takes set
// 0 and 46100 set 1. NaN is expected to end up in the last set.
TEST (DecoderKernelStateTest, OtherRatesRunWithTheSetOfTheNearestRate)
{
    struct Case
    {
        double rate;
        int recordedIndex;
        int tableSet;
    };

    const Case cases[] = {
        { 44100.0, 0, 0 }, { 48000.0, 1, 1 },  { 96000.0, 2, 2 },       { 22050.0, 3, 0 },
        { 32000.0, 3, 0 }, { 46000.0, 3, 0 },  { 46100.0, 3, 1 },       { 64000.0, 3, 1 },
        { 88200.0, 3, 2 }, { 192000.0, 3, 2 }, { std::nan (""), 3, 2 },
    };

    // One state serves all the cases, so each load also has to replace completely what the
    // previous one installed.
    auto state = std::make_unique<KernelState>();

    for (const auto& c : cases)
    {
        loadDecoderTablesForRate (*state, c.rate);
        EXPECT_EQ (state->decoderRateIndex, c.recordedIndex) << c.rate;
        EXPECT_EQ (state->tableSet, c.tableSet) << c.rate;
        EXPECT_TRUE (
            sameBits (state->binauralCoefficients, binauralFilters[c.tableSet], sizeof (state->binauralCoefficients)))
            << c.rate;
        // The state keeps coefficients per channel while the tables hold two filters: channel 0
        // takes the first, and channel 3 stands here for those that take the second.
        EXPECT_TRUE (
            sameBits (state->eqCoefficients[0], spatialEqFilters[c.tableSet][0], sizeof (state->eqCoefficients[0])))
            << c.rate;
        EXPECT_TRUE (
            sameBits (state->eqCoefficients[3], spatialEqFilters[c.tableSet][1], sizeof (state->eqCoefficients[3])))
            << c.rate;
        EXPECT_TRUE (
            sameBits (state->lfeCoefficients, lfeFilterCoefficients[c.tableSet], sizeof (state->lfeCoefficients)))
            << c.rate;
    }

    // An index without its rate: 3, or anything out of range, runs with the 48000 Hz set.
    for (const int index : { 3, 4, -1 })
    {
        // From an index alone the nearest rate cannot be known. Index 3 therefore gives set 1
        // here, although loading 88200 Hz, which records the same index, gives set 2.
        loadDecoderTables (*state, index);
        EXPECT_EQ (state->decoderRateIndex, 3) << index;
        EXPECT_EQ (state->tableSet, 1) << index;
        EXPECT_TRUE (sameBits (state->lfeCoefficients, lfeFilterCoefficients[1], sizeof (state->lfeCoefficients)));
    }
}

TEST (DecoderKernelStateTest, ProcessWideFunctionsUseTheProcessWideState)
{
    // The process-wide state is shared with the other tests in this program, so what was installed
    // is kept here and put back at the end.
    const auto before = installedDecoderTables();

    loadDecoderTablesForRate (88200.0);
    EXPECT_EQ (installedDecoderRateIndex(), 3);
    EXPECT_EQ (installedDecoderTables().tableSet, 2);
    EXPECT_EQ (&decoderKernelState(), &decoderKernelState());

    // A copy of the state, run through the explicit kernels, renders exactly what the process-wide
    // kernels render.
    auto copy = std::make_unique<KernelState> (decoderKernelState());
    std::mt19937 random (11u);

    for (int b = 0; b < 10; ++b)
    {
        auto block = randomBlock (random);
        auto copyBlock = block;
        OutputBlock binaural {}, copyBinaural {}, surround {}, copySurround {};

        applySpatialEq (block.data(), block.data(), true);
        applySpatialEq (*copy, copyBlock.data(), copyBlock.data(), true);
        decodeBinaural (block.data(), binaural.data());
        decodeBinaural (*copy, copyBlock.data(), copyBinaural.data());
        decodeSurround (block.data(), surround.data());
        decodeSurround (*copy, copyBlock.data(), copySurround.data());

        ASSERT_TRUE (block == copyBlock && binaural == copyBinaural && surround == copySurround) << "block " << b;
    }

    // Putting back what a load installed restores the set as well as the index.
    const auto installed = installedDecoderTables();
    // Moves to set 0 in between, so the restore has something to undo. Restoring from index 3
    // alone would give set 1; getting set 2 back shows that the set itself is kept.
    loadDecoderTables (0);
    reinstallDecoderTables (installed);
    EXPECT_EQ (installedDecoderRateIndex(), 3);
    EXPECT_EQ (decoderKernelState().tableSet, 2);
    EXPECT_TRUE (sameBits (decoderKernelState().lfeCoefficients, lfeFilterCoefficients[2], sizeof (float[5])));

    reinstallDecoderTables (before);
}

//==============================================================================
struct CapsuleCase
{
    // Orientation of the microphone, 0 to 3; the conversion does nothing for other values.
    int micPosition;
    float capsules[4];
    float expected[4]; // W, X, Y, Z
};

constexpr float k = aToBGain;
// For position 0, capsules 1, 2, 4, 8 give X = 1 + 2 - 4 - 8 = -9, Y = 1 - 2 + 4 - 8 = -5 and Z =
// 1 - 2 - 4 + 8 = 3. The other positions reorder and negate these: position 1 turns Y and Z over,
// position 2 gives (Z, Y, -X) and position 3 gives (Z, -Y, X). W is the same in each orientation,
// and the gain applies to W alone.
const CapsuleCase capsuleCases[] = {
    // Equal capsules: pure pressure in every orientation.
    { 0, { 1, 1, 1, 1 }, { 1.6332775f, 0, 0, 0 } },
    { 1, { 1, 1, 1, 1 }, { 1.6332775f, 0, 0, 0 } },
    { 2, { 1, 1, 1, 1 }, { 1.6332775f, 0, 0, 0 } },
    { 3, { 1, 1, 1, 1 }, { 1.6332775f, 0, 0, 0 } },
    { 0, { 1, 0, 0, 0 }, { k, 1, 1, 1 } },
    { 3, { 1, 0, 0, 0 }, { k, 1, -1, 1 } },
    // Capsules 1, 2, 4, 8: every sign combination gives its own value.
    { 0, { 1, 2, 4, 8 }, { 15 * k, -9, -5, 3 } },
    { 1, { 1, 2, 4, 8 }, { 15 * k, -9, 5, -3 } },
    { 2, { 1, 2, 4, 8 }, { 15 * k, 3, -5, 9 } },
    { 3, { 1, 2, 4, 8 }, { 15 * k, 3, 5, -9 } },
};

TEST (AFormatConversionTest, OrientationsGiveTheirBFormat)
{
    for (const auto& c : capsuleCases)
    {
        // Frame f carries the case scaled by f + 1, so a frame mixed up with another shows.
        InputBlock input;

        for (int f = 0; f < blockFrames; ++f)
            for (int i = 0; i < 4; ++i)
                input[(size_t) (4 * f + i)] = c.capsules[i] * (float) (f + 1);

        InputBlock separate;
        auto inPlace = input;
        convertAFormatToBFormat (input.data(), separate.data(), c.micPosition);
        convertAFormatToBFormat (inPlace.data(), inPlace.data(), c.micPosition);

        for (int f = 0; f < blockFrames; ++f)
        {
            for (int i = 0; i < 4; ++i)
            {
                const float expected = c.expected[i] * (float) (f + 1);
                ASSERT_FLOAT_EQ (separate[(size_t) (4 * f + i)], expected)
                    << "position " << c.micPosition << " frame " << f << " channel " << i;
                ASSERT_FLOAT_EQ (inPlace[(size_t) (4 * f + i)], expected)
                    << "position " << c.micPosition << " frame " << f << " channel " << i;
            }
        }
    }
}

// In place, each output overwrites a capsule sample of the same frame, so the kernel has to read
// all four before it writes any. Bit equality shows that sharing the buffer changes nothing.
TEST (AFormatConversionTest, InPlaceEqualsSeparateBuffers)
{
    std::mt19937 random (5u);

    for (int position = 0; position < 4; ++position)
    {
        const auto input = randomBlock (random);
        InputBlock separate;
        auto inPlace = input;
        convertAFormatToBFormat (input.data(), separate.data(), position);
        convertAFormatToBFormat (inPlace.data(), inPlace.data(), position);
        EXPECT_TRUE (sameBits (separate.data(), inPlace.data(), sizeof (separate))) << position;
    }
}

// An unknown position writes nothing at all. With separate buffers the output is not even a copy
// of the input, unlike the correction filter when it is switched off.
TEST (AFormatConversionTest, UnknownPositionLeavesTheBlock)
{
    std::mt19937 random (6u);
    const auto input = randomBlock (random);

    for (const int position : { 4, -1, 5, 1000 })
    {
        auto inPlace = input;
        InputBlock separate;
        separate.fill (untouched);
        convertAFormatToBFormat (inPlace.data(), inPlace.data(), position);
        convertAFormatToBFormat (input.data(), separate.data(), position);

        EXPECT_TRUE (sameBits (inPlace.data(), input.data(), sizeof (input))) << position;

        for (auto s : separate)
            ASSERT_EQ (s, untouched) << position;
    }
}

//==============================================================================
TEST (SurroundTest, SpeakersAreHorizontalCardioids)
{
    struct Speaker
    {
        int slot;
        double azimuthDegrees;
    };

    // Positive angles lie on the +Y side. Slot 3 is missing because the LFE is not a directional
    // feed.
    const Speaker speakers[] = { { 0, 30 }, { 1, -30 }, { 2, 0 }, { 4, 110 }, { 5, -110 } };

    auto state = std::make_unique<KernelState>();
    loadDecoderTables (*state, 0);
    std::mt19937 random (8u);
    const auto input = randomBlock (random);
    OutputBlock output;
    decodeSurround (*state, input.data(), output.data());

    for (int f = 0; f < blockFrames; ++f)
    {
        // Z is left out of the expected value although the input holds random Z samples, so a
        // speaker row that picked up any height would fail.
        const double w = input[(size_t) (4 * f)], x = input[(size_t) (4 * f + 1)], y = input[(size_t) (4 * f + 2)];

        for (const auto& speaker : speakers)
        {
            const double a = speaker.azimuthDegrees * pi / 180.0;
            // For a plane wave from angle t, with W at 1 / sqrt(2), X = cos t and Y = sin t, this
            // becomes 0.5 * (1 + cos (a - t)): 1 when it arrives from the speaker's direction and
            // 0 from directly behind.
            const double expected = 0.5 * (std::sqrt (2.0) * w + std::cos (a) * x + std::sin (a) * y);
            ASSERT_NEAR (output[(size_t) (6 * f + speaker.slot)], expected, surroundTolerance)
                << "frame " << f << " slot " << speaker.slot;
        }
    }
}

// Evaluates the transfer function from the coefficients without running the kernel. The same
// levels are expected of each set, so the low-pass must sound alike at all three rates.
TEST (SurroundTest, LfeFollowsItsLowPassResponse)
{
    struct Point
    {
        double frequency, levelDb;
    };

    const Point points[] = { { 80, -0.85 }, { 120, -3.1 }, { 200, -9.5 }, { 500, -24.8 } };
    constexpr double levelToleranceDb = 0.1;

    for (int set = 0; set < numDecoderRateSets; ++set)
    {
        // Must be in the order of the table sets, since set indexes both.
        const double rates[] = { 44100.0, 48000.0, 96000.0 };
        const auto& c = lfeFilterCoefficients[set];

        for (const auto& point : points)
        {
            const auto z = std::polar (1.0, -2.0 * pi * point.frequency / rates[set]); // z^-1
            // The minus signs match a recursion that adds its feedback terms.
            const auto h = ((double) c[0] + (double) c[1] * z + (double) c[2] * z * z)
                           / (1.0 - (double) c[3] * z - (double) c[4] * z * z);
            EXPECT_NEAR (20.0 * std::log10 (std::abs (h)), point.levelDb, levelToleranceDb)
                << rates[set] << " Hz, " << point.frequency << " Hz";
        }
    }
}

TEST (SurroundTest, ConstantWDrivesTheLfeToItsDcGain)
{
    struct Case
    {
        int rateIndex;
        float expected, tolerance;
    };

    // 0.01 dB at 44100 and 48000 Hz. At 96000 Hz the 0 Hz gain of the float coefficients is 0.99915,
    // but the float recursion settles anywhere within about 0.002 of it: near 0 Hz each rounding of
    // a sum near 1 is amplified by 1 / (1 - a1 - a2), about 16000.
    const Case cases[] = { { 0, 1.0f, 0.00115f }, { 1, 1.0f, 0.00115f }, { 2, 0.9992f, 0.002f } };
    constexpr int blocks = 400; // over 1/4 s at 96000 Hz: far beyond the filter's settling time

    for (const auto& c : cases)
    {
        // A new state for each rate, so the filter settles from silence and not from the level the
        // previous case reached.
        auto state = std::make_unique<KernelState>();
        loadDecoderTables (*state, c.rateIndex);
        InputBlock input {};

        for (int f = 0; f < blockFrames; ++f)
            input[(size_t) (4 * f)] = 1.0f;

        OutputBlock output;

        for (int b = 0; b < blocks; ++b)
            decodeSurround (*state, input.data(), output.data());

        // Looks at the last frame of the last block, slot 3, where the filter has had the longest
        // time to settle.
        EXPECT_NEAR (output[6 * (blockFrames - 1) + 3], c.expected, c.tolerance) << c.rateIndex;
    }
}
} // namespace
