// The program a user runs: the real executable on the test's virtual display, driven by keys and
// clicks, playing through the JACK dummy server that the test command makes ALSA's default device.

#include "ProgramHarness.h"
#include "WavFixture.h"
#include "jobs/RenderJobs.h"
#include "recording/SRFile.h"

#include <gtest/gtest.h>

namespace
{
constexpr int screenWidth = 1280; // tools/with-display's screen
constexpr int screenHeight = 800;
constexpr int menuBarHeight = 24;

// The folder comes from a macro of the build. Creating it again when it already exists does
// nothing, so each test may ask for it without knowing which one ran first.
juce::File screenshotFolder()
{
    auto folder = juce::File (SONARIUM_SCREENSHOT_DIR);
    folder.createDirectory();
    return folder;
}

/** Fails loudly when the test runs without the display and audio that the test command provides. */
void requireDisplay()
{
    // The fatal assertion returns from this helper alone, but GoogleTest skips the body of a test
    // whose SetUp recorded a fatal failure. Without a display no program is therefore started.
    ASSERT_TRUE (hasDisplay()) << "run under tools/with-display";
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { requireDisplay(); }

    // The order of these two matters: members are built in the order of declaration, and the home
    // folder is laid out inside the temporary one.
    TemporaryFolder temp;
    ProgramHome home { temp.file ("home"), {} };
};

// Counts the pixels whose brightness, on a scale from 0 to 1, differs from the background's by
// more than 0.25, lighter or darker. More than 20 of them must be found, so a stray pixel or two
// does not pass for text. The area's right and bottom edges are exclusive.
bool hasForegroundPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (std::abs (image.getPixelAt (x, y).getBrightness() - background.getBrightness()) > 0.25f)
                ++count;
    return count > 20;
}
} // namespace

TEST_F (ProgramTest, WindowOpensCentredAtItsMinimumSizeWithItsMenus)
{
    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << "running: " << program.isRunning() << "\n" << program.output();

    const auto geometry = windowGeometry (window);
    ASSERT_TRUE (geometry.has_value());
    EXPECT_EQ (geometry->width, 1024);
    EXPECT_EQ (geometry->height, 640);
    // On the 1280 x 800 screen the margins are (1280 - 1024) / 2 = 128 and (800 - 640) / 2 = 80.
    EXPECT_EQ (geometry->x, (screenWidth - 1024) / 2);
    EXPECT_EQ (geometry->y, (screenHeight - 640) / 2);

    // A window can be visible before its first painting is done, so the screenshot waits a little.
    juce::Thread::sleep (500);
    const auto shot = takeScreenshot (screenshotFolder().getChildFile ("main-window.png"));
    ASSERT_TRUE (shot.isValid());
    // The screenshot covers the whole display, so window positions are shifted by the window's
    // origin. With the origin at (128, 80) the background is sampled at (728, 92): halfway down
    // the menu bar and well right of the 200 columns searched for the titles.
    const auto origin = juce::Point<int> (geometry->x, geometry->y);
    // The menu bar's two titles, and the navigation bar's buttons below it.
    EXPECT_TRUE (hasForegroundPixels (shot,
                                      { origin.x, origin.y, 200, menuBarHeight },
                                      shot.getPixelAt (origin.x + 600, origin.y + 12)));
    EXPECT_TRUE (program.isRunning());
}

TEST_F (ProgramTest, F11EntersAndLeavesKioskMode)
{
    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << "running: " << program.isRunning() << "\n" << program.output();

    sendKeys (window, "F11");
    // The key is handled in another process and the resize goes through the display server, so the
    // new size can only be read after a pause.
    juce::Thread::sleep (700);
    auto geometry = windowGeometry (window);
    ASSERT_TRUE (geometry.has_value());
    EXPECT_EQ (geometry->width, screenWidth);
    EXPECT_EQ (geometry->height, screenHeight);
    takeScreenshot (screenshotFolder().getChildFile ("kiosk.png"));

    sendKeys (window, "F11");
    juce::Thread::sleep (700);
    geometry = windowGeometry (window);
    ASSERT_TRUE (geometry.has_value());
    // Leaving kiosk mode must bring back the size from before, not just some smaller one.
    EXPECT_EQ (geometry->width, 1024);
    EXPECT_EQ (geometry->height, 640);
}

