// The main content component's reaction to the library and to the navigation bar, with a message
// loop and no window: which output modes a recording leaves open, which one it takes, and what the
// player view shows for it.

#include "MainComponent.h"
#include "Settings.h"
#include "WavFixture.h"
#include "commands/Commands.h"
#include "dsp/DecoderState.h"
#include "library/AssetLibrary.h"
#include "panels/AmbiFileBrowserComponent.h"
#include "panels/MissingFileComponent.h"
#include "panels/NavBarComponent.h"
#include "panels/ToolbarComponent.h"
#include "recording/SRFile.h"

#include <gtest/gtest.h>

namespace
{
// Fixed time, not a condition: each start, row selection and mode click keeps the loop running
// this long before the test looks at the result.
constexpr int settleMilliseconds = 150;

void runMessageLoop (int milliseconds = settleMilliseconds)
{
    // The tests run on the message thread itself, so queued notifications and clicks are delivered
    // only while this call pumps the loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Read from the settings at each call, so initialiseSettings() has to come first, as it does in
// SetUp().
juce::String libraryFolderPath()
{
    return appProperties().getUserSettings()->getValue (SettingsKeys::libraryPath);
}

/** A short recording of a kind, in a folder of the test's own. */
struct Recording
{
    // Becomes the file name, with ".wav" added, so two recordings of one test need different
    // names.
    const char* name;
    int channels;
    const char* codingHistory; // empty: no recorder metadata
    // 4800 frames at the fixture's 48000 Hz last 0.1 s, short enough for the time labels to read
    // 00:00:00.
    juce::int64 frames = 4800;
    std::vector<FixtureCue> cues = {};
};

// Rate, originator and signal are the same for all recordings, so the tests tell kinds apart by
// channel count and coding history alone.
juce::File writeRecording (const TemporaryFolder& folder, const Recording& r)
{
    WavFixture fixture;
    fixture.numChannels = r.channels;
    fixture.sampleRate = 48000.0;
    fixture.numFrames = r.frames;
    fixture.originator = "R5-TX 7";
    fixture.codingHistory = r.codingHistory;
    fixture.cues = r.cues;
    fixture.signal = [] (int channel, juce::int64 frame) { return 0.1f * fixtureNoise (channel, frame); };
    return fixture.writeTo (folder.file (juce::String (r.name) + ".wav"));
}

// Shared ground of the tests. The component takes no arguments and gets its rows from the library
// file in the settings' folder, so that file is removed before and after each test to keep rows
// from leaking into the next one.
class MainComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initialiseSettings();
        AssetLibrary::locateFile (libraryFolderPath()).deleteFile();
    }

    void TearDown() override
    {
        // The component is destroyed while the command manager still exists; the other order would
        // run its destructor without one. The library file goes last, so nothing the component
        // does up to its end can leave rows behind.
        main = nullptr;
        commandManager = nullptr;
        AssetLibrary::locateFile (libraryFolderPath()).deleteFile();
    }

    /** Writes the library with these files as rows, then builds the component and lets the start
        notifications through: the stereo click, the first row's opening, the output mode. */
    void start (const juce::Array<juce::File>& rows)
    {
        AssetLibrary library;
        for (const auto& file : rows)
        {
            // A file that cannot be described still gets a row, with the format "Unknown". Rows
            // therefore keep the order of the array, and select (1) means the second file passed
            // to start().
            if (auto row = AssetLibrary::describeFile (file))
                library.addAsset (row->path, row->filename, row->format);
            else
                library.addAsset (file.getFullPathName(), file.getFileNameWithoutExtension(), "Unknown");
        }
        juce::File (libraryFolderPath()).createDirectory();
        // The file must be on disk before MainComponent is built, since this is the only way the
        // rows reach it.
        ASSERT_TRUE (library.save (libraryFolderPath()));

        main = std::make_unique<MainComponent>();
        // The layout test's expected rectangles are worked out from this size.
        main->setSize (1024, 616);
        runMessageLoop();
    }

