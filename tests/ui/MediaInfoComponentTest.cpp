/*
 * Checks the file information dialog by two routes. showFileInfoFor goes the whole way, from a WAV
 * file on disk through AudioPlayer and showFileInfoDialog to the window on the desktop;
 * MediaInfoComponent::createFor builds the content alone from a RecordingInfo filled in by hand,
 * which lets a test choose odd sizes, durations and codes. Open windows and the installed
 * translation table belong to the whole process, so FileInfoTest closes and removes them after
 * each test. The creation time and the size of a recording are worked out again by helpers here,
 * and one table of rows serves both the layout test and the translation test.
 */
#include "dialogs/MediaInfoComponent.h"
#include "UiTestSupport.h"
#include "WavFixture.h"
#include "playback/AudioPlayer.h"
#include "theme/Localisation.h"

#include <sys/stat.h>

#include <ctime>

namespace
{
/** An Escape key press as the window's peer receives it from the system: it goes to the focused
    component and up to the window. */
void pressEscape (juce::Component& window)
{
    // A failed ASSERT returns from this helper only: the failure is recorded and the calling test
    // goes on.
    ASSERT_NE (window.getPeer(), nullptr);
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
}

// Written out here and not read from the component, so a colour changed there fails the tests that
// compare with these.
const juce::Colour dialogBackground (0xff202428);
const juce::Colour captionColour (0xff5c7a91);

/** The dialog windows open on the desktop. */
std::vector<juce::DialogWindow*> openDialogs()
{
    // The pointers own nothing and dangle once the message loop has deleted a closed window.
    std::vector<juce::DialogWindow*> dialogs;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            dialogs.push_back (dialog);

    return dialogs;
}

void closeAllDialogs()
{
    // Cancelling only ends the modal states. The windows are deleted when the message loop runs,
    // hence the dispatch after it.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    dispatchMessages (30);
}

/** What the file system gives as the file's creation time (on Linux the inode change time),
    in local time, in the dialog's pattern. */
juce::String creationTimeAsTheFileSystemGivesIt (const juce::File& file)
{
    struct stat status
    {
    };

    // On failure the result is an empty string, which cannot match a formatted time.
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return {};

    std::tm local {};
    // Converts with the time zone of the process, so the expected text follows the machine's
    // setting as the dialog's text must.
    localtime_r (&status.st_ctime, &local);

    char text[64];
    // For a four-digit year this makes 22 characters: ten for the date, four blanks and eight for
    // the time, well within the buffer.
    std::strftime (text, sizeof (text), "%Y/%m/%d    %H:%M:%S", &local);
    return text;
}

/** The size in the units a user reads: bytes below 1 KB, KB with one decimal below 1 MB, MB. */
juce::String sizeText (juce::int64 bytes)
{
    char text[64];

    // The singular needs its own branch, as the format below would give "1 bytes".
    if (bytes == 1)
        return "1 byte";

    // 1023 gives "1023 bytes", 1024 gives "1.0 KB" and 1536 gives "1.5 KB". The cast to int loses
    // nothing, because the value is below 1024 here.
    if (bytes < 1024)
        std::snprintf (text, sizeof (text), "%d bytes", (int) bytes);
    else if (bytes < 1024 * 1024)
        std::snprintf (text, sizeof (text), "%.1f KB", (double) bytes / 1024.0);
    else
        std::snprintf (text, sizeof (text), "%.1f MB", (double) bytes / (1024.0 * 1024.0));

    return text;
}

// Shared ground for the tests of the dialog: a theme, a folder for the files, a player, and the
// clean-up of windows and translations.
class FileInfoTest : public testing::Test
{
protected:
    void SetUp() override { SONARIUM_REQUIRE_DISPLAY(); }

    // Runs before the members are destroyed, so the dialogs are closed while the player and the
    // folder they were opened from still exist.
    void TearDown() override
    {
        closeAllDialogs();
        removeTranslationTable();
    }

