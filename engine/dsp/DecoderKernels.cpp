/*
 * Converts capsule signals to B-format, filters the four channels and renders them to two channels
 * or 5.1, one 64-frame block per call. The ways of loading coefficients all end in the
 * loadDecoderTables that takes a DecoderTableSet: it copies the tables into a KernelState, derives
 * the binaural spectra from the copy and clears the filter memories. The filter and rendering
 * kernels read those coefficients and carry their memories from block to block, so blocks must
 * arrive in time order. The overloads without a state argument forward to processState; the
 * A-format conversion uses no state.
 */
#include "dsp/DecoderKernels.h"

#include "dsp/BinauralConvolution.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
    #include <immintrin.h>
#endif

const float surroundMatrix[5][4] = {
    { 0.70710677f, 0.4330127f, 0.25f, 0.0f }, // L, 30°
    { 0.70710677f, 0.4330127f, -0.25f, 0.0f }, // R, -30°
    { 0.70710677f, 0.5f, 0.0f, 0.0f }, // C, 0°
    { 0.70710677f, -0.17101008f, 0.4698463f, 0.0f }, // Ls, 110°
    { 0.70710677f, -0.17101008f, -0.4698463f, 0.0f }, // Rs, -110°
};

// Cookbook low-pass at 120 Hz, Q 0.7, normalised by a0, feedback signs folded in.
const float lfeFilterCoefficients[numDecoderRateSets][5] = {
    { 7.219426e-05f, 0.00014438853f, 7.219426e-05f, 1.9755826f, -0.9758714f }, // 44100 Hz
    { 6.0999766e-05f, 0.00012199953f, 6.0999766e-05f, 1.9775659f, -0.97780997f }, // 48000 Hz
    { 1.5335158e-05f, 3.0670315e-05f, 1.5335158e-05f, 1.9887813f, -0.9888427f }, // 96000 Hz
};

