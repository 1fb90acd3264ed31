#include "SphereComponent.h"

#include "GlxSupport.h"

using namespace juce::gl;

namespace
{
constexpr float backgroundColour[4] = { 0.0549019612f, 0.0549019612f, 0.0509803928f, 1.0f }; // 0xff0e0e0d
constexpr float decalColour[4] = { 0.88f, 0.88f, 0.88f, 1.0f };
constexpr float axisCrossColour[4] = { 0.4f, 0.4f, 0.4f, 1.0f };
constexpr float shellColour[4] = { 0.4f, 0.5f, 0.55f, 0.3f };
constexpr float light0Diffuse[4] = { 0.7f, 0.7f, 0.7f, 0.1f };
constexpr float light0Direction[4] = { 0.0f, 0.0f, -1.0f, 0.0f }; // from the viewer's side
constexpr float light1Ambient[4] = { 0.3f, 0.3f, 0.3f, 0.1f };
constexpr MarkerLayout layoutWithMicrophones = 2;
constexpr GLuint genericAttributesToSwitchOff = 8;

/** Every GL state the passes rely on. JUCE's drawing of the component layer after each frame
        changes the blend function, binds buffers, programs and textures, and turns on generic
        vertex arrays (attribute 0 stands in for the vertex array of the fixed pipeline), so all of
        it is set again at the start of each frame. */
void applyFrameState()
{
    glUseProgram (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);
    glActiveTexture (GL_TEXTURE0);
    glClientActiveTexture (GL_TEXTURE0);

    for (GLuint attribute = 0; attribute < genericAttributesToSwitchOff; ++attribute)
        glDisableVertexAttribArray (attribute);

    glDisableClientState (GL_VERTEX_ARRAY);
    glDisableClientState (GL_NORMAL_ARRAY);
    glDisableClientState (GL_TEXTURE_COORD_ARRAY);
    glDisableClientState (GL_COLOR_ARRAY);
    glDisable (GL_SCISSOR_TEST);
    glDisable (GL_STENCIL_TEST);
    glDepthMask (GL_TRUE);
    glColorMask (GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glTexEnvi (GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    // The projection is the identity: an orthographic view of the cube [-1, 1]^3 from -z.
    glMatrixMode (GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode (GL_MODELVIEW);
    glLoadIdentity();

    glEnable (GL_DEPTH_TEST);
    glEnable (GL_LIGHTING);
    glEnable (GL_TEXTURE_2D);
    glEnable (GL_CULL_FACE);
    glClearDepth (1.0);
    glDepthFunc (GL_LEQUAL);
    glColorMaterial (GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable (GL_COLOR_MATERIAL);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Given while the model-view matrix is the identity: light 0 is a directional light from
    // the viewer's side.
    glLightfv (GL_LIGHT0, GL_DIFFUSE, light0Diffuse);
    glLightfv (GL_LIGHT0, GL_POSITION, light0Direction);
    glLightfv (GL_LIGHT1, GL_AMBIENT, light1Ambient);
    glEnable (GL_LIGHT0);
    glEnable (GL_LIGHT1);
}

void drawIfPresent (const SceneMesh* mesh)
{
    if (mesh != nullptr)
        drawMesh (*mesh);
}

void enableVertexArrays()
{
    glEnableClientState (GL_VERTEX_ARRAY);
    glEnableClientState (GL_NORMAL_ARRAY);
    glEnableClientState (GL_TEXTURE_COORD_ARRAY);
}

void disableVertexArrays()
{
    glDisableClientState (GL_VERTEX_ARRAY);
    glDisableClientState (GL_NORMAL_ARRAY);
    glDisableClientState (GL_TEXTURE_COORD_ARRAY);
}
} // namespace

SphereComponent::SphereComponent()
{
    if (! openGLContextCanBeCreated())
        return;

    openGLContext.setRenderer (this);
    openGLContext.setComponentPaintingEnabled (true);
    openGLContext.attachTo (*this);
    openGLContext.setContinuousRepainting (true);
}

SphereComponent::~SphereComponent()
{
    openGLContext.detach();
}

void SphereComponent::setOrientation (double yaw, double pitch, double roll)
{
    scene.setOrientation ((float) yaw, (float) pitch, (float) roll);
}

juce::Rectangle<int> SphereComponent::computeViewport (float w, float h)
{
    if (w > h)
        return { (int) ((w - h) * 0.5f), 0, (int) h, (int) h };

    return { 0, (int) ((h - w) * 0.5f), (int) w, (int) w };
}

void SphereComponent::resized()
{
    double scale = 1.0;

    if (const auto* display =
            juce::Desktop::getInstance().getDisplays().getDisplayForPoint (getScreenBounds().getCentre()))
        scale = display->scale;

    const juce::ScopedLock sl (scene.lock);
    pixelWidth = (float) ((double) getWidth() * scale);
    pixelHeight = (float) ((double) getHeight() * scale);
    ++scene.revision;
}

juce::Rectangle<int> SphereComponent::getLastViewport() const
{
    const juce::ScopedLock sl (scene.lock);
    return viewport;
}

void SphereComponent::newOpenGLContextCreated()
{
    applyFrameState();
    requestSwapIntervalOfOne();
    ready.store (false);

    {
        const juce::ScopedLock sl (scene.lock);
        scene.buildContent();
        scene.loadTextures();
        scene.created.store (true);
        scene.placeMicMarkersOfNewContent();
    }

    ready.store (true);
}

void SphereComponent::openGLContextClosing()
{
    ready.store (false);
    scene.releaseContent();
}

void SphereComponent::renderOpenGL()
{
    // Continuous repainting already asks for the next frame; a repaint request here would also
    // make JUCE lock the message thread for every frame.
    const bool mayWait = ! juce::MessageManager::existsAndIsLockedByCurrentThread();
    framePacer.startFrame (mayWait);

    // A scene that stands still is drawn again only now and then: the same picture, at a fraction
    // of the cost (a software renderer spends several milliseconds on each frame).
    if (mayWait)
        framePacer.waitWhileStill ([this] { return currentFrameInputs() == lastFrameInputs; });

    lastFrameInputs = currentFrameInputs();
    drawFrame();
}

SphereComponent::FrameInputs SphereComponent::currentFrameInputs() const noexcept
{
    return { scene.revision.load(), scene.selectedMic.load(), ready.load(), scene.created.load() };
}

void SphereComponent::drawFrame()
{
    if (! ready.load() || ! scene.created.load())
        return;

    // What the message thread may change is copied under the lock, and drawn from the copy
    // without it: a slider's move waits for the copy, never for the drawing.
    juce::Rectangle<int> frameViewport;
    {
        const juce::ScopedLock sl (scene.lock);

        if (! scene.copyFrame (frameCopy))
            return;

        viewport = computeViewport (pixelWidth, pixelHeight);
        frameViewport = viewport;
    }

    const auto& frame = frameCopy;
    applyFrameState();

    glViewport (frameViewport.getX(), frameViewport.getY(), frameViewport.getWidth(), frameViewport.getHeight());
    glClearColor (backgroundColour[0], backgroundColour[1], backgroundColour[2], backgroundColour[3]);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadMatrixf (frame.modelMatrix);

    // The selected microphone shows its solid ring, the other its dashed one.
    const int selected = frame.selectedMic;
    const bool showMicrophones = frame.layout == layoutWithMicrophones;
    const SceneMesh& leftMicrophone = frame.micMarkers[selected == 0 ? 2 : 0];
    const SceneMesh& rightMicrophone = frame.micMarkers[selected == 1 ? 3 : 1];

    const auto drawDecals = [&]
    {
        for (const auto& letter : scene.letters)
            drawIfPresent (letter.get());

        drawIfPresent (scene.topMarker.get());

        for (const auto& dot : scene.axisDots)
            drawIfPresent (dot.get());

        if (showMicrophones)
        {
            drawMesh (leftMicrophone);
            drawMesh (rightMicrophone);
        }
    };

    // Far pass: the halves of the rings and the decals that face away, the axis cross, the arrows
    // and the centre dot.
    glEnable (GL_CULL_FACE);
    glEnable (GL_DEPTH_TEST);
    glDisable (GL_BLEND);
    glCullFace (GL_BACK);
    glBindTexture (GL_TEXTURE_2D, 0);
    glDisable (GL_TEXTURE_2D);
    scene.drawRings();

    glEnable (GL_BLEND);
    enableVertexArrays();
    glEnable (GL_TEXTURE_2D);
    glColor4fv (decalColour);
    drawDecals();

    glDisable (GL_CULL_FACE);
    glColor4fv (axisCrossColour);
    drawIfPresent (scene.axisCross.get());

    glLoadMatrixf (scene.speakerMatrix); // fixed since construction

    for (int arrow = 0; arrow < frame.speakerMarkerCount; ++arrow)
        drawMesh (frame.speakerMarkers[(size_t) arrow]);

    glDisable (GL_DEPTH_TEST);
    drawIfPresent (scene.centreDot.get());
    glLoadMatrixf (frame.modelMatrix);
    glEnable (GL_DEPTH_TEST);

    // Shell pass: the globe's near half blended over all of that, then the near halves of the rings.
    glBindTexture (GL_TEXTURE_2D, 0);
    glDisable (GL_TEXTURE_2D);
    glDisableClientState (GL_TEXTURE_COORD_ARRAY);
    glEnable (GL_CULL_FACE);
    glColor4fv (shellColour);
    glEnable (GL_BLEND);
    glCullFace (GL_FRONT);
    enableVertexArrays();
    const float* globe = scene.interleaved.data();
    glVertexPointer (3, GL_FLOAT, SphereScene::interleavedStride, globe);
    glNormalPointer (GL_FLOAT, SphereScene::interleavedStride, globe + 3);
    glTexCoordPointer (2, GL_FLOAT, SphereScene::interleavedStride, globe + 6);
    glDrawElements (GL_TRIANGLES, (GLsizei) scene.indices.size(), GL_UNSIGNED_INT, scene.indices.data());
    disableVertexArrays();
    glDisable (GL_BLEND);
    scene.drawRings();

    // Near pass: the decals that face the viewer, on top of everything.
    enableVertexArrays();
    glEnable (GL_TEXTURE_2D);
    glEnable (GL_BLEND);
    glColor4fv (decalColour);
    glDisable (GL_DEPTH_TEST);
    drawDecals();

    // JUCE draws the component layer after the frame: leave no array pointing into the copy.
    disableVertexArrays();
}
