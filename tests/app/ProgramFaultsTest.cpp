// The real program against what an audit found: library rows that are not regular files, the
// signals that end a program, names that a shell would run, and a start without a display.

#include "ProgramHarness.h"
#include "StandInOpener.h"
#include "WavFixture.h"
#include "library/AssetLibrary.h"
#include "recording/FormatNames.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int quitMilliseconds = 5000;

// In the window (1024 x 640, the menu bar above the content): the library's rows start below its
// 32-pixel header, 28 pixels each; the player view lies at (296, 80) of the content.
constexpr int firstRowY = menuBarHeight + 80 + 32 + 14;
// firstRowY already points at the middle of the first row, because its last term, 14, is half of
// this height. Adding rowHeight once therefore lands in the middle of the second row.
constexpr int rowHeight = 28;
constexpr int rowX = 60;
const juce::Colour headingColour (0xff5c7a91); // the missing-file panel's headings
// Counted from the window's corner, at x = 496. Screenshots are searched in screen coordinates, so
// a test has to translate this by the window's position first.
const juce::Rectangle<int> missingFileTitle (296 + 200, menuBarHeight + 80 + 100, 200, 32);

// The EXPORT button: (w - 106, h - 46, 82, 32) of the 720 x 528 player view.
const juce::Point<int> exportButton (296 + 720 - 106 + 41, menuBarHeight + 80 + 528 - 46 + 16);

// The Preferences panel's check box, (37, 189, 18, 18) of the content, and its ticked colour.
const juce::Point<int> notifyToggleCentre (37 + 9, 189 + 9);
const juce::Colour tickedColour (0xff5dc5f3);

juce::File writeRecording (const juce::File& file, const juce::String& codingHistory = "Rec Mode=FuMa;")
{
    WavFixture fixture;
    fixture.numChannels = 4;
    fixture.numFrames = 4800;
    fixture.codingHistory = codingHistory;
    fixture.signal = [] (int channel, juce::int64 frame) { return 0.1f * fixtureNoise (channel, frame); };
    return fixture.writeTo (file);
}

/** A FuMa recording of this many seconds whose audio is a hole in the file: cheap to make at any
    length, and it reads as silence. The fixture's data chunk is the last one: it is stretched. */
juce::File writeLongRecording (const juce::File& file, int seconds)
{
    // Only a small valid file is written here, 64 frames long; its header is then patched and the
    // file stretched.
    WavFixture fixture;
    fixture.numChannels = 4;
    fixture.numFrames = 64;
    fixture.codingHistory = "Rec Mode=FuMa;";
    fixture.writeTo (file);

    juce::MemoryBlock header;
    file.loadFileAsData (header);
    const auto* bytes = static_cast<const char*> (header.getData());
    juce::int64 dataStart = -1;
    // The search starts after the 12 bytes of the RIFF header and goes byte by byte, not chunk by
    // chunk. It doesn't stop at a match, so the last one wins, in keeping with the data chunk
    // being the last. The bound keeps the four-letter id and the four-byte size after it inside
    // the block.
    for (size_t i = 12; i + 8 <= header.getSize(); ++i)
        if (std::memcmp (bytes + i, "data", 4) == 0)
            dataStart = (juce::int64) i;
    // An EXPECT, because gtest's ASSERT macros can only be used in functions that return void.
    EXPECT_GT (dataStart, 0);

    // 48000 frames a second, 4 channels, 3 bytes a sample: 1200 seconds give 691,200,000 bytes.
    // The cast comes first so that the product is worked out in 64 bits; an int would overflow
    // from 3729 seconds on. The header's size fields have 32 bits, which limits a recording to
    // about 7450 seconds.
    const auto dataBytes = (juce::int64) seconds * 48000 * 4 * 3;
    // JUCE opens an existing file without emptying it and stands at its end, so the header stays
    // and only the places set below are overwritten.
    juce::FileOutputStream out (file);
    out.setPosition (dataStart + 4);
    // The chunk's size follows its four-letter id. writeInt writes the low byte first, as RIFF
    // wants it, and the cast by way of uint32 keeps the bits of sizes above 2 GB.
    out.writeInt ((int) (juce::uint32) dataBytes);
    out.setPosition (4);
    // The RIFF size counts everything after the file's first 8 bytes: dataStart + 8 + dataBytes is
    // the whole length, and 8 are taken off it.
    out.writeInt ((int) (juce::uint32) (dataStart + 8 + dataBytes - 8));
    // Writing one byte at the last position extends the file to its full length; the gap before it
    // reads as zeros.
    out.setPosition (dataStart + 8 + dataBytes - 1);
    out.writeByte (0);
    return file;
}

