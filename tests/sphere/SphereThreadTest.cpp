// The message thread changes the scene while frames are drawn: it rebuilds the speaker arrows, moves
// the microphone markers, selects one, turns the view and reads the markers' angles back. Under
// ThreadSanitizer these check every hand-over between the two threads; in any build they check
// that nothing crashes, blocks or draws a wrong last picture.

#include "GlxSupport.h"
#include "RenderHarness.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** One change of the kind the player view and the main content component make. */
void changeScene (SphereComponent& sphere, int round, std::mt19937& random)
{
    std::uniform_real_distribution<float> angle (-3.1f, 3.1f);
    auto& scene = sphere.scene;

    switch (round % 5)
    {
        case 0:
            sphere.ready = false;
            scene.setSpeakerMarkers (round / 5 % 3);
            sphere.ready = true;
            break;
        case 1:
            scene.placeLeftMicMarker (angle (random) / 2, angle (random));
            scene.placeRightMicMarker (angle (random) / 2, angle (random));
            break;
        case 2:
            sphere.setOrientation (angle (random), angle (random), angle (random));
            break;
        case 3:
            scene.selectedMic = round / 3 % 2;
            break;
        default:
            for (float a : { scene.leftMicElevation.load(),
                             scene.leftMicAzimuth.load(),
                             scene.rightMicElevation.load(),
                             scene.rightMicAzimuth.load() })
            {
                ASSERT_TRUE (std::isfinite (a));
                ASSERT_GT (a, -pi - 1.0e-6);
                ASSERT_LE (a, pi + 1.0e-6);
            }
    }
}

void setFixedState (SphereComponent& sphere)
{
    sphere.ready = false;
    sphere.scene.setSpeakerMarkers (2);
    sphere.ready = true;
    sphere.setOrientation (-0.4, 0.3, 0.1);
    sphere.scene.placeLeftMicMarker (0.3f, -2.8f);
    sphere.scene.placeRightMicMarker (0.6f, -1.7f);
    sphere.scene.selectedMic = 0;
}
} // namespace

TEST (SphereThreadTest, MessageThreadChangesTheSceneWhileFramesAreDrawn)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr)
        << "the rendering tests need an X display: run them under tools/with-display";
    ASSERT_TRUE (openGLContextCanBeCreated()) << "the display offers no OpenGL";

    SphereWindow window (400, 400, { 0, 0, 400, 400 });
    auto& sphere = window.sphere;
    ASSERT_TRUE (runUntil ([&] { return sphere.drawnFrames.load() > 0; })) << "the view never drew a frame";

    setFixedState (sphere);
    const auto reference = captureFrame (sphere);
    std::mt19937 random (17u);

    for (int round = 0; round < 3000; ++round)
    {
        changeScene (sphere, round, random);

        // Keep frames coming in between: the message loop has to run for JUCE's own work too.
        if (round % 100 == 99)
            waitForDrawnFrames (sphere, 1);
    }

    setFixedState (sphere);
    const auto last = captureFrame (sphere);
    EXPECT_LE (last.maxDifference (reference), 1);
    EXPECT_EQ (sphere.glErrors.load(), 0) << "last GL error " << sphere.lastGlError.load();
}

TEST (SceneThreadTest, FrameReadsAndMessageThreadWritesExcludeEachOther)
{
    // The same hand-over without GL, for ThreadSanitizer: a stand-in for the GL thread reads, under
    // the scene's lock, everything a frame reads while the message thread writes it.
    SphereComponent sphere;
    auto& scene = sphere.scene;
    scene.buildContent();
    scene.created = true;
    scene.placeMicMarkersOfNewContent();

    std::atomic<bool> stop { false };
    std::atomic<int> frames { 0 };
    std::thread frameThread (
        [&]
        {
            while (! stop.load())
            {
                const juce::ScopedLock sl (scene.lock);
                scene.updateMicAngles();
                double sum = 0;

                for (float m : scene.modelMatrix)
                    sum += m;

                const auto add = [&sum] (const SceneMesh* mesh)
                {
                    if (mesh == nullptr)
                        return;

                    for (float v : mesh->positions)
                        sum += v;

                    for (float v : mesh->texCoords)
                        sum += v;
                };

                for (const auto& arrow : scene.speakerMarkers)
                    add (arrow.get());

                for (const auto& marker : scene.micMarkers)
                    add (marker.get());

                sum += scene.markerLayout.load() + scene.selectedMic.load() + sphere.pixelWidth;
                EXPECT_TRUE (std::isfinite (sum));
                frames.fetch_add (1);
            }
        });

    std::mt19937 random (23u);

    for (int round = 0; round < 20000; ++round)
    {
        changeScene (sphere, round, random);

        if (round % 1000 == 0)
            sphere.setSize (200 + round / 1000, 200);
    }

    while (frames.load() < 100)
        std::this_thread::yield();

    stop = true;
    frameThread.join();
}