    // start() already leaves row 0 open, so tests select from row 1 on to cause a change.
    void select (int row)
    {
        main->browser->listBox.selectRow (row);
        runMessageLoop();
    }

    void clickMode (int mode)
    {
        // triggerClick() only posts the click, which arrives once the loop runs, and a disabled
        // button ignores it. A mode can thus be chosen only while the open file allows it.
        main->navBar->outputModeButtons[(size_t) mode].triggerClick();
        runMessageLoop();
    }

    // In button order, which is also the mode number: 0 stereo, 1 binaural, 2 surround, 3 custom
    // stereo.
    std::vector<bool> enabledModes() const
    {
        std::vector<bool> enabled;
        for (auto& button : main->navBar->outputModeButtons)
            enabled.push_back (button.isEnabled());
        return enabled;
    }

    TemporaryFolder folder;
    std::unique_ptr<MainComponent> main;
};
} // namespace

TEST_F (MainComponentTest, AnEmptyLibraryShowsTheEmptyLibraryPanelAndNoModes)
{
    start ({});

    EXPECT_FALSE (main->toolbar->isVisible());
    EXPECT_TRUE (main->missingFilePanel->isVisible());
    EXPECT_TRUE ((bool) main->missingFilePanel->isEmptyLibrary);
    EXPECT_EQ (enabledModes(), std::vector<bool> (4, false));
    // The toolbar holds a player only while a recording is open; the file kind test checks the
    // opposite case.
    EXPECT_EQ (main->toolbar->player, nullptr);
}

TEST_F (MainComponentTest, PanelsAreLaidOutAroundTheNavigationBar)
{
    start ({});
    // With margins and gaps of 8, the bar is 1024 - 16 = 1008 wide and ends at 8 + 64 = 72, so the
    // panels start at 80. They are 616 - 8 - 80 = 528 high. The browser ends at 288, the toolbar
    // starts at 296, and 1024 - 8 - 296 leaves it 720.
    EXPECT_EQ (main->navBar->getBounds(), juce::Rectangle<int> (8, 8, 1008, 64));
    EXPECT_EQ (main->browser->getBounds(), juce::Rectangle<int> (8, 80, 280, 528));
    EXPECT_EQ (main->toolbar->getBounds(), juce::Rectangle<int> (296, 80, 720, 528));
    // The two panels take turns in the same place: one is shown when the other is hidden.
    EXPECT_EQ (main->missingFilePanel->getBounds(), main->toolbar->getBounds());
}

struct FileKindCase
{
    // Used as the test's suffix, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest demands.
    const char* name;
    Recording recording;
    int modeBefore; // output mode chosen before the file opens
    std::vector<bool> enabled;
    int modeAfter;
    // Two flags, because a file of no known kind shows neither the sphere nor a picture.
    bool sphereShown, pictureShown;
};

class MainComponentFileKindTest
    : public MainComponentTest
    , public ::testing::WithParamInterface<FileKindCase>
{
};

TEST_P (MainComponentFileKindTest, SetsTheModesAndTheViewForTheFile)
{
    const auto& c = GetParam();
    const auto file = writeRecording (folder, c.recording);
    // Row 0 is an Ambisonics file so that all four buttons are enabled and the click on modeBefore
    // takes effect before the file under test opens.
    const auto other = writeRecording (folder, { "placeholder", 4, "Rec Mode=FuMa;" });
    start ({ other, file });

    clickMode (c.modeBefore);
    select (1);

    EXPECT_EQ (enabledModes(), c.enabled);
    // The bar and the toolbar each keep the mode, so both are checked for agreement.
    EXPECT_EQ (main->navBar->getOutputMode(), c.modeAfter);
    EXPECT_EQ (main->toolbar->outputMode, c.modeAfter);
    EXPECT_TRUE (main->toolbar->isVisible());
    EXPECT_FALSE (main->missingFilePanel->isVisible());
    EXPECT_EQ (main->toolbar->sphere.isVisible(), c.sphereShown);
    // The picture's place is shown for every file that is not Ambisonics; it holds a picture only
    // for the three renderings.
    EXPECT_EQ (main->toolbar->formatImage.isVisible(), ! c.sphereShown);
    EXPECT_EQ (main->toolbar->formatImage.getImage().isValid(), c.pictureShown);
    EXPECT_EQ (main->toolbar->filterButton.isVisible(), c.sphereShown);
    EXPECT_EQ (main->toolbar->horizontalSlider.isVisible(), c.sphereShown && c.modeAfter != 3);
    EXPECT_EQ (main->toolbar->endLabel.getText(), "00:00:00"); // 0.1 s
    EXPECT_EQ (main->toolbar->player, &main->player);
}