namespace
{

// Must stay ascending, because nearestDecoderTableSet takes midpoints between neighbours. A rate's
// position is also its row in the per-rate coefficient tables, so they can only be reordered
// together.
constexpr double rateOfSet[numDecoderRateSets] = { 44100.0, 48000.0, 96000.0 };
// Only recorded as a rate index; as a table index it would read past the three sets.
constexpr int otherRateIndex = 3;
constexpr int fallbackTableSet = 1; // 48000 Hz: index 3 without a rate

KernelState processState; // constant-initialised to zero: no set before the first load

//==============================================================================
// A-format to B-format.

constexpr float capsuleSumGain = 0.40831938f; // about -7.78 dB
constexpr int numMicPositions = 4;

// Signs of capsules a, b, c, d in X, Y and Z, per MicPosition code.
constexpr float capsuleSigns[numMicPositions][3][4] = {
    { { 1, 1, -1, -1 }, { 1, -1, 1, -1 }, { 1, -1, -1, 1 } }, // Upright
    { { 1, 1, -1, -1 }, { -1, 1, -1, 1 }, { -1, 1, 1, -1 } }, // Upside Down
    { { 1, -1, -1, 1 }, { 1, -1, 1, -1 }, { -1, -1, 1, 1 } }, // Endfire
    { { 1, -1, -1, 1 }, { -1, 1, -1, 1 }, { 1, 1, -1, -1 } }, // Endfire Invert
};

// Both paths evaluate the same expressions in the same order (sign products are exact), so they
// give identical results.
void convertFramesScalar (const float* input, float* output, const float (&signs)[3][4])
{
    for (int f = 0; f < decodeBlockSize; ++f)
    {
        const auto* in = input + inputFrameStride * f;
        const float a = in[0], b = in[1], c = in[2], d = in[3];

        // Each sign row holds two +1 and two -1, so a signal equal on all four capsules cancels in
        // X, Y and Z and leaves only W: four samples of 1 give w = 1.633.
        const float w = capsuleSumGain * (((a + b) + c) + d);
        float xyz[3];

        for (int axis = 0; axis < 3; ++axis)
        {
            const auto& s = signs[axis];
            xyz[axis] = ((a * s[0] + b * s[1]) + c * s[2]) + d * s[3];
        }

        // Stored only now: in place is exact.
        auto* out = output + inputFrameStride * f;
        out[0] = w;
        out[1] = xyz[0];
        out[2] = xyz[1];
        out[3] = xyz[2];
    }
}

#if defined(__SSE2__)
void convertFramesVector (const float* input, float* output, const float (&signs)[3][4])
{
    const auto gain = _mm_set1_ps (capsuleSumGain);
    __m128 sign[3][4];

    for (int axis = 0; axis < 3; ++axis)
        for (int capsule = 0; capsule < 4; ++capsule)
            sign[axis][capsule] = _mm_set1_ps (signs[axis][capsule]);

    // Four frames per step leave no remainder because 64 is a multiple of 4; with a block size
    // that is not, the last step would run past the block.
    for (int f = 0; f < decodeBlockSize; f += 4)
    {
        // Four frames, transposed so that each register holds one capsule of all four.
        auto a = _mm_loadu_ps (input + inputFrameStride * f);
        auto b = _mm_loadu_ps (input + inputFrameStride * (f + 1));
        auto c = _mm_loadu_ps (input + inputFrameStride * (f + 2));
        auto d = _mm_loadu_ps (input + inputFrameStride * (f + 3));
        _MM_TRANSPOSE4_PS (a, b, c, d);

        auto w = _mm_mul_ps (gain, _mm_add_ps (_mm_add_ps (_mm_add_ps (a, b), c), d));
        __m128 xyz[3];

        for (int axis = 0; axis < 3; ++axis)
        {
            const auto& s = sign[axis];
            const auto ab = _mm_add_ps (_mm_mul_ps (a, s[0]), _mm_mul_ps (b, s[1]));
            xyz[axis] = _mm_add_ps (_mm_add_ps (ab, _mm_mul_ps (c, s[2])), _mm_mul_ps (d, s[3]));
        }

        // Transposes the four component registers back into frames: w now holds W, X, Y, Z of
        // frame f, and xyz[0] those of frame f + 1.
        _MM_TRANSPOSE4_PS (w, xyz[0], xyz[1], xyz[2]);
        _mm_storeu_ps (output + inputFrameStride * f, w);
        _mm_storeu_ps (output + inputFrameStride * (f + 1), xyz[0]);
        _mm_storeu_ps (output + inputFrameStride * (f + 2), xyz[1]);
        _mm_storeu_ps (output + inputFrameStride * (f + 3), xyz[2]);
    }
}
#else
void convertFramesVector (const float* input, float* output, const float (&signs)[3][4])
{
    convertFramesScalar (input, output, signs);
}
#endif

// Compares half-open ranges of 1024 bytes (256 floats), so blocks exactly 1024 bytes apart touch
// without overlapping. The addresses are compared as integers because < on pointers into unrelated
// arrays has no specified result.
bool blocksOverlap (const float* a, const float* b)
{
    const auto first = reinterpret_cast<std::uintptr_t> (a);
    const auto second = reinterpret_cast<std::uintptr_t> (b);
    constexpr auto bytes = static_cast<std::uintptr_t> (inputBlockFloats * sizeof (float));
    return first < second + bytes && second < first + bytes;
}

// Index 3 and any index out of range become set 1 here but 3 in recordedIndex, so the record still
// tells that the rate was none of the three.
int tableSetForIndex (int rateIndex)
{
    return rateIndex >= 0 && rateIndex < numDecoderRateSets ? rateIndex : fallbackTableSet;
}

int recordedIndex (int rateIndex)
{
    return rateIndex >= 0 && rateIndex < numDecoderRateSets ? rateIndex : otherRateIndex;
}

void loadTableSet (KernelState& state, int tableSet, int rateIndex)
{
    loadDecoderTables (state, decoderTableSet (tableSet), rateIndex);
    // Written last because loadDecoderTables has just set it to -1.
    state.tableSet = tableSet;
}
} // namespace

//==============================================================================
int decoderRateIndexFor (double sampleRate)
{
    for (int set = 0; set < numDecoderRateSets; ++set)
        if (sampleRate == rateOfSet[set])
            return set;

    return otherRateIndex;
}

// The thresholds are 46050 and 72000 Hz, and a rate exactly on one goes to the higher set: 46050
// gives 1, 72000 gives 2.
int nearestDecoderTableSet (double sampleRate)
{
    // Midpoints between the three rates; NaN fails every comparison and lands on the last set.
    if (sampleRate < 0.5 * (rateOfSet[0] + rateOfSet[1]))
        return 0;

    if (sampleRate < 0.5 * (rateOfSet[1] + rateOfSet[2]))
        return 1;

    return 2;
}

