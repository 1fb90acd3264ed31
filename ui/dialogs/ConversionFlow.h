#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The conversion of a four-capsule recording into a new B-format file, as the library panel starts
    it: the format dialog, the save chooser, the job and what its outcome shows. The audio output
    stays silent from the format choice to the end of the job; a file that cannot be written is
    reported in an "Error" box, and the source recording is never changed (a destination that is
    the source itself is refused with its own message).

    The interactive steps are replaceable, so that the flow can be answered without a person; each
    defaults to the real dialog. A run works on a copy of the steps: the object that started it may
    go while a dialog's modal loop runs (a quit deletes the panel that owns it).

    Threads: [message thread]; run waits for the user. */
class ConversionFlow
{
public:
    /** Steps of the real dialogs. */
    ConversionFlow();

    enum class Result
    {
        cancelled, // at the format dialog or the chooser; nothing written
        sourceMissing, // the recording is not there (or not a regular file); nothing asked after the format
        refused, // the chosen file is the recording itself; the error box has said so
        failed, // the job failed; the error box has said why
        written, // the destination holds the converted recording
    };

    struct Outcome
    {
        Result result = Result::cancelled;
        juce::File destination; // set when written
    };

    /** Converts the recording: asks for the format, then for the destination, proposed beside the
        recording with "_FuMa" or "_Ambix" after its name, and runs the job with the correction
        filter as isCorrectionFilterOn says once the chooser has closed. */
    Outcome run (const juce::File& source) const;

    /** The format dialog: 1 FuMa, 2 AmbiX, 0 or below cancelled. */
    std::function<int()> askTargetFormat;

    /** The save chooser for the converted file, starting at the proposed file: by default
        chooseRecordingToSave, which names the file ".wav"; nothing when the user cancels. */
    std::function<std::optional<juce::File> (const juce::File& proposed)> askConversionDestination;

    /** A synchronous warning box. */
    std::function<void (const juce::String& title, const juce::String& message)> showErrorBox;

    /** The correction-filter switch, read once per conversion, after the save chooser has
        closed: by default the process-wide spatialEqEnabled that the player view's filter button
        sets. Off when empty. */
    std::function<bool()> isCorrectionFilterOn;
};
