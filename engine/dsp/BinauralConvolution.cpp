#include "dsp/BinauralConvolution.h"

#include "dsp/SimdLanes.h"

#include <cmath>
#include <cstring>
#include <utility>

// The spectral products run eight lanes wide where the processor has AVX, chosen at run time.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
    #define SONARIUM_AVX_DISPATCH 1
#else
    #define SONARIUM_AVX_DISPATCH 0
#endif

// For code shared by both widths: a plain function is inlined into an AVX one only after its own
// callees, and the AVX multiply-adds cannot be inlined into it, so the AVX path would call them.
#if SONARIUM_AVX_DISPATCH
    #define SONARIUM_INLINE_INTO_AVX __attribute__ ((always_inline)) inline
#else
    #define SONARIUM_INLINE_INTO_AVX inline
#endif

namespace
{
using namespace simd;

//==============================================================================
// The 128-point complex FFT of the binaural convolution.
//
// With n = 4 n1 + n2 and k = k1 + 32 k2, X[k] = sum over n2 of W4^(n2 k2) W128^(n2 k1) times the
// 32-point transform over n1 of x[4 n1 + n2]. Four consecutive samples are one vector, so the four
// 32-point transforms run side by side, one per lane, on whole vectors with shared twiddles (a
// radix-2 decimation in frequency that leaves k1 in bit-reversed order). The lane twiddles follow,
// then each four vectors k1 = 4 a .. 4 a + 3 are transposed and go through a vertical 4-point
// transform whose outputs k2 land at 32 k2 + 4 a: input and output in natural order, no reordering.

constexpr int fftSize = KernelState::binauralFftSize;
constexpr int spectrumBins = KernelState::binauralSpectrumBins;
constexpr int spectrumStride = KernelState::binauralSpectrumStride;
constexpr int partitionCount = KernelState::binauralPartitionCount;
constexpr int columnCount = fftSize / laneCount; // length of the per-lane transforms
constexpr int halfColumns = columnCount / 2;
constexpr int columnStages = 5;
constexpr int nyquistBin = fftSize / 2;
constexpr int vectorBins = nyquistBin / laneCount; // vectors holding bins 0 .. 63
constexpr int spectrumVectors = (spectrumBins + laneCount - 1) / laneCount; // bins 0 .. 67
static_assert (1 << columnStages == columnCount, "radix-2 column transforms");
static_assert (spectrumVectors * laneCount <= spectrumStride, "padded spectra");
static_assert (partitionCount * decodeBlockSize == binauralTapCount, "whole partitions");
static_assert (partitionCount % 2 == 0, "the newest input block alternates between the two slots");
static_assert (decodeBlockSize % laneCount == 0 && decodeBlockSize == nyquistBin, "half windows of whole vectors");

// 1 / (2 N): the split of two real transforms from one complex transform doubles them, and the
// inverse transform needs 1 / N. Both are folded into the filter spectra; powers of two are exact.
constexpr float filterSpectrumScale = 1.0f / (2.0f * (float) fftSize);
constexpr float binauralOutputGain = 1.1220185f; // +1 dB

using HalfSpectrum = KernelState::HalfSpectrum;

struct alignas (32) ComplexBlock
{
    float re[fftSize];
    float im[fftSize];
};

/** The 32 vectors of a transform in progress, slot s holding column s. */
struct ColumnBlock
{
    Lanes re[columnCount];
    Lanes im[columnCount];
};

struct FftTables
{
    // W32^m = exp (-2 pi i m / 32), m < 16, in every lane: a stage with butterflies h apart uses
    // m = j 16 / h.
    alignas (32) float columnTwiddleRe[halfColumns][laneCount];
    alignas (32) float columnTwiddleIm[halfColumns][laneCount];

