// A display whose X server offers no OpenGL (no GLX): the program still starts and plays, and the
// view stays the window's colour. Run by run-without-glx on a virtual display started without GLX;
// on any other display it skips itself.

#include "GlxSupport.h"
#include "RenderHarness.h"

#include <gtest/gtest.h>

TEST (WithoutGlxTest, ViewStaysTheWindowColourAndItsCallsStillWork)
{
    // The process keeps the display it started on: a display with OpenGL cannot show this case.
    // The suite runs it once more through run-without-glx, on a display of its own without GLX.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display: run it through tests/sphere/run-without-glx";

    if (openGLContextCanBeCreated())
        GTEST_SKIP() << "this display offers OpenGL: the case runs through tests/sphere/run-without-glx";

    SphereWindow window (400, 300, { 60, 20, 260, 260 });
    auto& sphere = window.sphere;
    runUntil ([] { return false; }, 1000);

    // Hidden and shown, as for every file of another format.
    sphere.setVisible (false);
    runUntil ([] { return false; }, 200);
    sphere.setVisible (true);
    runUntil ([] { return false; }, 500);

    EXPECT_EQ (sphere.contextsCreated.load(), 0);
    EXPECT_FALSE (sphere.ready.load());
    EXPECT_FALSE (sphere.scene.created.load());

    // The owner's calls work on the CPU data.
    sphere.setOrientation (0.5, 0.1, 0.0);
    sphere.scene.setSpeakerMarkers (2);
    sphere.scene.placeLeftMicMarker (0.2f, 0.3f);
    sphere.scene.selectedMic = 1;
    EXPECT_EQ (sphere.scene.markerLayout.load(), 2);

    const auto snapshot = window.createComponentSnapshot (window.getLocalBounds());
    const auto windowColour = window.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    for (const auto& p : { juce::Point<int> (190, 150), { 70, 30 }, { 310, 270 } })
        EXPECT_EQ (snapshot.getPixelAt (p.x, p.y).getARGB(), windowColour.getARGB()) << p.toString();
}
