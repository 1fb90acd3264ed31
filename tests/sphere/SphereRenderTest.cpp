// The view drawn with OpenGL on the virtual display, read back after each frame and checked against
// what a viewer should see: the background, the translucent shell, the rings, the letters, the
// speaker arrows of each layout and the two microphone markers.
//
// SONARIUM_SPHERE_PICTURES=folder keeps the frames and screenshots of the display as PNG files.

#include "CaseName.h"
#include "GlxSupport.h"
#include "RenderPrediction.h"

#include <gtest/gtest.h>

using namespace prediction;

namespace
{
// llvmpipe's 8-bit blending and filtering against the double-precision prediction.
constexpr double pixelTolerance = 8.0;
// The mean limit works together with the fraction below: 5 percent of the pixels may miss the
// 8-unit tolerance, as at blurred edges, but a slight shift over the whole decal still raises the
// mean above 3.
constexpr double meanTolerance = 3.0;
constexpr double requiredFraction = 0.95;

// Order L, R, B, F, the same index as LetterCase::letter and scene.letters. The vectors are not
// unit length, so code that measures with them must normalise first. In the base orientation +x
// (L) appears on the left of the picture.
const Vec3 letterDirections[4] = { { 1, 0.1, 0.15 }, { -1, 0.1, -0.15 }, { -0.15, 0.1, 1 }, { 0.15, 0.1, -1 } };
constexpr double letterSize = 0.175;
constexpr double micMarkerSize = 0.35;

// Two microphone directions on the side of the globe that faces the viewer in the base
// orientation, the left one on the left of the picture.
constexpr float micElevation = 0.58f;
constexpr float leftMicAzimuth = -2.88f;
constexpr float rightMicAzimuth = -1.83f;

// Gives a unit vector. Elevation 0 and azimuth 0 point along -z, azimuth pi/2 along +x, and
// positive elevation lifts towards +y. The left marker's angles (0.58, -2.88) give about (-0.22,
// 0.55, 0.81).
Vec3 micDirection (double elevation, double azimuth)
{
    return { std::cos (elevation) * std::sin (azimuth),
             std::sin (elevation),
             -std::cos (elevation) * std::cos (azimuth) };
}

/** Compares a frame with a prediction over a decal's interior. */
template <typename Predict>
Match matchOver (const std::vector<juce::Point<int>>& pixels, const Frame& with, const Frame& without, Predict predict)
{
    // The frame without the decal supplies the colour that the prediction blends over, so both
    // frames must share the orientation, size and other contents. A difference elsewhere in the
    // scene would be counted as an error of the decal.
    Match match;
    double errorSum = 0;
    int within = 0;

    for (const auto& p : pixels)
    {
        // Pixels off the frame are skipped and not counted, so a decal partly outside it is judged
        // on its visible part.
        if (p.x < 0 || p.y < 0 || p.x >= with.width || p.y >= with.height)
            continue;

        const auto before = toColour (without.at (p.x, p.y));
        const auto expected = predict (p.x, p.y, before);
        const double error = distance (toColour (with.at (p.x, p.y)), expected);
        errorSum += error;
        within += error <= pixelTolerance ? 1 : 0;
        // This measures the predicted change, not the drawn one: a fully transparent picture
        // leaves it near 0, and expectDrawn then rejects the comparison as meaningless.
        match.largestChange = std::max (match.largestChange, distance (expected, before));
        ++match.pixels;
    }

    // With no pixels compared, the huge error and zero fraction make the match fail instead of
    // passing as a perfect one.
    match.meanError = match.pixels > 0 ? errorSum / match.pixels : 1e9;
    match.withinTolerance = match.pixels > 0 ? (double) within / match.pixels : 0;
    return match;
}

// Judges a result of matchOver. The pixel count guards against a decal seen so narrowly that a
// handful of pixels would decide; what names the decal in the failure message.
void expectDrawn (const Match& match, const char* what)
{
    EXPECT_GT (match.pixels, 100) << what;
    EXPECT_LE (match.meanError, meanTolerance) << what;
    EXPECT_GE (match.withinTolerance, requiredFraction) << what;
    // The picture must change what is seen, or nothing was tested.
    EXPECT_GE (match.largestChange, 30.0) << what;
}
} // namespace

