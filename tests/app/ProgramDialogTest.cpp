// The dialogs of the real program, opened the ways a user opens them and closed with Escape, in both
// interface languages; and a conversion started from the library's row menu.

#include "ProgramHarness.h"
#include "WavFixture.h"
#include "recording/SRFile.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* menuTitle = "menu"; // the framework's title for a popup menu's window

// Only the coding history varies, and with it the format the recording claims: "Rec Mode=FuMa;"
// for the dialogs, "Rec Mode=Ambisonics A;" for the conversion. The conversion test expects the
// same 4 channels and 4800 frames (a tenth of a second) in its result, so change the numbers in
// both places.
WavFixture recordingFixture (const juce::String& codingHistory)
{
    WavFixture fixture;
    fixture.numChannels = 4;
    fixture.sampleRate = 48000.0;
    fixture.numFrames = 4800;
    fixture.originator = "R5-TX 7";
    fixture.description = "Dawn chorus at the north pond";
    fixture.codingHistory = codingHistory;
    fixture.signal = [] (int channel, juce::int64 frame) { return 0.1f * fixtureNoise (channel, frame); };
    return fixture;
}

// The titles are UTF-8 bytes, so they go through juce::String::fromUTF8 before use. The language
// code also ends up in screenshot file names and in the test's name, where GoogleTest accepts only
// letters, digits and underscores.
struct LanguageCase
{
    const char* language;
    const char* preferencesTitle;
    const char* fileInfoTitle;
    const char* aboutTitle;
};

const LanguageCase languageCases[] = {
    { "en", "Preferences", "File Info", "About" },
    { "ja", "環境設定", "ファイル情報", "バージョン情報" },
};

class ProgramDialogTest : public ::testing::TestWithParam<LanguageCase>
{
protected:
    // A fatal failure here keeps GoogleTest from running the test body, so no program is started
    // without a display.
    void SetUp() override { ASSERT_TRUE (hasDisplay()) << "run under tools/with-display"; }

    TemporaryFolder temp;
};
} // namespace

TEST_P (ProgramDialogTest, EachDialogOpensAndEscapeClosesIt)
{
    const auto& c = GetParam();
    ProgramHome::Settings settings;
    settings.language = c.language;
    ProgramHome home (temp.file ("home"), settings);
    home.writeLibrary ({ recordingFixture ("Rec Mode=FuMa;").writeTo (temp.file ("north pond.wav")) });

    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << program.output();
    EXPECT_TRUE (waitForPainted (window, programStartMilliseconds));
    takeScreenshot (screenshotFile (juce::String ("main-") + c.language));

    struct Opening
    {
        const char* name;
        juce::String windowTitle;
        std::function<juce::String (const juce::String& title)> open; // the dialog's window
    };
    const Opening openings[] = {
        { "preferences",
          juce::String::fromUTF8 (c.preferencesTitle),
          [&] (const juce::String& t) { return openWindowWithKeys (window, "ctrl+comma", t, dialogMilliseconds); } },
        { "file-info",
          juce::String::fromUTF8 (c.fileInfoTitle),
          [&] (const juce::String& t) { return openWindowWithKeys (window, "ctrl+i", t, dialogMilliseconds); } },
        // The application menu's first item, from the menu bar.
        { "about",
          juce::String::fromUTF8 (c.aboutTitle),
          [&] (const juce::String& t)
          {
              // Clicked with the mouse: the item under the pointer is highlighted as it is chosen.
              clickAt (window, 40, 12);
              if (waitForWindow (menuTitle, dialogMilliseconds).isEmpty())
                  return juce::String();
              clickAt (window, 40, 24 + 12);
              return waitForWindow (t, dialogMilliseconds);
          } },
    };

    const auto main = windowGeometry (window);
    ASSERT_TRUE (main.has_value());
    const auto centreOf = [] (const WindowGeometry& g)
    { return juce::Point<int> (g.x + g.width / 2, g.y + g.height / 2); };

    // Where the application menu opens, below its title: its first item, highlighted under the
    // pointer that chose it, is drawn in the theme's blue-grey, which the window has nowhere there.
    const juce::Rectangle<int> menuFirstItem (main->x, main->y + 24, 170, 24);
    const juce::Colour highlightedItem (0xff5c7a91);

    for (const auto& opening : openings)
    {
        const auto dialog = opening.open (opening.windowTitle);
        ASSERT_TRUE (dialog.isNotEmpty()) << opening.name << " did not open";
        EXPECT_TRUE (waitForPainted (dialog, dialogMilliseconds));
        const auto shotName = juce::String (opening.name) + "-" + c.language;
        takeScreenshot (screenshotFile (shotName));

        // Every dialog opens centred on the window (which is centred on the screen).
        const auto geometry = windowGeometry (dialog);
        ASSERT_TRUE (geometry.has_value());
        EXPECT_LE (centreOf (*geometry).getDistanceFrom (centreOf (*main)), 1) << opening.name;

        // No picture of a menu is left over the window.
        const auto menuLeft = [&]
        { return pixelsNear (takeScreenshot (screenshotFile (shotName)), menuFirstItem, highlightedItem) >= 20; };
        EXPECT_TRUE (waitUntil ([&] { return ! menuLeft(); }, dialogMilliseconds))
            << opening.name << ": the menu's picture stayed on the window";

        sendKeys (dialog, "Escape");
        EXPECT_TRUE (waitUntilGone (opening.windowTitle, dialogMilliseconds)) << opening.name << " stayed open";
        EXPECT_TRUE (program.isRunning());
    }
}

INSTANTIATE_TEST_SUITE_P (Languages,
                          ProgramDialogTest,
                          ::testing::ValuesIn (languageCases),
                          [] (const ::testing::TestParamInfo<LanguageCase>& param)
                          { return std::string (param.param.language); });

