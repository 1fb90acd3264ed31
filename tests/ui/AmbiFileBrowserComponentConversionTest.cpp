/*
 * Runs the panel's conversion to B-format from the question about the target format to the
 * finished file. The panel reaches its dialog, chooser, error box and filter switch through
 * function hooks in its conversion member; Answers replaces these, gives prepared replies and
 * records what was asked and when. ConversionSetup builds a library with one recording, after
 * which a test sets its replies, calls convertToBFormat and checks files, rows and the
 * process-wide audioEnabled flag. For real windows, a timer object stands in for the user and must
 * exist before the call, which returns once the window is closed.
 */
#include "AmbiFileBrowserComponentTestSupport.h"
#include "dialogs/AmbiConvertDialogComponent.h"
#include "dsp/DecoderState.h"
#include "recording/SRFile.h"

#include <memory>

namespace
{
// The four capsules carry this same value, so their sum is 4 * 0.25 = 1 and the expected W sample
// equals the gain alone.
constexpr float capsuleSignal = 0.25f;
// Gain from the capsule sum to the FuMa W channel with the correction filter off: a sum of 1 is
// expected to be written as about 0.40832.
constexpr float capsuleGain = 0.40831938f;
// Ratio between the W channels of the two targets. For a capsule sum of 1 the AmbiX file should
// hold 1.4125376 * 0.40831938, about 0.57677.
constexpr float fuMaToAmbiXW = 1.4125376f;
constexpr float sampleTolerance = 1.0e-5f; // 24-bit storage of values below 1

const juce::String aFormat ("Ambisonics A");

/** The interactive steps answered by the test, with what the panel asked and when. */
struct Answers
{
    // A test that sets nothing converts to FuMa.
    int format = AmbiConvertDialogComponent::fuMaResult;
    // Left empty, this makes the chooser report a cancel, so a test that wants a file written has
    // to set it.
    std::function<std::optional<juce::File> (const juce::File& proposed)> destination;

    int formatQuestions = 0;
    int destinationQuestions = 0;
    juce::File proposed;
    // The flags recorded inside the steps start at the opposite of what the tests expect, so a
    // step that was never reached fails the check instead of passing it by its initial value.
    bool audioEnabledInDialog = false;
    bool audioEnabledInChooser = true;
    int filterReads = 0;
    // Copy of filterReads taken while the chooser is open. A value above 0 would mean that the
    // switch was read before the user had settled on a destination.
    int filterReadsBeforeChooserClosed = 0;
    juce::StringArray errors; // title: message
    bool audioEnabledInErrorBox = false;

    // The hooks keep a pointer to this object, so it must neither move nor go away while the panel
    // can still run a conversion.
    void attachTo (AmbiFileBrowserComponent& panel)
    {
        panel.conversion.askTargetFormat = [this]
        {
            ++formatQuestions;
            audioEnabledInDialog = audioEnabled.load();
            return format;
        };
        panel.conversion.askConversionDestination = [this] (const juce::File& file)
        {
            ++destinationQuestions;
            proposed = file;
            audioEnabledInChooser = audioEnabled.load();
            // Must be copied here, inside the chooser: after the conversion, filterReads alone
            // could not tell whether the read came before or after this step.
            filterReadsBeforeChooserClosed = filterReads;
            return destination ? destination (file) : std::optional<juce::File>();
        };
        panel.conversion.isCorrectionFilterOn = [this]
        {
            ++filterReads;
            // With the filter off, a constant input gives a constant W that can be compared with a
            // computed value. The test of the switch itself puts the default hook back.
            return false;
        };
        panel.conversion.showErrorBox = [this] (const juce::String& title, const juce::String& message)
        {
            errors.add (title + ": " + message);
            audioEnabledInErrorBox = audioEnabled.load();
        };
    }
};

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** A library whose only row is a recording of the recorder, selected. */
struct ConversionSetup
{
    // The default of 100 frames is deliberately no multiple of the 64-frame block, so the written
    // file shows how the last block is filled up.
    explicit ConversionSetup (const juce::String& recMode = aFormat, juce::int64 frames = 100)
    {
        // One constant for each channel and frame: with equal capsules the directional channels
        // cancel out and W alone remains.
        source = folder.writeRecording ("rec1.wav",
                                        recMode,
                                        "Upright",
                                        frames,
                                        [] (int, juce::int64) { return capsuleSignal; });
        // The library has to be on disk before the panel is created, since nothing here asks the
        // panel to load it afterwards.
        folder.writeLibrary ({ { source.getFullPathName(), "rec1", recMode } });
        // Read before the panel exists, so that later comparisons are with bytes no conversion can
        // have touched.
        sourceBytes = contentOf (source);
        panel = std::make_unique<AmbiFileBrowserComponent>();
        panel->setSize (280, 512);
        answers.attachTo (*panel);
    }

