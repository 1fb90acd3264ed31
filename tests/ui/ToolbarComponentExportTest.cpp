/*
 * Checks the way from an export request to a written WAV file. The toolbar tests put a recording
 * player with fake dialogs behind the view and look at the format code, the proposed name and the
 * samples that come out. The later tests use the real dialogs, first with the chooser's answer
 * replaced, then with real modal windows. Such a window holds up the call that opened it, so a
 * ModalDriver with the steps to take is set up before that call. The translation table, the
 * application settings and the equaliser switch are shared by the whole process, so the fixtures
 * or the tests put them back at the end.
 */
#include "Settings.h"
#include "ToolbarComponentTestSupport.h"
#include "dialogs/JuceExportDialogs.h"
#include "theme/Localisation.h"

namespace
{
juce::String shippedTablePath()
{
    return juce::File (SONARIUM_SOURCE_DIR).getChildFile ("resources/Localize/strings.trans").getFullPathName();
}

/** The Japanese table installed for the lifetime of the object. */
struct ScopedJapanese
{
    // A non-fatal EXPECT, because a fatal assertion returns from its function and cannot be used
    // in a constructor.
    ScopedJapanese() { EXPECT_TRUE (installTranslationTable (shippedTablePath())); }
    ~ScopedJapanese() { removeTranslationTable(); }
};

/** A settings file in place (in the tests' own home folder) for the lifetime of the object;
    afterwards it is gone and the process has no settings storage again, as other tests expect. */
struct ScopedSettings
{
    ScopedSettings()
    {
        initialiseSettings();
        // Noted while the settings are open, since the destructor still needs the path after
        // closing them.
        file = appProperties().getUserSettings()->getFile();
    }

    ~ScopedSettings()
    {
        // The settings are closed before the file is deleted, so that nothing saved while closing
        // can leave a file behind.
        shutdownSettings();
        appProperties().setStorageParameters (juce::PropertiesFile::Options());
        file.deleteFile();
    }

    juce::File file;
};

//==============================================================================
struct ExportCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in its list.
    const char* label;
    int outputMode;
    int formatCode;
    // Appended to the recording's name without its extension: "take7.WAV" with "_51ch.wav" gives
    // "take7_51ch.wav".
    const char* suffix;
    int channels;
};

class ToolbarExportTest : public testing::TestWithParam<ExportCase>
{
protected:
    void SetUp() override
    {
        dialogs.folder = folder.get();
        // The player keeps using this pointer, so the dialogs are declared before the player and
        // are destroyed after it.
        player.setExportDialogs (&dialogs);
        // The upper-case extension shows that the proposed name drops it whatever its case. A
        // fatal failure here keeps the test body from running.
        ASSERT_TRUE (showRecording (view, player, writeTestRecording (folder, "take7.WAV", 4, 0.5, "FuMa")));
    }

    // TearDown also runs when the body stops at a failed ASSERT, so a switch left on cannot reach
    // the next test, which expects eqEnabled to be false.
    void TearDown() override { spatialEqEnabled.store (false); }

    ScopedTheme theme;
    TemporaryFolder folder;
    FakeExportDialogs dialogs;
    RecordingPlayer player;
    ToolbarComponent view;
};

