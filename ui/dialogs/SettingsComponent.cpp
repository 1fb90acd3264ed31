/*
 * Shows the preferences and writes them to the user settings. The notification and language
 * toggles save as soon as they are clicked, whereas a chosen folder only waits in the folder
 * editor until the panel is destroyed, when commitFolder stores it and calls the owner back. The
 * constructor fills the controls from the settings without notifying anyone, and
 * launchPreferencesDialog puts the panel into a dialog that owns it.
 */
#include "dialogs/SettingsComponent.h"

#include "Settings.h"
#include "theme/Fonts.h"
#include "theme/Localisation.h"
#include "theme/ThemeColours.h"

#include "BinaryData.h"

namespace
{
const juce::Colour dialogBackground = ThemeColours::field;
const juce::Colour captionColour = ThemeColours::accent;
const juce::Colour labelColour = ThemeColours::text;

constexpr float captionFontSize = 18.0f;
constexpr float labelFontSize = 15.0f;

// Layout, as (x, y, width, height).
const juce::Rectangle<int> folderCaptionBounds { 33, 35, 320, 20 };
const juce::Rectangle<int> folderEditorBounds { 37, 68, 330, 30 };
const juce::Rectangle<int> changeButtonBounds { 400, 68, 92, 30 };
const juce::Rectangle<int> optionsCaptionBounds { 33, 150, 200, 20 };
const juce::Rectangle<int> notifyToggleBounds { 37, 189, 18, 18 };
// The label starts 6 pixels right of the tick box, which ends at x 55. Box and label share the
// centre line y 198.
constexpr int notifyLabelX = 61;
constexpr int notifyLabelY = 188;
// Taken off the panel's width: 61 for the label's x and 16 for the margin at the right.
constexpr int notifyLabelWidthLess = 77;
constexpr int notifyLabelHeight = 20;
const juce::Rectangle<int> englishToggleBounds { 37, 236, 100, 24 };
const juce::Rectangle<int> japaneseToggleBounds { 168, 236, 100, 24 };

constexpr const char* english = "en";
constexpr const char* japanese = "ja";

// The settings have to exist for the whole life of a panel, because its destructor reads and may
// write them too.
juce::PropertiesFile& userSettings()
{
    return *appProperties().getUserSettings();
}

juce::Image picture (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

void setUpCaption (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, colour);
}

// Returns at once and takes no callback, so the click that led here is not held up by the notice.
void showRestartNotice()
{
    juce::NativeMessageBox::showMessageBoxAsync (
        juce::MessageBoxIconType::InfoIcon,
        juce::translate ("Language"),
        juce::translate ("Changing language requires application restart to take affect"),
        nullptr,
        nullptr);
}
} // namespace

SettingsComponent::SettingsComponent (std::function<void()> onFolderChanged)
    : onLibraryFolderChanged (std::move (onFolderChanged))
{
    const auto captionFont = makeFont (juce::Font::plain, captionFontSize);
    const auto labelFont = makeFont (juce::Font::plain, labelFontSize);

    setUpCaption (folderCaption, juce::translate ("DEFAULT EXPORT FOLDER"), captionFont, captionColour);
    addAndMakeVisible (folderCaption);

    changeButton.setButtonText (juce::translate ("Change..."));
    changeButton.addListener (this);
    addAndMakeVisible (changeButton);

    // The editor holds the pending folder. It is read-only, so its text changes only through
    // chooseFolder, which accepts only existing folders.
    folderEditor.setText (userSettings().getValue (SettingsKeys::libraryPath), false);
    folderEditor.setReadOnly (true);
    folderEditor.addListener (this);
    addAndMakeVisible (folderEditor);

    setUpCaption (optionsCaption, juce::translate ("OPTIONS"), captionFont, captionColour);
    addAndMakeVisible (optionsCaption);

    const auto empty = picture (BinaryData::checkBoxEmpty_png, BinaryData::checkBoxEmpty_pngSize);
    const auto ticked = picture (BinaryData::checkBoxTicked_png, BinaryData::checkBoxTicked_pngSize);
    notifyToggle.setImages (empty, empty, ticked, ticked);
    notifyToggle.setClickingTogglesState (true);
    notifyToggle.addListener (this);
    // Notification counts as switched on until the user has saved a choice.
    notifyToggle.setToggleState (userSettings().getBoolValue (SettingsKeys::notifyNewApp, true),
                                 juce::dontSendNotification);
    addAndMakeVisible (notifyToggle);

    setUpCaption (notifyLabel,
                  juce::translate ("Notify me when a new version of Sonarium is available"),
                  labelFont,
                  labelColour);
    addAndMakeVisible (notifyLabel);

    // The language is chosen where the other preferences are; it takes effect at the next start.
    englishToggle.setButtonText ("English");
    japaneseToggle.setButtonText (juce::translate ("Japanese"));

    for (auto* toggle : { &englishToggle, &japaneseToggle })
    {
        // The shared group turns one toggle off when the other goes on. Both changes can arrive in
        // buttonClicked, which is why chooseLanguage looks at the state first.
        toggle->setRadioGroupId (languageRadioGroup);
        toggle->setColour (juce::ToggleButton::textColourId, labelColour);
        toggle->addListener (this);
        addAndMakeVisible (*toggle);
    }

    // A missing setting, or one other than "ja", shows English.
    const auto isJapanese = userSettings().getValue (SettingsKeys::language, english) == japanese;
    // Must be set before the first click, since chooseLanguage compares against it to spot a click
    // on the language already in use.
    languageShown = isJapanese ? &japaneseToggle : &englishToggle;
    languageShown->setToggleState (true, juce::dontSendNotification);

    // Comes last because the change of size calls resized, which places the controls.
    setSize (contentWidth, contentHeight);
}

