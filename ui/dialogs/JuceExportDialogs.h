#pragma once

#include "jobs/RenderJobs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** What the export asks of the user, answered with the framework's dialogs: a synchronous warning
    box for errors, a modal save chooser that names recordings ".wav" and warns before an existing
    file is overwritten, and the
    library folder setting as the folder it proposes. Titles and messages pass through the
    translation table.

    The save chooser is the platform's (zenity or kdialog where one is installed) unless the owner
    asks for the framework's own, which the theme draws; the framework falls back to its own where
    neither program exists.

    Threads: [message thread]; every call waits for the user. */
class JuceExportDialogs : public ExportDialogs
{
public:
    explicit JuceExportDialogs (bool useNativeChooser = true);
    ~JuceExportDialogs() override;

    /** A warning box with one button; returns when the user has closed it. */
    void showError (const juce::String& title, const juce::String& message) override;

    /** A save chooser starting at the proposed file (chooseRecordingToSave): the file the user
        confirmed, ending in ".wav", nothing when the user cancelled. */
    std::optional<juce::File> chooseFileToSave (const juce::String& title,
                                                const juce::File& proposed,
                                                const juce::String& filePattern) override;

    /** The folder named by the "libraryPath" setting; when the setting is missing or empty, no
        folder (the chooser then starts at the proposed name alone). */
    juce::File defaultExportFolder() override;

    /** Whether chooseFileToSave asks for the platform's chooser. */
    const bool usesNativeChooser;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceExportDialogs)
};