TEST_P (ToolbarExportTest, ExportRendersTheOutputModesFormat)
{
    const auto& c = GetParam();
    view.outputMode = c.outputMode;

    // triggerClick only posts the click as a message. Without the dispatch that follows, no export
    // would have been asked for when the checks run.
    view.exportButton.triggerClick();
    dispatchMessages();

    // Fatal, because the next lines index the vector.
    ASSERT_EQ (player.exports.size(), 1u);
    EXPECT_EQ (player.exports[0].formatCode, c.formatCode);
    EXPECT_FALSE (player.exports[0].eqEnabled);

    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Select a file");
    EXPECT_EQ (dialogs.requests[0].pattern, "*.wav;");
    EXPECT_EQ (dialogs.requests[0].proposed, folder.file (juce::String ("take7") + c.suffix));

    // Cancelled: nothing written.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);

    // Chosen: the file holds the trimmed range in the mode's channels.
    dialogs.answer = folder.file ("out.wav");
    // Called directly this time, so the export has finished when the call returns and no messages
    // need dispatching.
    view.exportClicked();
    const auto written = readAllSamples (folder.file ("out.wav"));
    EXPECT_EQ (written.getNumChannels(), c.channels);
    EXPECT_EQ (written.getNumSamples(), 24000); // 0.5 s at 48 kHz is a whole number of 64-frame blocks
    EXPECT_TRUE (dialogs.errors.isEmpty()) << dialogs.errors.joinIntoString ("\n");
}

// Mode numbers and format codes run in different orders: mode 0 exports as 4, mode 1 as 3, mode 2
// as 5 and mode 3 as 6. The value 7 stands for no listed mode and must fall back to the stereo
// export, with code 4 and the same suffix as mode 0.
INSTANTIATE_TEST_SUITE_P (Modes,
                          ToolbarExportTest,
                          testing::Values (ExportCase { "Stereo", 0, 4, "_Stereo.wav", 2 },
                                           ExportCase { "Binaural", 1, 3, "_Binaural.wav", 2 },
                                           ExportCase { "Surround", 2, 5, "_51ch.wav", 6 },
                                           ExportCase { "CustomStereo", 3, 6, "_CustomLR.wav", 2 },
                                           ExportCase { "AnyOtherValue", 7, 4, "_Stereo.wav", 2 }),
                          [] (const testing::TestParamInfo<ExportCase>& param)
                          { return std::string (param.param.label); });

TEST (ToolbarExport, ExportTakesThePlayersFilterSwitchAndLeavesPlaybackAlone)
{
    ScopedTheme theme;
    TemporaryFolder folder;
    FakeExportDialogs dialogs;
    RecordingPlayer player;
    ToolbarComponent view;
    dialogs.folder = folder.get();
    player.setExportDialogs (&dialogs);
    ASSERT_TRUE (showRecording (view, player, writeTestRecording (folder, "take8.wav", 4, 0.5, "AmbiX")));

    // The filter is switched before the export, because the export takes the switch's state at the
    // moment it is asked for. Playback is started as well, so that the checks below can see
    // whether the export stopped it.
    view.filterClicked();
    view.playPauseClicked();
    view.exportClicked();

    ASSERT_EQ (player.exports.size(), 1u);
    EXPECT_TRUE (player.exports[0].eqEnabled);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_TRUE (view.playButton.getToggleState());
    EXPECT_TRUE (view.isTimerRunning());

    view.playPauseClicked();
    // There is no fixture to clean up here, so the switch turned on by filterClicked is put back
    // by hand.
    spatialEqEnabled.store (false);
}

//==============================================================================
struct FolderCase
{
    const char* label;
    std::optional<juce::String> setting; // nothing: the key is missing
    juce::String expected; // empty: no folder
};

class ExportFolderTest : public testing::TestWithParam<FolderCase>
{
protected:
    // Made anew for each case, so a path stored by one case is not there for the next.
    ScopedSettings settingsInPlace;
};

TEST_P (ExportFolderTest, IsTheLibraryFolderSetting)
{
    auto& settings = *appProperties().getUserSettings();

    // A missing key and a stored empty string are separate cases, which is why the setting is an
    // optional and not just a string.
    if (GetParam().setting.has_value())
        settings.setValue (SettingsKeys::libraryPath, *GetParam().setting);
    else
        settings.removeValue (SettingsKeys::libraryPath);

    JuceExportDialogs dialogs;
    const auto folder = dialogs.defaultExportFolder();

    if (GetParam().expected.isEmpty())
        EXPECT_EQ (folder, juce::File());
    else
        EXPECT_EQ (folder, juce::File (GetParam().expected));
}