// Gives each test its own 400 by 400 window with a frame already drawn, and checks for OpenGL
// errors at the end. The helpers use that window and are valid only once SetUp has succeeded.
class SphereRenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, but TearDown still runs, with
        // window null if the failure came before the window was made.
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr)
            << "the rendering tests need an X display: run them under tools/with-display";
        ASSERT_TRUE (openGLContextCanBeCreated()) << "the display offers no OpenGL";
        window = std::make_unique<SphereWindow> (400, 400, juce::Rectangle<int> (0, 0, 400, 400));
        // Waiting for a frame also makes sure that getLastViewport() has a real value before
        // projection() uses it.
        ASSERT_TRUE (runUntil ([this] { return sphere().drawnFrames.load() > 0; })) << "the view never drew a frame";
    }

    void TearDown() override
    {
        if (window != nullptr)
        {
            // The error counters belong to the sphere, so they are read before the window is
            // destroyed.
            EXPECT_EQ (sphere().glErrors.load(), 0) << "last GL error " << sphere().lastGlError.load();
            window.reset();
        }
    }

    CapturingSphere& sphere() { return window->sphere; }

    // Builds the prediction's view from angles passed in, not from those set on the sphere: a test
    // that turns the globe must pass the same angles here.
    Projection projection (double yaw = 0, double pitch = 0, double roll = 0)
    {
        return { modelFor (yaw, pitch, roll), sphere().getLastViewport() };
    }

    /** The frame drawn with one of the scene's meshes taken out. */
    Frame frameWithout (const std::vector<std::unique_ptr<SceneMesh>*>& meshes)
    {
        // Owns the meshes while they are out of the scene, so they are not destroyed and the same
        // objects go back.
        std::vector<std::unique_ptr<SceneMesh>> kept;

        {
            // The lock covers only the moves and is released before the capture. Moving leaves
            // null pointers in the scene, which is what takes the meshes out of the picture.
            const juce::ScopedLock sl (sphere().scene.lock);

            for (auto* mesh : meshes)
                kept.push_back (std::move (*mesh));
        }

        auto frame = captureFrame (sphere());

        {
            // kept was filled in the order of meshes, so the running index returns each mesh to
            // the slot it came from.
            const juce::ScopedLock sl (sphere().scene.lock);
            size_t i = 0;

            for (auto* mesh : meshes)
                *mesh = std::move (kept[i++]);
        }

        return frame;
    }

    std::unique_ptr<SphereWindow> window;
};

TEST_F (SphereRenderTest, BackgroundAtTheCornersAndTheTranslucentShellInside)
{
    const auto frame = captureFrame (sphere());
    keepPicture (frame, "base-layout0");
    ASSERT_EQ (frame.width, 400);
    ASSERT_EQ (frame.height, 400);
    EXPECT_EQ (sphere().getLastViewport(), juce::Rectangle<int> (0, 0, 400, 400));

    // The point (20, 200) is no corner: it lies on the middle row, a tenth of the half width from
    // the left edge, where the viewport is still outside the globe's outline.
    for (const auto& corner : { juce::Point<int> (0, 0), { 399, 0 }, { 0, 399 }, { 399, 399 }, { 20, 200 } })
        EXPECT_LE (distance (toColour (frame.at (corner.x, corner.y)), background), 1.0) << corner.toString();

    // Inside the globe's outline the shell covers everything; most of it has nothing behind.
    const auto view = projection();
    // Points are sampled on a grid of 10 pixels, and those near the outline are left out by
    // wellInsideGlobe, as edge pixels mix shell and background.
    int inside = 0;
    int plainShell = 0;

    for (int y = 10; y < 400; y += 10)
    {
        for (int x = 10; x < 400; x += 10)
        {
            if (! wellInsideGlobe (view, x, y))
                continue;

            ++inside;
            const auto seen = toColour (frame.at (x, y));
            EXPECT_GE (distance (seen, background), 8.0) << "uncovered at " << x << ", " << y;
            // Counts points matching the shell with nothing but background behind it. Rings,
            // letters and arrows make the others differ, so this is a count to check later, not a
            // condition on the single point.
            plainShell += distance (seen, emptyShellAt (view, x, y)) <= 3.0 ? 1 : 0;
        }
    }

    // The minimum keeps the checks in the loop from passing because too few points were tested.
    EXPECT_GT (inside, 700);
    EXPECT_GT (plainShell, inside / 2);
}

