/*
 * Runs the real program as a child process in a home folder of its own and drives it from outside,
 * through X11 and command-line tools. A ProgramHome has to be filled before a RunningProgram
 * starts on it, because the child gets its settings and library from that folder through HOME.
 * Windows are then found by title, and the id found is what the key, click, geometry and close
 * functions take. Results are observed by polling: waitUntil repeats a screenshot or window query
 * until it fits or time runs out. ScopedEnvironment changes this process's environment, which
 * RunningProgram and JackTestServer hand on to what they start.
 */
#include "ProgramHarness.h"

#include "library/AssetLibrary.h"

#include <X11/Xlib.h>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this. RunningProgram copies it with some entries left
// out, while JackTestServer passes it on whole.
extern char** environ;

namespace
{
constexpr int pollMilliseconds = 20;
// RunningProgram's destructor can spend this twice, once after SIGTERM and once after SIGKILL, so
// it may take about six seconds.
constexpr int stopGraceMilliseconds = 3000;
constexpr int settleMilliseconds = 700;

// Builds the XML that JUCE's PropertiesFile reads: a PROPERTIES root with one VALUE element per
// setting, its key in "name" and its text in "val". XmlElement escapes special characters, so a
// path may contain an ampersand or quotes.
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
    // An empty text leaves the entry out altogether, so the program sees the setting as absent.
    // The default "0" is not empty and is written.
    if (settings.notifyNewApp.isNotEmpty())
        add ("notifyNewApp", settings.notifyNewApp);
    return root.toString();
}
} // namespace

// Lays out the folder on disk at once, so the object must exist before the program is started. The
// settings go under .config because RunningProgram sets HOME to this folder and drops the XDG_
// variables that could point elsewhere.
ProgramHome::ProgramHome (const juce::File& folder, const Settings& settings)
    : home (folder)
{
    home.createDirectory();
    libraryFolder().createDirectory();
    const auto settingsFile = home.getChildFile (".config/KEVA Sonarium/KEVA Sonarium.settings");
    settingsFile.getParentDirectory().createDirectory();
    // getFullPathName gives no trailing separator, so the slash is added by hand. writeLibrary
    // passes its path in the same form.
    settingsFile.replaceWithText (settingsXml (libraryFolder().getFullPathName() + "/", settings));
}