// The test creates none of these folders, so the result must not depend on their existence. For
// "~/Music" the expected value goes through juce::File too, which expands the tilde on both sides
// and keeps the case independent of the user's home. A relative path counts as no folder.
INSTANTIATE_TEST_SUITE_P (
    Settings,
    ExportFolderTest,
    testing::Values (FolderCase { "WithTrailingSeparator", "/tmp/keva/KEVA Sonarium/", "/tmp/keva/KEVA Sonarium" },
                     FolderCase { "WithoutSeparator", "/srv/recordings", "/srv/recordings" },
                     FolderCase { "HomeFolder", "~/Music", "~/Music" },
                     FolderCase { "Missing", std::nullopt, {} },
                     FolderCase { "Empty", "", {} },
                     FolderCase { "Relative", "recordings/field", {} }),
    [] (const testing::TestParamInfo<FolderCase>& param) { return std::string (param.param.label); });

/** The real dialogs with the chooser's answer given by the test. */
class ChooserlessDialogs : public JuceExportDialogs
{
public:
    // Records what the player asks for and answers as if the user had cancelled, so no window
    // opens and nothing is written. The rest, such as defaultExportFolder, is the real class's
    // code.
    std::optional<juce::File> chooseFileToSave (const juce::String& title,
                                                const juce::File& proposed,
                                                const juce::String& filePattern) override
    {
        titles.add (title);
        proposedFiles.push_back (proposed);
        patterns.add (filePattern);
        return std::nullopt;
    }

    juce::StringArray titles, patterns;
    std::vector<juce::File> proposedFiles;
};

TEST (JuceExportDialogs, ProposesTheRecordingsNameInTheLibraryFolder)
{
    ScopedSettings settingsInPlace;
    TemporaryFolder folder;
    // Kept apart from the folder of the recording, so a proposal beside the source file would fail
    // the test.
    const auto library = folder.file ("KEVA Sonarium");
    library.createDirectory();
    appProperties().getUserSettings()->setValue (SettingsKeys::libraryPath, library.getFullPathName() + "/");

    ChooserlessDialogs dialogs;
    AudioPlayer player;
    player.setExportDialogs (&dialogs);
    ASSERT_TRUE (player.loadFile (writeTestRecording (folder, "take7.WAV", 4, 0.2, "FuMa")));

    // Codes 5, 6 and 3 must give the suffixes _51ch, _CustomLR and _Binaural, in the order of the
    // calls.
    player.exportToFile (5, false);
    player.exportToFile (6, false);
    player.exportToFile (3, false);

    ASSERT_EQ (dialogs.proposedFiles.size(), 3u);
    EXPECT_EQ (dialogs.proposedFiles[0], library.getChildFile ("take7_51ch.wav"));
    EXPECT_EQ (dialogs.proposedFiles[1], library.getChildFile ("take7_CustomLR.wav"));
    EXPECT_EQ (dialogs.proposedFiles[2], library.getChildFile ("take7_Binaural.wav"));
    EXPECT_EQ (dialogs.titles[0], "Select a file");
    EXPECT_EQ (dialogs.patterns[0], "*.wav;");
    // Zero here, not one, because the recording lies in the parent folder.
    EXPECT_EQ (library.getNumberOfChildFiles (juce::File::findFiles), 0);
}

//==============================================================================
struct ErrorBoxCase
{
    const char* label;
    bool japanese;
    const char* title; // UTF-8
    const char* message;
};

class ErrorBoxTest : public testing::TestWithParam<ErrorBoxCase>
{
};