TEST_F (SphereRenderTest, FirstFrameReadsTheMarkersOfANewContentBack)
{
    // No marker is placed here, so the angles must come from the new content itself: elevation 0
    // and azimuth plus and minus pi/4 (0.7854). The wait lets a frame write them back.
    waitForDrawnFrames (sphere());
    EXPECT_NEAR (sphere().scene.leftMicElevation.load(), 0.0, 1.0e-5);
    EXPECT_NEAR (sphere().scene.leftMicAzimuth.load(), 0.7854, 1.0e-4);
    EXPECT_NEAR (sphere().scene.rightMicElevation.load(), 0.0, 1.0e-5);
    EXPECT_NEAR (sphere().scene.rightMicAzimuth.load(), -0.7854, 1.0e-4);
}

//==============================================================================
struct OrientationCase
{
    const char* name;
    double yaw, pitch, roll;
    friend void PrintTo (const OrientationCase& c, std::ostream* stream) { *stream << c.name; }
};

// The parameter interface is added beside SphereRenderTest because that fixture is a plain
// testing::Test and already supplies the window.
class RingRenderTest
    : public SphereRenderTest
    , public testing::WithParamInterface<OrientationCase>
{
};

// For each ring the test searches for the point that faces the viewer most and is free of decals,
// then compares that single pixel with the lit ring colour.
TEST_P (RingRenderTest, RingsLieWhereTheOrientationPutsThem)
{
    const auto& o = GetParam();
    sphere().setOrientation (o.yaw, o.pitch, o.roll);
    const auto frame = captureFrame (sphere());
    keepPicture (frame, juce::String ("rings-") + o.name);
    const auto view = projection (o.yaw, o.pitch, o.roll);

    // Each ring where it faces the viewer most, away from the decals that are drawn over it.
    const Vec3 axes[3] = { { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 1 } };
    // Half intensity in one channel, 0.5 * 255. The order follows axes: the ring around y is red,
    // around x green and around z blue.
    const Colour colours[3] = { { 127.5, 0, 0 }, { 0, 127.5, 0 }, { 0, 0, 127.5 } };
    std::vector<Vec3> decals (std::begin (letterDirections), std::end (letterDirections));
    // Adds both ends of the three axes, where dots are drawn, to the letter directions that the
    // search must avoid.
    decals.insert (decals.end(), { { 0, 1, 0 }, { 1, 0, 0 }, { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, 1 }, { 0, 0, -1 } });

    for (size_t ring = 0; ring < 3; ++ring)
    {
        // The fixed vector is parallel to none of the axes, so the cross product is not zero. a
        // and b are then perpendicular unit vectors in the ring's plane, and a * cos + b * sin
        // runs once around the ring.
        const auto a = normalised (cross (axes[ring], { 0.3, 0.5, 0.7 }));
        const auto b = cross (axes[ring], a);
        Vec3 best {};
        double bestFacing = 0;

        // The band must show at least three pixels wide there.
        const auto halfWidth = view.eye (axes[ring] * (0.5 * 0.035 * R));
        // The viewport's 400 pixels span two eye units, hence 200 pixels per unit. Only x and y
        // count, so a band seen edge-on comes out thin.
        const double halfWidthPixels = 200.0 * std::hypot (halfWidth[0], halfWidth[1]);

        // Steps of a tenth of a degree. The width is the same for the whole ring, so a band under
        // three pixels skips the search entirely, leaves bestFacing at 0 and fails the assertion
        // below.
        for (int step = 0; step < 3600 && halfWidthPixels >= 1.5; ++step)
        {
            const double angle = 2 * pi * step / 3600.0;
            const auto direction = a * std::cos (angle) + b * std::sin (angle);
            bool clear = true;

            // The distance is the chord between unit vectors; 0.3 keeps the point about 17 degrees
            // from a decal's centre.
            for (const auto& d : decals)
                clear = clear && length (normalised (d) - direction) > 0.3;

            // The viewer is on the negative z side in eye space, so this is 1 for a point facing
            // straight at it, 0 on the outline and negative behind.
            const double facing = -view.eye (direction)[2];

            if (clear && facing > bestFacing)
            {
                bestFacing = facing;
                best = direction;
            }
        }

        // At 0.25 the surface is turned about 75 degrees from the viewer; beyond that a ring point
        // would sit too near the outline for a reliable pixel.
        ASSERT_GT (bestFacing, 0.25) << "ring " << ring;
        const auto pixel = view.pixelOf (best * R);
        // The chosen point is on the near side, so the lit colour is expected as it is, without
        // the share of shell that is mixed over the arrows.
        const auto expected = lit (colours[ring], lightFactor (view.eye (best)));
        EXPECT_LE (distance (toColour (frame.at (pixel.x, pixel.y)), expected), 6.0)
            << "ring " << ring << " at " << pixel.toString();
    }
}