    // Declared first and therefore destroyed last: the panel is gone before the folder it works
    // in.
    LibraryTestFolder folder;
    juce::File source;
    juce::MemoryBlock sourceBytes;
    std::unique_ptr<AmbiFileBrowserComponent> panel;
    Answers answers;
};

//==============================================================================
struct TargetCase
{
    const char* label;
    int dialogResult;
    // Name without an extension. The chooser's answer is used unchanged, so with a destination
    // that returns the proposal the file on disk has no extension either.
    const char* proposedName;
    int writtenFormat;
    // Factor from the capsule sum to W, which depends on the normalisation of the target format.
    float wGain;
};

void PrintTo (const TargetCase& c, std::ostream* os)
{
    *os << c.label;
}

class LibraryPanelConversion : public testing::TestWithParam<TargetCase>
{
};

TEST_P (LibraryPanelConversion, WritesTheChosenFormatAndLeavesTheSourceAndTheLibraryAlone)
{
    ConversionSetup setup;
    auto& answers = setup.answers;
    answers.format = GetParam().dialogResult;
    answers.destination = [] (const juce::File& proposed) { return proposed; };
    // Created after the setup, so that it counts what the conversion sends and not what building
    // the panel may have caused.
    ChangeCounter changes (*setup.panel);
    ASSERT_TRUE (setup.panel->convertButton.isVisible());

    setup.panel->convertToBFormat();

    // The proposal: beside the source, its name with the format's suffix, no extension; the
    // destination is taken as the chooser gives it.
    EXPECT_EQ (answers.proposed, setup.folder.recordingsFolder().getChildFile (GetParam().proposedName));
    // Audio still runs during the format question, is off by the time the chooser opens and is
    // back on when the call returns.
    EXPECT_TRUE (answers.audioEnabledInDialog);
    EXPECT_FALSE (answers.audioEnabledInChooser);
    EXPECT_TRUE (audioEnabled.load());
    // One read for the whole conversion, made after the chooser closed, so the switch counts as it
    // stands when the writing begins.
    EXPECT_EQ (answers.filterReads, 1);
    EXPECT_EQ (answers.filterReadsBeforeChooserClosed, 0);
    EXPECT_TRUE (answers.errors.isEmpty()) << answers.errors.joinIntoString ("\n");

    const auto written = answers.proposed;
    ASSERT_TRUE (written.existsAsFile());
    // The source is compared byte by byte, which also covers its header and metadata, not just its
    // samples.
    EXPECT_EQ (contentOf (setup.source), setup.sourceBytes);

    const auto recording = openRecording (written);
    ASSERT_NE (recording, nullptr);
    ASSERT_NE (recording->reader, nullptr);
    EXPECT_EQ (recording->info.format, GetParam().writtenFormat);
    EXPECT_EQ (recording->info.numChannels, 4);
    EXPECT_EQ (recording->info.sampleRate, 48000.0);
    EXPECT_EQ (recording->info.bitsPerSample, 24);

    // 100 frames become two whole blocks; equal capsules give W alone.
    const auto samples = readAllSamples (written);
    ASSERT_EQ (samples.getNumSamples(), 128);
    ASSERT_EQ (samples.getNumChannels(), 4);
    // Frame 50 lies inside the first block, well away from the end of the input. For FuMa the
    // expected value is 4 * 0.25 * 0.40831938 = 0.40831938.
    EXPECT_NEAR (samples.getSample (0, 50), 4 * capsuleSignal * GetParam().wGain, sampleTolerance);

    // Channels 1 to 3 are differences between capsules, so equal capsules leave them at zero
    // within the rounding of the stored samples.
    for (int c = 1; c < 4; ++c)
        EXPECT_NEAR (samples.getSample (c, 50), 0.0f, sampleTolerance);

    // The input ends after frame 99, so frames 100 to 127 are padding and must be exactly zero; no
    // tolerance applies because nothing is computed into them.
    for (int f = 100; f < 128; ++f)
        EXPECT_EQ (samples.getSample (0, f), 0.0f) << f;

    // The library stays as it was: one row, the source, still selected; the owner hears nothing.
    EXPECT_EQ (setup.panel->getNumRows(), 1);
    EXPECT_EQ (setup.panel->listBox.getLastRowSelected(), 0);
    EXPECT_EQ (setup.panel->getSelectedFile(), setup.source);
    EXPECT_TRUE (setup.panel->convertButton.isVisible());
    EXPECT_EQ (LibraryTestFolder::namesOf (setup.folder.rowsOnDisk()), "rec1");
    EXPECT_EQ (changes.take(), 0);
}

// The dialog results are plain numbers and not the dialog's constants, so a change in what 1 or 2
// means fails here.
INSTANTIATE_TEST_SUITE_P (
    Targets,
    LibraryPanelConversion,
    testing::Values (TargetCase { "FuMa", 1, "rec1_FuMa", SourceFormat::fuMa, capsuleGain },
                     TargetCase { "AmbiX", 2, "rec1_Ambix", SourceFormat::ambiX, fuMaToAmbiXW* capsuleGain }),
    [] (const auto& param) { return std::string (param.param.label); });

//==============================================================================
struct SourceCase
{
    const char* label;
    const char* recMode;
    int dialogResult;
    // False when the source already has the target format or is no Ambisonics recording at all.
    // Such a refusal leaves no file and opens no error box.
    bool converts;
};

void PrintTo (const SourceCase& c, std::ostream* os)
{
    *os << c.label;
}

class LibraryPanelConversionSource : public testing::TestWithParam<SourceCase>
{
};

TEST_P (LibraryPanelConversionSource, OnlyFormatsThatCanBecomeTheTargetAreWrittenAndARefusalIsSilent)
{
    // 640 frames are ten whole blocks of 64, so padding plays no part in these cases.
    ConversionSetup setup (GetParam().recMode, 640);
    setup.answers.format = GetParam().dialogResult;
    // Nothing exists at this path beforehand, so finding a file there proves that the conversion
    // wrote it.
    const auto destination = setup.folder.recordingsFolder().getChildFile ("out.wav");
    setup.answers.destination = [&] (const juce::File&) { return destination; };

    setup.panel->convertToBFormat();

    EXPECT_EQ (destination.existsAsFile(), GetParam().converts);
    EXPECT_EQ (setup.panel->getNumRows(), 1);
    EXPECT_TRUE (setup.answers.errors.isEmpty()) << setup.answers.errors.joinIntoString ("\n");
    EXPECT_EQ (contentOf (setup.source), setup.sourceBytes);
    // Holds for refused sources too: a conversion that ends early must not leave the audio
    // switched off.
    EXPECT_TRUE (audioEnabled.load());
}

INSTANTIATE_TEST_SUITE_P (Sources,
                          LibraryPanelConversionSource,
                          testing::Values (SourceCase { "FuMaToAmbiX", "FuMa", 2, true },
                                           SourceCase { "AmbiXToFuMa", "AmbiX", 1, true },
                                           SourceCase { "FuMaToFuMa", "FuMa", 1, false },
                                           SourceCase { "AmbiXToAmbiX", "AmbiX", 2, false },
                                           SourceCase { "Stereo", "Stereo", 1, false },
                                           SourceCase { "Binaural", "Binaural", 2, false }),
                          [] (const auto& param) { return std::string (param.param.label); });

//==============================================================================
TEST (LibraryPanelConversionSteps, ACancelledDialogEndsBeforeAnythingElse)
{
    // A result of -1, which is neither target, has to end the flow just as the cancel result does.
    for (const auto result : { AmbiConvertDialogComponent::cancelResult, -1 })
    {
        // A new setup for each result, because the counters in Answers are never reset and the
        // expected numbers are totals.
        ConversionSetup setup;
        setup.answers.format = result;
        ChangeCounter changes (*setup.panel);

        setup.panel->convertToBFormat();

        EXPECT_EQ (setup.answers.formatQuestions, 1);
        EXPECT_EQ (setup.answers.destinationQuestions, 0);
        EXPECT_EQ (setup.answers.filterReads, 0);
        EXPECT_TRUE (audioEnabled.load());
        EXPECT_EQ (changes.take(), 0);
        // The source is the one entry in the recordings folder; a second one would be an output or
        // a temporary file left behind.
        EXPECT_EQ (setup.folder.recordingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

TEST (LibraryPanelConversionSteps, ACancelledChooserWritesNothing)
{
    ConversionSetup setup;
    // No destination is set, so the chooser step records the proposal and then reports a cancel.
    setup.answers.format = AmbiConvertDialogComponent::ambiXResult;

    setup.panel->convertToBFormat();

    EXPECT_EQ (setup.answers.destinationQuestions, 1);
    EXPECT_EQ (setup.answers.proposed.getFileName(), "rec1_Ambix");
    EXPECT_FALSE (setup.answers.audioEnabledInChooser);
    EXPECT_TRUE (audioEnabled.load());
    // The cancel comes before the switch is read, which fits the order checked in the successful
    // conversion.
    EXPECT_EQ (setup.answers.filterReads, 0);
    EXPECT_EQ (setup.folder.recordingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (setup.panel->getNumRows(), 1);
}

TEST (LibraryPanelConversionSteps, AMissingSourceTellsTheOwnerAndAsksNoDestination)
{
    ConversionSetup setup;
    // Deleted after the panel was built, so its row is still there and selected although the file
    // is gone.
    ASSERT_TRUE (setup.source.deleteFile());
    ChangeCounter changes (*setup.panel);

    setup.panel->convertToBFormat();

    EXPECT_EQ (setup.answers.destinationQuestions, 0);
    // The owner learns of the vanished file through one change message; no error box opens for it.
    EXPECT_EQ (changes.take(), 1);
    EXPECT_TRUE (audioEnabled.load());
    EXPECT_TRUE (setup.answers.errors.isEmpty());
}

TEST (LibraryPanelConversionSteps, AFolderThatCannotBeWrittenIsReportedAsAnError)
{
    ConversionSetup setup;
    // The folder is only named, never created. The conversion must fail on it and must not create
    // it, which the check on missingFolder further down confirms.
    const auto missingFolder = setup.folder.recordingsFolder().getChildFile ("not there");
    setup.answers.destination = [&] (const juce::File&) { return missingFolder.getChildFile ("out.wav"); };

    setup.panel->convertToBFormat();

    ASSERT_EQ (setup.answers.errors.size(), 1);
    // Entries have the form title: message, so this prefix checks the title of the box and not the
    // start of its text.
    EXPECT_TRUE (setup.answers.errors[0].startsWith ("Error: ")) << setup.answers.errors[0];
    EXPECT_TRUE (setup.answers.errors[0].contains (missingFolder.getFullPathName())) << setup.answers.errors[0];
    // Audio must be running again before the box opens, otherwise it would stay silent until the
    // user closed the box.
    EXPECT_TRUE (setup.answers.audioEnabledInErrorBox);
    EXPECT_TRUE (audioEnabled.load());
    EXPECT_FALSE (missingFolder.exists());
    EXPECT_EQ (setup.panel->getNumRows(), 1);
    EXPECT_EQ (setup.panel->listBox.getLastRowSelected(), 0);
    EXPECT_EQ (contentOf (setup.source), setup.sourceBytes);
}

TEST (LibraryPanelConversionSteps, TheSourceItselfIsNeverTheDestination)
{
    ConversionSetup setup;
    const auto link = setup.folder.recordingsFolder().getChildFile ("link.wav");
    // The link has another path but leads to the same file, so comparing path names would not be
    // enough: writing through it would overwrite the source. If the link could not be made, the
    // second pass would test an ordinary new file.
    ASSERT_TRUE (setup.source.createSymbolicLink (link, true));

    for (const auto& destination : { setup.source, link })
    {
        // Both passes share one setup, and the check below expects exactly one error for each
        // pass.
        setup.answers.errors.clear();
        setup.answers.destination = [&] (const juce::File&) { return destination; };

        setup.panel->convertToBFormat();

        ASSERT_EQ (setup.answers.errors.size(), 1) << destination.getFullPathName();
        EXPECT_TRUE (setup.answers.errors[0].startsWith ("Error: "));
        EXPECT_EQ (contentOf (setup.source), setup.sourceBytes);
        EXPECT_EQ (setup.panel->getNumRows(), 1);
        EXPECT_TRUE (audioEnabled.load());
    }
}

TEST (LibraryPanelConversionSteps, AnExistingDestinationIsReplaced)
{
    ConversionSetup setup;
    const auto destination = setup.folder.recordingsFolder().getChildFile ("older.wav");
    ASSERT_TRUE (destination.replaceWithText ("an older file"));
    setup.answers.destination = [&] (const juce::File&) { return destination; };

    setup.panel->convertToBFormat();

    EXPECT_TRUE (setup.answers.errors.isEmpty());
    // 128 frames can be read, so the text was replaced as a whole and not written over in part or
    // appended to.
    EXPECT_EQ (readAllSamples (destination).getNumSamples(), 128);
    EXPECT_EQ (setup.panel->getSelectedFile(), setup.source);
}

TEST (LibraryPanelConversionSteps, TheCorrectionFilterFollowsTheProcessWideSwitch)
{
    // 4800 frames are 75 whole blocks of 64, so the output has the input's length and the filter
    // has time to show its effect.
    ConversionSetup setup ("Ambisonics A", 4800);
    // A freshly made ConversionFlow carries the default hooks; this one replaces the fixed answer
    // from Answers, so the process-wide switch decides.
    setup.panel->conversion.isCorrectionFilterOn = ConversionFlow().isCorrectionFilterOn;

    const auto convertWithFilter = [&] (bool on, const juce::String& name)
    {
        spatialEqEnabled.store (on);
        const auto destination = setup.folder.recordingsFolder().getChildFile (name);
        setup.answers.destination = [destination] (const juce::File&) { return destination; };
        setup.panel->listBox.selectRow (0); // the source, not the file converted before
        setup.panel->convertToBFormat();
        // Switched off again before anything is checked: the flag outlives this test, and later
        // conversions in the process would otherwise be filtered.
        spatialEqEnabled.store (false);
        EXPECT_TRUE (destination.existsAsFile()) << name;
        // An empty buffer stands for a file that was not written. Its length of 0 then stops the
        // test at the length checks, before a sample is read.
        return destination.existsAsFile() ? readAllSamples (destination) : juce::AudioBuffer<float>();
    };

    const auto plain = convertWithFilter (false, "plain.wav");
    const auto filtered = convertWithFilter (true, "filtered.wav");
    ASSERT_EQ (plain.getNumSamples(), 4800);
    ASSERT_EQ (filtered.getNumSamples(), 4800);

    // Unfiltered, equal capsules give a constant W; the filter shapes it.
    EXPECT_NEAR (plain.getSample (0, 2000), 4 * capsuleSignal * capsuleGain, sampleTolerance);
    float largestDifference = 0.0f;

    for (int f = 0; f < 4800; ++f)
        largestDifference =
            juce::jmax (largestDifference, std::abs (filtered.getSample (0, f) - plain.getSample (0, f)));

    // The threshold is a hundred times sampleTolerance, so rounding in the file cannot pass for
    // the effect of the filter.
    EXPECT_GT (largestDifference, 1.0e-3f);
}

//==============================================================================
/** Answers the real format dialog once it is open: the action runs on its window and content. */
class DialogAnswer : private juce::Timer
{
public:
    // The timer starts at once and fires from the message loop that runs while the dialog is open.
    // Create the object before the conversion, since that call blocks until the dialog has been
    // answered.
    explicit DialogAnswer (std::function<void (AmbiConvertDialogComponent&)> actionToRun)
        : action (std::move (actionToRun))
    {
        startTimer (20);
    }

    // Stopped here, before the members go, so that no callback can reach a destroyed action.
    ~DialogAnswer() override { stopTimer(); }

    bool answered = false;

private:
    void timerCallback() override
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        {
            auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));

            if (window == nullptr || ! window->isShowing())
                continue;

            if (auto* content = dynamic_cast<AmbiConvertDialogComponent*> (window->getContentComponent()))
            {
                // Stopped before the action runs, so the dialog is answered once. The loop is left
                // straight afterwards, because the action may close the window and thereby change
                // the list being walked.
                stopTimer();
                answered = true;
                action (*content);
                return;
            }
        }
    }

    std::function<void (AmbiConvertDialogComponent&)> action;
};

/** Closes the first alert box that opens, noting its title and message. */
class AlertAnswer : private juce::Timer
{
public:
    // Like DialogAnswer, it must exist before the call that opens the box.
    AlertAnswer() { startTimer (20); }
    ~AlertAnswer() override { stopTimer(); }

    // Stays empty if no alert appears, and the comparison with the expected title then fails.
    juce::String title;
    juce::Image snapshot;

private:
    void timerCallback() override
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        {
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            {
                // An alert that is not modal yet is left for a later tick, since there would be no
                // modal state to end.
                if (! alert->isCurrentlyModal())
                    continue;

                stopTimer();
                title = alert->getName();
                // The picture has to be taken while the box is still open; ending the modal state
                // closes it.
                snapshot = alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f);
                alert->exitModalState (0);
                return;
            }
        }
    }
};