void ProgramHome::writeLibrary (const juce::Array<juce::File>& recordings) const
{
    AssetLibrary library;
    // A recording that describeFile gives nothing for is passed over without a message, so the
    // library can hold fewer rows than the array has files.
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
    // The child's environment is a filtered copy of this process's own. HOME is taken out here and
    // added again below, so the child finds one HOME entry and not two with different values.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        // rfind with position 0 looks at the start of the entry alone, which makes it a prefix
        // test. The "=" belongs to the prefix, so a variable whose name merely begins the same
        // way, such as HOMEPAGE, is not caught by "HOME=".
        const bool audio = entry.rfind ("ALSA_CONFIG_PATH=", 0) == 0 || entry.rfind ("JACK_DEFAULT_SERVER=", 0) == 0;
        // XDG_ variables go too, since one such as XDG_CONFIG_HOME takes precedence over HOME and
        // would lead the program out of the test's folder.
        if (entry.rfind ("HOME=", 0) == 0 || entry.rfind ("XDG_", 0) == 0 || (audio && ! withAudio))
            continue;
        environment.push_back (entry);
    }
    environment.push_back ("HOME=" + home.folder().getFullPathName().toStdString());
    // ALSA reads the file named here in place of its usual configuration. Neither this constructor
    // nor ProgramHome writes that file, so no default device is defined for the program.
    if (! withAudio)
        environment.push_back ("ALSA_CONFIG_PATH="
                               + home.folder().getChildFile ("no-sound-card.conf").getFullPathName().toStdString());

    // These pointers lead into the strings of environment, which must not grow or change from here
    // until the spawn. The null pointer at the end marks where the list stops.
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back (entry.data());
    envp.push_back (nullptr);

    std::string path = executable.getFullPathName().toStdString();
    char* argv[] = { path.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const std::string out = outputFile.getFullPathName().toStdString();
    // The order matters: descriptor 1 is opened on the file first, then 2 is made a copy of it.
    // Both then share one write position, so output and errors follow one another instead of
    // overwriting each other.
    posix_spawn_file_actions_addopen (&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    // posix_spawn returns the error number itself, 0 for success. After a failure the content of
    // processId is unspecified, so it is set to -1, which the other methods take as "never
    // started".
    if (posix_spawn (&processId, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        processId = -1;
    posix_spawn_file_actions_destroy (&actions);
}

RunningProgram::~RunningProgram()
{
    // Once the exit status is known the process has been reaped, and the system may give its pid
    // to another process. Signalling it then could hit a stranger.
    if (processId <= 0 || exitStatus.has_value())
        return;

    kill (processId, SIGTERM);
    // This tests whether a status has arrived, not its value: an exit status of 0 counts as ended.
    if (! waitForExit (stopGraceMilliseconds))
    {
        kill (processId, SIGKILL);
        waitForExit (stopGraceMilliseconds);
    }
}

// Not const, because the look itself may reap the process and store its status. A later
// waitForExit or the destructor then finds that status.
bool RunningProgram::isRunning()
{
    return processId > 0 && ! waitForExit (0).has_value();
}

// The first status found is kept, since a process can be reaped just once. A process that never
// started gives nothing at once, the same answer as one still running; isRunning tells the two
// apart.
std::optional<int> RunningProgram::waitForExit (int milliseconds)
{
    if (exitStatus.has_value() || processId <= 0)
        return exitStatus;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    for (;;)
    {
        int status = 0;
        // With WNOHANG the call returns 0 while the process runs, so the loop keeps control of the
        // time. The look comes before the time check, so a wait of 0 ms still looks once.
        if (waitpid (processId, &status, WNOHANG) == processId)
        {
            // A death by signal is told as shells do, by adding 128: SIGTERM (15) gives 143 and
            // SIGKILL (9) gives 137. A test that expects 0 therefore also rules out a crash.
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            return exitStatus;
        }
        if (juce::Time::getMillisecondCounter() >= end)
            return std::nullopt;
        juce::Thread::sleep (pollMilliseconds);
    }
}

// Reads the whole file anew at each call, also while the program runs. Text still held in the
// program's own buffers is not in it yet.
juce::String RunningProgram::output() const
{
    return outputFile.loadFileAsString();
}

//==============================================================================
juce::File programExecutable()
{
    // A relative path is taken from the current working directory; getChildFile returns an
    // absolute one as it stands.
    const auto named = juce::SystemStats::getEnvironmentVariable ("SONARIUM_PROGRAM", {});
    if (named.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (named);
    return juce::File (SONARIUM_PROGRAM_PATH);
}

juce::StringArray debugFaultsIn (const juce::String& output)
{
    juce::StringArray faults;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.contains ("JUCE Assertion failure") || line.contains ("Leaked objects detected")
            || line.contains ("*** Leaked"))
            faults.add (line.trim());
    return faults;
}

// Returns an empty text both when the program cannot be started and when it prints nothing, so
// callers cannot tell these apart. Standard error is not collected.
juce::String runCommand (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut))
        return {};
    // The output is read to its end before waiting. In the other order a program with more output
    // than the pipe holds would block on writing and never finish. The ten seconds below count
    // from the end of the output.
    auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return text.trim();
}

// xdotool takes the name as a regular expression, and "^" and "$" make it match the whole title.
// Characters with a meaning in such expressions keep it, so a title with brackets or a plus sign
// would need escaping.
juce::StringArray findWindows (const juce::String& title)
{
    auto ids = juce::StringArray::fromLines (
        runCommand ({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" }));
    ids.removeEmptyStrings();
    return ids;
}

// Success costs at least the settling time, even for a window that is already there, and can come
// that much after the limit. With 0 ms it returns without looking.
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
            // Of several windows with this title the last one listed is taken. If none is left
            // after settling, the search goes on until the time is up.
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
        // A line without "=" gives its whole text as key and 0 as value; keys other than the four
        // below are passed over.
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
    // Unless all four values were read there is no geometry. A window that has gone is thus not
    // mistaken for one of size 0 at the screen's corner.
    if (found != 4)
        return std::nullopt;
    return g;
}

// The key command names no window, so the press goes to whichever has the focus. That is why the
// focus is set first, and --sync waits until it has moved.
void sendKeys (const juce::String& windowId, const juce::String& keys)
{
    runCommand ({ "xdotool", "windowfocus", "--sync", windowId });
    runCommand ({ "xdotool", "key", "--clearmodifiers", keys });
}

juce::String openWindowWithKeys (const juce::String& windowId,
                                 const juce::String& keys,
                                 const juce::String& title,
                                 int milliseconds)
{
    // Longer than the settling time in waitForWindow, so a window that opens promptly is found on
    // the first press. The caller's limit counts from the second press, so the whole wait can be
    // longer than it.
    constexpr int firstAnswerMilliseconds = 1500;

    sendKeys (windowId, keys);
    if (const auto opened = waitForWindow (title, firstAnswerMilliseconds); opened.isNotEmpty())
        return opened;

    sendKeys (windowId, keys);
    return waitForWindow (title, milliseconds);
}

// The click command has no window of its own: it lands on whatever lies under the pointer. The
// pointer must be moved first, and another window covering the point would get the click.
void clickAt (const juce::String& windowId, int x, int y, int button)
{
    runCommand ({ "xdotool", "mousemove", "--window", windowId, juce::String (x), juce::String (y) });
    runCommand ({ "xdotool", "click", juce::String (button) });
}

// Sends the request and returns without waiting for the window to go; callers follow it with a
// wait such as waitForExit. Without a display to connect to, nothing is sent.
void requestClose (const juce::String& windowId)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    // xdotool prints window ids as decimal numbers, which is the form parsed here.
    const auto window = (Window) windowId.getLargeIntValue();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    // Format 32 says that the data is five longs, the first holding the protocol's atom and the
    // second a time stamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, whatever events it has selected.
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
    XCloseDisplay (display);
}

juce::Image takeScreenshot (const juce::File& saveAs)
{
    // The old file goes first, so that a failed capture gives an invalid image and not the picture
    // of an earlier look under the same name.
    saveAs.deleteFile();
    runCommand ({ "import", "-window", "root", saveAs.getFullPathName() });
    return juce::ImageFileFormat::loadFrom (saveAs);
}

//==============================================================================
ScopedEnvironment::~ScopedEnvironment()
{
    // Restoring backwards matters when a name was set twice. If A was "1" and is set to "2", then
    // "3", the saved values are "1", "2"; going back sets "2" and ends with "1".
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    {
        if (it->value.has_value())
            setenv (it->name.toRawUTF8(), it->value->toRawUTF8(), 1);
        else
            unsetenv (it->name.toRawUTF8());
    }
}

void ScopedEnvironment::set (const juce::String& name, const juce::String& value)
{
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. A
    // null pointer is saved as no value, so an unset variable is later unset again and not left
    // empty.
    const char* before = getenv (name.toRawUTF8());
    saved.push_back ({ name, before != nullptr ? std::optional<juce::String> (juce::String (before)) : std::nullopt });
    setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
}

//==============================================================================
JackTestServer::JackTestServer (const juce::File& folder, const juce::String& serverName)
    : name (serverName)
    , configuration (folder.getChildFile (serverName + ".asound.conf"))
    , logFile (folder.getChildFile (serverName + ".jackd.log"))
{
    folder.createDirectory();
    juce::String text;
    text << "pcm.!default {\n"
         << "    type jack\n"
         << "    playback_ports {\n";
    // ALSA counts channels from 0 and JACK's ports from 1: channel 0 goes to system:playback_1 and
    // channel 5 to system:playback_6. The six must match the "-P 6" in start.
    for (int port = 0; port < 6; ++port)
        text << "        " << port << " system:playback_" << (port + 1) << "\n";
    text << "    }\n"
         << "    hint { show on description \"JACK test device\" }\n"
         << "}\n"
         << "ctl.!default { type hw card 0 }\n";
    configuration.replaceWithText (text);
}

JackTestServer::~JackTestServer()
{
    stop (SIGTERM);

    // JACK keeps a table of eight servers for the whole machine, and a server killed outright
    // leaves its row behind for good ("Too many servers already active" for every server after the
    // eighth). A server of the same name takes the row back when it starts and frees it when it
    // stops normally.
    if (leftRegistration && start (reclaimStartMilliseconds))
        stop (SIGTERM);
}

bool JackTestServer::start (int milliseconds)
{
    // Ends a server this object already runs, since its pid would otherwise be overwritten and
    // lost.
    stop (SIGTERM);

    // The dummy driver as tools/with-jack starts it: 48 kHz, 256-frame periods, six playback ports.
    std::vector<std::string> arguments { "jackd", "--no-realtime", "-n", name.toStdString() };
    for (const char* driverArgument : { "-d", "dummy", "-r", "48000", "-p", "256", "-P", "6", "-C", "0" })
        arguments.emplace_back (driverArgument);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const std::string out = logFile.getFullPathName().toStdString();
    // Appends, unlike RunningProgram's output file, so the log keeps the text of earlier starts by
    // this object or under the same file name.
    posix_spawn_file_actions_addopen (&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    if (posix_spawnp (&processId, "jackd", &actions, nullptr, argv.data(), environ) != 0)
        processId = -1;
    posix_spawn_file_actions_destroy (&actions);
    if (processId <= 0)
        return false;

    // jack_wait takes whole seconds: 2500 ms becomes 2, and 500 ms is raised from 0 to 1.
    const auto seconds = juce::String (juce::jmax (1, milliseconds / 1000));
    juce::ChildProcess wait;
    if (! wait.start ({ "jack_wait", "-s", name, "-w", "-t", seconds }, 0))
        return false;
    // One second more than asked, so that jack_wait normally reaches its own limit first and
    // leaves an exit code to read. On failure processId stays set, and stop or the destructor
    // still ends the server.
    wait.waitForProcessToFinish (milliseconds + 1000);
    if (wait.getExitCode() != 0)
        return false;

    // A server that has ended already (one that found JACK's table of servers full ends at once) is
    // no server to test with, whatever jack_wait saw.
    int status = 0;
    if (waitpid (processId, &status, WNOHANG) == processId)
    {
        processId = -1;
        return false;
    }
    return true;
}

void JackTestServer::stop (int signal)
{
    if (processId <= 0)
        return;

    kill (processId, signal);
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) stopGraceMilliseconds;
    int status = 0;
    while (waitpid (processId, &status, WNOHANG) != processId)
    {
        if (juce::Time::getMillisecondCounter() >= end)
        {
            // SIGKILL cannot be caught or ignored, so the wait after it may block without a limit
            // of its own.
            kill (processId, SIGKILL);
            waitpid (processId, &status, 0);
            break;
        }
        juce::Thread::sleep (pollMilliseconds);
    }
    // Holds both when the caller asked for SIGKILL and when the grace time ran out. The destructor
    // reads the flag to decide on its extra start and stop.
    if (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL)
        leftRegistration = true;
    processId = -1;
}

juce::StringArray JackTestServer::ports() const
{
    auto lines = juce::StringArray::fromLines (runCommand ({ "jack_lsp", "-s", name }));
    lines.removeEmptyStrings();
    return lines;
}

juce::String JackTestServer::log() const
{
    return logFile.loadFileAsString();
}

// The condition is tried before the clock is read, so it runs at least once, even with 0 ms. It is
// not interrupted: one that takes a screenshot can carry the wait past its limit.
bool waitUntil (const std::function<bool()>& condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (50);
    }
}

juce::File screenshotFile (const juce::String& name)
{
    auto folder = juce::File (SONARIUM_SCREENSHOT_DIR);
    folder.createDirectory();
    return folder.getChildFile (name + ".png");
}

int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    constexpr int tolerance = 12;
    int count = 0;
    // Clipping keeps the loops inside the picture. An invalid image has empty bounds, so it counts
    // 0 pixels.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The comparison is strict: a channel that differs by 11 still counts, one that
            // differs by 12 does not.
            if (std::abs (p.getRed() - colour.getRed()) < tolerance
                && std::abs (p.getGreen() - colour.getGreen()) < tolerance
                && std::abs (p.getBlue() - colour.getBlue()) < tolerance)
                ++count;
        }

    return count;
}