/** The library rows as stored, whatever the files are now. */
void writeRows (const ProgramHome& home, const juce::Array<juce::File>& files)
{
    // The rows are made from paths and names alone, and each is stored as FuMa whatever the file
    // holds. Nothing in this function opens the files, which matters for a pipe, where opening
    // could block the test itself.
    AssetLibrary library;
    for (const auto& file : files)
        library.addAsset (file.getFullPathName(), file.getFileNameWithoutExtension(), formatNames[SourceFormat::fuMa]);
    ASSERT_TRUE (library.save (home.libraryFolder().getFullPathName() + "/"));
}

class ProgramFaultsTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest leave out the test body, so no program is started
    // without a display.
    void SetUp() override { ASSERT_TRUE (hasDisplay()) << "run under tools/with-display"; }

    // The program is already running when it is passed in; this only waits for its main window.
    // The result is empty if none appeared in time, and the caller has to stop the test then.
    juce::String startAndWait (RunningProgram& program)
    {
        const auto window = waitForWindow (programTitle, programStartMilliseconds);
        EXPECT_TRUE (window.isNotEmpty()) << "running: " << program.isRunning() << "\n" << program.output();
        return window;
    }

    // Must stay declared before home, whose initialiser calls temp.file. Members are destroyed in
    // reverse order, so the folder also outlives home.
    TemporaryFolder temp;
    ProgramHome home { temp.file ("home"), {} };
};
} // namespace

//==============================================================================
struct NonRegularCase
{
    // Becomes part of the test's name and of the screenshot's file name, so it has to be unique
    // and made of letters and digits.
    const char* label;
    bool isPipe; // otherwise a link to a character device
    bool firstRow; // otherwise the second row, after a recording that plays
};

// gtest finds this by the argument's type and prints the label in its messages; otherwise it would
// print the struct's bytes.
void PrintTo (const NonRegularCase& c, std::ostream* os)
{
    *os << c.label;
}

const NonRegularCase nonRegularCases[] = {
    { "PipeAsFirstRow", true, true },
    { "DeviceLinkAsFirstRow", false, true },
    { "PipeAsLaterRow", true, false },
    { "DeviceLinkAsLaterRow", false, false },
};

// WithParamInterface instead of TestWithParam, since ProgramFaultsTest already derives from
// ::testing::Test and a second Test base would make the class ambiguous.
class NonRegularFileTest
    : public ProgramFaultsTest
    , public ::testing::WithParamInterface<NonRegularCase>
{
};