    // W128^(n2 k1) in lane n2 of row k1.
    alignas (32) float laneTwiddleRe[columnCount][laneCount];
    alignas (32) float laneTwiddleIm[columnCount][laneCount];
};

/** cos or sin of a multiple of a right angle exactly: 0 rather than a rounding residue. */
float twiddlePart (double value)
{
    return std::abs (value) < 1.0e-9 ? 0.0f : (float) value;
}

FftTables makeFftTables()
{
    FftTables t {};
    constexpr double twoPi = 6.283185307179586;

    for (int m = 0; m < halfColumns; ++m)
    {
        const double angle = -twoPi * m / columnCount;

        for (int lane = 0; lane < laneCount; ++lane)
        {
            t.columnTwiddleRe[m][lane] = twiddlePart (std::cos (angle));
            t.columnTwiddleIm[m][lane] = twiddlePart (std::sin (angle));
        }
    }

    for (int k1 = 0; k1 < columnCount; ++k1)
    {
        for (int n2 = 0; n2 < laneCount; ++n2)
        {
            const double angle = -twoPi * n2 * k1 / fftSize;
            t.laneTwiddleRe[k1][n2] = twiddlePart (std::cos (angle));
            t.laneTwiddleIm[k1][n2] = twiddlePart (std::sin (angle));
        }
    }

    return t;
}

// Built during static initialisation; only loads and the binaural kernel read it.
const FftTables fftTables = makeFftTables();

/** The slot where the column transforms leave k1: k1 with its 5 bits reversed. */
struct ColumnSlots
{
    int slot[columnCount] {};