// Hands out pointers to the constant tables without a range check, so the caller must pass 0..2.
// The speaker gains do not depend on the rate, hence one matrix for all sets.
DecoderTableSet decoderTableSet (int tableSet)
{
    return { binauralFilters[tableSet], spatialEqFilters[tableSet], surroundMatrix, lfeFilterCoefficients[tableSet] };
}

KernelState& decoderKernelState()
{
    return processState;
}

void loadDecoderTables (KernelState& state, const DecoderTableSet& tables, int rateIndex)
{
    std::memcpy (state.binauralCoefficients, tables.binaural, sizeof (state.binauralCoefficients));
    // Must follow the copy above: the spectra are computed from the state's own coefficients and
    // would otherwise belong to the previous set.
    prepareBinauralMemory (state.binaural, state.binauralCoefficients);
    std::memcpy (state.surroundCoefficients, tables.surround, sizeof (state.surroundCoefficients));
    std::memcpy (state.lfeCoefficients, tables.lfe, sizeof (state.lfeCoefficients));

    // Filter 1 is stored three times, for X, Y and Z, so that applySpatialEq can index its
    // coefficients by channel.
    for (int c = 0; c < 4; ++c)
        std::memcpy (state.eqCoefficients[c], tables.spatialEq[c == 0 ? 0 : 1], sizeof (state.eqCoefficients[c]));

    clearDecoderMemories (state);
    // Coefficients handed in by a caller have no set number; loadTableSet replaces the -1 when
    // they are a shipped set.
    state.tableSet = -1;
    state.decoderRateIndex = recordedIndex (rateIndex);
}

void clearDecoderMemories (KernelState& state) noexcept
{
    // Not a memset of the whole member, which would also wipe the filter spectra that have to
    // survive a clear.
    clearBinauralHistory (state.binaural);
    state.lfeX1 = state.lfeX2 = state.lfeY1 = state.lfeY2 = 0.0f;
    std::memset (state.eqHistories, 0, sizeof (state.eqHistories));
}

void loadDecoderTables (KernelState& state, int rateIndex)
{
    loadTableSet (state, tableSetForIndex (rateIndex), rateIndex);
}

void loadDecoderTablesForRate (KernelState& state, double sampleRate)
{
    loadTableSet (state, nearestDecoderTableSet (sampleRate), decoderRateIndexFor (sampleRate));
}

void loadDecoderTables (int rateIndex)
{
    loadDecoderTables (processState, rateIndex);
}

void loadDecoderTablesForRate (double sampleRate)
{
    loadDecoderTablesForRate (processState, sampleRate);
}

void clearDecoderMemories() noexcept
{
    clearDecoderMemories (processState);
}

int installedDecoderRateIndex()
{
    return processState.decoderRateIndex;
}

InstalledDecoderTables installedDecoderTables()
{
    return { processState.decoderRateIndex, processState.tableSet };
}

// The set is restored by its own number because the index can be ambiguous: after a load for 88200
// Hz the pair is index 3, set 2, while index 3 alone would install set 1. A tableSet of -1 names
// no shipped set, so the index decides.
void reinstallDecoderTables (InstalledDecoderTables tables)
{
    if (tables.tableSet >= 0 && tables.tableSet < numDecoderRateSets)
        loadTableSet (processState, tables.tableSet, tables.rateIndex);
    else
        loadDecoderTables (processState, tables.rateIndex);
}

//==============================================================================
void convertAFormatToBFormat (const float* input, float* output, int micPosition)
{
    if (micPosition < 0 || micPosition >= numMicPositions)
        return;

    const auto& signs = capsuleSigns[micPosition];

    if (blocksOverlap (input, output))
        convertFramesScalar (input, output, signs);
    else
        convertFramesVector (input, output, signs);
}