// The folder is saved here, so it is kept however the dialog goes away, whether by its close
// button, by Escape or by a quit. The owner's callback may run from here, so it must not use the
// panel.
SettingsComponent::~SettingsComponent()
{
    commitFolder();
}

void SettingsComponent::resized()
{
    folderCaption.setBounds (folderCaptionBounds);
    folderEditor.setBounds (folderEditorBounds);
    changeButton.setBounds (changeButtonBounds);
    optionsCaption.setBounds (optionsCaptionBounds);
    notifyToggle.setBounds (notifyToggleBounds);
    notifyLabel.setBounds (notifyLabelX, notifyLabelY, getWidth() - notifyLabelWidthLess, notifyLabelHeight);
    englishToggle.setBounds (englishToggleBounds);
    japaneseToggle.setBounds (japaneseToggleBounds);
}

// The change button writes nothing itself; the other three lead to settings that are stored at
// once.
void SettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &notifyToggle)
        userSettings().setValue (SettingsKeys::notifyNewApp, notifyToggle.getToggleState());
    else if (button == &changeButton)
        chooseFolder();
    else if (button == &englishToggle || button == &japaneseToggle)
        chooseLanguage (*button);
}

void SettingsComponent::chooseFolder()
{
    // The notice and the chooser run modal loops, and a quit meanwhile deletes the dialog and this
    // panel with it: after each, nothing is touched when the panel is gone.
    const juce::Component::SafePointer<SettingsComponent> panel (this);

    juce::NativeMessageBox::showMessageBox (
        juce::MessageBoxIconType::InfoIcon,
        juce::translate ("Default path"),
        juce::translate ("If you change the Default Folder Location, the files currently in Sonarium's "
                         "Library will no longer be visible until you add them again."));

    if (panel == nullptr)
        return;

    // The chooser is a local object, so it outlives the panel if that is deleted while the loop
    // runs. The test of panel has to follow the browse call, not precede it.
    juce::FileChooser chooser (juce::translate ("Select a folder"), juce::File(), {});

    if (! chooser.browseForDirectory() || panel == nullptr)
        return;

    // The framework's own chooser takes whatever name is typed into it, a file or nothing at all:
    // only an existing folder can hold the library.
    const auto chosen = chooser.getResult();

    if (! chosen.isDirectory())
        return;

    // Only the editor changes here. If the user picks two folders in a row, just the last is
    // stored when the panel closes.
    folderEditor.setText (chosen.getFullPathName(), true);
}

// Stores the editor's folder with a slash at its end, if it differs from the saved one. The text
// must start with "~" or "/", and an empty one leaves the setting alone.
void SettingsComponent::commitFolder()
{
    auto& settings = userSettings();
    const auto current = settings.getValue (SettingsKeys::libraryPath);
    auto chosen = folderEditor.getText();

    if (chosen.isEmpty() || ! (chosen.startsWithChar ('~') || chosen.startsWithChar ('/')) || chosen == current)
        return;

    if (! chosen.endsWithChar ('/') && ! chosen.endsWithChar ('\\'))
        chosen << "/";

    // Compared again now that the slash is there. With "/data/lib/" saved and "/data/lib" chosen,
    // the first test sees a difference and this one does not, so neither a write nor a callback
    // follows.
    if (chosen == current)
        return;

    // A leading "~" is stored as it stands.
    settings.setValue (SettingsKeys::libraryPath, chosen);

    // Called after the new value is set, so that the callback can read it from the settings.
    if (onLibraryFolderChanged)
        onLibraryFolderChanged();
}

void SettingsComponent::chooseLanguage (juce::Button& toggle)
{
    // A toggle that turns off, and a click on the toggle that is already on, change nothing.
    if (! toggle.getToggleState() || &toggle == languageShown)
        return;

    // Recorded before the notice, so that a further click on this toggle is ignored.
    languageShown = &toggle;

    if (&toggle == &englishToggle)
    {
        userSettings().setValue (SettingsKeys::language, english);
        // Affects texts looked up from now on. Labels that already exist keep the text they were
        // given.
        removeTranslationTable();
    }
    else
    {
        userSettings().setValue (SettingsKeys::language, japanese);
        installTranslationTable (getLocalisationFile());
    }

    // Comes after the switch of tables, so the notice is looked up in the language just chosen.
    showRestartNotice();
}

//==============================================================================
void launchPreferencesDialog (std::function<void()> onLibraryFolderChanged)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::translate ("Preferences");
    options.dialogBackgroundColour = dialogBackground;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.escapeKeyTriggersCloseButton = true;
    options.componentToCentreAround = nullptr;
    // The dialog deletes the panel when it closes, and that deletion is what saves a changed
    // folder.
    options.content.setOwned (new SettingsComponent (std::move (onLibraryFolderChanged)));
    options.launchAsync();
}
