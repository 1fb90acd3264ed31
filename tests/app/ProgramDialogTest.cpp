// The dialogs of the real program, opened the ways a user opens them and closed with Escape, in both
// interface languages; and a conversion started from the library's row menu.

#include "ProgramHarness.h"
#include "WavFixture.h"
#include "recording/SRFile.h"

#include <gtest/gtest.h>

namespace
{
constexpr int dialogMilliseconds = 5000;

juce::File screenshot (const juce::String& name)
{
    auto folder = juce::File (SONARIUM_SCREENSHOT_DIR);
    folder.createDirectory();
    return folder.getChildFile (name + ".png");
}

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
    takeScreenshot (screenshot (juce::String ("main-") + c.language));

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
              clickAt (window, 40, 12);
              juce::Thread::sleep (400);
              runCommand ({ "xdotool", "key", "Down", "Return" });
              return waitForWindow (t, dialogMilliseconds);
          } },
    };

    for (const auto& opening : openings)
    {
        const auto dialog = opening.open (opening.windowTitle);
        ASSERT_TRUE (dialog.isNotEmpty()) << opening.name << " did not open";
        takeScreenshot (screenshot (juce::String (opening.name) + "-" + c.language));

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

    // The first row lies at (8, 24 + 80 + 32) in the window. Its menu opens at the pointer, with
    // the third item, the conversion, 72 pixels further down.
    const juce::Point<int> row (60, 24 + 80 + 32 + 14);
    clickAt (window, row.x, row.y, 3);
    juce::Thread::sleep (400);
    takeScreenshot (screenshot ("row-menu"));
    clickAt (window, row.x + 60, row.y + 72);

    // The format dialog has the program's name as its programTitle, as the main window has.
    juce::String dialog;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) dialogMilliseconds;
    while (dialog.isEmpty() && juce::Time::getMillisecondCounter() < end)
    {
        for (const auto& id : findWindows (programTitle))
            if (id != window)
                dialog = id;
        juce::Thread::sleep (50);
    }
    ASSERT_TRUE (dialog.isNotEmpty()) << "no format dialog";
    juce::Thread::sleep (300);
    takeScreenshot (screenshot ("convert-dialog"));

    // OK at (108, h - 42, 44, 26) of the content under its 24-pixel programTitle bar: FuMa is on.
    const auto geometry = windowGeometry (dialog);
    ASSERT_TRUE (geometry.has_value());
    clickAt (dialog, 108 + 22, geometry->height - 42 + 13);

    // The save chooser proposes the recording's name with the target's suffix, beside the
    // recording; Return takes it (the framework's own chooser: no zenity or kdialog here).
    const auto chooser = waitForWindow (juce::translate ("Select a file"), dialogMilliseconds);
    ASSERT_TRUE (chooser.isNotEmpty()) << "no save chooser";
    juce::Thread::sleep (300);
    takeScreenshot (screenshot ("convert-chooser"));
    sendKeys (chooser, "Return");

    const auto converted = source.getSiblingFile ("capsules_FuMa");
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) dialogMilliseconds;
    while (! converted.existsAsFile() && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (50);
    ASSERT_TRUE (converted.existsAsFile()) << program.output();

    const auto opened = openRecording (converted);
    ASSERT_NE (opened->reader, nullptr);
    EXPECT_EQ (opened->info.format, SourceFormat::fuMa);
    EXPECT_EQ (opened->reader->numChannels, 4u);
    EXPECT_EQ (opened->reader->lengthInSamples, 4800);

    juce::MemoryBlock after;
    source.loadFileAsData (after);
    EXPECT_EQ (after, sourceBytes) << "the source recording was changed";

    juce::Thread::sleep (300);
    takeScreenshot (screenshot ("converted"));
    EXPECT_TRUE (program.isRunning());
}