    /** Opens the recording in a player, carries out the File Info command and returns the
        dialog's content (null when no dialog opened). */
    MediaInfoComponent* showFileInfoFor (const juce::File& file)
    {
        testing::internal::CaptureStdout(); // the recording's metadata, printed when it opens
        // The result is kept and checked after the capture has ended, so that a failure message is
        // not swallowed together with the metadata. The check is an EXPECT because ASSERT cannot
        // be used in a function that returns a value.
        const auto loaded = player.loadFile (file);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE (loaded);

        showFileInfoDialog (player);
        // The window is on the desktop as soon as showFileInfoDialog returns, so no messages need
        // dispatching before the search.
        const auto dialogs = openDialogs();

        // Two or more dialogs also give null: a window left open by something else must not be
        // taken for this one.
        if (dialogs.size() != 1)
            return nullptr;

        dialog = dialogs[0];
        // Null as well when the window's content is of another type; dialog is already set in that
        // case.
        return dynamic_cast<MediaInfoComponent*> (dialog->getContentComponent());
    }

    ScopedTheme theme;
    TemporaryFolder folder;
    // Declared after folder and therefore destroyed before it.
    AudioPlayer player;
    // Set by showFileInfoFor and not owned. It dangles once the window has closed, so a test that
    // closes the dialog has to watch it through a SafePointer.
    juce::DialogWindow* dialog = nullptr;
};

//==============================================================================
struct RecordingCase
{
    // Names the test and also begins the file's name, as in "FuMa take.wav", so it must suit both.
    const char* label;
    int channels;
    double sampleRate;
    int bitsPerSample;
    // Divided by the sample rate this gives the length: 48000 * 2 + 24000 = 120000 frames at 48
    // kHz last 2.5 s and show as "00:00:02".
    juce::int64 frames;
    const char* recMode; // nullptr: no coding history
    // Read only when recMode is not null.
    const char* micPosition;
    // The raw description stored in the file. The dialog shows only what follows "NOTE=", so
    // "qNOTE=under the bridge" must come out as "under the bridge".
    const char* description;