TEST_P (NonRegularFileTest, IsShownAsAMissingFileAndTheProgramAnswersKeys)
{
    const auto& c = GetParam();
    const auto special = temp.file ("was a recording.wav");
    // Nobody opens the pipe for writing, so an ordinary open for reading would wait for ever;
    // /dev/zero opens at once but never comes to an end. Either could hang a program that treats
    // the row as a recording.
    if (c.isPipe)
        ASSERT_EQ (mkfifo (special.getFullPathName().toRawUTF8(), 0600), 0);
    else
        ASSERT_EQ (symlink ("/dev/zero", special.getFullPathName().toRawUTF8()), 0);

    const auto playable = writeRecording (temp.file ("plays.wav"));
    if (c.firstRow)
        writeRows (home, { special, playable });
    else
        writeRows (home, { playable, special });

    RunningProgram program (programExecutable(), home);
    const auto window = startAndWait (program);
    ASSERT_TRUE (window.isNotEmpty());
    const auto origin = windowGeometry (window);
    ASSERT_TRUE (origin.has_value());
    const auto title = missingFileTitle.translated (origin->x, origin->y);

    // The first row is shown at start without a click. For a later row the playable recording
    // comes first, and the check that the panel's colour is absent shows that the panel found
    // below is due to the click.
    if (! c.firstRow)
    {
        ASSERT_TRUE (waitForPainted (window, dialogMilliseconds));
        EXPECT_LE (pixelsNear (takeScreenshot (screenshotFile ("non-regular-before")), title, headingColour), 20)
            << "the recording did not open";
        clickAt (window, rowX, firstRowY + rowHeight);
    }

    EXPECT_TRUE (waitForPixels (title, headingColour, juce::String ("non-regular-") + c.label, dialogMilliseconds))
        << "no missing-file panel";
    // A drawn panel could still belong to a program that hangs; a new window in answer to a key
    // shows that it handles events.
    EXPECT_TRUE (openWindowWithKeys (window, "ctrl+comma", "Preferences", dialogMilliseconds).isNotEmpty())
        << "the program does not answer keys";
    EXPECT_TRUE (program.isRunning());
}

INSTANTIATE_TEST_SUITE_P (Library,
                          NonRegularFileTest,
                          ::testing::ValuesIn (nonRegularCases),
                          [] (const ::testing::TestParamInfo<NonRegularCase>& param)
                          { return std::string (param.param.label); });

//==============================================================================
struct SignalCase
{
    const char* label;
    int signalNumber;
};

void PrintTo (const SignalCase& c, std::ostream* os)
{
    *os << c.label;
}

const SignalCase signalCases[] = {
    { "SIGTERM", SIGTERM },
    { "SIGINT", SIGINT },
    { "SIGHUP", SIGHUP },
};

class QuitSignalTest
    : public ProgramFaultsTest
    , public ::testing::WithParamInterface<SignalCase>
{
};

TEST_P (QuitSignalTest, QuitsAsTheQuitCommandDoesKeepingASettingChangedJustBefore)
{
    RunningProgram program (programExecutable(), home);
    const auto window = startAndWait (program);
    ASSERT_TRUE (window.isNotEmpty());

    // notifyNewApp is "0" at start: one click on the check box turns it on.
    const auto preferences = openWindowWithKeys (window, "ctrl+comma", "Preferences", dialogMilliseconds);
    ASSERT_TRUE (preferences.isNotEmpty());
    const auto geometry = windowGeometry (preferences);
    ASSERT_TRUE (geometry.has_value());
    // Measured up from the bottom edge, as the content is 333 pixels high: in a window 358 high it
    // starts at 24, and the check box's centre lies at 24 + 198 = 222.
    const auto contentTop = geometry->height - 1 - 333; // under the theme's title bar, within a 1-pixel border
    clickAt (preferences, 1 + notifyToggleCentre.x, contentTop + notifyToggleCentre.y);
    // The click above is relative to the window, but this rectangle is on the screen, hence the
    // window's own position in it.
    const juce::Rectangle<int> toggle (geometry->x + 1 + 37, geometry->y + contentTop + 189, 18, 18);
    // The tick has to be seen before the signal is sent, or the program might end before it
    // handled the click and there would be no changed setting to keep.
    ASSERT_TRUE (waitForPixels (toggle, tickedColour, "signal-ticked", dialogMilliseconds)) << "the click was not seen";

    ASSERT_EQ (kill (program.pid(), GetParam().signalNumber), 0);
    const auto status = program.waitForExit (quitMilliseconds);
    ASSERT_TRUE (status.has_value()) << "still running";
    EXPECT_EQ (*status, 0) << program.output();

    const auto stored = juce::parseXML (home.folder().getChildFile (".config/KEVA Sonarium/KEVA Sonarium.settings"));
    ASSERT_NE (stored, nullptr);
    // Stays empty if the file has no such entry, so a setting that was never written fails the
    // comparison just as a "0" does.
    juce::String notify;
    for (auto* value : stored->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "notifyNewApp")
            notify = value->getStringAttribute ("val");
    EXPECT_EQ (notify, "1") << "the changed setting was lost";
}

