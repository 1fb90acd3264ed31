// The view's OpenGL content across the contexts JUCE makes and destroys whenever the view is
// hidden and shown again (every switch between an Ambisonics file and a plain stereo file).

#include "GlxSupport.h"
#include "RenderHarness.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Decals: the top marker, five axis dots, four letters, four microphone markers, the centre dot.
constexpr int sceneTextures = 15;

/** What the main content component does when the output mode changes: the ready flag cleared
        around the switch, the switch made whether or not the content exists. */
void switchLayout (SphereComponent& sphere, MarkerLayout layout)
{
    sphere.ready = false;
    sphere.scene.setSpeakerMarkers (layout);
    sphere.ready = true;
}

void setFixedState (SphereComponent& sphere)
{
    sphere.setOrientation (0.6, 0.2, -0.1);
    sphere.scene.placeLeftMicMarker (0.5f, -2.6f);
    sphere.scene.placeRightMicMarker (0.4f, -1.9f);
    sphere.scene.selectedMic = 1;
}
} // namespace

TEST (SphereLifecycleTest, HiddenAndShownTenTimesShowsTheLastLayoutWithoutLeaks)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr)
        << "the rendering tests need an X display: run them under tools/with-display";
    ASSERT_TRUE (openGLContextCanBeCreated()) << "the display offers no OpenGL";

    SphereWindow window (400, 400, { 0, 0, 400, 400 });
    auto& sphere = window.sphere;
    ASSERT_TRUE (runUntil ([&] { return sphere.drawnFrames.load() > 0; })) << "the view never drew a frame";
    EXPECT_EQ (sphere.texturesBeforeContent.load(), 0);
    EXPECT_EQ (sphere.texturesWithContent.load(), sceneTextures);

    std::array<Frame, 3> reference;
    setFixedState (sphere);

    for (MarkerLayout layout = 0; layout < 3; ++layout)
    {
        switchLayout (sphere, layout);
        reference[(size_t) layout] = captureFrame (sphere);
    }

    const MarkerLayout layouts[10] = { 2, 0, 1, 1, 2, 0, 0, 2, 1, 2 };
    std::mt19937 random (5u);
    std::uniform_real_distribution<float> angle (-3.0f, 3.0f);

    for (int cycle = 0; cycle < 10; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));
        sphere.setVisible (false);

        EXPECT_EQ (sphere.contextsClosed.load(), cycle + 1);
        EXPECT_FALSE (sphere.scene.created.load());
        EXPECT_EQ (sphere.sceneTexturesLeftAfterClosing.load(), 0);
        EXPECT_EQ (sphere.texturesFreedByClosing.load(), sceneTextures);

        // Meanwhile a file of another format is shown, the mode changes, the sliders move.
        switchLayout (sphere, layouts[cycle]);
        sphere.setOrientation (angle (random), angle (random), angle (random));
        sphere.scene.placeLeftMicMarker (angle (random) / 2, angle (random));

        if (cycle == 9)
            setFixedState (sphere);

        sphere.setVisible (true);
        ASSERT_TRUE (runUntil ([&] { return sphere.contextsCreated.load() == cycle + 2; })) << "no new context";
        waitForDrawnFrames (sphere);
        EXPECT_EQ (sphere.texturesBeforeContent.load(), 0);
        EXPECT_EQ (sphere.texturesWithContent.load(), sceneTextures);
    }

    // Every new content puts the microphone markers on the front diagonals, whatever was placed
    // while the view was hidden; placed again, they show as before.
    EXPECT_NEAR (sphere.scene.leftMicElevation.load(), 0.0, 1.0e-5);
    EXPECT_NEAR (sphere.scene.leftMicAzimuth.load(), 0.785398, 1.0e-5);
    EXPECT_NEAR (sphere.scene.rightMicAzimuth.load(), -0.785398, 1.0e-5);
    setFixedState (sphere);
    waitForDrawnFrames (sphere);

    const auto last = captureFrame (sphere);
    keepPicture (last, "after-ten-contexts");
    EXPECT_LE (last.maxDifference (reference[2]), 1);
    EXPECT_GT (last.maxDifference (reference[0]), 20);
    EXPECT_GT (last.maxDifference (reference[1]), 20);
    EXPECT_NEAR (sphere.scene.leftMicElevation.load(), 0.5, 1.0e-5);
    EXPECT_NEAR (sphere.scene.leftMicAzimuth.load(), -2.6, 1.0e-5);
    EXPECT_EQ (sphere.glErrors.load(), 0) << "last GL error " << sphere.lastGlError.load();
}