//==============================================================================
void applySpatialEq (KernelState& state, const float* input, float* output, bool enabled)
{
    if (! enabled)
    {
        // The same block needs no copy; memmove also copes with blocks that overlap only in part.
        if (input != output)
            std::memmove (output, input, inputBlockFloats * sizeof (float));

        return;
    }

    constexpr int taps = spatialEqTapCount;

    for (int c = 0; c < 4; ++c)
    {
        // The channel in time order: the 63 older inputs that the block still reaches, then the block.
        float timeline[taps - 1 + decodeBlockSize];
        auto& history = state.eqHistories[c];

        // The newest old input, history[0], lands at index 62, just before the block's first frame
        // at 63. Element 63 is not read: tap 63 of frame 0 reaches back no further than index 0.
        for (int k = 0; k < taps - 1; ++k)
            timeline[taps - 2 - k] = history[k];

        for (int f = 0; f < decodeBlockSize; ++f)
            timeline[taps - 1 + f] = input[inputFrameStride * f + c];

        // Tap by tap over the whole block, so that the inner loop runs across frames and vectorises.
        float sum[decodeBlockSize] = {};
        const auto& coefficients = state.eqCoefficients[c];

        for (int k = 0; k < taps; ++k)
        {
            const float tap = coefficients[k];
            // Frame f meets tap k at timeline[63 - k + f]: tap 63 of frame 0 reads index 0, tap 0
            // of frame 63 reads index 126, the two ends of the array.
            const float* delayed = timeline + taps - 1 - k;

            for (int f = 0; f < decodeBlockSize; ++f)
                sum[f] += tap * delayed[f];
        }

        // Only this channel's slots are written, after its inputs were taken: in place is exact.
        for (int f = 0; f < decodeBlockSize; ++f)
            output[inputFrameStride * f + c] = sum[f];

        // The filter is as long as the block, so the block replaces the whole history: history[0]
        // takes index 126, history[63] index 63. It is read from timeline because an in-place call
        // has already overwritten the input.
        for (int k = 0; k < taps; ++k)
            history[k] = timeline[taps - 1 + decodeBlockSize - 1 - k];
    }
}

void applySpatialEq (const float* input, float* output, bool enabled)
{
    applySpatialEq (processState, input, output, enabled);
}

//==============================================================================
void decodeBinaural (KernelState& state, const float* input, float* output)
{
    renderBinauralBlock (state, input, output);
}

void decodeBinaural (const float* input, float* output)
{
    decodeBinaural (processState, input, output);
}

//==============================================================================
void decodeSurround (KernelState& state, const float* input, float* output)
{
    // Matrix rows run L, R, C, Ls, Rs, and slot 3 is left for the LFE, so row 3 (Ls) goes to slot
    // 4.
    static constexpr int speakerSlots[5] = { 0, 1, 2, 4, 5 };
    static constexpr int lfeSlot = 3;

    const auto& m = state.surroundCoefficients;
    const float b0 = state.lfeCoefficients[0], b1 = state.lfeCoefficients[1], b2 = state.lfeCoefficients[2];
    const float a1 = state.lfeCoefficients[3], a2 = state.lfeCoefficients[4];
    // Worked on as locals, since a float written through output could alias the state and force
    // reloads in each frame; they are stored back after the loop so that the next block continues
    // the filter.
    float x1 = state.lfeX1, x2 = state.lfeX2, y1 = state.lfeY1, y2 = state.lfeY2;

    for (int f = 0; f < decodeBlockSize; ++f)
    {
        const auto* in = input + inputFrameStride * f;
        auto* out = output + outputFrameStride * f;
        const float w = in[0], x = in[1], y = in[2], z = in[3];

        for (int row = 0; row < 5; ++row)
            out[speakerSlots[row]] = m[row][0] * w + m[row][1] * x + m[row][2] * y + m[row][3] * z;

        // Near 0 Hz the gain is about 1: at 44100 Hz b0 + b1 + b2 = 0.0002888, and 1 - a1 - a2 is
        // the same.
        const float lfe = b0 * w + b1 * x1 + b2 * x2 + a1 * y1 + a2 * y2;
        // The older value moves first; the other way round, x2 and y2 would receive the current
        // sample.
        x2 = x1;
        x1 = w;
        y2 = y1;
        y1 = lfe;
        out[lfeSlot] = lfe;
    }

    state.lfeX1 = x1;
    state.lfeX2 = x2;
    state.lfeY1 = y1;
    state.lfeY2 = y2;
}

void decodeSurround (const float* input, float* output)
{
    decodeSurround (processState, input, output);
}
