/*
 * Draws the top bar and turns clicks on it into two results: an output mode number and a change of
 * audio device. A mode button that turns on stores its index in an atomic, and its click then
 * tells the change listeners, who can read the mode back with getOutputMode. A recording's format
 * narrows the choice through allowModesFor, which picks the fitting mode by a posted click, so the
 * new mode holds only once the message loop has run. The device name is read from the device
 * manager whenever it is needed, not remembered here.
 */
#include "panels/NavBarComponent.h"

#include "dsp/DecoderState.h"
#include "recording/FormatNames.h"
#include "theme/Fonts.h"
#include "theme/ThemeColours.h"

#include "BinaryData.h"

namespace
{
const juce::Colour barColour = ThemeColours::panel;
const juce::Colour deviceTextColour = ThemeColours::panelText;
constexpr float deviceTextSize = 14.0f;
constexpr const char* noDeviceText = "No Device";

// Layout.
constexpr int buttonY = 13;
constexpr int buttonHeight = 38;
constexpr int deviceButtonX = 16;
constexpr int deviceButtonWidth = 254;
constexpr int modeButtonWidth = 134;
constexpr int modeButtonStep = 146;
constexpr int firstModeButtonOffset = -228; // from the middle of the bar

// The logo, drawn at half its size 16 pixels from the right edge: in the half-scale space at
// (2 w - picture width - 32, 48).
constexpr float logoScale = 0.5f;
constexpr int logoRightMargin = 32;
constexpr int logoTop = 48;

// Decodes the embedded data on the first call and then hands out the image the cache holds, which
// keeps it cheap enough to call from paint.
juce::Image picture (const void* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

struct ModePictures
{
    const void* normal;
    int normalSize;
    const void* over;
    int overSize;
    const void* on;
    int onSize;
    const void* disabled;
    int disabledSize;
};

// Indexed by output mode: a row out of OutputMode's order would put one mode's pictures on another
// mode's button.
const ModePictures modePictures[NavBarComponent::numOutputModes] = {
    { BinaryData::modeStereoNormal_png,
      BinaryData::modeStereoNormal_pngSize,
      BinaryData::modeStereoOver_png,
      BinaryData::modeStereoOver_pngSize,
      BinaryData::modeStereoOn_png,
      BinaryData::modeStereoOn_pngSize,
      BinaryData::modeStereoDisabled_png,
      BinaryData::modeStereoDisabled_pngSize },
    { BinaryData::modeBinauralNormal_png,
      BinaryData::modeBinauralNormal_pngSize,
      BinaryData::modeBinauralOver_png,
      BinaryData::modeBinauralOver_pngSize,
      BinaryData::modeBinauralOn_png,
      BinaryData::modeBinauralOn_pngSize,
      BinaryData::modeBinauralDisabled_png,
      BinaryData::modeBinauralDisabled_pngSize },
    { BinaryData::modeSurroundNormal_png,
      BinaryData::modeSurroundNormal_pngSize,
      BinaryData::modeSurroundOver_png,
      BinaryData::modeSurroundOver_pngSize,
      BinaryData::modeSurroundOn_png,
      BinaryData::modeSurroundOn_pngSize,
      BinaryData::modeSurroundDisabled_png,
      BinaryData::modeSurroundDisabled_pngSize },
    { BinaryData::modeCustomNormal_png,
      BinaryData::modeCustomNormal_pngSize,
      BinaryData::modeCustomOver_png,
      BinaryData::modeCustomOver_pngSize,
      BinaryData::modeCustomOn_png,
      BinaryData::modeCustomOn_pngSize,
      BinaryData::modeCustomDisabled_png,
      BinaryData::modeCustomDisabled_pngSize },
};
} // namespace

NavBarComponent::NavBarComponent (juce::AudioDeviceManager* deviceManagerToUse)
    : deviceManager (deviceManagerToUse)
{
    deviceButton.setImages (picture (BinaryData::deviceNormal_png, BinaryData::deviceNormal_pngSize),
                            picture (BinaryData::deviceOver_png, BinaryData::deviceOver_pngSize),
                            picture (BinaryData::deviceDown_png, BinaryData::deviceDown_pngSize),
                            picture (BinaryData::deviceDisabled_png, BinaryData::deviceDisabled_pngSize));
    deviceButton.showsText = true;
    deviceButton.textFont = makeFont (juce::Font::bold, deviceTextSize);
    deviceButton.setColour (QVImageButton::textColourNormalId, deviceTextColour);
    deviceButton.setColour (QVImageButton::textColourDisabledId, deviceTextColour);
    deviceButton.setColour (QVImageButton::textColourDownId, deviceTextColour);
    deviceButton.setColour (QVImageButton::textColourOverId, deviceTextColour);
    deviceButton.setButtonText (noDeviceText);
    deviceButton.onClick = [this] { showOutputMenu(); };
    addAndMakeVisible (deviceButton);

    for (int mode = 0; mode < numOutputModes; ++mode)
    {
        auto& button = outputModeButtons[(size_t) mode];
        const auto& p = modePictures[mode];
        button.setImages (picture (p.normal, p.normalSize),
                          picture (p.over, p.overSize),
                          picture (p.on, p.onSize),
                          picture (p.disabled, p.disabledSize));
        // The shared group id makes the buttons exclude each other, and a click on the one already
        // on leaves it on.
        button.setRadioGroupId (outputModeRadioGroup);
        button.setClickingTogglesState (true);
        addAndMakeVisible (button);

        // Hovering and pressing fire this too, so the handler looks at the toggle state instead of
        // taking each call as a switch.
        button.onStateChange = [this, mode] { modeButtonStateChanged (mode); };
        button.onClick = [this, mode]
        {
            // The mode is stored before the message goes out, so a listener that asks for it finds
            // the new one.
            modeButtonStateChanged (mode);
            sendChangeMessage();
        };
    }

    if (deviceManager != nullptr)
    {
        deviceButton.setButtonText (openDeviceName());
        deviceManager->addChangeListener (this);
    }

    outputModeButtons[0].triggerClick();
}

NavBarComponent::~NavBarComponent()
{
    // The manager is not owned and can outlive the bar; left registered, it would call a deleted
    // listener.
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (this);
}

void NavBarComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    deviceButton.setButtonText (openDeviceName());
}

