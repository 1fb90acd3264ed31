// The component's CPU side: viewport, orientation, and what its owner can do before any context
// exists.

#include "SphereComponent.h"
#include "CaseName.h"
#include "SphereTestMaths.h"

#include <gtest/gtest.h>

using namespace reference;

struct ViewportCase
{
    const char* name;
    float width, height;
    juce::Rectangle<int> viewport;
    friend void PrintTo (const ViewportCase& c, std::ostream* stream) { *stream << c.name; }
};

class ViewportTest : public testing::TestWithParam<ViewportCase>
{
};

// The side is the shorter dimension cut to whole pixels, and half of what is left on the longer
// axis is cut too: 301 by 200 leaves 101, half is 50.5, so x is 50.
TEST_P (ViewportTest, IsTheCentredSquare)
{
    const auto& v = GetParam();
    EXPECT_EQ (SphereComponent::computeViewport (v.width, v.height), v.viewport);
}

INSTANTIATE_TEST_SUITE_P (Sizes,
                          ViewportTest,
                          testing::Values (ViewportCase { "wide", 300, 200, { 50, 0, 200, 200 } },
                                           ViewportCase { "tall", 200, 300, { 0, 50, 200, 200 } },
                                           ViewportCase { "square", 444, 444, { 0, 0, 444, 444 } },
                                           ViewportCase { "oddDifference", 301, 200, { 50, 0, 200, 200 } },
                                           ViewportCase { "fractionalPixels", 300.75f, 200.5f, { 50, 0, 200, 200 } },
                                           ViewportCase { "empty", 0, 0, { 0, 0, 0, 0 } }),
                          caseName<ViewportCase>);

TEST (SphereComponentTest, ResizedTakesThePhysicalSize)
{
    SphereComponent sphere;
    sphere.setSize (300, 200);
    // The fields hold physical pixels as floats; they equal the logical size here because the
    // display scale is 1.
    EXPECT_EQ (sphere.pixelWidth, 300.0f);
    EXPECT_EQ (sphere.pixelHeight, 200.0f);
}

TEST (SphereComponentTest, OwnerCallsWorkOnTheCpuDataBeforeAnyContext)
{
    // A component that was never shown has no context: the player view and the main content
    // component still call it.
    SphereComponent sphere;
    EXPECT_FALSE (sphere.ready.load());
    EXPECT_FALSE (sphere.scene.created.load());

    // Yaw is 30 degrees and pitch 10, in radians. The expected product takes both with the
    // opposite sign and has yaw on the right, so swapping the order or a sign fails. Roll is zero,
    // so its place in the product is not exercised.
    sphere.setOrientation (0.5235987755982988, 0.17453292519943295, 0.0);
    const auto expected =
        multiply (baseOrientation(), multiply (rotationX (-0.17453292519943295), rotationY (-0.5235987755982988)));
    const auto actual = fromColumnMajor (sphere.scene.modelMatrix);

    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR (actual[r][c], expected[r][c], 1.0e-5);

    // The layout is kept as a value apart from the meshes, so it can be set now; the null marker
    // below shows that these calls built nothing.
    sphere.scene.setSpeakerMarkers (2);
    EXPECT_EQ (sphere.scene.markerLayout.load(), 2);
    sphere.scene.placeLeftMicMarker (0.1f, 0.2f);
    sphere.scene.selectedMic = 1;
    EXPECT_EQ (sphere.scene.micMarkers[0], nullptr);
    // No frame was drawn, so the viewport is still the empty rectangle.
    EXPECT_EQ (sphere.getLastViewport(), juce::Rectangle<int>());
}