INSTANTIATE_TEST_SUITE_P (Signals,
                          QuitSignalTest,
                          ::testing::ValuesIn (signalCases),
                          [] (const ::testing::TestParamInfo<SignalCase>& param)
                          { return std::string (param.param.label); });

TEST_F (ProgramFaultsTest, SigtermDuringAnExportLeavesNoTemporaryFileAndQuits)
{
    // Twenty minutes rendered to binaural take the export many seconds.
    home.writeLibrary ({ writeLongRecording (temp.file ("long take.wav"), 20 * 60) });

    RunningProgram program (programExecutable(), home);
    const auto window = startAndWait (program);
    ASSERT_TRUE (window.isNotEmpty());

    clickAt (window, 497, menuBarHeight + 8 + 32); // the binaural mode
    clickAt (window, exportButton.x, exportButton.y);
    const auto chooser = waitForWindow (juce::translate ("Select a file"), dialogMilliseconds);
    ASSERT_TRUE (chooser.isNotEmpty()) << "no save chooser";
    sendKeys (chooser, "Return");

    // The export writes a hidden file beside its destination, in the library folder.
    const auto temporaryFiles = [&]
    { return home.libraryFolder().findChildFiles (juce::File::findFiles, false, ".*_temp*"); };
    // Seeing the temporary file proves that the export is under way when the signal arrives.
    // Without this wait an empty folder at the end would prove nothing.
    ASSERT_TRUE (waitUntil ([&] { return ! temporaryFiles().isEmpty(); }, dialogMilliseconds))
        << "the export did not start";

    ASSERT_EQ (kill (program.pid(), SIGTERM), 0);
    const auto status = program.waitForExit (quitMilliseconds);
    ASSERT_TRUE (status.has_value()) << "still running";
    EXPECT_EQ (*status, 0) << program.output();

    // Everything but the library's own file counts, hidden files included, so a half-written
    // destination is found as well as a temporary file. Joining the names puts them into the
    // failure message.
    juce::StringArray left;
    for (const auto& file : home.libraryFolder().findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileName() != AssetLibrary::fileName)
            left.add (file.getFileName());
    EXPECT_EQ (left.joinIntoString (", "), "") << "files left in the export folder";
}

