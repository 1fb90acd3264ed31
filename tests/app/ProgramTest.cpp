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

/** Fails loudly when the test runs without the display and audio that the test command provides. */
void requireDisplay()
{
    // ASSERT_TRUE leaves just this function, but a fatal failure during SetUp makes GoogleTest
    // skip the test's body, so no program is started.
    ASSERT_TRUE (hasDisplay()) << "run under tools/with-display";
}

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { requireDisplay(); }

    // Must be declared before home, whose constructor creates its folders inside it. GoogleTest
    // makes a new fixture for each test, and a RunningProgram in the test's body is destroyed
    // before these members, so the program is stopped while its home still stands.
    TemporaryFolder temp;
    ProgramHome home { temp.file ("home"), {} };
};

// Looks at brightness alone, in either direction, so light text on a dark ground counts as well as
// dark on light. On a ground of brightness 0.2 a pixel has to be above 0.45, and at least 21 such
// pixels are needed.
bool hasForegroundPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (std::abs (image.getPixelAt (x, y).getBrightness() - background.getBrightness()) > 0.25f)
                ++count;
    return count > 20;
}
/** Waits until the window's top left shows the menu bar's titles, drawn over the bar's ground;
    the last screenshot is saved under the name. */
bool waitForMenuTitles (const WindowGeometry& window, const juce::String& name, int milliseconds)
{
    return waitUntil (
        [&]
        {
            // The ground is sampled 600 pixels in and 12 down, half the bar's height and well to
            // the right of the 200 pixels searched for titles. The validity check comes first, so
            // a failed screenshot is simply tried again.
            const auto shot = takeScreenshot (screenshotFile (name));
            return shot.isValid()
                   && hasForegroundPixels (shot,
                                           { window.x, window.y, 200, menuBarHeight },
                                           shot.getPixelAt (window.x + 600, window.y + 12));
        },
        milliseconds);
}
} // namespace

TEST_F (ProgramTest, WindowOpensCentredAtItsMinimumSizeWithItsMenus)
{
    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << "running: " << program.isRunning() << "\n" << program.output();

    // The window is mapped before it takes its size and place.
    const auto geometry = waitForGeometry (
        window,
        [] (const WindowGeometry& g) {
            // On the 1280 by 800 screen the centred place is x = (1280 - 1024) / 2 = 128 and y =
            // (800 - 640) / 2 = 80.
            return g.width == 1024 && g.height == 640 && g.x == (screenWidth - 1024) / 2
                   && g.y == (screenHeight - 640) / 2;
        },
        programStartMilliseconds);
    ASSERT_TRUE (geometry.has_value());
    // waitForGeometry also returns the last geometry when time ran out, so the numbers are checked
    // one by one here. A failure then shows which of them is off.
    EXPECT_EQ (geometry->width, 1024);
    EXPECT_EQ (geometry->height, 640);
    EXPECT_EQ (geometry->x, (screenWidth - 1024) / 2);
    EXPECT_EQ (geometry->y, (screenHeight - 640) / 2);

    EXPECT_TRUE (waitForMenuTitles (*geometry, "main-window", programStartMilliseconds));
    EXPECT_TRUE (program.isRunning());
}

TEST_F (ProgramTest, F11EntersAndLeavesKioskMode)
{
    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << "running: " << program.isRunning() << "\n" << program.output();

    // Makes a condition for waitForGeometry. The inner lambda captures by copy because it outlives
    // the width and height parameters of the outer one.
    const auto hasSize = [] (int width, int height)
    { return [=] (const WindowGeometry& g) { return g.width == width && g.height == height; }; };
    ASSERT_TRUE (waitForGeometry (window, hasSize (1024, 640), programStartMilliseconds).has_value());

    // The window must have reached its normal size before this key, so that the way back can be
    // compared with a known start.
    sendKeys (window, "F11");
    auto geometry = waitForGeometry (window, hasSize (screenWidth, screenHeight), dialogMilliseconds);
    ASSERT_TRUE (geometry.has_value());
    EXPECT_EQ (geometry->width, screenWidth);
    EXPECT_EQ (geometry->height, screenHeight);
    // The menus stay in full screen.
    EXPECT_TRUE (waitForMenuTitles (*geometry, "kiosk", dialogMilliseconds));

    sendKeys (window, "F11");
    geometry = waitForGeometry (window, hasSize (1024, 640), dialogMilliseconds);
    ASSERT_TRUE (geometry.has_value());
    EXPECT_EQ (geometry->width, 1024);
    EXPECT_EQ (geometry->height, 640);
}

TEST_F (ProgramTest, ASecondStartEndsAtOnceAndLeavesTheFirstRunning)
{
    RunningProgram first (programExecutable(), home);
    ASSERT_TRUE (waitForWindow (programTitle, programStartMilliseconds).isNotEmpty()) << first.output();

    // Uses the same home as the first, and thus the same settings and library. It has the full
    // start time to end in, and its exit status is shown by neither check.
    RunningProgram second (programExecutable(), home);
    EXPECT_TRUE (second.waitForExit (programStartMilliseconds).has_value()) << second.output();
    EXPECT_TRUE (first.isRunning());
    // Run after the second process has ended, so the one window left belongs to the first.
    EXPECT_EQ (findWindows (programTitle).size(), 1);
}