    constexpr ColumnSlots()
    {
        for (int k1 = 0; k1 < columnCount; ++k1)
            for (int bit = 0; bit < columnStages; ++bit)
                slot[k1] |= ((k1 >> bit) & 1) << (columnStages - 1 - bit);
    }
};

constexpr ColumnSlots columnSlots;

/** The butterflies of the column transforms: a, b become a + b and (a - b) w, for w = 1, -i and
    W32^m. The tables hold 1, 0 and -1 exactly, so that the product form gives the same values as
    the first two wherever the loops are not worth splitting. */
inline void plainButterfly (Lanes& ar, Lanes& ai, Lanes& br, Lanes& bi)
{
    const Lanes dr = ar - br, di = ai - bi;
    ar = ar + br;
    ai = ai + bi;
    br = dr;
    bi = di;
}

inline void quarterTurnButterfly (Lanes& ar, Lanes& ai, Lanes& br, Lanes& bi)
{
    const Lanes dr = ar - br, di = ai - bi;
    ar = ar + br;
    ai = ai + bi;
    br = di;
    bi = negated (dr);
}

inline void twiddleButterfly (Lanes& ar, Lanes& ai, Lanes& br, Lanes& bi, int m)
{
    const Lanes dr = ar - br, di = ai - bi;
    const Lanes wr = loadAligned (fftTables.columnTwiddleRe[m]), wi = loadAligned (fftTables.columnTwiddleIm[m]);
    ar = ar + br;
    ai = ai + bi;
    br = dr * wr - di * wi;
    bi = dr * wi + di * wr;
}

constexpr int eighthTurn = halfColumns / 4; // W32^4

/** The transform of the 128 samples whose first half is lowRe + i lowIm and second half
    highRe + i highIm (16-byte aligned), in natural order. With upperHalfOnly, only bins 64 .. 127
    are computed and written. */
template <bool upperHalfOnly>
void transform (const float* lowRe, const float* lowIm, const float* highRe, const float* highIm, ComplexBlock& out)
{
    // The five column stages in two passes over the columns, so that each vector is loaded and
    // stored twice instead of five times.
    constexpr int quarter = columnCount / 4;
    constexpr int octave = 8;
    ColumnBlock x;

    // Stages 16 and 8 apart, on columns j, j + 8 (first half) and j + 16, j + 24 (second half).
    for (int j = 0; j < quarter; ++j)
    {
        Lanes r0 = loadAligned (lowRe + laneCount * j), i0 = loadAligned (lowIm + laneCount * j);
        Lanes r1 = loadAligned (lowRe + laneCount * (j + quarter));
        Lanes i1 = loadAligned (lowIm + laneCount * (j + quarter));
        Lanes r2 = loadAligned (highRe + laneCount * j), i2 = loadAligned (highIm + laneCount * j);
        Lanes r3 = loadAligned (highRe + laneCount * (j + quarter));
        Lanes i3 = loadAligned (highIm + laneCount * (j + quarter));
        twiddleButterfly (r0, i0, r2, i2, j);
        twiddleButterfly (r1, i1, r3, i3, j + quarter);
        twiddleButterfly (r0, i0, r1, i1, 2 * j);
        twiddleButterfly (r2, i2, r3, i3, 2 * j);
        x.re[j] = r0;
        x.im[j] = i0;
        x.re[j + quarter] = r1;
        x.im[j + quarter] = i1;
        x.re[j + 2 * quarter] = r2;
        x.im[j + 2 * quarter] = i2;
        x.re[j + 3 * quarter] = r3;
        x.im[j + 3 * quarter] = i3;
    }

    // Stages 4, 2 and 1 apart, on each eight neighbouring columns.
    for (int g = 0; g < columnCount; g += octave)
    {
        Lanes* r = x.re + g;
        Lanes* i = x.im + g;

        plainButterfly (r[0], i[0], r[4], i[4]);
        twiddleButterfly (r[1], i[1], r[5], i[5], eighthTurn);
        quarterTurnButterfly (r[2], i[2], r[6], i[6]);
        twiddleButterfly (r[3], i[3], r[7], i[7], 3 * eighthTurn);

        for (int h = 0; h < octave; h += 4)
        {
            plainButterfly (r[h], i[h], r[h + 2], i[h + 2]);
            quarterTurnButterfly (r[h + 1], i[h + 1], r[h + 3], i[h + 3]);
        }

        for (int q = 0; q < octave; q += 2)
            plainButterfly (r[q], i[q], r[q + 1], i[q + 1]);
    }

    for (int a = 0; a < columnCount / laneCount; ++a)
    {
        Lanes ur[laneCount], ui[laneCount];

        for (int r = 0; r < laneCount; ++r)
        {
            const int k1 = laneCount * a + r;
            const int slot = columnSlots.slot[k1];
            const Lanes yr = x.re[slot], yi = x.im[slot];
            const Lanes wr = loadAligned (fftTables.laneTwiddleRe[k1]);
            const Lanes wi = loadAligned (fftTables.laneTwiddleIm[k1]);
            ur[r] = yr * wr - yi * wi;
            ui[r] = yr * wi + yi * wr;
        }

        // Lane r of vector n2 is now term n2 of bin k1 = 4 a + r.
        transpose (ur[0], ur[1], ur[2], ur[3]);
        transpose (ui[0], ui[1], ui[2], ui[3]);

        const Lanes s02r = ur[0] + ur[2], s02i = ui[0] + ui[2], s13r = ur[1] + ur[3], s13i = ui[1] + ui[3];
        const Lanes d02r = ur[0] - ur[2], d02i = ui[0] - ui[2], d13r = ur[1] - ur[3], d13i = ui[1] - ui[3];
        const int at = laneCount * a;

        if (! upperHalfOnly)
        {
            storeAligned (out.re + at, s02r + s13r);
            storeAligned (out.im + at, s02i + s13i);
            storeAligned (out.re + columnCount + at, d02r + d13i); // d02 - i d13
            storeAligned (out.im + columnCount + at, d02i - d13r);
        }

        storeAligned (out.re + 2 * columnCount + at, s02r - s13r);
        storeAligned (out.im + 2 * columnCount + at, s02i - s13i);
        storeAligned (out.re + 3 * columnCount + at, d02r - d13i); // d02 + i d13
        storeAligned (out.im + 3 * columnCount + at, d02i + d13r);
    }
}

/** From the transform z of u + i v, the half spectra 2 U and 2 V of the real signals u and v. The
    padding bins past the Nyquist bin are not written. */
void splitSpectra (const ComplexBlock& z, HalfSpectrum& u, HalfSpectrum& v)
{
    for (int j = 0; j < vectorBins; ++j)
    {
        const int k = laneCount * j;
        const Lanes zr = loadAligned (z.re + k), zi = loadAligned (z.im + k);
        Lanes nr, ni; // bins 128 - k, wrapping bin 0 onto itself

        if (j == 0)
        {
            nr = lanesOf (z.re[0], z.re[fftSize - 1], z.re[fftSize - 2], z.re[fftSize - 3]);
            ni = lanesOf (z.im[0], z.im[fftSize - 1], z.im[fftSize - 2], z.im[fftSize - 3]);
        }
        else
        {
            nr = reversed (loadUnaligned (z.re + fftSize - k - (laneCount - 1)));
            ni = reversed (loadUnaligned (z.im + fftSize - k - (laneCount - 1)));
        }

        storeAligned (u.re + k, zr + nr);
        storeAligned (u.im + k, zi - ni);
        storeAligned (v.re + k, zi + ni);
        storeAligned (v.im + k, nr - zr);
    }

    const float zr = z.re[nyquistBin], zi = z.im[nyquistBin];
    u.re[nyquistBin] = zr + zr;
    u.im[nyquistBin] = zi - zi;
    v.re[nyquistBin] = zi + zi;
    v.im[nyquistBin] = zr - zr;
}

using PartitionSpectra = HalfSpectrum[4]; // W, X, Y, Z

/** The products of the partitions summed bin by bin: common for W, X and Z, lateral for Y. */
struct SpectrumSums
{
    alignas (32) float commonRe[spectrumStride];
    alignas (32) float commonIm[spectrumStride];
    alignas (32) float lateralRe[spectrumStride];
    alignas (32) float lateralIm[spectrumStride];
};

/** sum += h x at bins k .. k + 3. */
inline void multiplyAdd (Lanes& sumRe, Lanes& sumIm, const HalfSpectrum& h, const HalfSpectrum& x, int k)
{
    const Lanes hr = loadAligned (h.re + k), hi = loadAligned (h.im + k);
    const Lanes xr = loadAligned (x.re + k), xi = loadAligned (x.im + k);
    sumRe = sumRe + (hr * xr - hi * xi);
    sumIm = sumIm + (hr * xi + hi * xr);
}

/** Partition p's filters times windows[p] added into the sums of the bins from k on, in the order
    that both vector widths share, and with it their bits: bin by bin the partitions in order, and
    in each W, X, then Z. */
template <auto multiplyAddAt, typename Vector>
SONARIUM_INLINE_INTO_AVX void addPartitions (Vector& commonRe,
                                             Vector& commonIm,
                                             Vector& lateralRe,
                                             Vector& lateralIm,
                                             const PartitionSpectra* filters,
                                             const PartitionSpectra* const* windows,
                                             int partitions,
                                             int k)
{
    for (int p = 0; p < partitions; ++p)
    {
        const auto& h = filters[p];
        const auto& x = *windows[p];
        multiplyAddAt (commonRe, commonIm, h[0], x[0], k);
        multiplyAddAt (commonRe, commonIm, h[1], x[1], k);
        multiplyAddAt (commonRe, commonIm, h[3], x[3], k);
        multiplyAddAt (lateralRe, lateralIm, h[2], x[2], k);
    }
}

/** The products of the partitions for bins 0 .. 67, four at a time. */
void accumulateProducts (const PartitionSpectra* filters,
                         const PartitionSpectra* const* windows,
                         int partitions,
                         SpectrumSums& sums)
{
    for (int j = 0; j < spectrumVectors; ++j)
    {
        const int k = laneCount * j;
        Lanes commonRe = broadcast (0.0f), commonIm = commonRe, lateralRe = commonRe, lateralIm = commonRe;
        addPartitions<multiplyAdd> (commonRe, commonIm, lateralRe, lateralIm, filters, windows, partitions, k);

        storeAligned (sums.commonRe + k, commonRe);
        storeAligned (sums.commonIm + k, commonIm);
        storeAligned (sums.lateralRe + k, lateralRe);
        storeAligned (sums.lateralIm + k, lateralIm);
    }
}

#if SONARIUM_AVX_DISPATCH
constexpr int avxLaneCount = 8;
static_assert (spectrumStride % avxLaneCount == 0, "whole AVX rows");

// The same products and sums eight bins at a time, for bins 0 .. 71: lane by lane the same
// operations in the same order (no fused multiply-add), so the bits are those of the four-lane
// version; the padding bins only add zeros.
__attribute__ ((target ("avx"))) inline void
    multiplyAddAvx (__m256& sumRe, __m256& sumIm, const HalfSpectrum& h, const HalfSpectrum& x, int k)
{
    const __m256 hr = _mm256_load_ps (h.re + k), hi = _mm256_load_ps (h.im + k);
    const __m256 xr = _mm256_load_ps (x.re + k), xi = _mm256_load_ps (x.im + k);
    sumRe = _mm256_add_ps (sumRe, _mm256_sub_ps (_mm256_mul_ps (hr, xr), _mm256_mul_ps (hi, xi)));
    sumIm = _mm256_add_ps (sumIm, _mm256_add_ps (_mm256_mul_ps (hr, xi), _mm256_mul_ps (hi, xr)));
}

__attribute__ ((target ("avx"))) void accumulateProductsAvx (const PartitionSpectra* filters,
                                                             const PartitionSpectra* const* windows,
                                                             int partitions,
                                                             SpectrumSums& sums)
{
    for (int k = 0; k < spectrumStride; k += avxLaneCount)
    {
        __m256 commonRe = _mm256_setzero_ps(), commonIm = commonRe, lateralRe = commonRe, lateralIm = commonRe;
        addPartitions<multiplyAddAvx> (commonRe, commonIm, lateralRe, lateralIm, filters, windows, partitions, k);

        _mm256_store_ps (sums.commonRe + k, commonRe);
        _mm256_store_ps (sums.commonIm + k, commonIm);
        _mm256_store_ps (sums.lateralRe + k, lateralRe);
        _mm256_store_ps (sums.lateralIm + k, lateralIm);
    }
}

bool detectAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
}

