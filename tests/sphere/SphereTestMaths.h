#pragma once

// Reference maths for the sphere's tests, in double precision and written from the textbook forms,
// independent of the scene's own code.

#include <array>
#include <cmath>

namespace reference
{
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<std::array<double, 3>, 3>; // [row][column]

constexpr double pi = 3.14159265358979323846;

inline Vec3 operator+ (const Vec3& a, const Vec3& b)
{
    return { a[0] + b[0], a[1] + b[1], a[2] + b[2] };
}
inline Vec3 operator- (const Vec3& a, const Vec3& b)
{
    return { a[0] - b[0], a[1] - b[1], a[2] - b[2] };
}
inline Vec3 operator* (const Vec3& a, double s)
{
    return { a[0] * s, a[1] * s, a[2] * s };
}
inline double dot (const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline double length (const Vec3& a)
{
    return std::sqrt (dot (a, a));
}
inline Vec3 normalised (const Vec3& a)
{
    return a * (1.0 / length (a));
}

inline Vec3 cross (const Vec3& a, const Vec3& b)
{
    return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
}

inline Mat3 multiply (const Mat3& a, const Mat3& b)
{
    Mat3 m {};

    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                m[(size_t) r][(size_t) c] += a[(size_t) r][(size_t) k] * b[(size_t) k][(size_t) c];

    return m;
}

inline Vec3 mapVector (const Mat3& m, const Vec3& v)
{
    return { dot (m[0], v), dot (m[1], v), dot (m[2], v) };
}

inline Mat3 rotationX (double t)
{
    return { { { 1, 0, 0 }, { 0, std::cos (t), -std::sin (t) }, { 0, std::sin (t), std::cos (t) } } };
}

inline Mat3 rotationY (double t)
{
    return { { { std::cos (t), 0, std::sin (t) }, { 0, 1, 0 }, { -std::sin (t), 0, std::cos (t) } } };
}

inline Mat3 rotationZ (double t)
{
    return { { { std::cos (t), -std::sin (t), 0 }, { std::sin (t), std::cos (t), 0 }, { 0, 0, 1 } } };
}

/** A rotation about an arbitrary axis as a change of basis: into a frame whose Z is the axis,
        a rotation about Z there, and back. */
inline Mat3 rotationAbout (const Vec3& axis, double angle)
{
    const auto k = normalised (axis);
    const Vec3 helper = std::abs (k[0]) < 0.9 ? Vec3 { 1, 0, 0 } : Vec3 { 0, 1, 0 };
    const auto a = normalised (cross (helper, k));
    const auto b = cross (k, a);
    const Mat3 toFrame { { a, b, k } }; // rows: the frame's axes
    const Mat3 fromFrame { { { a[0], b[0], k[0] }, { a[1], b[1], k[1] }, { a[2], b[2], k[2] } } };
    return multiply (fromFrame, multiply (rotationZ (angle), toFrame));
}

/** The base orientation of the view: -33.3 degrees about X after 225 degrees about Y. */
inline Mat3 baseOrientation()
{
    return multiply (rotationX (-0.581194639), rotationY (3.92699075));
}

/** The scene's column-major 4 x 4 matrix, upper 3 x 3 as [row][column]. */
inline Mat3 fromColumnMajor (const float* m)
{
    Mat3 r {};

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r[(size_t) row][(size_t) column] = m[column * 4 + row];

    return r;
}

inline Vec3 toVec (const float* v)
{
    return { v[0], v[1], v[2] };
}
inline Vec3 toVec (const std::array<float, 3>& v)
{
    return { v[0], v[1], v[2] };
}
} // namespace reference
