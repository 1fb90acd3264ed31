#pragma once

#include "jobs/JobPipeline.h"
#include "recording/SRFile.h"

#include <juce_core/juce_core.h>

#include <optional>

/** How a job that writes a file ended. */
struct JobOutcome
{
    enum class Kind
    {
        written, // the destination holds the complete new file
        nothingDone, // nothing to write (see the job); the destination is untouched
        failed, // the destination is untouched; message says what failed
        // Asked to stop (requestJobsToStop) before it was complete: the destination is untouched
        // and no partial file is left. Nothing to tell the user, who is quitting.
        stopped,
    };

    Kind kind = Kind::nothingDone;
    juce::String message;

    static JobOutcome written() { return { Kind::written, {} }; }
    static JobOutcome nothingDone() { return { Kind::nothingDone, {} }; }
    static JobOutcome failed (const juce::String& text) { return { Kind::failed, text }; }
    static JobOutcome stopped() { return { Kind::stopped, {} }; }
};

/** What the export and the conversion ask of the user interface. [message thread] */
class ExportDialogs
{
public:
    virtual ~ExportDialogs() = default;

    /** A synchronous warning message box. */
    virtual void showError (const juce::String& title, const juce::String& message) = 0;

    /** A modal save chooser with an overwrite warning; nothing when the user cancels. */
    virtual std::optional<juce::File>
        chooseFileToSave (const juce::String& title, const juce::File& proposed, const juce::String& filePattern) = 0;

    /** The folder the export proposes: the library folder setting. */
    virtual juce::File defaultExportFolder() = 0;
};

/** Renders the range [startSeconds, endSeconds) of a recording into a new WAV file, as playback
    renders it for the export format code (3 binaural, 4 stereo, 5 5.1, 6 custom stereo), with the
    recording's rate and bit depth and rewritten metadata. Ambisonics recordings are decoded with
    the coefficient set of the recording's rate and the current ramps; any other recording is
    copied channel by channel, every sample as stored (a 32-bit integer recording, which JUCE's
    writer can only store as floats, goes through floats). The file holds the range extended to a
    whole number of 64-frame blocks: with the recording's next frames, or silence past its end.

    The file is written beside the destination and moved into place only when complete, so a
    failure leaves an existing destination as it was. The device callback stays silent for the
    whole run; the coefficient set in use before is restored on every exit. A stop request
    (requestJobsToStop) ends it before its next chunk with JobOutcome::Kind::stopped.
    Codes below 3 and ranges shorter than one sample write nothing. [message thread] */
JobOutcome renderExport (const SRFile& recording,
                         int formatCode,
                         bool eqEnabled,
                         double startSeconds,
                         double endSeconds,
                         const juce::File& destination);

/** Converts a FuMa, AmbiX or A-format recording to a four-channel B-format file in the target
    order (SourceFormat::fuMa or SourceFormat::ambiX): the whole recording, extended with silence
    to a whole number of 64-frame blocks, through the correction filter when eqEnabled, with the
    coefficient set of the recording's rate (the set in use before is restored on every exit).
    A source that does not open or whose format cannot be converted to the target gives
    nothingDone. Written beside the destination and moved into place as the export is, and
    stopped on request as the export is. [message thread] */
JobOutcome convertRecording (const juce::File& source, int targetFormat, bool eqEnabled, const juce::File& destination);
