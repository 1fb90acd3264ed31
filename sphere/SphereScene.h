#pragma once

#include "SceneMesh.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** Which speaker arrows the sphere shows: 0 three arrows (stereo and binaural), 1 five arrows (5.1),
    2 none (the custom stereo pair, whose two microphone markers show instead). */
using MarkerLayout = int;

/** Everything the sphere view draws, and the maths that builds it: the translucent globe, three
    orientation rings, direction letters and dots, the axis cross, the speaker arrows of the output
    and the two virtual-microphone markers.

    Scene frame: +Y up, -Z front, +X the listener's left, -X the right, +Z the back; the globe's
    radius is `radius`. Matrices are column-major, as OpenGL takes them.

    All geometry is built on the CPU into plain float arrays, callable without any GL context; the
    only GPU objects are the decals' textures, loaded by loadTextures and freed by releaseContent
    while their context is current.

    Threads: the message thread constructs and destroys the scene, turns it, moves the microphone
    markers, selects one and switches the speaker arrows; the GL thread builds, draws and frees the
    content. `lock` keeps the two apart: every change of data a frame reads holds it while it
    writes, and a frame holds it only to copy what the message thread may change (copyFrame), then
    draws from the copy without it, so that a slider's move never waits for a frame to be drawn.
    Members marked "under the lock" are only touched while it is held; the atomics may be read at
    any time. The content that only the GL thread builds and frees (the rings, the letters, dots and
    cross) is drawn without the lock: the message thread frees it only while JUCE closes the
    context, when no frame runs. */
class SphereScene
{
public:
    static constexpr float radius = 0.9f;
    static constexpr int sectorCount = 36; // globe tessellation around its axis
    static constexpr int stackCount = 18; // and from pole to pole
    static constexpr int interleavedStride = 32; // bytes per interleaved globe vertex
    static constexpr int ringStripVertices = 402;
    static constexpr int ringStripFloats = ringStripVertices * 6; // positions, then normals
    static constexpr int maxSpeakerMarkers = 10;

    /** The pictures of the decals, in the order of `pictures`. */
    enum Picture
    {
        letterLPicture,
        letterRPicture,
        letterBPicture,
        letterFPicture,
        targetPicture,
        discPicture,
        micLeftDashedPicture,
        micRightDashedPicture,
        micLeftSolidPicture,
        micRightSolidPicture,
        numPictures
    };

    /** Builds the base orientation, the globe and reads the pictures; no GL content yet.
        [message thread] */
    SphereScene();
    ~SphereScene();

    SphereScene (const SphereScene&) = delete;
    SphereScene& operator= (const SphereScene&) = delete;

    /** Held by every writer of what a frame reads, and by a frame while it copies that. Recursive. */
    juce::CriticalSection lock;

    // Orientation, column-major. speakerMatrix is the fixed base orientation B the arrows are drawn
    // with: written by the constructor only, read by frames without the lock. modelMatrix, under
    // the lock: written by setOrientation [message thread], read by frames [GL thread].
    float speakerMatrix[16] {};
    float modelMatrix[16] {};

    // The microphone markers' angles in radians, in (-pi, pi]: written by every drawn frame
    // [GL thread], read by the main content component [message thread].
    std::atomic<float> leftMicElevation { 0.0f };
    std::atomic<float> leftMicAzimuth { 0.0f };
    std::atomic<float> rightMicElevation { 0.0f };
    std::atomic<float> rightMicAzimuth { 0.0f };

    // The content: built by buildContent and freed by releaseContent [GL thread]. The arrows and the
    // microphone markers are rebuilt and moved under the lock [message thread] and copied under it
    // for each frame (copyFrame); the rest is drawn without the lock [GL thread].
    std::array<std::unique_ptr<SceneMesh>, 4> letters; // L, R, B, F
    std::unique_ptr<SceneMesh> topMarker;
    std::array<std::unique_ptr<SceneMesh>, 5> axisDots; // +X, -X, -Y, +Z, -Z
    std::array<std::unique_ptr<SceneMesh>, 4> micMarkers; // side + 2 * solid: left, right dashed; left, right solid
    std::unique_ptr<SceneMesh> axisCross;
    std::unique_ptr<SceneMesh> centreDot;
    std::array<std::unique_ptr<SceneMesh>, maxSpeakerMarkers> speakerMarkers; // the used ones first
    std::array<std::vector<float>, 3> ringStrips; // ringStripFloats each while the content exists