// The quarter turn tests yaw alone; the last case combines the three angles, so an error in their
// order or signs moves the rings.
INSTANTIATE_TEST_SUITE_P (Orientations,
                          RingRenderTest,
                          testing::Values (OrientationCase { "base", 0, 0, 0 },
                                           OrientationCase { "yawQuarterTurn", pi / 2, 0, 0 },
                                           OrientationCase { "turnedPitchedAndRolled", 0.4, -0.3, 0.3 }),
                          caseName<OrientationCase>);

//==============================================================================
struct LetterCase
{
    const char* name;
    int letter; // L, R, B, F
    double yaw;
    // False means that the letter is on the far side and is seen through the shell.
    bool facesViewer;
    bool onTheRight, atTheTop; // where in the picture
    friend void PrintTo (const LetterCase& c, std::ostream* stream) { *stream << c.name; }
};

class LetterRenderTest
    : public SphereRenderTest
    , public testing::WithParamInterface<LetterCase>
{
};

// Takes the same view with and without one letter, so the difference between the frames is that
// letter alone, then checks both its place in the picture and its pixels.
TEST_P (LetterRenderTest, LetterIsDrawnWhereTheMathsPutsIt)
{
    const auto& c = GetParam();
    sphere().setOrientation (c.yaw, 0, 0);
    const auto with = captureFrame (sphere());
    const auto without = frameWithout ({ &sphere().scene.letters[(size_t) c.letter] });
    keepPicture (with, juce::String ("letter-") + c.name);

    const auto view = projection (c.yaw);
    const DecalOnScreen decal (Decal (letterDirections[c.letter], letterSize, R), view);
    EXPECT_EQ (decal.facingViewer, c.facesViewer);

    // Half of both edge vectors from the origin is the middle of the decal in window pixels. Row 0
    // is at the bottom, so y above 200 is the upper half.
    const auto centre = decal.origin + (decal.sAxis + decal.tAxis) * 0.5;
    EXPECT_EQ (centre.x > 200, c.onTheRight);
    EXPECT_EQ (centre.y > 200, c.atTheTop);

    // Adding the letter index relies on the four letter pictures being consecutive in the order L,
    // R, B, F.
    const Picture picture (sphere().scene.pictures[(size_t) (SphereScene::letterLPicture + c.letter)]);
    const auto match = matchOver (decal.interiorPixels(),
                                  with,
                                  without,
                                  [&] (int x, int y, const Colour& before)
                                  { return decalPixel (decal, picture, view, x, y, before); });
    expectDrawn (match, c.name);
}

// The two turned cases can be checked against the unturned ones: after a quarter turn the front
// letter has the place the left one had, behind at the upper left, and the left letter has that of
// the back one, in front at the lower left.
INSTANTIATE_TEST_SUITE_P (Letters,
                          LetterRenderTest,
                          testing::Values (LetterCase { "frontBehindTheShell", 3, 0, false, true, true },
                                           LetterCase { "leftBehindTheShell", 0, 0, false, false, true },
                                           LetterCase { "rightInFront", 1, 0, true, true, false },
                                           LetterCase { "backInFront", 2, 0, true, false, false },
                                           LetterCase { "frontTurnedToTheLeft", 3, pi / 2, false, false, true },
                                           LetterCase { "leftTurnedToTheFront", 0, pi / 2, true, false, false }),
                          caseName<LetterCase>);