    // From here on, the texts the dialog has to show for the values above.
    const char* format;
    const char* position;
    const char* rate;
    const char* depth;
    const char* length;
    const char* note;
};

class RecordingInfoTest
    : public FileInfoTest
    , public testing::WithParamInterface<RecordingCase>
{
};

TEST_P (RecordingInfoTest, ShowsEveryValueAsTheDialogFormatsIt)
{
    const auto& c = GetParam();

    WavFixture fixture;
    fixture.numChannels = c.channels;
    fixture.sampleRate = c.sampleRate;
    fixture.bitsPerSample = c.bitsPerSample;
    fixture.numFrames = c.frames;
    fixture.description = juce::String::fromUTF8 (c.description);

    // Without a coding history the file names neither format nor microphone position; the
    // two-channel case then expects "Stereo" and "Unknown".
    if (c.recMode != nullptr)
        fixture.codingHistory = recorderCodingHistory (c.recMode, c.micPosition);

    const auto file = fixture.writeTo (folder.file (juce::String (c.label) + " take.wav"));

    auto* info = showFileInfoFor (file);
    ASSERT_NE (info, nullptr);

    // The name keeps its extension and leaves out the folder, which is held apart in folderText.
    EXPECT_EQ (info->fileNameValue.getText(), juce::String (c.label) + " take.wav");
    EXPECT_EQ (info->folderText, folder.get().getFullPathName());
    EXPECT_EQ (info->createdValue.getText(), creationTimeAsTheFileSystemGivesIt (file));
    // The size is that of the whole file, header and metadata included, not of the audio alone.
    EXPECT_EQ (info->fileSizeValue.getText(), sizeText (file.getSize()));
    EXPECT_EQ (info->lengthValue.getText(), c.length);
    EXPECT_EQ (info->sampleRateValue.getText(), c.rate);
    EXPECT_EQ (info->bitDepthValue.getText(), c.depth);
    EXPECT_EQ (info->audioFormatValue.getText(), c.format);
    EXPECT_EQ (info->micPositionValue.getText(), c.position);
    EXPECT_EQ (info->noteText, juce::String::fromUTF8 (c.note));
    EXPECT_EQ (info->shownFile, file);

    EXPECT_EQ (dialog->getName(), "File Info");
    // The content has one fixed size for all cases, whatever the length of the name or the note.
    EXPECT_EQ (info->getWidth(), 537);
    EXPECT_EQ (info->getHeight(), 480);
}

// Lengths are cut to whole seconds, not rounded: AFormatEndfire has 48000 + 47999 = 95999 frames
// at 48 kHz, one frame short of two seconds, and shows "00:00:01". The 61 seconds of Stereo carry
// over into the minutes as "00:01:01".
INSTANTIATE_TEST_SUITE_P (FileInfo,
                          RecordingInfoTest,
                          testing::Values (RecordingCase { "FuMa",
                                                           4,
                                                           48000.0,
                                                           24,
                                                           48000 * 2 + 24000,
                                                           "FuMa",
                                                           "Upright",
                                                           "NOTE=harbour at dawn",
                                                           "FuMa",
                                                           "Upright",
                                                           "48 kHz",
                                                           "24-Bit",
                                                           "00:00:02",
                                                           "harbour at dawn" },
                                           RecordingCase { "AFormatUpright",
                                                           4,
                                                           44100.0,
                                                           16,
                                                           44100 * 3,
                                                           "Ambisonics A",
                                                           "Upright",
                                                           "",
                                                           "Ambisonics A",
                                                           "Upright",
                                                           "44.1 kHz",
                                                           "16-Bit",
                                                           "00:00:03",
                                                           "" },
                                           RecordingCase { "AFormatUpsideDown",
                                                           4,
                                                           96000.0,
                                                           24,
                                                           96000,
                                                           "Ambisonics A",
                                                           "Upside Down",
                                                           "qNOTE=under the bridge",
                                                           "Ambisonics A",
                                                           "Upside Down",
                                                           "96 kHz",
                                                           "24-Bit",
                                                           "00:00:01",
                                                           "under the bridge" },
                                           RecordingCase { "AFormatEndfire",
                                                           4,
                                                           48000.0,
                                                           32,
                                                           48000 + 47999,
                                                           "Ambisonics A",
                                                           "Endfire",
                                                           "NOTE=森の朝",
                                                           "Ambisonics A",
                                                           "Endfire",
                                                           "48 kHz",
                                                           "32-Bit",
                                                           "00:00:01",
                                                           "森の朝" },
                                           RecordingCase { "AFormatEndfireInvert",
                                                           4,
                                                           88200.0,
                                                           24,
                                                           88200 * 2,
                                                           "Ambisonics A",
                                                           "Endfire Invert",
                                                           "",
                                                           "Ambisonics A",
                                                           "Endfire Invert",
                                                           "88.2 kHz",
                                                           "24-Bit",
                                                           "00:00:02",
                                                           "" },
                                           RecordingCase { "Stereo",
                                                           2,
                                                           44100.0,
                                                           16,
                                                           44100 * 61,
                                                           nullptr,
                                                           nullptr,
                                                           "",
                                                           "Stereo",
                                                           "Unknown",
                                                           "44.1 kHz",
                                                           "16-Bit",
                                                           "00:01:01",
                                                           "" }),
                          [] (const testing::TestParamInfo<RecordingCase>& param)
                          { return std::string (param.param.label); });

//==============================================================================
TEST_F (FileInfoTest, ShowsNothingWithoutAnExistingFile)
{
    // The player has loaded nothing yet, so this covers the command on an empty player.
    showFileInfoDialog (player);
    EXPECT_TRUE (openDialogs().empty()) << "no recording open";

    WavFixture fixture;
    const auto file = fixture.writeTo (folder.file ("gone.wav"));
    testing::internal::CaptureStdout();
    ASSERT_TRUE (player.loadFile (file));
    testing::internal::GetCapturedStdout();

    // The player keeps the recording open; the file itself has gone.
    ASSERT_TRUE (file.deleteFile());
    // The player still counts as loaded, so only a look at the disk can keep the dialog from
    // opening.
    showFileInfoDialog (player);
    EXPECT_TRUE (openDialogs().empty()) << "the recording's file was removed";

    // The same refusal one level down: createFor returns null for a record left at its defaults,
    // for a folder although it exists, and for a path that is not absolute.
    RecordingInfo info;
    EXPECT_EQ (MediaInfoComponent::createFor (info), nullptr);
    info.path = folder.get().getFullPathName();
    EXPECT_EQ (MediaInfoComponent::createFor (info), nullptr) << "a folder";
    info.path = "relative/take.wav";
    EXPECT_EQ (MediaInfoComponent::createFor (info), nullptr) << "a relative path";
}

//==============================================================================
struct ValueCase
{
    const char* label;
    // The file is filled with this many zero bytes, so keep it small enough to hold in memory.
    juce::int64 fileBytes;
    double sampleRate;
    int bits;
    // In seconds; the fraction is dropped in the text.
    double duration;
    // A plain number and not the enum, so that codes outside the range can be tried. The cases
    // expect 0 to show as FuMa, 1 as AmbiX, 3 as Binaural, 5 as Surround and 6 as CustomStereo.
    int format;
    // The cases expect 0 to 3 to show as Upright, Upside Down, Endfire and Endfire Invert, and
    // both 4 and -3 as Unknown.
    int micPosition;