// Decided once during static initialisation, so that every thread takes the same path.
const bool avxAvailable = detectAvx();
#endif

void sumProducts (const PartitionSpectra* filters,
                  const PartitionSpectra* const* windows,
                  int partitions,
                  SpectrumSums& sums)
{
#if SONARIUM_AVX_DISPATCH
    if (avxAvailable)
    {
        accumulateProductsAvx (filters, windows, partitions, sums);
        return;
    }
#endif

    accumulateProducts (filters, windows, partitions, sums);
}

} // namespace

//==============================================================================
void prepareBinauralMemory (KernelState::BinauralMemory& memory, const float (&filters)[4][binauralTapCount])
{
    alignas (32) static constexpr float zeros[decodeBlockSize] {};
    memory.activePartitions = 0;

    for (int p = 0; p < partitionCount; ++p)
    {
        for (int c = 0; c < 4; ++c)
        {
            alignas (32) float taps[decodeBlockSize];
            bool nonZero = false;

            for (int n = 0; n < decodeBlockSize; ++n)
            {
                taps[n] = filters[c][decodeBlockSize * p + n];
                nonZero = nonZero || taps[n] != 0.0f;
            }

            if (nonZero)
                memory.activePartitions = p + 1;

            ComplexBlock x;
            transform<false> (taps, zeros, zeros, zeros, x);
            auto& spectrum = memory.filterSpectra[p][c];
            spectrum = {};

            for (int k = 0; k < spectrumBins; ++k)
            {
                spectrum.re[k] = x.re[k] * filterSpectrumScale;
                spectrum.im[k] = x.im[k] * filterSpectrumScale;
            }
        }
    }

    clearBinauralHistory (memory);
}