//==============================================================================
struct ArrowCase
{
    const char* name;
    MarkerLayout layout;
    // Five numbers per arrow: dx, dz, then red, green and blue from 0 to 1, scaled by 255 in the
    // test. The directions need not be unit length.
    std::vector<std::array<double, 5>> arrows; // dx, dz and colour of the arrows drawn
    std::vector<std::array<double, 2>> absent; // directions of arrows not drawn
    friend void PrintTo (const ArrowCase& c, std::ostream* stream) { *stream << c.name; }
};

class ArrowRenderTest
    : public SphereRenderTest
    , public testing::WithParamInterface<ArrowCase>
{
};

// Compares arrow heads with a blend of shell and arrow colour for arrows that belong to the
// layout, and with the arrow-free frame for those that do not.
TEST_P (ArrowRenderTest, LayoutShowsItsArrowsAndNoOthers)
{
    const auto& c = GetParam();
    auto& scene = sphere().scene;

    // The microphone markers (drawn in layout 2) out of the way, at the bottom of the globe.
    scene.placeLeftMicMarker (-1.4f, 0.5f);
    // An elevation of -1.4 radians is about 80 degrees below the horizon, well away from the
    // arrows.
    scene.placeRightMicMarker (-1.4f, -0.5f);

    // Five arrows first, so that every layout has something to take away; the same frame without
    // any arrow tells which pixels show nothing but the shell.
    scene.setSpeakerMarkers (1);
    // Holds the addresses of the scene's own pointers, because frameWithout empties those slots
    // and fills them again.
    std::vector<std::unique_ptr<SceneMesh>*> allArrows;

    for (auto& arrow : scene.speakerMarkers)
        allArrows.push_back (&arrow);

    // Captured before the layout under test is set; headPixels and the check of absent arrows both
    // depend on this frame.
    const auto none = frameWithout (allArrows);
    scene.setSpeakerMarkers (c.layout);
    const auto frame = captureFrame (sphere());
    keepPicture (frame, juce::String ("arrows-") + c.name);
    keepScreenshot (juce::String ("screen-arrows-") + c.name);

    // The arrows keep the base orientation whatever the globe's.
    const auto view = projection();
    // The arrows lie flat in the xz plane, so they share the y axis as normal and one light factor
    // serves for them.
    const auto arrowNormal = view.eye ({ 0, 1, 0 });

    // Points in an arrow's head off its centre line (the axis cross lies under the shaft) and away
    // from its tip (where an axis dot sits), where nothing but the shell lies over the background.
    const auto headPixels = [&] (double dx, double dz)
    {
        const auto d = normalised ({ dx, 0, dz });
        // Perpendicular to d within the xz plane: the dot product is -dx * dz + dz * dx = 0. It
        // measures the distance sideways from the arrow's centre line.
        const Vec3 u { -d[2], 0, d[0] };
        std::vector<juce::Point<int>> pixels;

        for (double along = 0.86; along <= 0.9; along += 0.01)
        {
            for (double side = -0.6; side <= 0.6; side += 0.3)
            {
                // The head narrows from 0.08 R at its base (0.85 R) to nothing at the tip (R).
                const double reach = 0.08 * R * (1.0 - (along - 0.85) / 0.15);

                // Drops the centre line. A threshold is used because repeated adding of 0.3 need
                // not give exactly 0.
                if (std::abs (side) < 0.25)
                    continue;

                const auto pixel = view.pixelOf (d * (along * R) + u * (side * reach));

                // Keeps a point only if the arrow-free frame shows bare shell there, since a ring
                // or letter underneath would spoil the expected blend.
                if (distance (toColour (none.at (pixel.x, pixel.y)), emptyShellAt (view, pixel.x, pixel.y)) <= 3.0)
                    pixels.push_back (pixel);
            }
        }

        return pixels;
    };

    for (const auto& arrow : c.arrows)
    {
        const Colour colour { arrow[2] * 255, arrow[3] * 255, arrow[4] * 255 };
        const auto pixels = headPixels (arrow[0], arrow[1]);
        // Without usable points the loop below would check nothing and pass. Neighbouring points
        // may share a pixel, so this counts samples, not distinct pixels.
        EXPECT_GE (pixels.size(), 4u) << "arrow (" << arrow[0] << ", " << arrow[1] << ")";

        for (const auto& pixel : pixels)
        {
            // The arrows are inside the globe, so the shell is blended over them: its colour
            // weighs shellAlpha and the lit arrow the rest.
            const auto shell = shellAt (view, pixel.x, pixel.y) * shellAlpha;
            const auto expected = shell + lit (colour, lightFactor (arrowNormal)) * (1.0 - shellAlpha);
            EXPECT_LE (distance (toColour (frame.at (pixel.x, pixel.y)), expected), 6.0)
                << c.name << " arrow (" << arrow[0] << ", " << arrow[1] << ") at " << pixel.toString();
        }
    }

    for (const auto& arrow : c.absent)
    {
        // An absent arrow must leave its pixels as in the frame without arrows, so no colour needs
        // predicting.
        const auto pixels = headPixels (arrow[0], arrow[1]);
        EXPECT_GE (pixels.size(), 4u) << "arrow (" << arrow[0] << ", " << arrow[1] << ")";

        for (const auto& pixel : pixels)
            EXPECT_LE (distance (toColour (frame.at (pixel.x, pixel.y)), toColour (none.at (pixel.x, pixel.y))), 2.0)
                << c.name << " shows an arrow (" << arrow[0] << ", " << arrow[1] << ") at " << pixel.toString();
    }
}