TEST_F (ProgramTest, ASecondStartEndsAtOnceAndLeavesTheFirstRunning)
{
    RunningProgram first (programExecutable(), home);
    ASSERT_TRUE (waitForWindow (programTitle, programStartMilliseconds).isNotEmpty()) << first.output();

    // Both processes get the same home folder, as two starts by one user would. The second has to
    // end by itself; the first must survive that and still own the only visible window of this
    // title.
    RunningProgram second (programExecutable(), home);
    EXPECT_TRUE (second.waitForExit (programStartMilliseconds).has_value()) << second.output();
    EXPECT_TRUE (first.isRunning());
    EXPECT_EQ (findWindows (programTitle).size(), 1);
}

TEST_F (ProgramTest, CtrlQQuits)
{
    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << "running: " << program.isRunning() << "\n" << program.output();

    sendKeys (window, "ctrl+q");
    // An empty status means that the program still runs after five seconds, which is told apart
    // here from an exit with a wrong code.
    const auto status = program.waitForExit (5000);
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (*status, 0) << program.output();
}

TEST_F (ProgramTest, StartsWithoutASoundCard)
{
    RunningProgram program (programExecutable(), home, false);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << "running: " << program.isRunning() << "\n" << program.output();
    juce::Thread::sleep (500);
    takeScreenshot (screenshotFolder().getChildFile ("no-sound-card.png"));
    EXPECT_TRUE (program.isRunning());

    requestClose (window);
    EXPECT_TRUE (program.waitForExit (5000).has_value());
}
TEST_F (ProgramTest, ClosingTheWindowWhileADialogIsOpenQuitsWithinASecond)
{
    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << "running: " << program.isRunning() << "\n" << program.output();

    ASSERT_TRUE (openWindowWithKeys (window, "ctrl+comma", "Preferences", programStartMilliseconds).isNotEmpty());
    takeScreenshot (screenshotFolder().getChildFile ("preferences-over-main.png"));

    const auto asked = juce::Time::getMillisecondCounter();
    // The request goes to the main window, not to the dialog that lies over it.
    requestClose (window);
    // The wait is longer than the second allowed below, so a quit that is merely slow is reported
    // with its duration instead of as a missing exit.
    const auto status = program.waitForExit (5000);
    const auto took = juce::Time::getMillisecondCounter() - asked;
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (*status, 0) << program.output();
    EXPECT_LT (took, 1000u) << "the quit is retried every 200 ms until no dialog is left";
}

TEST_F (ProgramTest, QuitsWithoutAnAssertionOrALeak)
{
    const juce::File recording = [this]
    {
        WavFixture fixture;
        fixture.numChannels = 4;
        fixture.numFrames = 4800;
        fixture.codingHistory = "Rec Mode=FuMa;";
        fixture.signal = fixtureNoise;
        return fixture.writeTo (temp.file ("take.wav"));
    }();
    // The library is written before the start, so the program finds the recording there and the
    // space key has something to play.
    home.writeLibrary ({ recording });

    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << program.output();

    // Play a little, open and close a dialog, switch modes, then quit.
    sendKeys (window, "space");
    juce::Thread::sleep (300);
    const auto preferences = openWindowWithKeys (window, "ctrl+comma", "Preferences", programStartMilliseconds);
    ASSERT_TRUE (preferences.isNotEmpty());
    sendKeys (preferences, "Escape");
    juce::Thread::sleep (300);
    // The point counts from the window's own corner, so it does not depend on where the window
    // stands on the screen.
    clickAt (window, 497, 64);
    juce::Thread::sleep (300);
    sendKeys (window, "ctrl+q");

    // The output is searched only after the process has ended, because objects still alive are
    // reported at the very end of a run.
    const auto status = program.waitForExit (5000);
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (*status, 0);
    EXPECT_EQ (debugFaultsIn (program.output()), juce::StringArray()) << program.output();
}
