#include "dialogs/JuceExportDialogs.h"

#include "Settings.h"
#include "dialogs/SaveChooser.h"

JuceExportDialogs::JuceExportDialogs (bool useNativeChooser)
    : usesNativeChooser (useNativeChooser)
{
}

JuceExportDialogs::~JuceExportDialogs() = default;

void JuceExportDialogs::showError (const juce::String& title, const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon,
                                       juce::translate (title),
                                       juce::translate (message));
}

std::optional<juce::File> JuceExportDialogs::chooseFileToSave (const juce::String& title,
                                                               const juce::File& proposed,
                                                               const juce::String& filePattern)
{
    return chooseRecordingToSave (juce::translate (title), proposed, filePattern, usesNativeChooser);
}

juce::File JuceExportDialogs::defaultExportFolder()
{
    auto* settings = appProperties().getUserSettings();

    // Before the settings are in place there is no file to ask.
    if (settings == nullptr)
        return {};

    const auto path = settings->getValue (SettingsKeys::libraryPath);

    // An empty text would make the framework's file the root folder, and a relative one would be
    // taken from wherever the program was started.
    if (! juce::File::isAbsolutePath (path))
        return {};

    return juce::File (path);
}