namespace
{
// Fractions of full intensity; times 255 they are about 46.5, 98.5 and 121.4.
constexpr double blueGrey[3] = { 0.18235, 0.38625, 0.47625 };
const std::vector<std::array<double, 2>> allArrowDirections = { { 0, -1 },
                                                                { 0.3, -0.5 },
                                                                { -0.3, -0.5 },
                                                                { 1, 0.2 },
                                                                { -1, 0.2 } };
} // namespace

// The front arrow (0, -1) is black in layout 0 and blue-grey in layout 1, so a switch that only
// adds the side arrows without recolouring it fails. Layout 2 lists the five directions as absent.
INSTANTIATE_TEST_SUITE_P (Layouts,
                          ArrowRenderTest,
                          testing::Values (ArrowCase { "three",
                                                       0,
                                                       { { 0, -1, 0, 0, 0 },
                                                         { 0.3, -0.5, blueGrey[0], blueGrey[1], blueGrey[2] },
                                                         { -0.3, -0.5, blueGrey[0], blueGrey[1], blueGrey[2] } },
                                                       { { 1, 0.2 }, { -1, 0.2 } } },
                                           ArrowCase { "five",
                                                       1,
                                                       { { 0, -1, blueGrey[0], blueGrey[1], blueGrey[2] },
                                                         { 0.3, -0.5, blueGrey[0], blueGrey[1], blueGrey[2] },
                                                         { -0.3, -0.5, blueGrey[0], blueGrey[1], blueGrey[2] },
                                                         { 1, 0.2, blueGrey[0], blueGrey[1], blueGrey[2] },
                                                         { -1, 0.2, blueGrey[0], blueGrey[1], blueGrey[2] } },
                                                       {} },
                                           ArrowCase { "none", 2, {}, allArrowDirections }),
                          caseName<ArrowCase>);

