// The sphere view at 400 x 400 on the display given by DISPLAY (run it under tools/with-display: Xvfb
// with Mesa's llvmpipe, a software renderer). Two measurements:
//  1. the time per frame of the view's drawing, unpaced, each frame finished with glFinish (so that
//     the rasteriser's threads have done their part), and the render thread's CPU time per frame;
//  2. continuous repainting as the program runs it, for some seconds: frames per second and the CPU
//     time of the render thread, of every other thread of the process and of the whole process, as
//     a share of one core.
// Targets: at most 60 frames per second and at most 15 % of one core. llvmpipe rasterises on threads
// of its own (LP_NUM_THREADS, one per core by default; 0 rasterises on the render thread): the
// process's figure shows what they add.

#include "GlxSupport.h"
#include "SphereComponent.h"
#include "ThreadCpu.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <sys/resource.h>
#include <vector>

#include <X11/Xlib.h> // last: it defines None, Bool and Status as macros

using namespace juce::gl;

namespace
{
constexpr int viewSize = 400;
constexpr int drawOnlyFrames = 300;
constexpr int warmUpFrames = 30;
constexpr double displaySeconds = 5.0;

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double wallSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() * 1.0e-3;
}

/** CPU seconds of every thread of this process, by thread name. */
std::map<juce::String, double> cpuByThreadName()
{
    std::map<juce::String, double> byName;
    const auto ticksPerSecond = (double) sysconf (_SC_CLK_TCK);

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        const auto name = task.getChildFile ("comm").loadFileAsString().trim();
        const auto stat = task.getChildFile ("stat").loadFileAsString();
        // Fields after the name in parentheses; utime and stime are the 14th and 15th fields.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

        if (fields.size() > 13)
            byName[name] += (fields[12].getDoubleValue() + fields[13].getDoubleValue()) / ticksPerSecond;
    }

    return byName;
}

class BenchedSphere : public SphereComponent
{
public:
    enum class Mode
    {
        drawOnly,
        display
    };

    void newOpenGLContextCreated() override
    {
        SphereComponent::newOpenGLContextCreated();

        if (const auto* name = glGetString (GL_RENDERER))
        {
            const std::lock_guard<std::mutex> guard (mutex);
            renderer = (const char*) name;
        }
    }

    void renderOpenGL() override
    {
        if (mode.load() == Mode::drawOnly)
        {
            const auto wallStart = wallSeconds();
            const auto cpuStart = threadCpuSeconds();
            drawFrame();
            glFinish();
            const auto wall = wallSeconds() - wallStart;
            const auto cpu = threadCpuSeconds() - cpuStart;

            if (ready.load() && frames.fetch_add (1) >= warmUpFrames)
            {
                const std::lock_guard<std::mutex> guard (mutex);

                if ((int) frameSeconds.size() < drawOnlyFrames)
                {
                    frameSeconds.push_back (wall);
                    frameCpuSeconds.push_back (cpu);
                }
            }

            return;
        }

        SphereComponent::renderOpenGL();
        renderThreadCpu.store (threadCpuSeconds());
        frames.fetch_add (1);
    }

    std::atomic<Mode> mode { Mode::drawOnly };
    std::atomic<int> frames { 0 };
    std::atomic<double> renderThreadCpu { 0.0 };

    std::mutex mutex;
    std::vector<double> frameSeconds, frameCpuSeconds;
    std::string renderer;
};

class BenchWindow : public juce::Component
{
public:
    BenchWindow()
    {
        setBounds (0, 0, viewSize, viewSize);
        addAndMakeVisible (sphere);
        sphere.setBounds (getLocalBounds());
        setOpaque (true);
        addToDesktop (0);
        setVisible (true);
    }

    ~BenchWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    BenchedSphere sphere;
};