void NavBarComponent::allowModesFor (int format)
{
    const int ownMode = format == SourceFormat::binaural   ? OutputMode::binaural
                        : format == SourceFormat::stereo   ? OutputMode::stereo
                        : format == SourceFormat::surround ? OutputMode::surround
                                                           : -1;

    // Enabling comes before the click because a disabled button ignores it. A binaural recording
    // leaves only button 1 enabled, which is then clicked; -1 enables all four and clicks none.
    for (int mode = 0; mode < numOutputModes; ++mode)
        outputModeButtons[(size_t) mode].setEnabled (ownMode < 0 || mode == ownMode);

    if (ownMode >= 0)
        outputModeButtons[(size_t) ownMode].triggerClick();
}

void NavBarComponent::disableModes()
{
    for (auto& button : outputModeButtons)
        button.setEnabled (false);
}

int NavBarComponent::getOutputMode() const noexcept
{
    return currentMode.load();
}

void NavBarComponent::modeButtonStateChanged (int mode)
{
    if (outputModeButtons[(size_t) mode].getToggleState())
        currentMode.store (mode);
}

void NavBarComponent::paint (juce::Graphics& g)
{
    g.fillAll (barColour);

    const auto logo = picture (BinaryData::logo_png, BinaryData::logo_pngSize);

    if (! logo.isValid())
        return;

    // In the half-scale space the bar is twice as wide: for a bar of 1000 and a picture of 300
    // pixels, x is 2000 - 300 - 32 = 1668, which lands at 834 and ends at 984. The transform stays
    // on the context, so anything drawn later in this method would shrink too.
    g.addTransform (juce::AffineTransform::scale (logoScale));
    g.drawImageAt (logo, 2 * getWidth() - logo.getWidth() - logoRightMargin, logoTop);
}

void NavBarComponent::resized()
{
    deviceButton.setBounds (deviceButtonX, buttonY, deviceButtonWidth, buttonHeight);

    const auto middle = getWidth() / 2;

    // At a width of 1000 the buttons start at 272, 418, 564 and 710; the device button ends at
    // 270.
    for (int mode = 0; mode < numOutputModes; ++mode)
        outputModeButtons[(size_t) mode].setBounds (middle + modeButtonStep * mode + firstModeButtonOffset,
                                                    buttonY,
                                                    modeButtonWidth,
                                                    buttonHeight);
}

juce::String NavBarComponent::openDeviceName() const
{
    if (deviceManager == nullptr)
        return {};

    if (auto* device = deviceManager->getCurrentAudioDevice())
        return device->getName();

    return {};
}

void NavBarComponent::findDeviceType()
{
    if (deviceManager == nullptr)
        return;

    // Without a match deviceType stays as it was, so callers test it for null.
    for (auto* type : deviceManager->getAvailableDeviceTypes())
    {
        if (type != nullptr && type->getTypeName() == outputDeviceTypeName)
        {
            deviceType = type;
            return;
        }
    }
}

juce::PopupMenu NavBarComponent::createOutputMenu()
{
    findDeviceType();

    juce::PopupMenu menu;

    if (deviceType == nullptr)
        return menu;

    const auto names = deviceType->getDeviceNames (false);

    // Ids start at 1 because the menu reports 0 when it is dismissed.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 1, names[i], true, false);

    return menu;
}

void NavBarComponent::showOutputMenu()
{
    // Building the menu also looks up deviceType, so the null test has to follow it.
    auto menu = createOutputMenu();

    if (deviceType == nullptr)
        return;

    menu.setLookAndFeel (&getLookAndFeel());

    // The menu returns at once and answers later, when the bar may be gone; the safe pointer then
    // reads null.
    juce::Component::SafePointer<NavBarComponent> bar (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&deviceButton),
                        [bar] (int result)
                        {
                            if (bar != nullptr)
                                bar->outputMenuItemChosen (result);
                        });
}

void NavBarComponent::outputMenuItemChosen (int itemId)
{
    if (itemId <= 0 || deviceManager == nullptr || deviceType == nullptr)
        return;

    const auto setupBefore = deviceManager->getAudioDeviceSetup();
    auto setup = setupBefore;

    // The list may have changed while the menu was open.
    const auto names = deviceType->getDeviceNames (false);

    // Item 2 picks names[1]. An id past the end of a list that has shrunk leaves the setup
    // unchanged, so the current device is asked for again.
    if (itemId <= names.size())
        setup.outputDeviceName = names[itemId - 1];

    const auto error = deviceManager->setAudioDeviceSetup (setup, true);

    // The framework closes the device that was open before it tries the new one.
    if (error.isNotEmpty())
        deviceManager->setAudioDeviceSetup (setupBefore, true);

    deviceButton.setButtonText (openDeviceName());
}
