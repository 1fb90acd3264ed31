#pragma once

#include "controls/QVImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the Preferences dialog: the library folder ("libraryPath"), the new-version
    notice at start-up ("notifyNewApp") and the interface language ("language").

    The check box and the language toggles write their setting at each click; the folder, picked
    with the system's folder chooser, is written when the panel is destroyed, that is when the
    dialog closes, however it closes. When that changes the library folder, the panel calls
    onLibraryFolderChanged, so that the library is read again from the new folder.

    Threads: [message thread]. */
class SettingsComponent
    : public juce::Component
    , public juce::Button::Listener
    , public juce::TextEditor::Listener
{
public:
    static constexpr int contentWidth = 537;
    static constexpr int contentHeight = 333;
    static constexpr int languageRadioGroup = 1234;

    /** Reads the settings; the callback may be empty. It is called on the message thread while the
        panel is being destroyed, so whatever it reaches must still exist then. */
    explicit SettingsComponent (std::function<void()> onLibraryFolderChanged = {});

    /** Commits the folder shown in the editor. */
    ~SettingsComponent() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // Declared in the order they are built; the folder editor is read-only: only the chooser
    // changes it.
    QVImageButton notifyToggle;
    juce::Label folderCaption;
    juce::Label optionsCaption;
    juce::Label notifyLabel;
    juce::TextButton changeButton;
    juce::TextEditor folderEditor;
    juce::ToggleButton englishToggle;
    juce::ToggleButton japaneseToggle;

private:
    void chooseFolder();
    void commitFolder();
    void chooseLanguage (juce::Button& toggle);

    const std::function<void()> onLibraryFolderChanged;

    /** The language toggle that is on; a click on it changes nothing. */
    juce::Button* languageShown = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};

/** The Preferences command: shows a new SettingsComponent in a modal dialog and returns at once
    (the dialog owns the panel and deletes it when it closes). The callback is the panel's
    onLibraryFolderChanged. [message thread] */
void launchPreferencesDialog (std::function<void()> onLibraryFolderChanged);