// Where a file forces a mode, modeBefore differs from modeAfter, so the switch shows: the binaural
// file opens with mode 2 chosen and ends in mode 1, the only one enabled. Binaural and stereo both
// have two channels and differ only in coding history; the six-channel file is recognised without
// any.
const FileKindCase fileKindCases[] = {
    { "FuMaKeepsTheMode", { "fuma", 4, "Rec Mode=FuMa;" }, 2, { true, true, true, true }, 2, true, false },
    { "AmbiXKeepsTheMode", { "ambix", 4, "Rec Mode=AmbiX;" }, 1, { true, true, true, true }, 1, true, false },
    { "AFormatKeepsTheMode",
      { "aformat", 4, "Rec Mode=Ambisonics A; Mic Position=Upright;" },
      0,
      { true, true, true, true },
      0,
      true,
      false },
    { "BinauralTakesBinaural",
      { "binaural", 2, "Rec Mode=Binaural;" },
      2,
      { false, true, false, false },
      1,
      false,
      true },
    { "StereoTakesStereo", { "stereo", 2, "Rec Mode=Stereo;" }, 3, { true, false, false, false }, 0, false, true },
    { "SurroundTakesSurround", { "surround", 6, "" }, 1, { false, false, true, false }, 2, false, true },
    { "OtherKeepsTheModeWithoutPicture", { "other", 4, "" }, 1, { true, true, true, true }, 1, false, false },
};

// The name function makes each case selectable by name, as in
// FileKinds/MainComponentFileKindTest.SetsTheModesAndTheViewForTheFile/StereoTakesStereo.
INSTANTIATE_TEST_SUITE_P (FileKinds,
                          MainComponentFileKindTest,
                          ::testing::ValuesIn (fileKindCases),
                          [] (const ::testing::TestParamInfo<FileKindCase>& param)
                          { return std::string (param.param.name); });

TEST_F (MainComponentTest, AMissingOrRefusedFileShowsTheMissingFilePanel)
{
    const auto good = writeRecording (folder, { "good", 4, "Rec Mode=FuMa;" });
    const auto gone = writeRecording (folder, { "gone", 4, "Rec Mode=FuMa;" });
    const auto refused = folder.file ("refused.wav");
    refused.replaceWithText ("not a recording");
    start ({ good, gone, refused });
    ASSERT_TRUE (main->toolbar->isVisible());

    // Deleted only now, so the library row was made from a file that existed and the loss is met
    // on opening.
    gone.deleteFile();
    for (int row : { 1, 2 })
    {
        select (row);
        EXPECT_FALSE (main->toolbar->isVisible()) << row;
        EXPECT_TRUE (main->missingFilePanel->isVisible()) << row;
        EXPECT_FALSE ((bool) main->missingFilePanel->isEmptyLibrary) << row;
        EXPECT_EQ (enabledModes(), std::vector<bool> (4, false)) << row;
        // The recording opened at the start must be let go too, not just hidden behind the panel.
        EXPECT_EQ (main->player.getCurrentFile(), nullptr) << row;
    }
}

