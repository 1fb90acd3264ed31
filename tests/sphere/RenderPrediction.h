#pragma once

// What a viewer should see where, worked out from the view's figures with the reference maths: the
// projection of scene points into the window, the lighting of the fixed pipeline, the blending of
// the translucent shell and the decals' pictures sampled as GL samples them.

#include "RenderHarness.h"
#include "SphereTestMaths.h"

#include <algorithm>

namespace prediction
{
using namespace reference;

constexpr double R = 0.9;

struct Colour
{
    double r, g, b;

    Colour operator+ (const Colour& o) const { return { r + o.r, g + o.g, b + o.b }; }
    Colour operator- (const Colour& o) const { return { r - o.r, g - o.g, b - o.b }; }
    Colour operator* (double s) const { return { r * s, g * s, b * s }; }
};

inline Colour toColour (const Frame::Rgb& p)
{
    return { (double) p.r, (double) p.g, (double) p.b };
}

/** The largest difference of one channel. */
inline double distance (const Colour& a, const Colour& b)
{
    return std::max ({ std::abs (a.r - b.r), std::abs (a.g - b.g), std::abs (a.b - b.b) });
}

constexpr Colour background { 14, 14, 13 }; // 0xff0e0e0d
constexpr Colour shellMaterial { 0.4 * 255, 0.5 * 255, 0.55 * 255 };
constexpr double shellAlpha = 0.3;
constexpr double decalGrey = 0.88;

/** The fixed pipeline's lighting of a surface with the given eye-space unit normal: global
        ambient 0.2 and light 1's ambient 0.3, light 0's diffuse 0.7 from the viewer's side (-z). */
inline double lightFactor (const Vec3& eyeNormal)
{
    return 0.5 + 0.7 * std::max (0.0, -eyeNormal[2]);
}

inline Colour lit (const Colour& material, double factor)
{
    return { std::min (255.0, material.r * factor),
             std::min (255.0, material.g * factor),
             std::min (255.0, material.b * factor) };
}

inline Mat3 modelFor (double yaw, double pitch, double roll)
{
    return multiply (baseOrientation(), multiply (rotationX (-pitch), multiply (rotationY (-yaw), rotationZ (-roll))));
}

/** From eye space (the identity projection) to window pixels, y from the bottom. */
struct Projection
{
    Mat3 model;
    juce::Rectangle<int> viewport;

    Vec3 eye (const Vec3& scenePoint) const { return mapVector (model, scenePoint); }

    juce::Point<double> toWindow (const Vec3& eyePoint) const
    {
        const double size = viewport.getWidth();
        return { viewport.getX() + (eyePoint[0] + 1.0) * 0.5 * size,
                 viewport.getY() + (eyePoint[1] + 1.0) * 0.5 * size };
    }

    juce::Point<double> eyeOfPixel (int x, int y) const
    {
        const double size = viewport.getWidth();
        return { (x + 0.5 - viewport.getX()) / size * 2.0 - 1.0, (y + 0.5 - viewport.getY()) / size * 2.0 - 1.0 };
    }

    juce::Point<int> pixelOf (const Vec3& scenePoint) const
    {
        const auto w = toWindow (eye (scenePoint));
        return { (int) std::floor (w.x), (int) std::floor (w.y) };
    }
};

/** The shell's lit colour at a pixel well inside the globe's outline (the tessellation's
        per-vertex lighting differs from the sphere's by far less than a level there). */
inline Colour shellAt (const Projection& projection, int x, int y)
{
    const auto e = projection.eyeOfPixel (x, y);
    const double nz = -std::sqrt (std::max (0.0, 1.0 - (e.x * e.x + e.y * e.y) / (R * R)));
    return lit (shellMaterial, lightFactor ({ 0, 0, nz }));
}

/** The globe with nothing behind it but the background. */
inline Colour emptyShellAt (const Projection& projection, int x, int y)
{
    return shellAt (projection, x, y) * shellAlpha + background * (1.0 - shellAlpha);
}

inline bool wellInsideGlobe (const Projection& projection, int x, int y, double fraction = 0.85)
{
    const auto e = projection.eyeOfPixel (x, y);
    return e.x * e.x + e.y * e.y < (fraction * R) * (fraction * R);
}

/** A picture as GL holds it after JUCE uploads it: premultiplied, its rows turned upside down
        (texture coordinate t = 0 is the picture's bottom row), sampled linearly, clamped at the
        edges. Channels 0..255. */
struct Picture
{
    explicit Picture (const juce::Image& image)
        : width (image.getWidth())
        , height (image.getHeight())
        , texels ((size_t) width * (size_t) height)
    {
        const auto argb = image.convertedToFormat (juce::Image::ARGB);
        const juce::Image::BitmapData data (argb, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto* p = (const juce::PixelARGB*) data.getPixelPointer (x, y);
                texels[(size_t) ((height - 1 - y) * width + x)] = { (double) p->getRed(),
                                                                    (double) p->getGreen(),
                                                                    (double) p->getBlue(),
                                                                    (double) p->getAlpha() };
            }
        }
    }

