/*
 * Shows the sphere view in a real window, counts GL errors, textures and frames around its GL
 * callbacks, and hands drawn pictures to the tests. The callbacks run on JUCE's render thread
 * while tests wait on the message thread, so counts travel through atomics and pixels through a
 * frame guarded by a mutex. For a picture, requestCapture raises a flag, the next drawn frame that
 * sees it reads the pixels back, and takeCapture moves them out. The waiting helpers keep the
 * message loop running meanwhile.
 */
#include "RenderHarness.h"

using namespace juce::gl;

namespace
{
// Texture names are small integers handed out from 1; no test context gets near this many.
constexpr GLuint highestTextureName = 2048;

// Needs a current context. Names that were generated but never bound are not textures yet, so they
// don't count.
int countLiveTextures()
{
    int live = 0;

    for (GLuint name = 1; name <= highestTextureName; ++name)
        if (glIsTexture (name) == GL_TRUE)
            ++live;

    return live;
}

// An unset or empty variable gives an empty File, which the callers take as "keep no pictures".
juce::File picturesFolder()
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("SONARIUM_SPHERE_PICTURES", {});
    return folder.isEmpty() ? juce::File() : juce::File (folder);
}
} // namespace

int Frame::maxDifference (const Frame& other) const
{
    // Bytes differ by 255 at most, so 256 exceeds every real difference and frames of unequal size
    // can't pass as similar.
    if (width != other.width || height != other.height)
        return 256;

    int largest = 0;

    for (size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3)
            largest = std::max (largest, std::abs ((int) rgba[i] - (int) other.rgba[i]));

    return largest;
}

juce::Image Frame::toImage() const
{
    juce::Image image (juce::Image::RGB, width, height, false);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto p = at (x, y);
            // GL rows start at the bottom and image rows at the top, so in a picture 100 high, row
            // 0 goes to row 99.
            image.setPixelAt (x, height - 1 - y, juce::Colour ((uint8_t) p.r, (uint8_t) p.g, (uint8_t) p.b));
        }
    }

    return image;
}

//==============================================================================
void CapturingSphere::checkErrors()
{
    // Each call hands back one error and clears it, so several may be waiting.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    {
        glErrors.fetch_add (1);
        lastGlError.store (error);
    }
}

void CapturingSphere::newOpenGLContextCreated()
{
    // Clears errors left from earlier, so that those counted below come from the view's own
    // set-up.
    while (glGetError() != GL_NO_ERROR)
    {
    }

    texturesBeforeContent.store (countLiveTextures());
    SphereComponent::newOpenGLContextCreated();
    checkErrors();
    texturesWithContent.store (countLiveTextures());
    contextsCreated.fetch_add (1);
}

void CapturingSphere::openGLContextClosing()
{
    while (glGetError() != GL_NO_ERROR)
    {
    }

    // The names are copied before closing, because the meshes may no longer hold them afterwards.
    // They are then checked one by one, which the net count of freed textures can't replace.
    std::vector<GLuint> sceneTextures;

    {
        const juce::ScopedLock sl (scene.lock);
        const auto collect = [&sceneTextures] (const std::unique_ptr<SceneMesh>& mesh)
        {
            if (mesh != nullptr && mesh->textureId != 0)
                sceneTextures.push_back ((GLuint) mesh->textureId);
        };

        for (const auto& m : scene.letters)
            collect (m);

        for (const auto& m : scene.axisDots)
            collect (m);

        for (const auto& m : scene.micMarkers)
            collect (m);

        collect (scene.topMarker);
        collect (scene.centreDot);
    }

    const int before = countLiveTextures();
    SphereComponent::openGLContextClosing();
    checkErrors();
    texturesFreedByClosing.store (before - countLiveTextures());

    int left = 0;

    for (auto name : sceneTextures)
        if (glIsTexture (name) == GL_TRUE)
            ++left;

    sceneTexturesLeftAfterClosing.store (left);
    contextsClosed.fetch_add (1);
}