TEST_F (ProgramTest, CtrlQQuits)
{
    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << "running: " << program.isRunning() << "\n" << program.output();

    sendKeys (window, "ctrl+q");
    const auto status = program.waitForExit (5000);
    ASSERT_TRUE (status.has_value());
    // A death by signal would give 128 or more, so 0 means that the program ended by itself. With
    // the status known, the destructor sends no signal.
    EXPECT_EQ (*status, 0) << program.output();
}

TEST_F (ProgramTest, StartsWithoutASoundCard)
{
    // The false drops the ALSA and JACK variables of the test command, so its dummy server is not
    // the program's default device.
    RunningProgram program (programExecutable(), home, false);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << "running: " << program.isRunning() << "\n" << program.output();
    // An existing window is not enough here: this waits until something is drawn in it, which
    // shows that start-up got past the absent device.
    EXPECT_TRUE (waitForPainted (window, programStartMilliseconds));
    takeScreenshot (screenshotFile ("no-sound-card"));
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
    takeScreenshot (screenshotFile ("preferences-over-main"));

    // The clock starts before the request is sent, so the time measured includes sending it and up
    // to 20 ms of polling in waitForExit.
    const auto asked = juce::Time::getMillisecondCounter();
    requestClose (window);
    // Waits well beyond the second allowed, so a slow quit still yields a status and fails on its
    // measured time.
    const auto status = program.waitForExit (5000);
    const auto took = juce::Time::getMillisecondCounter() - asked;
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (*status, 0) << program.output();
    EXPECT_LT (took, 1000u) << "the quit is retried every 200 ms until no dialog is left";
}

TEST_F (ProgramTest, QuitsWithoutAnAssertionOrALeak)
{
    // The lambda is called on the spot, so that recording can be const although the fixture is
    // filled in field by field.
    const juce::File recording = [this]
    {
        WavFixture fixture;
        fixture.numChannels = 4;
        fixture.numFrames = 4800;
        fixture.codingHistory = "Rec Mode=FuMa;";
        fixture.signal = fixtureNoise;
        return fixture.writeTo (temp.file ("take.wav"));
    }();
    // Has to come before the program starts, so that the library is in place when it is launched.
    home.writeLibrary ({ recording });

    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << program.output();

    // Play a little (the play button turns into the pause button), open and close a dialog, switch
    // modes (the binaural button turns on), then quit.
    const auto geometry = windowGeometry (window);
    ASSERT_TRUE (geometry.has_value());
    const juce::Point<int> origin (geometry->x, geometry->y);
    // Both rectangles are in window coordinates, menu bar included. This one starts at x = 296 +
    // 24 = 320 and y = 24 + 80 + 528 - 46 = 586; with the window at (128, 80), adding origin gives
    // (448, 666) on the screen.
    const juce::Rectangle<int> playButton (296 + 24, menuBarHeight + 80 + 528 - 46, 48, 32);
    const juce::Rectangle<int> binauralButton (8 + 422, menuBarHeight + 8 + 13, 134, 38);
    // Without this the window's own first drawing could be taken for the change that the space key
    // is meant to cause.
    ASSERT_TRUE (waitForPainted (window, programStartMilliseconds));

    EXPECT_TRUE (waitForChangeOnScreen (
        playButton + origin,
        [&] { sendKeys (window, "space"); },
        dialogMilliseconds));
    const auto preferences = openWindowWithKeys (window, "ctrl+comma", "Preferences", programStartMilliseconds);
    ASSERT_TRUE (preferences.isNotEmpty());
    sendKeys (preferences, "Escape");
    // The dialog must be gone before the click below, which lands on whatever window lies under
    // the pointer.
    EXPECT_TRUE (waitUntilGone ("Preferences", dialogMilliseconds));
    // The screen is watched in screen coordinates, but clickAt wants window coordinates, so origin
    // is added to the first alone. The click goes to the button's centre, x = 430 + 67 = 497 and y
    // = 45 + 19 = 64.
    EXPECT_TRUE (waitForChangeOnScreen (
        binauralButton + origin,
        [&] { clickAt (window, binauralButton.getCentreX(), binauralButton.getCentreY()); },
        dialogMilliseconds));
    sendKeys (window, "ctrl+q");

    const auto status = program.waitForExit (5000);
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (*status, 0);
    // Read after the process has ended, because JUCE reports leaked objects during shutdown. JUCE
    // writes these texts in Debug builds, so a Release build passes this check without proving
    // much.
    EXPECT_EQ (debugFaultsIn (program.output()), juce::StringArray()) << program.output();
}

TEST_F (ProgramTest, TheHelpMenuOpensWithItsItemAndOneKey)
{
    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << program.output();
    ASSERT_TRUE (waitForPainted (window, programStartMilliseconds));

    // "Help" follows the application menu's title in the menu bar; its menu holds one item, the
    // program's help with the one key of its command (looked at in the screenshot).
    clickAt (window, 160, menuBarHeight / 2);
    // The open menu is a top-level window of its own, titled "menu", so it can be awaited, checked
    // for drawing and sent keys like a dialog.
    const auto menu = waitForWindow ("menu", dialogMilliseconds);
    ASSERT_TRUE (menu.isNotEmpty()) << "the Help menu did not open";
    EXPECT_TRUE (waitForPainted (menu, dialogMilliseconds));
    takeScreenshot (screenshotFile ("help-menu"));
    sendKeys (menu, "Escape");
    // Escape must close the menu and nothing more, which is why the program is checked to be still
    // running afterwards.
    EXPECT_TRUE (waitUntilGone ("menu", dialogMilliseconds));
    EXPECT_TRUE (program.isRunning());
}