TEST_P (ErrorBoxTest, ZeroLengthExportShowsAWarningBoxUntilTheUserClosesIt)
{
    SONARIUM_REQUIRE_DISPLAY();
    ScopedTheme theme (GetParam().japanese ? "ja" : "en");
    // An optional, so that the table is installed for the Japanese case only and is still removed
    // at the end of the test.
    std::optional<ScopedJapanese> japanese;
    if (GetParam().japanese)
        japanese.emplace();

    TemporaryFolder folder;
    JuceExportDialogs dialogs (false);
    AudioPlayer player;
    player.setExportDialogs (&dialogs);
    ASSERT_TRUE (player.loadFile (writeTestRecording (folder, "take9.wav", 2, 0.2, "Stereo")));
    // Leaves an empty range to export, which is what brings up the error box.
    player.setTrimEnd (0.0);

    juce::String title;
    juce::StringArray texts;
    juce::AlertWindow::AlertIconType icon = juce::AlertWindow::NoIcon;
    // The step returns false for a component that is not the expected box and so stays pending. It
    // returns true once it has done its work, which is what stepsLeft counts.
    ModalDriver driver ({ [&] (juce::Component& modal)
                          {
                              auto* box = dynamic_cast<juce::AlertWindow*> (&modal);
                              if (box == nullptr)
                                  return false;

                              title = box->getName();
                              texts = labelTexts (*box);
                              icon = box->getAlertType();
                              writeSnapshot (snapshotOf (*box), juce::String ("error-box-") + GetParam().label);
                              // Ends the modal state, which lets exportToFile return. Everything
                              // needed from the box is copied before this, as the box may be gone
                              // afterwards.
                              box->exitModalState (0);
                              return true;
                          } });

    player.exportToFile (4, false);

    EXPECT_EQ (driver.stepsLeft(), 0u);
    EXPECT_EQ (title, juce::String::fromUTF8 (GetParam().title));
    // fromUTF8 is needed because juce::String's plain char constructor is meant for ASCII and
    // would garble the Japanese text.
    EXPECT_TRUE (texts.joinIntoString ("\n").contains (juce::String::fromUTF8 (GetParam().message)))
        << texts.joinIntoString (" | ");
    EXPECT_EQ (icon, juce::AlertWindow::WarningIcon);
    // The one file is the recording itself, so the refused export left nothing behind.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);
}

INSTANTIATE_TEST_SUITE_P (
    Languages,
    ErrorBoxTest,
    testing::Values (ErrorBoxCase { "English", false, "Error", "Unable to export zero-length file." },
                     ErrorBoxCase { "Japanese", true, "エラー", "長さがゼロのファイルは書き出せません。" }),
    [] (const testing::TestParamInfo<ErrorBoxCase>& param) { return std::string (param.param.label); });

//==============================================================================
/** The framework's own save chooser (the one drawn by the theme), answered by the test. */
class SaveChooserTest : public testing::Test
{
protected:
    void SetUp() override { SONARIUM_REQUIRE_DISPLAY(); }

    /** A step that takes the chooser when it shows and presses the button with this text. */
    ModalDriver::Step pressInChooser (const juce::String& buttonText)
    {
        // The text is captured by value, because the string passed in is often a temporary that is
        // gone when the driver runs the step. Capturing this lets the step leave its findings in
        // the fixture's members.
        return [this, buttonText] (juce::Component& modal)
        {
            auto* box = dynamic_cast<juce::FileChooserDialogBox*> (&modal);
            if (box == nullptr)
                return false;

            auto* browser = findChild<juce::FileBrowserComponent> (*box);
            chooserTitles.add (box->getName());
            // Without a browser an empty File is recorded, so the test fails at its comparison and
            // not on a null pointer.
            shownFiles.push_back (browser != nullptr ? browser->getSelectedFile (0) : juce::File());
            saveMode = browser != nullptr && browser->isSaveMode();

            // The button is looked up by its translated text, so the same step also works with the
            // Japanese table installed.
            if (auto* button = findTextButton (*box, juce::translate (buttonText)))
                button->triggerClick();
            else
                ADD_FAILURE() << "no button " << buttonText;

            return true;
        };
    }