//==============================================================================
class MicrophoneRenderTest : public SphereRenderTest
{
protected:
    /** How the frame shows each marker: which of its two pictures matches, and how well. */
    void expectMarkers (const Frame& with, const Frame& without, int selected)
    {
        // Uses the base orientation, so a test calling this must not turn the globe. selected is 0
        // for left and 1 for right, the same numbers as selectedMic.
        const auto view = projection();

        for (int side = 0; side < 2; ++side)
        {
            const auto azimuth = side == 0 ? leftMicAzimuth : rightMicAzimuth;
            const DecalOnScreen decal (Decal (micDirection (micElevation, azimuth), micMarkerSize, R), view);
            // A fatal assertion here ends only this helper; the calling test goes on.
            ASSERT_TRUE (decal.facingViewer);

            // The left and right pictures are neighbours in both the solid and the dashed pair, so
            // adding side picks the right-hand one.
            const Picture solid (sphere().scene.pictures[(size_t) (SphereScene::micLeftSolidPicture + side)]);
            const Picture dashed (sphere().scene.pictures[(size_t) (SphereScene::micLeftDashedPicture + side)]);
            const auto& shown = side == selected ? solid : dashed;
            const auto& other = side == selected ? dashed : solid;
            const auto pixels = decal.interiorPixels();
            // Returns a predictor tied to one picture. It refers to the picture and does not copy
            // it, so solid and dashed must outlive its use.
            const auto predict = [&] (const Picture& picture) {
                return [&] (int x, int y, const Colour& before)
                { return decalPixel (decal, picture, view, x, y, before); };
            };

            const auto* name = side == 0 ? "left marker" : "right marker";
            expectDrawn (matchOver (pixels, with, without, predict (shown)), name);

            // Where the solid and the dashed pictures differ, the frame shows the right one.
            std::vector<juce::Point<int>> telling;

            // Most pixels could fit both pictures, so the comparison is repeated on those where
            // the two predictions are at least 24 apart.
            for (const auto& p : pixels)
            {
                const auto before = toColour (without.at (p.x, p.y));

                if (distance (predict (shown) (p.x, p.y, before), predict (other) (p.x, p.y, before)) >= 24.0)
                    telling.push_back (p);
            }

            ASSERT_GE (telling.size(), 20u) << name << ": its two pictures look alike";
            const auto right = matchOver (telling, with, without, predict (shown));
            const auto wrong = matchOver (telling, with, without, predict (other));
            // These pixels lie where the pictures differ sharply, so the mean may be twice as
            // large as usual, 6 instead of 3.
            EXPECT_LE (right.meanError, 2.0 * meanTolerance) << name;
            // The wrong picture must be clearly worse, not just slightly: if the right one has a
            // mean error of 2, the wrong one must exceed 16.
            EXPECT_GT (wrong.meanError, 3.0 * right.meanError + 10.0) << name;
        }
    }

    void placeMarkers()
    {
        sphere().scene.placeLeftMicMarker (micElevation, leftMicAzimuth);
        sphere().scene.placeRightMicMarker (micElevation, rightMicAzimuth);
    }

    Frame frameWithoutMarkers()
    {
        // Taking out all four meshes removes both markers whichever is selected, so one such frame
        // serves for both selections.
        auto& m = sphere().scene.micMarkers;
        return frameWithout ({ &m[0], &m[1], &m[2], &m[3] });
    }
};

TEST_F (MicrophoneRenderTest, LayoutTwoShowsBothMarkersTheSelectedOneSolid)
{
    sphere().scene.setSpeakerMarkers (2);
    placeMarkers();

    sphere().scene.selectedMic = 0;
    const auto leftSelected = captureFrame (sphere());
    const auto without = frameWithoutMarkers();
    keepPicture (leftSelected, "microphones-left-selected");
    keepScreenshot ("screen-microphones-left-selected");
    expectMarkers (leftSelected, without, 0);

    // Only the selection changes between the two captures, so the frame without markers is used
    // again.
    sphere().scene.selectedMic = 1;
    const auto rightSelected = captureFrame (sphere());
    keepPicture (rightSelected, "microphones-right-selected");
    expectMarkers (rightSelected, without, 1);
}

