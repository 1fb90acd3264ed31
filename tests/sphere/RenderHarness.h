#pragma once

// A sphere view in a window of its own on the virtual display, whose frames a test reads back
// straight after renderOpenGL (before JUCE lays its component layer over them and swaps).

#include "SphereComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

/** One frame as read back from the GL back buffer: rows from the bottom up, as GL counts them. */
struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    struct Rgb
    {
        int r, g, b;
    };

    /** The pixel at x from the left and y from the bottom. */
    Rgb at (int x, int y) const
    {
        const auto* p = rgba.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
        return { p[0], p[1], p[2] };
    }

    /** The largest difference of one channel between two frames of the same size. */
    int maxDifference (const Frame& other) const;

    juce::Image toImage() const;
};

/** The view with what a test needs to see: every frame's GL errors, the texture names live after
    each creation and closing of the content, and frames read back on request. */
class CapturingSphere : public SphereComponent
{
public:
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    /** Asks for the next drawn frame. [message thread] */
    void requestCapture();
    bool takeCapture (Frame& frame);

    std::atomic<int> drawnFrames { 0 };
    std::atomic<int> contextsCreated { 0 };
    std::atomic<int> contextsClosed { 0 };
    std::atomic<int> glErrors { 0 }; // errors raised by our own callbacks
    std::atomic<unsigned int> lastGlError { 0 };

    // Texture names: JUCE's own before the content is built, the scene's after it, and the names
    // of the scene still live after its content was freed (to be none).
    std::atomic<int> texturesBeforeContent { -1 };
    std::atomic<int> texturesWithContent { -1 };
    std::atomic<int> sceneTexturesLeftAfterClosing { -1 };
    std::atomic<int> texturesFreedByClosing { -1 };

private:
    void checkErrors();

    std::atomic<bool> captureRequested { false };
    std::mutex captureMutex;
    bool captureReady = false;
    Frame captured;
};

/** A top-level window of the window colour, holding the view at the given bounds. */
class SphereWindow : public juce::Component
{
public:
    SphereWindow (int width, int height, juce::Rectangle<int> sphereBounds);
    ~SphereWindow() override;

    void paint (juce::Graphics& g) override;

    CapturingSphere sphere;
};

/** Runs the message loop until the condition holds; false after the timeout. */
bool runUntil (const std::function<bool()>& condition, int timeoutMs = 20000);

/** The next frame drawn after everything done so far. Fails the test when none comes. */
Frame captureFrame (CapturingSphere& sphere);

/** Waits until the view has drawn frames of its current content. */
void waitForDrawnFrames (CapturingSphere& sphere, int frames = 2);

/** Writes the frame as a PNG into the folder named by SONARIUM_SPHERE_PICTURES, when it is set. */
void keepPicture (const Frame& frame, const juce::String& name);

/** Takes a screenshot of the whole virtual display into the same folder, when it is set. */
void keepScreenshot (const juce::String& name);
