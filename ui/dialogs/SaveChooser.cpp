/*
 * Asks where to save a recording and settles the final name before it asks about overwriting.
 * chooseRecordingToSave loops: it shows the chooser, passes the answer through
 * withRecordingExtension and returns once the name is free or the user agrees to replace the file.
 */
#include "dialogs/SaveChooser.h"

namespace
{
constexpr const char* recordingExtension = ".wav";

// FLNM is replaced after the translation, so a translated text has to keep that marker for the
// path to appear.
bool userAgreesToOverwrite (const juce::File& file)
{
    // The question and buttons the framework's chooser asks with.
    return juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::WarningIcon,
        TRANS ("File already exists"),
        TRANS ("There's already a file called: FLNM").replace ("FLNM", file.getFullPathName()) + "\n\n"
            + TRANS ("Are you sure you want to overwrite it?"),
        TRANS ("Overwrite"),
        TRANS ("Cancel"));
}
} // namespace

juce::File withRecordingExtension (const juce::File& chosen)
{
    // "take.WAV" stays as it is, while "take.mp3" becomes "take.mp3.wav": another extension is
    // kept, not replaced.
    if (chosen.getFileName().endsWithIgnoreCase (recordingExtension))
        return chosen;

    return chosen.getSiblingFile (chosen.getFileName() + recordingExtension);
}

std::optional<juce::File> chooseRecordingToSave (const juce::String& title,
                                                 const juce::File& proposed,
                                                 const juce::String& filePattern,
                                                 bool useNativeChooser)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto start = proposed;

    for (;;)
    {
        // The chooser's own question would be about the name as typed, not the one written.
        juce::FileChooser chooser (title, start, filePattern, useNativeChooser);

        if (! chooser.browseForFileToSave (false))
            return std::nullopt;

        const auto chosen = chooser.getResult();

        if (chosen == juce::File())
            return std::nullopt;

        const auto file = withRecordingExtension (chosen);

        if (! file.exists() || userAgreesToOverwrite (file))
            return file;

        // Reopens at the completed name, so the user sees the one that was in conflict.
        start = file;
    }
}