    const char* size;
    const char* rate;
    const char* depth;
    const char* length;
    const char* formatName;
    const char* positionName;
};

class ValueFormatTest
    : public FileInfoTest
    , public testing::WithParamInterface<ValueCase>
{
};

TEST_P (ValueFormatTest, FormatsTheRecordsValues)
{
    const auto& c = GetParam();
    const auto file = folder.file ("values.bin");
    // Zeros are enough, because the file need not be a recording: of the values checked below only
    // the size comes from the disk, the others from the record.
    juce::MemoryBlock bytes ((size_t) c.fileBytes, true);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    RecordingInfo record;
    record.path = file.getFullPathName();
    record.sampleRate = c.sampleRate;
    // The record holds the depth in eight bits, so a case above 255 would wrap here.
    record.bitsPerSample = (uint8_t) c.bits;
    record.duration = c.duration;
    record.format = c.format;
    record.micPosition = c.micPosition;

    // Only the content is built, without a window, and the returned pointer owns it; nothing is
    // left on the desktop for TearDown to close.
    const auto info = MediaInfoComponent::createFor (record);
    ASSERT_NE (info, nullptr);
    EXPECT_EQ (info->fileSizeValue.getText(), c.size);
    EXPECT_EQ (info->sampleRateValue.getText(), c.rate);
    EXPECT_EQ (info->bitDepthValue.getText(), c.depth);
    EXPECT_EQ (info->lengthValue.getText(), c.length);
    EXPECT_EQ (info->audioFormatValue.getText(), c.formatName);
    EXPECT_EQ (info->micPositionValue.getText(), c.positionName);
}

// OneByte: 3725.4 s are 3600 + 120 + 5.4, so "01:02:05". HundredHours: 362439.2 s are 100 * 3600 +
// 40 * 60 + 39.2, so "100:40:39"; the hours may take a third digit and do not wrap at a day. Rates
// drop trailing zeros: 22050 Hz is "22.05 kHz" and 48000 Hz is "48 kHz".
INSTANTIATE_TEST_SUITE_P (FileInfo,
                          ValueFormatTest,
                          testing::Values (ValueCase { "OneByte",
                                                       1,
                                                       48000.0,
                                                       24,
                                                       3725.4,
                                                       0,
                                                       4,
                                                       "1 byte",
                                                       "48 kHz",
                                                       "24-Bit",
                                                       "01:02:05",
                                                       "FuMa",
                                                       "Unknown" },
                                           ValueCase { "Bytes",
                                                       1023,
                                                       44100.0,
                                                       16,
                                                       59.999,
                                                       1,
                                                       0,
                                                       "1023 bytes",
                                                       "44.1 kHz",
                                                       "16-Bit",
                                                       "00:00:59",
                                                       "AmbiX",
                                                       "Upright" },
                                           ValueCase { "TwoKilobytes",
                                                       2048,
                                                       96000.0,
                                                       32,
                                                       3600.0,
                                                       3,
                                                       1,
                                                       "2.0 KB",
                                                       "96 kHz",
                                                       "32-Bit",
                                                       "01:00:00",
                                                       "Binaural",
                                                       "Upside Down" },
                                           ValueCase { "OddRate",
                                                       1536,
                                                       22050.0,
                                                       8,
                                                       0.0,
                                                       5,
                                                       2,
                                                       "1.5 KB",
                                                       "22.05 kHz",
                                                       "8-Bit",
                                                       "00:00:00",
                                                       "Surround",
                                                       "Endfire" },
                                           ValueCase { "HundredHours",
                                                       10,
                                                       192000.0,
                                                       24,
                                                       362439.2,
                                                       6,
                                                       3,
                                                       "10 bytes",
                                                       "192 kHz",
                                                       "24-Bit",
                                                       "100:40:39",
                                                       "CustomStereo",
                                                       "Endfire Invert" },
                                           ValueCase { "CodesOutsideTheTables",
                                                       10,
                                                       48000.0,
                                                       24,
                                                       1.0,
                                                       42,
                                                       -3,
                                                       "10 bytes",
                                                       "48 kHz",
                                                       "24-Bit",
                                                       "00:00:01",
                                                       "Unknown",
                                                       "Unknown" }),
                          [] (const testing::TestParamInfo<ValueCase>& param)
                          { return std::string (param.param.label); });

//==============================================================================
struct LabelRow
{
    // Pointers to members, applied as (*info).*row.caption, so that one table serves the separate
    // component each test builds.
    juce::Label MediaInfoComponent::*caption;
    // The English caption and at the same time the key under which juce::translate looks up the
    // Japanese one.
    const char* text;
    juce::Label MediaInfoComponent::*value; // nullptr: a painted row
    // The top edge shared by the caption and its value, in the content's coordinates.
    int y;
};

// WHERE and NOTE have no value label, as their texts may take two lines; tests read them from
// folderText and noteText or look at the painted pixels. A new row in the dialog needs an entry
// here to be covered by the layout and translation checks.
const LabelRow rows[] = {
    { &MediaInfoComponent::fileNameCaption, "FILE NAME", &MediaInfoComponent::fileNameValue, 51 },
    { &MediaInfoComponent::whereCaption, "WHERE", nullptr, 83 },
    { &MediaInfoComponent::createdCaption, "CREATED", &MediaInfoComponent::createdValue, 135 },
    { &MediaInfoComponent::fileSizeCaption, "FILE SIZE", &MediaInfoComponent::fileSizeValue, 169 },
    { &MediaInfoComponent::lengthCaption, "LENGTH", &MediaInfoComponent::lengthValue, 202 },
    { &MediaInfoComponent::sampleRateCaption, "SAMPLE RATE", &MediaInfoComponent::sampleRateValue, 253 },
    { &MediaInfoComponent::bitDepthCaption, "BIT DEPTH", &MediaInfoComponent::bitDepthValue, 286 },
    { &MediaInfoComponent::audioFormatCaption, "AUDIO FORMAT", &MediaInfoComponent::audioFormatValue, 320 },
    { &MediaInfoComponent::micPositionCaption, "MIC POSITION", &MediaInfoComponent::micPositionValue, 352 },
    { &MediaInfoComponent::noteCaption, "NOTE", nullptr, 403 },
};

/** A record for a small file in the test's folder. */
RecordingInfo recordFor (const juce::File& file, const juce::String& note = {})
{
    // The file has to exist, or createFor returns null. Its ten bytes are no recording, and the
    // duration and microphone position stay at the record's defaults.
    file.replaceWithText ("0123456789");
    RecordingInfo record;
    record.path = file.getFullPathName();
    record.sampleRate = 48000.0;
    record.bitsPerSample = 24;
    record.format = SourceFormat::fuMa;
    record.note = note;
    return record;
}

TEST_F (FileInfoTest, CaptionsAndValuesStandInTheirRows)
{
    const auto info = MediaInfoComponent::createFor (recordFor (folder.file ("rows.wav")));
    ASSERT_NE (info, nullptr);

    for (const auto& row : rows)
    {
        const auto& caption = (*info).*row.caption;
        EXPECT_EQ (caption.getText(), row.text);
        // Captions run from x = 15 to 115 and are set to the right, values begin at 144 and are
        // set to the left, which leaves a gutter of 29 pixels between the two columns.
        EXPECT_EQ (caption.getBounds(), juce::Rectangle<int> (15, row.y, 100, 16)) << row.text;
        EXPECT_EQ (caption.getJustificationType(), juce::Justification::centredRight) << row.text;
        EXPECT_EQ (caption.findColour (juce::Label::textColourId), captionColour) << row.text;
        EXPECT_TRUE (caption.getFont().isBold()) << row.text;
        EXPECT_EQ (caption.getFont().getHeight(), 16.0f) << row.text;
        // isVisible reads the label's own flag, so it can be true although the content stands in
        // no window here.
        EXPECT_TRUE (caption.isVisible() && caption.getParentComponent() == info.get()) << row.text;

        // A painted row has no label to examine; going on would apply a null member pointer.
        if (row.value == nullptr)
            continue;

        const auto& value = (*info).*row.value;
        EXPECT_EQ (value.getBounds(), juce::Rectangle<int> (144, row.y, 375, 16)) << row.text;
        EXPECT_EQ (value.getJustificationType(), juce::Justification::centredLeft) << row.text;
        EXPECT_EQ (value.findColour (juce::Label::textColourId), juce::Colours::white) << row.text;
        EXPECT_FALSE (value.getFont().isBold()) << row.text;
        EXPECT_FALSE (value.isEditable()) << row.text;
    }
}

TEST_F (FileInfoTest, APressOnTheFileNameAloneRevealsTheFile)
{
    const auto file = folder.file ("reveal me.wav");
    const auto info = MediaInfoComponent::createFor (recordFor (file));
    ASSERT_NE (info, nullptr);

    info->setVisible (true); // as in its dialog, so that presses find it
    std::vector<juce::File> revealed;
    // Takes the place of the component's own action, so that each reveal is collected for the
    // counts below.
    info->revealFile = [&] (const juce::File& f) { revealed.push_back (f); };

    const auto pressAt = [&] (int x, int y)
    {
        // The press goes to whatever the mouse would hit there.
        auto* target = info->getComponentAt (x, y);
        // The event is made in the content's coordinates and converted for a child, because
        // mouseDown expects positions relative to the component that receives it.
        const auto event = mousePressAt (*info, juce::Point<float> ((float) x, (float) y));

        // Calling mouseDown directly does not inform listeners added with addMouseListener, so the
        // reveal has to come from the component that was hit. A point outside the content gives a
        // null target and does nothing.
        if (target == info.get())
            info->mouseDown (event);
        else if (target != nullptr)
            target->mouseDown (event.getEventRelativeTo (target));
    };

    pressAt (200, 58);
    pressAt (144, 51); // the label's top-left corner belongs to it
    ASSERT_EQ (revealed.size(), 2u);
    EXPECT_EQ (revealed[0], file);

    // The label covers x from 144 to 518 and y from 51 to 66. The edges at 144 + 375 = 519 and 51
    // + 16 = 67 are the first pixels outside it.
    pressAt (519, 58); // its right edge does not
    pressAt (200, 67); // nor its bottom edge
    pressAt (60, 58); // the caption
    pressAt (200, 140); // another value
    pressAt (300, 300); // the background
    EXPECT_EQ (revealed.size(), 2u);
}

TEST_F (FileInfoTest, WhereAndNoteTakeAtMostTwoLinesInTheirBoxes)
{
    // Twelve times 19 characters, less the trimmed last blank, make 227: far too long for one line
    // of the box, yet below the 255 bytes that common Linux file systems allow for a name.
    const auto longFolder = folder.get().getChildFile (juce::String::repeatedString ("a long folder name ", 12).trim());
    ASSERT_TRUE (longFolder.createDirectory());

    const auto info = MediaInfoComponent::createFor (recordFor (longFolder.getChildFile ("take.wav")));
    ASSERT_NE (info, nullptr);

    const auto image = snapshotOf (*info);
    writeSnapshot (image, "FileInfoLongFolder", dialogBackground);

    // White text in the WHERE box, on two lines, and none below it down to the next row.
    const auto where = boundsDifferentFrom (image, { 144, 83, 375, 52 }, juce::Colours::transparentBlack, 40);
    EXPECT_FALSE (where.isEmpty());
    // The box is 50 pixels high, so the text must end by y = 133, two pixels above the next row.
    EXPECT_LE (where.getBottom(), 83 + 50);
    EXPECT_GT (where.getHeight(), 20) << "a second line";
    EXPECT_LE (where.getRight(), 144 + 375);

    // An empty note: the NOTE caption stands alone.
    EXPECT_EQ (countOpaquePixels (image, { 144, 403, 375, 50 }), 0);
}

TEST_F (FileInfoTest, TheDialogIsAFixedModalWindowWithTheThemesTitleBarAndEscapeClosesIt)
{
    WavFixture fixture;
    auto* info = showFileInfoFor (fixture.writeTo (folder.file ("take.wav")));
    ASSERT_NE (info, nullptr);

    // Becomes null when the window is deleted, whereas the fixture's plain pointer would dangle
    // and could not be asked.
    juce::Component::SafePointer<juce::DialogWindow> window (dialog);
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_FALSE (window->isResizable());
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getBackgroundColour(), dialogBackground);