bool waitForPixels (juce::Rectangle<int> area, juce::Colour colour, const juce::String& name, int milliseconds)
{
    constexpr int enoughPixels = 20;
    return waitUntil ([&] { return pixelsNear (takeScreenshot (screenshotFile (name)), area, colour) > enoughPixels; },
                      milliseconds);
}

bool waitUntilGone (const juce::String& title, int milliseconds)
{
    return waitUntil ([&] { return findWindows (title).isEmpty(); }, milliseconds);
}

// A value returned says that the window could be read, not that the condition held. A caller that
// depends on the condition has to compare the numbers again.
std::optional<WindowGeometry> waitForGeometry (const juce::String& windowId,
                                               const std::function<bool (const WindowGeometry&)>& condition,
                                               int milliseconds)
{
    std::optional<WindowGeometry> geometry;
    waitUntil (
        [&]
        {
            geometry = windowGeometry (windowId);
            return geometry.has_value() && condition (*geometry);
        },
        milliseconds);
    return geometry;
}

namespace
{
// The picture is cut to the part of the area that lies on the screen. createCopy gives it pixels
// of its own, as a clipped image would keep the whole screenshot in memory.
juce::Image screenArea (juce::Rectangle<int> area)
{
    const juce::TemporaryFile file (".png");
    const auto shot = takeScreenshot (file.getFile());
    return shot.isValid() ? shot.getClippedImage (area.getIntersection (shot.getBounds())).createCopy() : juce::Image();
}

// Compares exactly, without the tolerance of pixelsNear: one step in one channel makes a pixel
// different.
int pixelsDifferent (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();

    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}
} // namespace