TEST (LibraryPanelConversionSteps, TheRealErrorBoxIsASynchronousAlert)
{
    SONARIUM_REQUIRE_DISPLAY(); // the box is a window
    ConversionSetup setup;
    // Puts the default error box back in place of the one that only takes notes.
    setup.panel->conversion.showErrorBox = ConversionFlow().showErrorBox;
    const auto missingFolder = setup.folder.recordingsFolder().getChildFile ("absent");
    setup.answers.destination = [&] (const juce::File&) { return missingFolder.getChildFile ("out.wav"); };

    AlertAnswer answer;
    setup.panel->convertToBFormat();

    // The job returned only once the box was closed. (The framework does not hand out the
    // message; the snapshot shows it.)
    EXPECT_EQ (answer.title, "Error");
    ASSERT_TRUE (answer.snapshot.isValid());
    writeSnapshot (answer.snapshot, "conversion-error-box");
    EXPECT_TRUE (audioEnabled.load());
    EXPECT_EQ (setup.panel->getNumRows(), 1);
}

TEST (LibraryPanelConversionSteps, EndToEndWithTheRealFormatDialog)
{
    SONARIUM_REQUIRE_DISPLAY(); // the dialog is a window
    ConversionSetup setup;
    setup.panel->conversion.askTargetFormat = runConvertFormatDialog;
    // The proposal has no extension, so rec1_Ambix becomes rec1_Ambix.wav, as when a user types
    // the ending in the chooser.
    setup.answers.destination = [] (const juce::File& proposed) { return proposed.withFileExtension ("wav"); };

    DialogAnswer answer (
        [] (AmbiConvertDialogComponent& dialog)
        {
            // The clicks are posted as messages and handled in this order after the timer
            // callback, so the format is chosen before OK closes the dialog.
            dialog.ambixToggle.triggerClick();
            dialog.okButton.triggerClick();
        });

    setup.panel->convertToBFormat();

    EXPECT_TRUE (answer.answered);
    const auto written = setup.folder.recordingsFolder().getChildFile ("rec1_Ambix.wav");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (openRecording (written)->info.format, SourceFormat::ambiX);
    EXPECT_EQ (setup.panel->getSelectedFile(), setup.source);
}
} // namespace
