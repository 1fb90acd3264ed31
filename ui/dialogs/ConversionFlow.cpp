/*
 * Takes one recording from the format question to a converted file. run hands a copy of its steps
 * to runWith, which asks for the format, pauses the audio, checks the source, asks for the
 * destination and then calls convertRecording. A cancel, a missing source or a refused destination
 * ends the flow before the job starts, and only a written job returns a destination. The
 * constructor fills the steps with the real dialogs and the shared filter switch.
 */
#include "dialogs/ConversionFlow.h"

#include "dialogs/AmbiConvertDialogComponent.h"
#include "dialogs/SaveChooser.h"
#include "dsp/DecoderState.h"
#include "jobs/RenderJobs.h"
#include "recording/FormatNames.h"
#include "recording/RegularFile.h"

#include <filesystem>

namespace
{
constexpr const char* recordingPattern = "*.wav;";
constexpr const char* fuMaSuffix = "_FuMa";
constexpr const char* ambiXSuffix = "_Ambix";

/** Whether writing the destination would replace the source: the same file, whatever the path
    that names it. */
bool isSameFile (const juce::File& destination, const juce::File& source)
{
    if (destination == source)
        return true;

    // Two different paths can still lead to one file, for example through a symbolic link. A
    // destination that does not exist yet gives false, or an error that is read as false, so a new
    // file counts as different.
    std::error_code error;
    const auto same = std::filesystem::equivalent (destination.getFullPathName().toStdString(),
                                                   source.getFullPathName().toStdString(),
                                                   error);
    return ! error && same;
}

std::optional<juce::File> chooseConversionDestination (const juce::File& proposed)
{
    return chooseRecordingToSave (juce::translate ("Select a file"), proposed, recordingPattern);
}

void showWarningBox (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message);
}

/** The steps are taken by value: the flow that started the run may go during its dialogs. */
ConversionFlow::Outcome runWith (const ConversionFlow steps, const juce::File& source)
{
    using Result = ConversionFlow::Result;
    // An empty step acts like a cancel, and so does an empty destination step further down.
    const auto choice =
        steps.askTargetFormat != nullptr ? steps.askTargetFormat() : AmbiConvertDialogComponent::cancelResult;

    int target = 0;

    if (choice == AmbiConvertDialogComponent::fuMaResult)
        target = SourceFormat::fuMa;
    else if (choice == AmbiConvertDialogComponent::ambiXResult)
        target = SourceFormat::ambiX;
    else
        return { Result::cancelled, {} };

    // The output stays silent from here until the job ends, the save chooser included.
    std::optional<ScopedAudioRenderingPause> silence;
    silence.emplace();

    // Tested after the format dialog, because the file may have gone while that was open.
    if (! isRegularFile (source))
        return { Result::sourceMissing, {} };

    // The proposal has no extension: "take1.wav" gives "take1_FuMa", and the default chooser turns
    // that into "take1_FuMa.wav".
    const auto proposed = source.getParentDirectory().getChildFile (
        source.getFileNameWithoutExtension() + (target == SourceFormat::fuMa ? fuMaSuffix : ambiXSuffix));
    const auto destination = steps.askConversionDestination != nullptr ? steps.askConversionDestination (proposed)
                                                                       : std::optional<juce::File>();

    if (! destination.has_value())
        return { Result::cancelled, {} };

    // Writing over the recording itself would change the source.
    if (isSameFile (*destination, source))
    {
        // Ends the pause before the box opens, so that the audio does not wait for the user to
        // close it. The early returns above end it through the destructor.
        silence.reset();

        if (steps.showErrorBox != nullptr)
            steps.showErrorBox (
                juce::translate ("Error"),
                juce::translate ("The converted file cannot replace the recording it is converted from."));

        return { Result::refused, {} };
    }

    const auto correctionFilter = steps.isCorrectionFilterOn != nullptr && steps.isCorrectionFilterOn();
    const auto outcome = convertRecording (source, target, correctionFilter, *destination);
    silence.reset();

    if (outcome.kind == JobOutcome::Kind::failed)
    {
        if (steps.showErrorBox != nullptr)
            steps.showErrorBox (juce::translate ("Error"), outcome.message);

        return { Result::failed, {} };
    }

    if (outcome.kind == JobOutcome::Kind::written)
        return { Result::written, *destination };

    // An outcome that is neither failed nor written is reported as cancelled.
    return { Result::cancelled, {} };
}
} // namespace

ConversionFlow::ConversionFlow()
    : askTargetFormat (runConvertFormatDialog)
    , askConversionDestination (chooseConversionDestination)
    , showErrorBox (showWarningBox)
    , isCorrectionFilterOn ([] { return spatialEqEnabled.load(); })
{
}

ConversionFlow::Outcome ConversionFlow::run (const juce::File& source) const
{
    return runWith (*this, source);
}