    /** A step that answers the overwrite question with the button with this text. */
    ModalDriver::Step answerOverwrite (const juce::String& buttonText)
    {
        return [this, buttonText] (juce::Component& modal)
        {
            // The overwrite question is an AlertWindow while the chooser is a
            // FileChooserDialogBox, so each kind of step passes over the other's window.
            auto* box = dynamic_cast<juce::AlertWindow*> (&modal);
            if (box == nullptr)
                return false;

            questions.add (box->getName());

            if (auto* button = findTextButton (*box, juce::translate (buttonText)))
                button->triggerClick();
            else
                ADD_FAILURE() << "no button " << buttonText;

            return true;
        };
    }

    ScopedTheme theme;
    TemporaryFolder folder;
    JuceExportDialogs dialogs { false };
    juce::StringArray chooserTitles, questions;
    std::vector<juce::File> shownFiles;
    bool saveMode = false;
};

TEST_F (SaveChooserTest, StartsAtTheProposedFileAndReturnsTheConfirmedOne)
{
    const auto proposed = folder.file ("take7_51ch.wav");
    // One step is enough: the proposed file does not exist yet, so no overwrite question follows.
    ModalDriver driver ({ pressInChooser ("Save") });

    const auto chosen = dialogs.chooseFileToSave ("Select a file", proposed, "*.wav;");

    EXPECT_EQ (driver.stepsLeft(), 0u);
    ASSERT_TRUE (chosen.has_value());
    EXPECT_EQ (*chosen, proposed);
    ASSERT_EQ (shownFiles.size(), 1u);
    EXPECT_EQ (shownFiles[0], proposed);
    EXPECT_TRUE (saveMode);
    EXPECT_EQ (chooserTitles[0], "Select a file");
}

TEST_F (SaveChooserTest, CancelGivesNothing)
{
    ModalDriver driver ({ pressInChooser ("Cancel") });
    EXPECT_FALSE (dialogs.chooseFileToSave ("Select a file", folder.file ("a.wav"), "*.wav;").has_value());
    EXPECT_EQ (driver.stepsLeft(), 0u);
}

TEST_F (SaveChooserTest, AnExistingFileIsOverwrittenOnlyAfterTheUserAgrees)
{
    const auto existing = folder.file ("take7_Stereo.wav");
    // The text serves as a marker for the last check of the test.
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    {
        // The inner block ends this driver before the next one is created.
        ModalDriver driver ({ pressInChooser ("Save"), answerOverwrite ("Overwrite") });
        const auto chosen = dialogs.chooseFileToSave ("Select a file", existing, "*.wav;");
        EXPECT_EQ (driver.stepsLeft(), 0u);
        ASSERT_TRUE (chosen.has_value());
        EXPECT_EQ (*chosen, existing);
    }

    // Refused: the chooser stays open; cancelled there, nothing is chosen.
    ModalDriver driver ({ pressInChooser ("Save"), answerOverwrite ("Cancel"), pressInChooser ("Cancel") });
    EXPECT_FALSE (dialogs.chooseFileToSave ("Select a file", existing, "*.wav;").has_value());
    EXPECT_EQ (driver.stepsLeft(), 0u);
    // One question from each of the two rounds, as both collect into the same fixture member.
    EXPECT_EQ (questions, juce::StringArray ({ "File already exists", "File already exists" }));
    // Holds even after the agreed overwrite in the first round, because chooseFileToSave only
    // returns the path and leaves the writing to its caller.
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
}

TEST_F (SaveChooserTest, TitleFollowsTheTranslationTable)
{
    // Must be in place before the chooser opens, since both its title and the step's button text
    // are looked up at that time.
    ScopedJapanese japanese;
    ModalDriver driver ({ pressInChooser ("Cancel") });
    (void) dialogs.chooseFileToSave ("Select a file", folder.file ("a.wav"), "*.wav;");
    ASSERT_EQ (chooserTitles.size(), 1);
    EXPECT_EQ (chooserTitles[0], juce::String::fromUTF8 ("ファイルを選択"));
}
} // namespace
