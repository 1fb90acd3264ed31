#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <sys/types.h>

/** The main window's title, by which the tests find it. */
inline constexpr const char* programTitle = "KEVA Sonarium";

/** How long the tests wait for the program's window, at most: far above the second or two it takes,
    for a loaded machine (the first start after a build was once seen to take over ten seconds). */
inline constexpr int programStartMilliseconds = 30000;

/** The height of the main window's in-window menu bar, above its content. */
inline constexpr int menuBarHeight = 24;

/** How long the tests wait for a dialog to open or close, at most. */
inline constexpr int dialogMilliseconds = 5000;

/** True when the test runs on a display (the test command gives it one: tools/with-display). */
inline bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

/** A home folder of its own for a run of the real program: settings, documents and library live in
    it, never in the user's. */
class ProgramHome
{
public:
    struct Settings
    {
        juce::String language = "en";
        juce::String notifyNewApp = "0";
    };

    explicit ProgramHome (const juce::File& folder, const Settings& settings);

    const juce::File& folder() const noexcept { return home; }
    juce::File libraryFolder() const { return home.getChildFile ("library"); }

    /** Writes Assets.db in the library folder with one row per recording, in this order. */
    void writeLibrary (const juce::Array<juce::File>& recordings) const;

private:
    juce::File home;
};

/** The real program, started as a process of its own with HOME set, under the display of the test
    (DISPLAY) and with the test's audio set-up (ALSA_CONFIG_PATH, JACK_DEFAULT_SERVER) passed on. It is
    stopped by its pid when the object goes. Its standard output and error go to a file. */
class RunningProgram
{
public:
    RunningProgram (const juce::File& executable, const ProgramHome& home, bool withAudio = true);
    ~RunningProgram();

    bool isRunning();

    /** Waits for the process to end; its exit status, or nothing when it still runs. */
    std::optional<int> waitForExit (int milliseconds);

    /** Everything the program has written to standard output and error so far. */
    juce::String output() const;

    pid_t pid() const noexcept { return processId; }

private:
    pid_t processId = -1;
    juce::File outputFile;
    std::optional<int> exitStatus;
};

/** The program under test: the build's own, or the one named by the environment variable
    SONARIUM_PROGRAM (the test command runs these tests once more against a Debug build). */
juce::File programExecutable();

/** Texts the framework writes when a Debug build finds a fault: an assertion, or objects still alive
    at the end. Empty when the output holds none. */
juce::StringArray debugFaultsIn (const juce::String& output);

/** The top-level windows whose title is exactly this, visible ones only; empty when none. */
juce::StringArray findWindows (const juce::String& title);

/** Waits until a visible window of this title exists; its id, or an empty text. */
juce::String waitForWindow (const juce::String& title, int milliseconds);

struct WindowGeometry
{
    int x = 0, y = 0, width = 0, height = 0;
};
std::optional<WindowGeometry> windowGeometry (const juce::String& windowId);

/** Sends keys (xdotool names: "space", "ctrl+comma", "F11") to a window, focusing it first. */
void sendKeys (const juce::String& windowId, const juce::String& keys);

/** Sends keys that open a window of this title to a window, and waits for it; its id, or an empty
    text. A key press sent to the program's fresh window was once seen to go unanswered (a Debug
    build, under the virtual display): when no such window has come after a second and a half, the
    keys are sent once more. */
juce::String openWindowWithKeys (const juce::String& windowId,
                                 const juce::String& keys,
                                 const juce::String& title,
                                 int milliseconds);

/** Clicks the left mouse button at a point in a window's coordinates. */
void clickAt (const juce::String& windowId, int x, int y, int button = 1);

/** Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW). */
void requestClose (const juce::String& windowId);

/** A screenshot of the whole display. */
juce::Image takeScreenshot (const juce::File& saveAs);

/** Runs a program with these arguments and returns its standard output (trimmed). */
juce::String runCommand (const juce::StringArray& arguments);

/** Sets environment variables of this process for as long as it lives, and puts back what was there
    before. A program started meanwhile gets them: RunningProgram passes this process's environment on. */
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();

    void set (const juce::String& name, const juce::String& value);

private:
    struct Saved
    {
        juce::String name;
        std::optional<juce::String> value;
    };
    std::vector<Saved> saved;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
};

/** A JACK dummy server of a test's own, under a name of its own, beside the one the test command
    starts (tools/with-jack), with an ALSA configuration whose default pcm plays into it as that
    command's does. A program reaches it when ALSA_CONFIG_PATH names alsaConfiguration() and
    JACK_DEFAULT_SERVER serverName(). Started and stopped by its pid; stopped when the object goes. */
class JackTestServer
{
public:
    JackTestServer (const juce::File& folder, const juce::String& serverName);
    ~JackTestServer();

    /** Starts the server and waits until it takes clients; false when it does not. */
    bool start (int milliseconds);

    /** Sends this signal to the server and waits until it has ended (killed when it has not after
        a grace time). A server ended by SIGKILL is started and stopped once more when this object
        goes, to free the row it keeps in JACK's table of servers. */
    void stop (int signal);

    const juce::String& serverName() const noexcept { return name; }
    const juce::File& alsaConfiguration() const noexcept { return configuration; }

    /** The server's ports, one name a line (jack_lsp). */
    juce::StringArray ports() const;

    /** Its log so far. */
    juce::String log() const;

private:
    static constexpr int reclaimStartMilliseconds = 10000;

    juce::String name;
    juce::File configuration, logFile;
    pid_t processId = -1;
    bool leftRegistration = false;
};

/** Waits until the condition holds, looking every 50 ms; false when the time ran out first. */
bool waitUntil (const std::function<bool()>& condition, int milliseconds);

/** The file a screenshot of this name goes to, in the tests' screenshot folder. */
juce::File screenshotFile (const juce::String& name);

/** The number of pixels of the image's area (screen coordinates) within 12 of the colour in each
    channel. */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour);

/** Waits until a screenshot shows more than 20 pixels of the colour in the area (screen
    coordinates); the last screenshot taken is saved under the name. */
bool waitForPixels (juce::Rectangle<int> area, juce::Colour colour, const juce::String& name, int milliseconds);

/** Waits until no visible window has this title. */
bool waitUntilGone (const juce::String& title, int milliseconds);

/** Waits until the window's geometry satisfies the condition; the last geometry read (nothing when
    the window could not be read). */
std::optional<WindowGeometry> waitForGeometry (const juce::String& windowId,
                                               const std::function<bool (const WindowGeometry&)>& condition,
                                               int milliseconds);

/** Waits until the window shows something drawn: more than a few hundred of its pixels on the
    screen differ from the one at its centre's top. */
bool waitForPainted (const juce::String& windowId, int milliseconds);

/** Takes a screenshot of the area (screen coordinates), does the action, and waits until the area
    shows something else. */
bool waitForChangeOnScreen (juce::Rectangle<int> area, const std::function<void()>& action, int milliseconds);

/** Starts jack_capture recording what is played on the JACK server's six playback ports (the
    server of JACK_DEFAULT_SERVER) for the given seconds into a 32-bit WAV file; false when it does
    not start. */
bool startPlaybackCapture (juce::ChildProcess& capture, const juce::File& file, int seconds);

/** Every sample of a WAV file; an empty buffer when it is missing or not a WAV file. */
juce::AudioBuffer<float> readWavFile (const juce::File& file);