void clearBinauralHistory (KernelState::BinauralMemory& memory) noexcept
{
    std::memset (memory.recentInputs, 0, sizeof (memory.recentInputs));
    std::memset (memory.inputSpectra, 0, sizeof (memory.inputSpectra));
    memory.newestInput = 0;
}

void renderBinauralBlock (KernelState& state, const float* input, float* output)
{
    auto& memory = state.binaural;

    if (memory.activePartitions == 0)
    {
        // No coefficients installed, or all zero: nothing any history could contribute.
        for (int f = 0; f < decodeBlockSize; ++f)
            output[outputFrameStride * f] = output[outputFrameStride * f + 1] = 0.0f;

        return;
    }

    memory.newestInput = (memory.newestInput + partitionCount - 1) % partitionCount;

    // The new block by channel; with the previous one it makes the two-block windows of W + i X
    // and Y + i Z.
    auto& current = memory.recentInputs[memory.newestInput % 2];
    const auto& previous = memory.recentInputs[1 - memory.newestInput % 2];

    for (int f = 0; f < decodeBlockSize; f += laneCount)
    {
        Lanes w = loadUnaligned (input + inputFrameStride * f);
        Lanes x = loadUnaligned (input + inputFrameStride * (f + 1));
        Lanes y = loadUnaligned (input + inputFrameStride * (f + 2));
        Lanes z = loadUnaligned (input + inputFrameStride * (f + 3));
        transpose (w, x, y, z);
        storeAligned (current[0] + f, w);
        storeAligned (current[1] + f, x);
        storeAligned (current[2] + f, y);
        storeAligned (current[3] + f, z);
    }

    ComplexBlock wx, yz;
    transform<false> (previous[0], previous[1], current[0], current[1], wx);
    transform<false> (previous[2], previous[3], current[2], current[3], yz);

    auto& newest = memory.inputSpectra[memory.newestInput];
    splitSpectra (wx, newest[0], newest[1]);
    splitSpectra (yz, newest[2], newest[3]);

    // The ears differ only in the sign of Y: sum W, X and Z in one spectrum, Y in another. Bin by
    // bin, every partition adds in the same order wherever the ring stands.
    const int partitions = memory.activePartitions;
    const PartitionSpectra* windows[partitionCount];

    for (int p = 0; p < partitions; ++p)
        windows[p] = &memory.inputSpectra[(memory.newestInput + p) % partitionCount];

    SpectrumSums sums;
    sumProducts (memory.filterSpectra, windows, partitions, sums);

    // One inverse transform for both real signals: the conjugate of common + i lateral over the full
    // spectrum (bins past the Nyquist bin mirrored), put through the forward transform.
    ComplexBlock sum;

    for (int j = 0; j < vectorBins; ++j)
    {
        const int k = laneCount * j;
        const Lanes cr = loadAligned (sums.commonRe + k), ci = loadAligned (sums.commonIm + k);
        const Lanes lr = loadAligned (sums.lateralRe + k), li = loadAligned (sums.lateralIm + k);
        storeAligned (sum.re + k, cr - li);
        storeAligned (sum.im + k, negated (ci + lr));

        // Bins k .. k + 3 mirrored to 128 - k .. 125 - k; bin 0 has no mirror.
        if (j > 0)
        {
            storeUnaligned (sum.re + fftSize - k - (laneCount - 1), reversed (cr + li));
            storeUnaligned (sum.im + fftSize - k - (laneCount - 1), reversed (ci - lr));
        }
    }

    sum.re[nyquistBin] = sums.commonRe[nyquistBin] - sums.lateralIm[nyquistBin];
    sum.im[nyquistBin] = -(sums.commonIm[nyquistBin] + sums.lateralRe[nyquistBin]);

    for (int k = 1; k < laneCount; ++k)
    {
        sum.re[fftSize - k] = sums.commonRe[k] + sums.lateralIm[k];
        sum.im[fftSize - k] = sums.commonIm[k] - sums.lateralRe[k];
    }

    ComplexBlock signal;
    transform<true> (sum.re, sum.im, sum.re + decodeBlockSize, sum.im + decodeBlockSize, signal);

    // The second half of the window is the linear convolution of the new block (overlap-save):
    // W' + X' + Z' in the real part, -Y' in the imaginary part.
    const Lanes gain = broadcast (binauralOutputGain);

    for (int f = 0; f < decodeBlockSize; f += laneCount)
    {
        const Lanes front = loadAligned (signal.re + decodeBlockSize + f);
        const Lanes negatedSide = loadAligned (signal.im + decodeBlockSize + f);
        alignas (16) float left[laneCount], right[laneCount];
        storeAligned (left, (front - negatedSide) * gain);
        storeAligned (right, (front + negatedSide) * gain);

        for (int i = 0; i < laneCount; ++i)
        {
            output[outputFrameStride * (f + i)] = left[i];
            output[outputFrameStride * (f + i) + 1] = right[i];
        }
    }
}