    /** Premultiplied colour and alpha at texture coordinates (s, t). */
    std::pair<Colour, double> sample (double s, double t) const
    {
        const double u = s * width - 0.5;
        const double v = t * height - 0.5;
        const int i0 = (int) std::floor (u);
        const int j0 = (int) std::floor (v);
        const double fu = u - i0;
        const double fv = v - j0;
        Colour colour { 0, 0, 0 };
        double alpha = 0;

        for (int dj = 0; dj < 2; ++dj)
        {
            for (int di = 0; di < 2; ++di)
            {
                const int i = std::clamp (i0 + di, 0, width - 1);
                const int j = std::clamp (j0 + dj, 0, height - 1);
                const double weight = (di == 0 ? 1.0 - fu : fu) * (dj == 0 ? 1.0 - fv : fv);
                const auto& texel = texels[(size_t) (j * width + i)];
                colour = colour + Colour { texel[0], texel[1], texel[2] } * weight;
                alpha += texel[3] * weight;
            }
        }

        return { colour, alpha };
    }

    int width, height;
    std::vector<std::array<double, 4>> texels;
};

/** A square decal of the view, placed and oriented from its figures alone: centre on the
        direction at the radius, first tangent U = P x Y (P x Z on the vertical axis), second
        V = P x U, texture coordinate (0, 1) at P - hU - wV. */
struct Decal
{
    Decal (const Vec3& direction, double size, double radius)
    {
        centre = normalised (direction) * radius;
        const bool vertical = std::abs (centre[0]) <= 1.0e-5 && std::abs (centre[2]) <= 1.0e-5;
        u = normalised (cross (centre, vertical ? Vec3 { 0, 0, 1 } : Vec3 { 0, 1, 0 }));
        v = normalised (cross (centre, u));
        half = R * size * 0.5;
    }

    Vec3 at (double s, double t) const { return centre + u * ((2 * s - 1) * half) + v * ((1 - 2 * t) * half); }

    Vec3 centre, u, v;
    double half;
};

/** Where a decal lands in the window and which texture coordinate each pixel centre takes. */
struct DecalOnScreen
{
    DecalOnScreen (const Decal& decal, const Projection& projection)
    {
        origin = projection.toWindow (projection.eye (decal.at (0, 0)));
        const auto sEnd = projection.toWindow (projection.eye (decal.at (1, 0)));
        const auto tEnd = projection.toWindow (projection.eye (decal.at (0, 1)));
        sAxis = sEnd - origin;
        tAxis = tEnd - origin;
        determinant = sAxis.x * tAxis.y - sAxis.y * tAxis.x;
        facingViewer = projection.eye (decal.centre)[2] < 0.0;
        eyeNormal = projection.eye (normalised (decal.centre));
    }

    /** The texture coordinates of a pixel's centre. */
    std::pair<double, double> texCoordsOf (int x, int y) const
    {
        const double dx = x + 0.5 - origin.x;
        const double dy = y + 0.5 - origin.y;
        return { (dx * tAxis.y - dy * tAxis.x) / determinant, (sAxis.x * dy - sAxis.y * dx) / determinant };
    }

    /** The pixels whose centres lie inside the quad, at least `margin` pixels from its edges
            (where rasterisation and filtering at the border make any prediction uncertain). */
    std::vector<juce::Point<int>> interiorPixels (double margin = 2.5) const
    {
        const double sMargin = margin / std::max (1.0, std::abs (determinant) / tAxis.getDistanceFromOrigin());
        const double tMargin = margin / std::max (1.0, std::abs (determinant) / sAxis.getDistanceFromOrigin());
        const auto corners = { origin, origin + sAxis, origin + tAxis, origin + sAxis + tAxis };
        double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;

        for (const auto& c : corners)
        {
            left = std::min (left, c.x);
            right = std::max (right, c.x);
            bottom = std::min (bottom, c.y);
            top = std::max (top, c.y);
        }

        std::vector<juce::Point<int>> pixels;

        for (int y = (int) std::floor (bottom); y <= (int) std::ceil (top); ++y)
        {
            for (int x = (int) std::floor (left); x <= (int) std::ceil (right); ++x)
            {
                const auto [s, t] = texCoordsOf (x, y);

                if (s >= sMargin && s <= 1.0 - sMargin && t >= tMargin && t <= 1.0 - tMargin)
                    pixels.push_back ({ x, y });
            }
        }

        return pixels;
    }

    juce::Point<double> origin, sAxis, tAxis;
    double determinant = 0;
    bool facingViewer = false;
    Vec3 eyeNormal {};
};

/** A decal's pixel as the view draws it over `without` (the same frame without that decal).
        Facing the viewer, the near pass lays it on top of everything. Facing away, the far pass
        draws it behind the shell, so the shell's 30 % are blended over it. */
inline Colour decalPixel (const DecalOnScreen& decal,
                          const Picture& picture,
                          const Projection& projection,
                          int x,
                          int y,
                          const Colour& without)
{
    const auto [s, t] = decal.texCoordsOf (x, y);
    const auto [premultiplied, alpha255] = picture.sample (s, t);
    const double alpha = alpha255 / 255.0;
    const auto vertexColour = std::min (1.0, decalGrey * lightFactor (decal.eyeNormal));
    const auto drawn = premultiplied * (vertexColour * alpha);

    if (decal.facingViewer)
        return drawn + without * (1.0 - alpha);

    const auto shell = shellAt (projection, x, y) * shellAlpha;
    const auto behind = (without - shell) * (1.0 / (1.0 - shellAlpha));
    return shell + (drawn + behind * (1.0 - alpha)) * (1.0 - shellAlpha);
}

/** How well a frame matches a prediction over a set of pixels. */
struct Match
{
    int pixels = 0;
    double meanError = 0; // of the largest channel difference
    double withinTolerance = 0; // fraction of pixels within it
    double largestChange = 0; // the most the prediction differs from the frame without the decal
};
} // namespace prediction
