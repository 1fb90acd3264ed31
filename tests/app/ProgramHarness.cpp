/*
 * Runs the real program as a child process in a home folder of its own and works its windows from
 * outside, through xdotool and Xlib. ProgramHome writes the settings and the library to disk;
 * RunningProgram then starts the executable with HOME pointing there, so the files have to be
 * written first. Windows are passed around as the id strings xdotool prints: the finding functions
 * return them, and the clicking, typing, measuring and closing functions take them. The program's
 * output goes to a file, which can be read while it is still running.
 */
#include "ProgramHarness.h"

#include "library/AssetLibrary.h"

#include <X11/Xlib.h>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
constexpr int pollMilliseconds = 20;
// Applied twice when stopping, after SIGTERM and again after SIGKILL, so the destructor can block
// for about six seconds.
constexpr int stopGraceMilliseconds = 3000;
constexpr int settleMilliseconds = 700;

// Builds the XML form of a JUCE properties file. An empty notifyNewApp is left out altogether, so
// the program finds no such key rather than an empty value.
juce::String settingsXml (const juce::String& libraryPath, const ProgramHome::Settings& settings)
{
    juce::XmlElement root ("PROPERTIES");
    auto add = [&root] (const char* name, const juce::String& value)
    {
        auto* e = root.createNewChildElement ("VALUE");
        e->setAttribute ("name", name);
        e->setAttribute ("val", value);
    };
    add ("libraryPath", libraryPath);
    add ("language", settings.language);
    if (settings.notifyNewApp.isNotEmpty())
        add ("notifyNewApp", settings.notifyNewApp);
    return root.toString();
}
} // namespace

ProgramHome::ProgramHome (const juce::File& folder, const Settings& settings)
    : home (folder)
{
    home.createDirectory();
    libraryFolder().createDirectory();
    // This place under .config holds only because RunningProgram replaces HOME and drops the XDG_
    // variables, which could point the program elsewhere.
    const auto settingsFile = home.getChildFile (".config/KEVA Sonarium/KEVA Sonarium.settings");
    settingsFile.getParentDirectory().createDirectory();
    settingsFile.replaceWithText (settingsXml (libraryFolder().getFullPathName() + "/", settings));
}

// Each call starts from a new library holding just the given recordings. A file that describeFile
// gives no row for is skipped silently.
void ProgramHome::writeLibrary (const juce::Array<juce::File>& recordings) const
{
    AssetLibrary library;
    for (const auto& file : recordings)
        if (auto row = AssetLibrary::describeFile (file))
            library.addAsset (row->path, row->filename, row->format);
    library.save (libraryFolder().getFullPathName() + "/");
}

//==============================================================================
RunningProgram::RunningProgram (const juce::File& executable, const ProgramHome& home, bool withAudio)
    : outputFile (
        home.folder().getChildFile ("program-output-" + juce::String (juce::Time::getHighResolutionTicks()) + ".txt"))
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        const bool audio = entry.rfind ("ALSA_CONFIG_PATH=", 0) == 0 || entry.rfind ("JACK_DEFAULT_SERVER=", 0) == 0;
        // HOME is dropped because a new one is added below, and a second entry of the same name
        // would make the result depend on which is found first. XDG_CONFIG_HOME=/x is dropped too,
        // while DISPLAY=:1 is passed on.
        if (entry.rfind ("HOME=", 0) == 0 || entry.rfind ("XDG_", 0) == 0 || (audio && ! withAudio))
            continue;
        environment.push_back (entry);
    }
    environment.push_back ("HOME=" + home.folder().getFullPathName().toStdString());
    if (! withAudio)
        environment.push_back ("ALSA_CONFIG_PATH="
                               + home.folder().getChildFile ("no-sound-card.conf").getFullPathName().toStdString());

    // These pointers lead into the strings of environment, so they are taken only after its last
    // push_back, which could move the strings. The vector must stay unchanged until the spawn.
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back (entry.data());
    envp.push_back (nullptr);

    std::string path = executable.getFullPathName().toStdString();
    char* argv[] = { path.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const std::string out = outputFile.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added: stdout is on the file by now, so stderr
    // follows it there. The other way round, stderr would land in the test's own stdout.
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    // posix_spawn returns an error number, not -1. With processId at -1, isRunning is false,
    // waitForExit returns at once and the destructor sends no signal.
    if (posix_spawn (&processId, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        processId = -1;
    posix_spawn_file_actions_destroy (&actions);
}

RunningProgram::~RunningProgram()
{
    // Once an exit status is held the process has been reaped, and the system may have given its
    // number to another process, which must not be signalled.
    if (processId <= 0 || exitStatus.has_value())
        return;

    kill (processId, SIGTERM);
    if (! waitForExit (stopGraceMilliseconds))
    {
        kill (processId, SIGKILL);
        waitForExit (stopGraceMilliseconds);
    }
}

bool RunningProgram::isRunning()
{
    return processId > 0 && ! waitForExit (0).has_value();
}

std::optional<int> RunningProgram::waitForExit (int milliseconds)
{
    // A process can be reaped only once, so the stored status answers later calls.
    if (exitStatus.has_value() || processId <= 0)
        return exitStatus;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    for (;;)
    {
        int status = 0;
        // The look comes before the deadline check, so a wait of 0 still looks once; isRunning
        // relies on that.
        if (waitpid (processId, &status, WNOHANG) == processId)
        {
            // Death by a signal is reported the way shells do it, as 128 plus the signal: 143 for
            // SIGTERM (15), 137 for SIGKILL (9).
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            return exitStatus;
        }
        if (juce::Time::getMillisecondCounter() >= end)
            return std::nullopt;
        juce::Thread::sleep (pollMilliseconds);
    }
}

juce::String RunningProgram::output() const
{
    return outputFile.loadFileAsString();
}

//==============================================================================
juce::File programExecutable()
{
    // A relative path in the variable is resolved against the working directory; an absolute one
    // is taken as it is.
    const auto named = juce::SystemStats::getEnvironmentVariable ("SONARIUM_PROGRAM", {});
    if (named.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (named);
    return juce::File (SONARIUM_PROGRAM_PATH);
}

juce::StringArray debugFaultsIn (const juce::String& output)
{
    juce::StringArray faults;
    // A line is added once even if it matches twice, as "*** Leaked objects detected" does.
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.contains ("JUCE Assertion failure") || line.contains ("Leaked objects detected")
            || line.contains ("*** Leaked"))
            faults.add (line.trim());
    return faults;
}

juce::String runCommand (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut))
        return {};
    // Reading to the end comes before waiting: a command with much output would otherwise block on
    // a full pipe. A command that cannot start gives the same empty string as one that prints
    // nothing.
    auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return text.trim();
}