    pressEscape (*window);
    // The key press only starts the closing; the window is deleted from the message loop, so the
    // test dispatches until the pointer is null.
    EXPECT_TRUE (dispatchUntil ([&window] { return window.getComponent() == nullptr; }))
        << "closed and deleted with its content";
}

TEST_F (FileInfoTest, InJapaneseTheCaptionsAndTitleAreTranslatedAndTheValuesAreNot)
{
    ScopedTheme japaneseFaces ("ja");
    // The theme's language and the table are set separately, and both are in place before the
    // dialog is built.
    ASSERT_TRUE (installTranslationTable (getLocalisationFile()));

    WavFixture fixture;
    fixture.codingHistory = recorderCodingHistory ("Ambisonics A", "Endfire Invert");
    fixture.description = juce::String::fromUTF8 ("NOTE=川のほとり、風が強い日");
    auto* info = showFileInfoFor (fixture.writeTo (folder.file (juce::String::fromUTF8 ("録音 1.wav"))));
    ASSERT_NE (info, nullptr);

    EXPECT_EQ (dialog->getName(), juce::String::fromUTF8 ("ファイル情報"));

    for (const auto& row : rows)
    {
        const auto& caption = (*info).*row.caption;
        EXPECT_EQ (caption.getText(), juce::translate (row.text));
        // Needed beside the comparison above, which a missing entry would pass: translate then
        // returns the key, and both sides would be the same English text.
        EXPECT_NE (caption.getText(), row.text) << "no translation for " << row.text;
    }

    EXPECT_EQ (info->audioFormatValue.getText(), "Ambisonics A");
    EXPECT_EQ (info->micPositionValue.getText(), "Endfire Invert");
    // The depth and the rate come from WavFixture's defaults, as this test sets neither; changing
    // those defaults breaks these two lines.
    EXPECT_EQ (info->bitDepthValue.getText(), "24-Bit");
    EXPECT_EQ (info->sampleRateValue.getText(), "48 kHz");

    writeSnapshot (snapshotOf (*dialog), "FileInfoDialogJapanese");
}

TEST_F (FileInfoTest, SnapshotInEnglish)
{
    WavFixture fixture;
    fixture.codingHistory = recorderCodingHistory ("FuMa", "Upright");
    fixture.description = "NOTE=Harbour at dawn, gulls overhead and a ferry leaving the pier to the north-east";
    auto* info = showFileInfoFor (fixture.writeTo (folder.file ("Harbour 2026-05-04.wav")));
    ASSERT_NE (info, nullptr);

    // The picture is of the whole window with its title bar, so its coordinates start at the
    // window's corner and not at the content's.
    const auto image = snapshotOf (*dialog);
    writeSnapshot (image, "FileInfoDialogEnglish");

    // The theme's title bar above the dialog's own background.
    EXPECT_TRUE (pixelIs (image, 3, 3, juce::Colour (0xff313840)));
    // The content's offset in the window turns a point of the content into a point of the picture.
    // The point at 530, 470 lies right of the values, which end at 519, and below the NOTE box,
    // which ends at 403 + 50 = 453, so no text can cover it.
    const auto contentTop = dialog->getContentComponent()->getY();
    EXPECT_TRUE (pixelIs (image, 530, contentTop + 470, dialogBackground));
}
} // namespace