TEST_F (MainComponentTest, CuePointsBecomeMarkersAndGoWithTheirFile)
{
    const juce::int64 frames = 9600;
    const auto cued =
        writeRecording (folder, { "cued", 4, "Rec Mode=FuMa;", frames, { { 1, 0, "start" }, { 2, 4800, "half" } } });
    const auto empty = writeRecording (folder, { "empty", 4, "Rec Mode=FuMa;", 0 });
    start ({ cued, empty });

    auto& trimmer = main->toolbar->trimmer;
    // Cue positions are fractions of the length: frame 4800 of 9600 gives 0.5.
    ASSERT_EQ (trimmer.cuePositions.size(), 2u);
    EXPECT_DOUBLE_EQ (trimmer.cuePositions[0], 0.0);
    EXPECT_DOUBLE_EQ (trimmer.cuePositions[1], 0.5);

    // Trim the first file, then open the one of no length: no marker or range of the first stays.
    trimmer.setMinAndMaxValues (0.25, 0.75, juce::dontSendNotification);
    // With zero frames there is no length to divide by; the trimmer must still fall back to its
    // full range, 0 to 1, instead of keeping 0.25 to 0.75.
    select (1);
    EXPECT_TRUE (trimmer.cuePositions.empty());
    EXPECT_DOUBLE_EQ (trimmer.getMinValue(), 0.0);
    EXPECT_DOUBLE_EQ (trimmer.getMaxValue(), 1.0);
    EXPECT_EQ (main->toolbar->timeLabel.getText(), "00:00:00 / 00:00:00");
}

TEST_F (MainComponentTest, AnAmbisonicsFileAfterAStereoFileOpensAllModesAndKeepsStereo)
{
    const auto stereo = writeRecording (folder, { "stereo", 2, "Rec Mode=Stereo;" });
    const auto fuma = writeRecording (folder, { "fuma", 4, "Rec Mode=FuMa;" });
    start ({ stereo, fuma });
    ASSERT_EQ (enabledModes(), (std::vector<bool> { true, false, false, false }));

    select (1);
    EXPECT_EQ (enabledModes(), std::vector<bool> (4, true));
    // The mode the stereo file forced stays chosen; opening up the other modes does not switch
    // away from it.
    EXPECT_EQ (main->navBar->getOutputMode(), 0);
    EXPECT_TRUE (main->toolbar->sphere.isVisible());
}

TEST_F (MainComponentTest, TheSphereShowsTheArrowsOfTheCurrentModeWhateverCameBefore)
{
    // 5.1 is chosen while a file without a sphere is open; the next Ambisonics file must show the
    // 5.1 layout, not the one the sphere had before.
    const auto other = writeRecording (folder, { "other", 4, "" });
    const auto fuma = writeRecording (folder, { "fuma", 4, "Rec Mode=FuMa;" });
    start ({ other, fuma });
    ASSERT_FALSE (main->toolbar->sphere.isVisible());
    EXPECT_EQ (main->toolbar->sphere.scene.markerLayout.load(), 0);

    // The unrecognised file leaves all modes enabled, so this click counts although the sphere is
    // hidden.
    clickMode (OutputMode::surround);
    select (1);
    EXPECT_TRUE (main->toolbar->sphere.isVisible());
    EXPECT_EQ (main->toolbar->sphere.scene.markerLayout.load(), 1);

    // From here the sphere is visible, so these clicks check that the layout follows the mode
    // directly, including the way back to 0.
    clickMode (OutputMode::customStereo);
    EXPECT_EQ (main->toolbar->sphere.scene.markerLayout.load(), 2);
    clickMode (OutputMode::binaural);
    EXPECT_EQ (main->toolbar->sphere.scene.markerLayout.load(), 0);
}