//==============================================================================
TEST_F (ProgramFaultsTest, NamesThatAShellWouldRunReachTheOpenerAsTheyStand)
{
    StandInOpener opener (temp.file ("bin"));
    // Each way of hiding a command has its own probe file, so a failure tells which one ran. The
    // cd without an argument goes to the home folder first, and the name has no slash, so it stays
    // a single folder.
    const auto folder = temp.get().getChildFile ("evil $(cd;touch opened-by-dollar) `cd;touch opened-by-backtick` "
                                                 "\"q\" 'q'; cd; touch opened-by-semicolon\nsecond line");
    ASSERT_TRUE (folder.createDirectory());
    home.writeLibrary ({ writeRecording (folder.getChildFile ("take.wav")) });

    const juce::String helpAddress ("https://docs.example.com/r5-tx/$(cd;touch opened-by-help)`touch opened-by-help`");
    // Set before the program starts, so that it inherits the variable, and removed straight after,
    // so that later tests in this process don't.
    setenv ("SONARIUM_HELP_URL", helpAddress.toRawUTF8(), 1);
    RunningProgram program (programExecutable(), home);
    unsetenv ("SONARIUM_HELP_URL");
    const auto window = startAndWait (program);
    ASSERT_TRUE (window.isNotEmpty());

    // File Info, and a press on the file name: (144, 51, 375, 16) of its 537 x 480 content.
    const auto info = openWindowWithKeys (window, "ctrl+i", "File Info", dialogMilliseconds);
    ASSERT_TRUE (info.isNotEmpty());
    const auto geometry = windowGeometry (info);
    ASSERT_TRUE (geometry.has_value());
    // Again counted from the bottom edge: 58 lies within the name's 51 to 67, and 200 within its
    // 144 to 519.
    clickAt (info, 1 + 200, geometry->height - 1 - 480 + 58);
    auto arguments = opener.waitForStart (dialogMilliseconds);
    ASSERT_TRUE (arguments.has_value()) << "the opener was not started";
    // The opener gets the folder that holds the recording, not the file. The names contain no "|",
    // so one in the joined text would show that the name was split into several arguments.
    EXPECT_EQ (arguments->joinIntoString ("|"), folder.getFullPathName());
    sendKeys (info, "Escape");

    // The X name of the "?" key.
    sendKeys (window, "question");
    arguments = opener.waitForStart (dialogMilliseconds);
    ASSERT_TRUE (arguments.has_value()) << "the opener was not started for the help page";
    EXPECT_EQ (arguments->joinIntoString ("|"), helpAddress);

    // The probes would land in the home folder after the cd, or in the working directory if the cd
    // had no effect, so both are searched.
    for (const auto& place : { home.folder(), juce::File::getCurrentWorkingDirectory() })
        for (const auto* probe : { "opened-by-dollar", "opened-by-backtick", "opened-by-semicolon", "opened-by-help" })
            EXPECT_FALSE (place.getChildFile (probe).exists()) << "a command hidden in a name ran: " << probe;
}

//==============================================================================
struct NoDisplayCase
{
    const char* label;
    const char* display; // nullptr: DISPLAY not set at all
};

void PrintTo (const NoDisplayCase& c, std::ostream* os)
{
    *os << c.label;
}

const NoDisplayCase noDisplayCases[] = {
    { "DisplayNotSet", nullptr },
    { "DisplayThatDoesNotAnswer", ":4711" },
};

class NoDisplayTest
    : public ProgramFaultsTest
    , public ::testing::WithParamInterface<NoDisplayCase>
{
};

TEST_P (NoDisplayTest, SaysItNeedsADisplayAndEndsWithStatusOne)
{
    const auto& c = GetParam();
    const juce::String previous (std::getenv ("DISPLAY"));

    // Without DISPLAY the framework tries the first display of this machine.
    const char* tried = c.display != nullptr ? c.display : ":0";
    // If a display answers, the program would simply start there. This is checked before DISPLAY
    // is changed, so skipping leaves nothing to restore.
    if (auto* answering = XOpenDisplay (tried))
    {
        XCloseDisplay (answering);
        GTEST_SKIP() << "a display answers at " << tried << " on this machine";
    }

    if (c.display != nullptr)
        setenv ("DISPLAY", c.display, 1);
    else
        unsetenv ("DISPLAY");
    RunningProgram program (programExecutable(), home);
    // Restored as soon as the program has started with its own copy of the environment. Doing it
    // before the assertions means that a failed one can't leave later tests without their display.
    setenv ("DISPLAY", previous.toRawUTF8(), 1);

    // The program is expected to end by itself, with no signal sent, so the limit is the one for
    // starting.
    const auto status = program.waitForExit (programStartMilliseconds);
    ASSERT_TRUE (status.has_value()) << "still running";
    EXPECT_EQ (*status, 1) << program.output();
    EXPECT_TRUE (program.output().contains ("needs a graphical display")) << program.output();
    EXPECT_TRUE (program.output().contains ("xvfb-run")) << program.output();
}

INSTANTIATE_TEST_SUITE_P (Start,
                          NoDisplayTest,
                          ::testing::ValuesIn (noDisplayCases),
                          [] (const ::testing::TestParamInfo<NoDisplayCase>& param)
                          { return std::string (param.param.label); });