void runMessageLoopUntil (const std::function<bool()>& condition, double timeoutSeconds)
{
    const auto end = wallSeconds() + timeoutSeconds;

    while (! condition() && wallSeconds() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double mean (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : std::accumulate (values.begin(), values.end(), 0.0) / (double) values.size();
}
} // namespace

/** Continuous repainting for displaySeconds after a second to settle, with the view still or
    turned by the message thread at every 16 ms; prints the frame rate and the CPU use. */
void measureDisplay (BenchedSphere& sphere, const char* label, bool turning)
{
    int framesBefore = 0, frames = 0;
    double renderCpuBefore = 0, renderCpu = 0, processCpuBefore = 0, processCpu = 0, wallBefore = 0, elapsed = 0;
    std::map<juce::String, double> threadsBefore, threadsAfter;

    struct Turner : juce::Timer
    {
        explicit Turner (BenchedSphere& s)
            : sphere (s)
        {
        }
        void timerCallback() override
        {
            yaw += 0.01;
            // What a slider's move costs the message thread: mostly the wait for the scene's lock.
            const auto start = wallSeconds();
            sphere.setOrientation (yaw, 0.2, 0.0);
            waits.push_back (wallSeconds() - start);
        }
        BenchedSphere& sphere;
        double yaw = 0.0;
        std::vector<double> waits;
    } turner (sphere);

    if (turning)
        turner.startTimer (16);

    auto* messages = juce::MessageManager::getInstance();
    messages->runDispatchLoopUntil (1000);
    framesBefore = sphere.frames.load();
    turner.waits.clear();
    renderCpuBefore = sphere.renderThreadCpu.load();
    processCpuBefore = processCpuSeconds();
    threadsBefore = cpuByThreadName();
    wallBefore = wallSeconds();

    messages->runDispatchLoopUntil ((int) (1000.0 * displaySeconds));
    elapsed = wallSeconds() - wallBefore;
    frames = sphere.frames.load() - framesBefore;
    renderCpu = sphere.renderThreadCpu.load() - renderCpuBefore;
    processCpu = processCpuSeconds() - processCpuBefore;
    threadsAfter = cpuByThreadName();
    turner.stopTimer();
    auto waits = turner.waits;

    std::printf ("continuous repainting for %.1f s, %s:\n", elapsed, label);
    std::printf ("  %d frames, %.1f frames per second (target: at most 60)\n", frames, frames / elapsed);
    std::printf ("  render thread  %.1f %% of one core (target: at most 15 %%)\n", 100.0 * renderCpu / elapsed);
    std::printf ("  whole process  %.1f %% of one core, the software renderer's own threads included\n",
                 100.0 * processCpu / elapsed);
    if (! waits.empty())
    {
        std::sort (waits.begin(), waits.end());
        std::printf ("  message thread's wait in setOrientation over %d moves: mean %.3f ms, median %.3f ms, "
                     "99th percentile %.3f ms, longest %.3f ms\n",
                     (int) waits.size(),
                     1.0e3 * mean (waits),
                     1.0e3 * waits[waits.size() / 2],
                     1.0e3 * waits[(waits.size() * 99) / 100],
                     1.0e3 * waits.back());
    }

    std::printf ("  by thread:\n");

    for (const auto& [name, seconds] : threadsAfter)
    {
        const auto before = threadsBefore.count (name) > 0 ? threadsBefore.at (name) : 0.0;
        std::printf ("    %-20s %5.1f %%\n", name.toRawUTF8(), 100.0 * (seconds - before) / elapsed);
    }
}

int main()
{
    // What JUCE does for an application but not for a plain program (see the sphere tests' main).
    XInitThreads();
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (std::getenv ("DISPLAY") == nullptr || ! openGLContextCanBeCreated())
    {
        std::fprintf (stderr, "sphere-bench: needs an X display with OpenGL (run it under tools/with-display)\n");
        return 1;
    }

    BenchWindow window;
    auto& sphere = window.sphere;

    runMessageLoopUntil (
        [&]
        {
            const std::lock_guard<std::mutex> guard (sphere.mutex);
            return (int) sphere.frameSeconds.size() >= drawOnlyFrames;
        },
        120.0);

    {
        const std::lock_guard<std::mutex> guard (sphere.mutex);

        if (sphere.frameSeconds.size() < (size_t) drawOnlyFrames)
        {
            std::fprintf (stderr, "sphere-bench: the view drew only %d frames\n", (int) sphere.frameSeconds.size());
            return 1;
        }

        std::printf ("sphere-bench: %d x %d, renderer \"%s\", %d cores\n",
                     viewSize,
                     viewSize,
                     sphere.renderer.c_str(),
                     juce::SystemStats::getNumCpus());
        std::printf ("drawing one frame (unpaced, finished with glFinish), %d frames:\n", drawOnlyFrames);
        std::printf ("  wall time      median %.3f ms, mean %.3f ms\n",
                     median (sphere.frameSeconds) * 1.0e3,
                     mean (sphere.frameSeconds) * 1.0e3);
        std::printf ("  render thread  median %.3f ms, mean %.3f ms of CPU\n",
                     median (sphere.frameCpuSeconds) * 1.0e3,
                     mean (sphere.frameCpuSeconds) * 1.0e3);
    }

    // Continuous repainting as the program runs it, with the message loop waiting for messages as
    // the program's does: a second to settle, then the measured seconds. First with the view
    // standing still, then while the message thread turns it at 60 steps a second, as a dragged
    // slider does.
    sphere.mode = BenchedSphere::Mode::display;
    measureDisplay (sphere, "standing still", false);
    measureDisplay (sphere, "turning", true);
    return 0;
}