TEST_F (MainComponentTest, TheCustomModeShowsTheLeftMicrophoneAndTakesItsAnglesFromTheSphere)
{
    const auto fuma = writeRecording (folder, { "fuma", 4, "Rec Mode=FuMa;" });
    start ({ fuma });
    auto& view = *main->toolbar;
    // The synchronous notification reaches the listeners before the call returns, so the rotation
    // is in place before the mode changes.
    view.horizontalSlider.setValue (30.0, juce::sendNotificationSync);

    clickMode (OutputMode::customStereo);
    EXPECT_FALSE (view.horizontalSlider.isVisible());
    EXPECT_FALSE (view.rollSlider.isVisible());
    EXPECT_TRUE (view.leftAzimuthSlider.isVisible());
    EXPECT_TRUE (view.leftElevationSlider.isVisible());
    EXPECT_FALSE (view.rightAzimuthSlider.isVisible());
    EXPECT_TRUE (view.leftMicToggle.isVisible());
    EXPECT_TRUE (view.rightMicToggle.isVisible());

    // The sliders take the markers' angles: azimuth 360 - degrees, elevation in degrees.
    const auto& scene = view.sphere.scene;
    // Brings negative angles into 0 to 360. An azimuth of -1.5708 becomes 4.7124 radians, or 270
    // degrees, and the slider is expected at 360 - 270 = 90.
    auto degrees = [] (float radians) { return (radians < 0.0f ? radians + 6.2831855f : radians) * 57.29577951308232; };
    EXPECT_NEAR (view.leftAzimuthSlider.getValue(), std::round (360.0 - degrees (scene.leftMicAzimuth)), 1.0);
    EXPECT_NEAR (view.leftElevationSlider.getValue(), std::round (degrees (scene.leftMicElevation)), 1.0);

    clickMode (OutputMode::stereo);
    EXPECT_TRUE (view.horizontalSlider.isVisible());
    EXPECT_FALSE (view.leftAzimuthSlider.isVisible());
    EXPECT_FALSE (view.leftMicToggle.isVisible());
}

TEST_F (MainComponentTest, CommandsHaveTheirNamesKeysAndOrder)
{
    start ({});

    juce::Array<juce::CommandID> commands;
    main->getAllCommands (commands);
    // Compares the order as well as the contents; the table below is looked up by id, so its own
    // order does not matter.
    EXPECT_EQ (commands,
               juce::Array<juce::CommandID> ({ CommandIDs::toggleFullScreen,
                                               CommandIDs::about,
                                               CommandIDs::preferences,
                                               CommandIDs::fileInfo,
                                               CommandIDs::help }));

    struct Expected
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        // A default-constructed key is not valid and stands for a command without a shortcut.
        juce::KeyPress key;
    };
    const Expected expected[] = {
        { CommandIDs::toggleFullScreen, "Fullscreen", "Full screen toggle", juce::KeyPress (juce::KeyPress::F11Key) },
        { CommandIDs::about, "About", "Shows about box", {} },
        { CommandIDs::preferences,
          "Preferences...",
          "Shows the settings window",
          juce::KeyPress (',', juce::ModifierKeys::commandModifier, 0) },
        { CommandIDs::help,
          "KEVA Sonarium Help",
          "Shows help docs",
          juce::KeyPress ('/', juce::ModifierKeys::shiftModifier, 0) },
        { CommandIDs::fileInfo,
          "File Info",
          "Show file info",
          juce::KeyPress ('i', juce::ModifierKeys::commandModifier, 0) },
    };
    for (const auto& e : expected)
    {
        juce::ApplicationCommandInfo info (e.id);
        main->getCommandInfo (e.id, info);
        EXPECT_EQ (info.shortName, e.name);
        EXPECT_EQ (info.description, e.description);
        EXPECT_EQ (info.categoryName, "General");
        EXPECT_FALSE ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0) << e.name;
        if (e.key.isValid())
            EXPECT_TRUE (info.defaultKeypresses.contains (e.key)) << e.name;
        else
            EXPECT_TRUE (info.defaultKeypresses.isEmpty()) << e.name;
    }

    juce::ApplicationCommandTarget::InvocationInfo unknown (0x4242);
    // False tells JUCE that this target did not handle the command, so that it can try the next
    // one.
    EXPECT_FALSE (main->perform (unknown));
}

TEST_F (MainComponentTest, FileInfoWithoutAnOpenRecordingShowsNothing)
{
    start ({});
    main->showFileInfo();
    // The modal manager is shared by the whole process, so the count also relies on no earlier
    // test leaving a dialog open.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