TEST_F (MicrophoneRenderTest, OtherLayoutsShowNoMarkerButReadTheirAnglesEveryFrame)
{
    for (MarkerLayout layout : { 0, 1 })
    {
        sphere().scene.setSpeakerMarkers (layout);
        placeMarkers();
        const auto with = captureFrame (sphere());
        // Zero difference is required, not a tolerance: in these layouts the marker meshes must
        // have no effect on a single pixel.
        EXPECT_EQ (with.maxDifference (frameWithoutMarkers()), 0) << "layout " << layout;
    }

    // Layout 1 is still set from the loop, so the angles are read back while the markers are not
    // drawn.
    sphere().scene.placeLeftMicMarker (0.25f, -1.0f);
    sphere().scene.placeRightMicMarker (-0.5f, 2.0f);
    // The picture is not needed; the capture makes a frame run with the new positions before the
    // angles are read.
    captureFrame (sphere());
    EXPECT_NEAR (sphere().scene.leftMicElevation.load(), 0.25, 1.0e-5);
    EXPECT_NEAR (sphere().scene.leftMicAzimuth.load(), -1.0, 1.0e-5);
    EXPECT_NEAR (sphere().scene.rightMicElevation.load(), -0.5, 1.0e-5);
    EXPECT_NEAR (sphere().scene.rightMicAzimuth.load(), 2.0, 1.0e-5);
}

//==============================================================================
struct ShapeCase
{
    const char* name;
    int width, height;
    juce::Rectangle<int> viewport;
    friend void PrintTo (const ShapeCase& c, std::ostream* stream) { *stream << c.name; }
};

// Makes its own window because the size varies, so it does not inherit the fixed 400 by 400
// fixture or its error check.
class ViewportRenderTest : public testing::TestWithParam<ShapeCase>
{
};

TEST_P (ViewportRenderTest, GlobeIsCentredInTheSquareViewportAndTheRestIsBackground)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr)
        << "the rendering tests need an X display: run them under tools/with-display";
    const auto& c = GetParam();
    SphereWindow window (c.width, c.height, { 0, 0, c.width, c.height });
    ASSERT_TRUE (runUntil ([&] { return window.sphere.drawnFrames.load() > 0; }));
    const auto frame = captureFrame (window.sphere);
    keepPicture (frame, juce::String ("viewport-") + c.name);
    ASSERT_EQ (frame.width, c.width);
    ASSERT_EQ (frame.height, c.height);
    EXPECT_EQ (window.sphere.getLastViewport(), c.viewport);

    // Uses the expected viewport, so the points tested do not depend on what the sphere reports.
    const Projection view { modelFor (0, 0, 0), c.viewport };
    const auto centre = c.viewport.getCentre();
    // Takes eye coordinates, where -1 to 1 spans the square viewport. With 200 pixels, 0.97 is
    // about 3 pixels inside the square's edge and still outside the globe.
    const auto outside = [&] (double ex, double ey)
    {
        const auto w = view.toWindow ({ ex, ey, 0 });
        return toColour (frame.at ((int) w.x, (int) w.y));
    };

    // Inside the outline the shell, just outside it and in the strips beside the square the
    // background.
    EXPECT_GE (distance (toColour (frame.at (centre.x, centre.y - c.viewport.getHeight() / 4)), background), 8.0);
    EXPECT_LE (distance (outside (0.97, 0.0), background), 1.0);
    EXPECT_LE (distance (outside (-0.97, 0.0), background), 1.0);
    EXPECT_LE (distance (outside (0.0, 0.97), background), 1.0);
    // At 0.8 the point is about 20 pixels inside the square's edge and already on the shell;
    // together with 0.97 this brackets the outline.
    EXPECT_GE (distance (outside (-0.8, 0.0), background), 8.0);

    // The frame's corners lie in the strips beside the square, such as x below 50 or from 250 in
    // the wide case, so the background must be cleared outside the viewport too.
    for (const auto& corner :
         { juce::Point<int> (0, 0), { c.width - 1, 0 }, { 0, c.height - 1 }, { c.width - 1, c.height - 1 } })
        EXPECT_LE (distance (toColour (frame.at (corner.x, corner.y)), background), 1.0) << corner.toString();

    EXPECT_EQ (window.sphere.glErrors.load(), 0);
}

// The square is 200 in both cases and the 100 pixels left over are split evenly, giving the offset
// of 50.
INSTANTIATE_TEST_SUITE_P (Shapes,
                          ViewportRenderTest,
                          testing::Values (ShapeCase { "wide", 300, 200, { 50, 0, 200, 200 } },
                                           ShapeCase { "tall", 200, 300, { 0, 50, 200, 200 } }),
                          caseName<ShapeCase>);
