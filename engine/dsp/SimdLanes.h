/*
 * Does float arithmetic four values at a time: samples are loaded into Lanes, combined with the
 * operators, rearranged by reversed or transpose, and stored back. Each function of the SSE2
 * branch has a counterpart of the same name in the plain branch, so calling code needs no test of
 * the target, and a change to one branch has to be matched in the other.
 */
#pragma once

#include <utility>

#if defined(__SSE2__)
    #include <immintrin.h>
#endif

// Four-lane vectors for the binaural convolution: SSE2 where the target has it, otherwise plain
// arrays running the same operations lane by lane (no fused multiply-add in either), so that both
// builds give the same bits. Internal to the convolution; nothing else includes this.

namespace simd
{

#if defined(__SSE2__)
struct Lanes
{
    __m128 v;
};

inline Lanes operator+ (Lanes a, Lanes b)
{
    return { _mm_add_ps (a.v, b.v) };
}
inline Lanes operator- (Lanes a, Lanes b)
{
    return { _mm_sub_ps (a.v, b.v) };
}
inline Lanes operator* (Lanes a, Lanes b)
{
    return { _mm_mul_ps (a.v, b.v) };
}
inline Lanes negated (Lanes a)
{
    // Flips the sign bit alone, so +0 becomes -0, just as the unary minus of the plain branch
    // does; subtracting from zero would give +0.
    return { _mm_xor_ps (a.v, _mm_set1_ps (-0.0f)) };
}
inline Lanes broadcast (float x)
{
    return { _mm_set1_ps (x) };
}
inline Lanes lanesOf (float a, float b, float c, float d)
{
    return { _mm_setr_ps (a, b, c, d) };
}
inline Lanes loadAligned (const float* p)
{
    // p must be 16-byte aligned, or this load faults.
    return { _mm_load_ps (p) };
}
inline Lanes loadUnaligned (const float* p)
{
    return { _mm_loadu_ps (p) };
}
inline void storeAligned (float* p, Lanes a)
{
    _mm_store_ps (p, a.v);
}
inline void storeUnaligned (float* p, Lanes a)
{
    _mm_storeu_ps (p, a.v);
}
inline Lanes reversed (Lanes a)
{
    // _MM_SHUFFLE names the source lanes from the highest result lane down: result lane 3 takes
    // lane 0, so (1, 2, 3, 4) becomes (4, 3, 2, 1).
    return { _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (0, 1, 2, 3)) };
}
inline void transpose (Lanes& a, Lanes& b, Lanes& c, Lanes& d)
{
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
}
#else
struct Lanes
{
    float v[4];
};

template <typename Operation>
Lanes eachLane (Lanes a, Lanes b, Operation operation)
{
    return { { operation (a.v[0], b.v[0]),
               operation (a.v[1], b.v[1]),
               operation (a.v[2], b.v[2]),
               operation (a.v[3], b.v[3]) } };
}

inline Lanes operator+ (Lanes a, Lanes b)
{
    return eachLane (a, b, [] (float x, float y) { return x + y; });
}
inline Lanes operator- (Lanes a, Lanes b)
{
    return eachLane (a, b, [] (float x, float y) { return x - y; });
}
inline Lanes operator* (Lanes a, Lanes b)
{
    return eachLane (a, b, [] (float x, float y) { return x * y; });
}
inline Lanes negated (Lanes a)
{
    return { { -a.v[0], -a.v[1], -a.v[2], -a.v[3] } };
}
inline Lanes broadcast (float x)
{
    return { { x, x, x, x } };
}
inline Lanes lanesOf (float a, float b, float c, float d)
{
    return { { a, b, c, d } };
}
inline Lanes loadUnaligned (const float* p)
{
    return { { p[0], p[1], p[2], p[3] } };
}
inline Lanes loadAligned (const float* p)
{
    // Alignment makes no difference here; a misaligned pointer shows up only in the SSE2 build.
    return loadUnaligned (p);
}
inline void storeUnaligned (float* p, Lanes a)
{
    std::memcpy (p, a.v, sizeof (a.v));
}
inline void storeAligned (float* p, Lanes a)
{
    storeUnaligned (p, a);
}
inline Lanes reversed (Lanes a)
{
    return { { a.v[3], a.v[2], a.v[1], a.v[0] } };
}

inline void transpose (Lanes& a, Lanes& b, Lanes& c, Lanes& d)
{
    Lanes* rows[4] = { &a, &b, &c, &d };

    // Visits only the pairs above the diagonal; going over all sixteen would swap each pair back
    // again.
    for (int row = 0; row < 4; ++row)
        for (int column = row + 1; column < 4; ++column)
            std::swap (rows[row]->v[column], rows[column]->v[row]);
}
#endif

constexpr int laneCount = 4;
} // namespace simd