bool waitForPainted (const juce::String& windowId, int milliseconds)
{
    constexpr int drawnPixels = 300;
    return waitUntil (
        [&]
        {
            // Read again at each look, so a window that still moves or grows is followed.
            const auto geometry = windowGeometry (windowId);
            if (! geometry.has_value())
                return false;

            const auto shot = screenArea ({ geometry->x, geometry->y, geometry->width, geometry->height });
            if (! shot.isValid())
                return false;

            // The colour taken as background is the middle of the second row, x = 512 for a window
            // 1024 wide.
            const auto ground = shot.getPixelAt (shot.getWidth() / 2, 1);
            int count = 0;
            // The count is checked between rows, so the scan stops soon after enough pixels are
            // found and need not cover the whole window.
            for (int y = 0; y < shot.getHeight() && count <= drawnPixels; ++y)
                for (int x = 0; x < shot.getWidth(); ++x)
                    if (shot.getPixelAt (x, y) != ground)
                        ++count;
            return count > drawnPixels;
        },
        milliseconds);
}

bool waitForChangeOnScreen (juce::Rectangle<int> area, const std::function<void()>& action, int milliseconds)
{
    // The first picture has to be taken before the action. A single changed pixel is enough
    // afterwards, so the area must be at rest beforehand, or something unrelated is taken for the
    // effect.
    const auto before = screenArea (area);
    action();
    return waitUntil ([&] { return pixelsDifferent (before, screenArea (area)) > 0; }, milliseconds);
}

bool startPlaybackCapture (juce::ChildProcess& capture, const juce::File& file, int seconds)
{
    // No shell is involved, so the "*" reaches jack_capture as a pattern for port names. True
    // means that the process has started; the file is complete only after the recording has run
    // its time.
    return capture.start ({ "jack_capture",
                            "-c",
                            "6",
                            "-p",
                            "system:playback*",
                            "-d",
                            juce::String (seconds),
                            "-f",
                            "wav",
                            "-b",
                            "32",
                            "--daemon",
                            file.getFullPathName() },
                          0);
}

juce::AudioBuffer<float> readWavFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::WavAudioFormat wav;
    // release hands the stream over to the reader. The true makes createReaderFor delete it when
    // the file cannot be read as WAV, so it does not leak on that path.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    // This overload converts integer samples to floating point, so callers get the same kind of
    // values whatever the file's sample format.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}