juce::StringArray findWindows (const juce::String& title)
{
    // xdotool takes the name as a regular expression. The anchors make "About" match only that
    // whole title, and special characters in a title would act as pattern.
    auto ids = juce::StringArray::fromLines (
        runCommand ({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" }));
    ids.removeEmptyStrings();
    return ids;
}

juce::String waitForWindow (const juce::String& title, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        const auto ids = findWindows (title);
        if (! ids.isEmpty())
        {
            // The window can be mapped before it takes its size and content, and the framework makes
            // it anew when it switches to the native title bar: let it settle, then look again.
            juce::Thread::sleep (settleMilliseconds);
            const auto settled = findWindows (title);
            // The id comes from the second look, since the first may belong to a window since
            // replaced. If none is left, polling goes on. Settling is not cut short by the
            // deadline: a window seen at 1400 of 1500 milliseconds is returned at about 2100.
            if (! settled.isEmpty())
                return settled[settled.size() - 1];
        }
        juce::Thread::sleep (50);
    }
    return {};
}

std::optional<WindowGeometry> windowGeometry (const juce::String& windowId)
{
    // "WINDOW=..", "X=..", "Y=..", "WIDTH=..", "HEIGHT=.." lines
    const auto lines =
        juce::StringArray::fromLines (runCommand ({ "xdotool", "getwindowgeometry", "--shell", windowId }));
    WindowGeometry g;
    int found = 0;
    for (const auto& line : lines)
    {
        const auto key = line.upToFirstOccurrenceOf ("=", false, false);
        const int value = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
        if (key == "X")
        {
            g.x = value;
            ++found;
        }
        else if (key == "Y")
        {
            g.y = value;
            ++found;
        }
        else if (key == "WIDTH")
        {
            g.width = value;
            ++found;
        }
        else if (key == "HEIGHT")
        {
            g.height = value;
            ++found;
        }
    }
    // All four values must have been read, so a vanished window gives nullopt rather than a
    // geometry with missing parts.
    if (found != 4)
        return std::nullopt;
    return g;
}

void sendKeys (const juce::String& windowId, const juce::String& keys)
{
    // The key command names no window and types into the focused one, so the focus has to have
    // arrived first, which --sync waits for.
    runCommand ({ "xdotool", "windowfocus", "--sync", windowId });
    runCommand ({ "xdotool", "key", "--clearmodifiers", keys });
}

// Sends the keys a second time if no window answers the first within 1500 milliseconds. With a
// limit of 5000, a failure therefore takes at least 6.5 seconds.
juce::String openWindowWithKeys (const juce::String& windowId,
                                 const juce::String& keys,
                                 const juce::String& title,
                                 int milliseconds)
{
    constexpr int firstAnswerMilliseconds = 1500;

    sendKeys (windowId, keys);
    if (const auto opened = waitForWindow (title, firstAnswerMilliseconds); opened.isNotEmpty())
        return opened;

    sendKeys (windowId, keys);
    return waitForWindow (title, milliseconds);
}

// The coordinates count from the window's top left corner, but the click goes to whatever lies
// under the pointer there, such as an open menu.
void clickAt (const juce::String& windowId, int x, int y, int button)
{
    runCommand ({ "xdotool", "mousemove", "--window", windowId, juce::String (x), juce::String (y) });
    runCommand ({ "xdotool", "click", juce::String (button) });
}

// Sends the message a window manager sends when the user clicks the close button, so the program
// runs its own closing code instead of losing the window.
void requestClose (const juce::String& windowId)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    const auto window = (Window) windowId.getLargeIntValue();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    // XSendEvent only queues the event in this connection's buffer; the flush passes it to the
    // server.
    XFlush (display);
    XCloseDisplay (display);
}

juce::Image takeScreenshot (const juce::File& saveAs)
{
    // With the old picture gone, a failed capture gives an invalid image instead of the previous
    // run's.
    saveAs.deleteFile();
    runCommand ({ "import", "-window", "root", saveAs.getFullPathName() });
    return juce::ImageFileFormat::loadFrom (saveAs);
}