    /** Set once all GL-dependent content exists, cleared when it is freed [GL thread; the message
        thread while JUCE closes the context]; read anywhere. */
    std::atomic<bool> created { false };

    /** The layout of the speaker arrows; written under the lock by setSpeakerMarkers. */
    std::atomic<MarkerLayout> markerLayout { 0 };

    /** Counts the changes of what a frame draws: every writer of the orientation, the arrows, the
        markers, the content and the view's size adds one. Read by frames to tell a still scene.
        [any thread] */
    std::atomic<juce::uint32> revision { 0 };

    /** 0 left, 1 right: the virtual microphone whose marker shows its solid ring. Written by the
        player view's Left/Right toggles [message thread]; read once by each frame [GL thread]. */
    std::atomic<int> selectedMic { 0 };

    // The globe: built by the constructor and never changed.
    std::vector<float> vertices; // x, y, z per vertex
    std::vector<float> normals; // per vertex
    std::vector<float> texCoords; // s, t per vertex
    std::vector<unsigned int> indices; // triangle list
    std::vector<float> interleaved; // x, y, z, nx, ny, nz, s, t per vertex

    // The decals' pictures, read by the constructor [message thread], uploaded by loadTextures.
    std::array<juce::Image, numPictures> pictures;

    /** One orientation ring: a closed band of width `width` around the axis on the globe, as
        ringStripVertices positions followed by as many unit normals. */
    static std::vector<float> buildRingStrip (const float axis[3], float width);

    /** Draws the three rings in red, green and blue; leaves texturing and lighting on and the colour
        white. [GL thread; the rings are content only that thread builds: no lock] */
    void drawRings() const;

    /** Records the layout and rebuilds the speaker arrows (geometry only, no GL objects). Call it
        at every change of the output mode, also while `created` is clear (the view has no context
        while a file of another format is shown): the next context shows the layout of the last
        call. [message thread; GL thread while building] */
    void setSpeakerMarkers (MarkerLayout layout);

    /** Moves both left (or right) markers to the direction given by elevation and azimuth in
        radians: azimuth 0 is the front, positive azimuth turns to the left, positive elevation
        raises the marker. While there is no content the call does nothing: every new content puts
        its markers on the front diagonals (placeMicMarkersOfNewContent). [message thread; GL thread
        while building] */
    void placeLeftMicMarker (float elevation, float azimuth);
    void placeRightMicMarker (float elevation, float azimuth);

    /** modelMatrix = B * Rx(-pitch) * Ry(-yaw) * Rz(-roll), angles in radians. [message thread] */
    void setOrientation (float yaw, float pitch, float roll);

    /** Builds the rings, decals, axis cross, speaker arrows of the recorded layout and microphone
        markers: geometry only, the textures come with loadTextures. [GL thread while a context is
        set up; any thread where only the geometry is wanted] */
    void buildContent();

    /** Uploads every decal's picture into its texture. [GL thread with the context current] */
    void loadTextures();

    /** Puts the microphone markers of a new content on the front diagonals: the right one at
        elevation 0 and azimuth 7 pi/4, then the left one at azimuth pi/4. [GL thread] */
    void placeMicMarkersOfNewContent();

    /** Frees all content with its textures, and clears `created`. [the thread on which the
        textures' context is current] */
    void releaseContent();

    /** Reads the microphone markers' angles back from their positions. [GL thread, under the lock] */
    void updateMicAngles();

    /** What a frame draws of the data the message thread changes. Owned by the GL thread. */
    struct FrameCopy
    {
        float modelMatrix[16] {};
        MarkerLayout layout = 0;
        int selectedMic = 0;
        std::array<SceneMesh, 4> micMarkers; // as micMarkers; a vertex count of 0 where there is none
        std::array<SceneMesh, maxSpeakerMarkers> speakerMarkers; // the first speakerMarkerCount used
        int speakerMarkerCount = 0;
    };

    /** Under the lock: reads the microphones' angles back (updateMicAngles) and copies what a frame
        draws of the changing data into `into`. False, copying nothing, while there is no content.
        Allocates only the first time. [GL thread] */
    bool copyFrame (FrameCopy& into);

private:
    void placeMicMarkers (int side, float elevation, float azimuth);
};

/** The axis cross: two thin grey bars through the centre, each as a flat and an upright quad. */
std::unique_ptr<SceneMesh> createAxisCross();

/** Base orientation B = Rx(-0.581194639) * Ry(3.92699075), column-major. */
void makeBaseOrientation (float matrix[16]);
