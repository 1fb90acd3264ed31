#pragma once

#include "FramePacer.h"
#include "SphereScene.h"

#include <atomic>

/** The 360-degree view of the listening sphere: a component with an OpenGL context of its own,
    repainting continuously on JUCE's GL thread with the fixed-function pipeline and drawing `scene`.
    Display only: it ignores the mouse and broadcasts nothing.

    Its owner turns it with setOrientation, and reaches the content through `scene` (markers, the
    selected microphone, the speaker layout) and `ready`.

    Threads: the message thread constructs and destroys it, calls resized and setOrientation and
    works the scene's operations; JUCE calls newOpenGLContextCreated and renderOpenGL on its GL
    thread, and openGLContextClosing on the GL thread or, when the context is detached, on the
    message thread with the context current. A frame holds `scene.lock` only while it copies what
    the message thread may change (SphereScene::copyFrame), and draws from its copy.

    JUCE destroys the context whenever the view or a parent is hidden and makes a new one when it is
    shown again: the closing frees every GL object, and the next context builds the content afresh
    with everything the message thread changed in between. Where the X server cannot give an OpenGL
    context, no context is attached: the view draws nothing (the window's colour shows) and all
    calls still work on the CPU data. */
class SphereComponent
    : public juce::Component
    , public juce::OpenGLRenderer
    , public juce::ChangeBroadcaster
{
public:
    /** Builds the scene's CPU data and attaches the context. [message thread] */
    SphereComponent();

    /** Detaches the context (which frees the GL content) before the scene goes. [message thread] */
    ~SphereComponent() override;

    /** Turns the globe: yaw, pitch and roll in radians. [message thread] */
    void setOrientation (double yaw, double pitch, double roll);

    /** The square GL viewport centred in a component of w x h physical pixels. [any thread] */
    static juce::Rectangle<int> computeViewport (float w, float h);

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    /** Takes the component's size in physical pixels. [message thread] */
    void resized() override;

    void newOpenGLContextCreated() override; // [GL thread]
    void renderOpenGL() override; // [GL thread]
    void openGLContextClosing() override; // [GL thread, or message thread with the context current]

    /** The viewport of the last drawn frame. [any thread] */
    juce::Rectangle<int> getLastViewport() const;

    // Under scene.lock: the component's size in physical pixels, written by resized [message
    // thread], read by frames [GL thread]; and the viewport of the last frame, written by frames.
    float pixelWidth = 0.0f;
    float pixelHeight = 0.0f;
    juce::Rectangle<int> viewport;

    juce::OpenGLContext openGLContext; // default pixel format
    SphereScene scene;

    /** Frames are drawn only while it is set. Cleared by newOpenGLContextCreated on entry and set at
        its end [GL thread]; cleared and set again by the owner around a switch of the speaker
        arrows [message thread]. */
    std::atomic<bool> ready { false };

protected:
    /** One frame, without the pacing: the far, shell and near passes. [GL thread] */
    void drawFrame();

private:
    /** What decides the picture a frame draws, as far as the render thread can tell cheaply. */
    struct FrameInputs
    {
        juce::uint32 revision = 0;
        int selectedMic = 0;
        bool ready = false, created = false;

        bool operator== (const FrameInputs& other) const noexcept
        {
            return revision == other.revision && selectedMic == other.selectedMic && ready == other.ready
                   && created == other.created;
        }
    };

    FrameInputs currentFrameInputs() const noexcept;

    FramePacer framePacer; // GL thread only
    SphereScene::FrameCopy frameCopy; // GL thread only: what the frame being drawn shows
    FrameInputs lastFrameInputs; // GL thread only: the inputs of the frame drawn last
};