void CapturingSphere::renderOpenGL()
{
    // What JUCE's own drawing of the last frame raised is not ours to count.
    while (glGetError() != GL_NO_ERROR)
    {
    }

    // A request seen before the frame starts was made after every change the test made before
    // it: the frame takes the scene's lock after those changes released it.
    const bool wanted = captureRequested.load();
    // Sampled before drawing, so a frame during which the scene only becomes ready is not counted
    // or captured.
    const bool willDraw = ready.load() && scene.created.load();
    SphereComponent::renderOpenGL();
    checkErrors();

    if (! willDraw)
        return;

    drawnFrames.fetch_add (1);

    if (! wanted)
        return;

    Frame frame;

    {
        const juce::ScopedLock sl (scene.lock);
        frame.width = (int) pixelWidth;
        frame.height = (int) pixelHeight;
    }

    frame.rgba.resize ((size_t) frame.width * (size_t) frame.height * 4);
    // Has to happen inside this callback, before JUCE swaps the buffers. Four bytes per pixel also
    // fit GL's default row alignment, so rows have no padding.
    glReadPixels (0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    checkErrors();

    const std::lock_guard<std::mutex> guard (captureMutex);
    captured = std::move (frame);
    captureReady = true;
    captureRequested.store (false);
}

void CapturingSphere::requestCapture()
{
    {
        const std::lock_guard<std::mutex> guard (captureMutex);
        // Drops an older frame nobody took before the new request goes out; takeCapture would
        // otherwise return it at once.
        captureReady = false;
    }

    captureRequested.store (true);
}

bool CapturingSphere::takeCapture (Frame& frame)
{
    const std::lock_guard<std::mutex> guard (captureMutex);

    if (! captureReady)
        return false;

    frame = std::move (captured);
    captureReady = false;
    return true;
}

//==============================================================================
SphereWindow::SphereWindow (int width, int height, juce::Rectangle<int> sphereBounds)
{
    setBounds (0, 0, width, height);
    addAndMakeVisible (sphere);
    sphere.setBounds (sphereBounds);
    setOpaque (true);
    addToDesktop (0);
    setVisible (true);
}

SphereWindow::~SphereWindow()
{
    // Closes the desktop window while the sphere, a member, still exists.
    removeFromDesktop();
}

void SphereWindow::paint (juce::Graphics& g)
{
    // Must cover the whole area, because the window is declared opaque.
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

//==============================================================================
bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // The condition is tested before the clock, so it gets one try even with a timeout of 0. Call
    // this on the message thread, as it dispatches messages in slices of 5 ms.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

Frame captureFrame (CapturingSphere& sphere)
{
    Frame frame;
    sphere.requestCapture();
    const bool arrived = runUntil ([&] { return sphere.takeCapture (frame); });
    EXPECT_TRUE (arrived) << "no frame was drawn";
    return frame;
}

void waitForDrawnFrames (CapturingSphere& sphere, int frames)
{
    // Counts from now: with 10 frames drawn and 3 asked for, it waits for 13.
    const int target = sphere.drawnFrames.load() + frames;
    EXPECT_TRUE (runUntil ([&] { return sphere.drawnFrames.load() >= target; })) << "the view draws no frames";
}

void keepPicture (const Frame& frame, const juce::String& name)
{
    const auto folder = picturesFolder();

    // A width of 0 means there is no picture to write, as after a capture that timed out.
    if (folder == juce::File() || frame.width == 0)
        return;

    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // The stream would append to a picture from an earlier run.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (frame.toImage(), stream);
}

void keepScreenshot (const juce::String& name)
{
    const auto folder = picturesFolder();

    if (folder == juce::File())
        return;

    folder.createDirectory();
    juce::ChildProcess importer;

    // ImageMagick's import grabs the whole X11 screen, not just the view. If it can't be started,
    // no picture is kept and the test doesn't fail.
    if (importer.start (
            juce::StringArray { "import", "-window", "root", folder.getChildFile (name + ".png").getFullPathName() }))
        importer.waitForProcessToFinish (20000);
}