TEST (ProgramConversionTest, TheRowMenuConvertsAnAFormatRecording)
{
    ASSERT_TRUE (hasDisplay());
    TemporaryFolder temp;
    ProgramHome home (temp.file ("home"), {});
    const auto source =
        recordingFixture ("Rec Mode=Ambisonics A;  Mic Position=Upright;").writeTo (temp.file ("capsules.wav"));
    juce::MemoryBlock sourceBytes;
    source.loadFileAsData (sourceBytes);
    home.writeLibrary ({ source });

    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << program.output();

    const auto libraryFile = home.libraryFolder().getChildFile ("Assets.db");
    ASSERT_TRUE (waitUntil ([&] { return libraryFile.existsAsFile(); }, dialogMilliseconds));
    const auto libraryBefore = libraryFile.loadFileAsString();

    // From the row menu to the save chooser; the chooser's window, or an empty text.
    const auto startConversion = [&] (bool keepScreenshots) -> juce::String
    {
        // The first row lies at (8, 24 + 80 + 32) in the window. Its menu opens at the pointer,
        // with the third item, the conversion, 72 pixels further down.
        const juce::Point<int> row (60, 24 + 80 + 32 + 14);
        clickAt (window, row.x, row.y, 3);
        const auto menu = waitForWindow (menuTitle, dialogMilliseconds);
        if (menu.isEmpty())
            return {};
        EXPECT_TRUE (waitForPainted (menu, dialogMilliseconds));
        if (keepScreenshots)
            takeScreenshot (screenshotFile ("row-menu"));
        clickAt (window, row.x + 60, row.y + 72);

        // The format dialog has the program's name as its title, as the main window has.
        juce::String dialog;
        waitUntil (
            [&]
            {
                for (const auto& id : findWindows (programTitle))
                    if (id != window)
                        dialog = id;
                return dialog.isNotEmpty();
            },
            dialogMilliseconds);
        if (dialog.isEmpty())
            return {};
        EXPECT_TRUE (waitForPainted (dialog, dialogMilliseconds));
        if (keepScreenshots)
            takeScreenshot (screenshotFile ("convert-dialog"));

        // OK at (108, h - 42, 44, 26) of the content under its 24-pixel title bar: FuMa is on.
        const auto geometry = windowGeometry (dialog);
        if (! geometry.has_value())
            return {};
        clickAt (dialog, 108 + 22, geometry->height - 42 + 13);

        // The save chooser proposes the recording's name with the target's suffix, beside the
        // recording (the framework's own chooser: no zenity or kdialog here).
        const auto chooser = waitForWindow (juce::translate ("Select a file"), dialogMilliseconds);
        if (chooser.isNotEmpty())
        {
            EXPECT_TRUE (waitForPainted (chooser, dialogMilliseconds));
        }
        return chooser;
    };

    // Return takes the proposed name; the file is written with ".wav" after it.
    const auto chooser = startConversion (true);
    ASSERT_TRUE (chooser.isNotEmpty()) << "no save chooser";
    takeScreenshot (screenshotFile ("convert-chooser"));
    sendKeys (chooser, "Return");

    const auto converted = source.getSiblingFile ("capsules_FuMa.wav");
    ASSERT_TRUE (waitUntil ([&] { return converted.existsAsFile(); }, dialogMilliseconds)) << program.output();
    EXPECT_FALSE (source.getSiblingFile ("capsules_FuMa").exists());

    const auto opened = openRecording (converted);
    ASSERT_NE (opened->reader, nullptr);
    EXPECT_EQ (opened->info.format, SourceFormat::fuMa);
    EXPECT_EQ (opened->reader->numChannels, 4u);
    EXPECT_EQ (opened->reader->lengthInSamples, 4800);

    juce::MemoryBlock after;
    source.loadFileAsData (after);
    EXPECT_EQ (after, sourceBytes) << "the source recording was changed";

    // The library stays as it was: the converted file is not added.
    EXPECT_EQ (libraryFile.loadFileAsString(), libraryBefore);

    // Once more: the final name exists, so the overwrite question is asked of it; declined, the
    // chooser comes back, and cancelled, nothing is written.
    juce::MemoryBlock convertedBytes;
    converted.loadFileAsData (convertedBytes);
    const auto again = startConversion (false);
    ASSERT_TRUE (again.isNotEmpty()) << "no save chooser the second time";
    sendKeys (again, "Return");
    const auto question = waitForWindow (juce::translate ("File already exists"), dialogMilliseconds);
    ASSERT_TRUE (question.isNotEmpty()) << "no overwrite question";
    EXPECT_TRUE (waitForPainted (question, dialogMilliseconds));
    takeScreenshot (screenshotFile ("convert-overwrite"));
    sendKeys (question, "Escape");
    const auto chooserAgain = waitForWindow (juce::translate ("Select a file"), dialogMilliseconds);
    ASSERT_TRUE (chooserAgain.isNotEmpty()) << "the chooser did not come back";
    sendKeys (chooserAgain, "Escape");
    EXPECT_TRUE (waitUntilGone (juce::translate ("Select a file"), dialogMilliseconds));

    juce::MemoryBlock convertedAfter;
    converted.loadFileAsData (convertedAfter);
    EXPECT_EQ (convertedAfter, convertedBytes) << "the declined overwrite changed the file";
    EXPECT_EQ (libraryFile.loadFileAsString(), libraryBefore);

    EXPECT_TRUE (waitForPainted (window, dialogMilliseconds));
    takeScreenshot (screenshotFile ("converted"));
    EXPECT_TRUE (program.isRunning());
}
