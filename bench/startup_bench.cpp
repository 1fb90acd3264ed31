// The program's start-up and its CPU use, measured on the real executable: the time from starting
// it to its first painted window (with an empty library and with one of 10,000 rows), and the CPU
// time per second of display of the idle window, of the window showing a recording with its sphere,
// and of the window playing that recording binaurally.
//
// Run it as: tools/with-jack tools/with-display build/bench/startup-bench [RUNS]

#include "ProgramHarness.h"
#include "WavFixture.h"
#include "library/AssetLibrary.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
// Windows come and go while the bench looks at them: an error about one that has gone is expected.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

constexpr int cpuSeconds = 10;
constexpr int largeLibraryRows = 10000;

// A pixel of the navigation bar in the window (below the 24-pixel menu bar): painted in 0xff313840.
constexpr int probeX = 20, probeY = 24 + 8 + 4;
constexpr unsigned long navigationBarColour = 0x313840;

/** A window's name as the framework sets it (WM_NAME of type UTF8_STRING, which XFetchName skips). */
std::string windowName (Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty (display,
                            window,
                            XA_WM_NAME,
                            0,
                            256,
                            False,
                            AnyPropertyType,
                            &type,
                            &format,
                            &items,
                            &remaining,
                            &data)
            == Success
        && data != nullptr)
    {
        if (format == 8)
            name.assign ((const char*) data, items);
        XFree (data);
    }
    return name;
}

/** Seconds from now until a visible window of the program's programTitle shows the navigation bar's
    colour at the probe, or a negative number after the time-out. */
double secondsToFirstPaint (Display* display, double startedAt, double timeoutSeconds)
{
    const auto root = DefaultRootWindow (display);
    while (juce::Time::getMillisecondCounterHiRes() / 1000.0 - startedAt < timeoutSeconds)
    {
        Window rootReturn, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, root, &rootReturn, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
            {
                if (windowName (display, children[i]) != programTitle)
                    continue;
                XWindowAttributes attributes;
                if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable
                    || attributes.width <= probeX || attributes.height <= probeY)
                    continue;
                if (auto* image = XGetImage (display, children[i], probeX, probeY, 1, 1, AllPlanes, ZPixmap))
                {
                    const auto pixel = XGetPixel (image, 0, 0) & 0xffffff;
                    XDestroyImage (image);
                    if (pixel == navigationBarColour)
                    {
                        XFree (children);
                        return juce::Time::getMillisecondCounterHiRes() / 1000.0 - startedAt;
                    }
                }
            }
            XFree (children);
        }
        usleep (2000);
    }
    return -1.0;
}

/** User plus system CPU seconds of a process so far. */
double cpuSecondsOf (pid_t pid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    const auto afterName = text.rfind (')');
    if (afterName == std::string::npos)
        return 0.0;
    std::istringstream fields (text.substr (afterName + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            user = std::stoull (field);
        if (i == 15)
            system = std::stoull (field);
    }
    return (double) (user + system) / (double) sysconf (_SC_CLK_TCK);
}

double percentOfOneCore (pid_t pid)
{
    const double before = cpuSecondsOf (pid);
    juce::Thread::sleep (cpuSeconds * 1000);
    return 100.0 * (cpuSecondsOf (pid) - before) / cpuSeconds;
}

struct Figures
{
    std::vector<double> values;
    void print (const char* what, const char* unit) const
    {
        auto sorted = values;
        std::sort (sorted.begin(), sorted.end());
        if (sorted.empty())
            return;
        std::printf ("%-48s min %7.3f  median %7.3f  max %7.3f %s\n",
                     what,
                     sorted.front(),
                     sorted[sorted.size() / 2],
                     sorted.back(),
                     unit);
    }
};

juce::File writeRecording (const juce::File& file)
{
    WavFixture fixture;
    fixture.numChannels = 4;
    fixture.sampleRate = 48000.0;
    fixture.numFrames = 48000 * (cpuSeconds + 5);
    fixture.originator = "R5-TX 7";
    fixture.codingHistory = "Rec Mode=FuMa;";
    fixture.signal = [] (int channel, juce::int64 frame) { return 0.1f * fixtureNoise (channel, frame); };
    return fixture.writeTo (file);
}

void writeLargeLibrary (const ProgramHome& home, const juce::File& recording)
{
    AssetLibrary library;
    for (int row = 0; row < largeLibraryRows; ++row)
        library.addAsset (recording.getFullPathName(), "take " + juce::String (row), "FuMa");
    library.save (home.libraryFolder().getFullPathName() + "/");
}
} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 5;
    XInitThreads();
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "startup-bench: no display (run it under tools/with-display)\n");
        return 1;
    }

    TemporaryFolder temp;
    const auto recording = writeRecording (temp.file ("bench take.wav"));

    Figures emptyStart, largeStart;
    for (int run = 0; run < runs; ++run)
    {
        for (bool large : { false, true })
        {
            ProgramHome home (temp.file ("home-" + juce::String (run) + (large ? "-large" : "-empty")), {});
            if (large)
                writeLargeLibrary (home, recording);

            const double started = juce::Time::getMillisecondCounterHiRes() / 1000.0;
            RunningProgram program (programExecutable(), home);
            const double seconds = secondsToFirstPaint (display, started, 20.0);
            (large ? largeStart : emptyStart).values.push_back (seconds);
        }
    }

    Figures idleEmpty, idleSphere, playingBinaural;
    for (int run = 0; run < std::min (runs, 3); ++run)
    {
        {
            ProgramHome home (temp.file ("cpu-empty-" + juce::String (run)), {});
            RunningProgram program (programExecutable(), home);
            if (secondsToFirstPaint (display, juce::Time::getMillisecondCounterHiRes() / 1000.0, 20.0) < 0)
                continue;
            juce::Thread::sleep (1000);
            idleEmpty.values.push_back (percentOfOneCore (program.pid()));
        }
        {
            ProgramHome home (temp.file ("cpu-sphere-" + juce::String (run)), {});
            home.writeLibrary ({ recording });
            RunningProgram program (programExecutable(), home);
            const auto window = waitForWindow (programTitle, 20000);
            if (window.isEmpty())
                continue;
            juce::Thread::sleep (1000);
            idleSphere.values.push_back (percentOfOneCore (program.pid()));

            clickAt (window, 497, 64); // binaural
            juce::Thread::sleep (300);
            sendKeys (window, "space");
            juce::Thread::sleep (500);
            playingBinaural.values.push_back (percentOfOneCore (program.pid()));
        }
    }

    std::printf ("%d cores; %d runs\n", juce::SystemStats::getNumCpus(), runs);
    emptyStart.print ("first painted window, empty library", "s");
    largeStart.print ("first painted window, 10,000 rows", "s");
    idleEmpty.print ("idle window, empty library", "% of one core");
    idleSphere.print ("idle window, recording with its sphere", "% of one core");
    playingBinaural.print ("playing binaurally, sphere shown", "% of one core");

    XCloseDisplay (display);
    return 0;
}
