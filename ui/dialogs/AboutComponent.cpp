#include "dialogs/AboutComponent.h"

#include "BinaryData.h"

namespace
{
constexpr const char* versionTemplate = "{version}";
constexpr const char* versionFaceName = "Arial";
constexpr float versionFontHeight = 20.0f;
const juce::Colour versionColour { 0xff4d4c4c };
const juce::Rectangle<int> versionBounds { 400, 182, 100, 24 };
} // namespace

AboutComponent::AboutComponent()
    : versionLabel ({}, {})
{
    versionLabel.setFont (juce::Font (versionFaceName, versionFontHeight, juce::Font::bold));
    versionLabel.setColour (juce::Label::textColourId, versionColour);
    versionLabel.setText (juce::String (versionTemplate).replace (versionTemplate, applicationVersion()),
                          juce::dontSendNotification);
    addAndMakeVisible (versionLabel);
    setSize (contentWidth, contentHeight);
}

AboutComponent::~AboutComponent() = default;

juce::String AboutComponent::applicationVersion()
{
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        return application->getApplicationVersion();

    return SONARIUM_VERSION_STRING;
}

void AboutComponent::paint (juce::Graphics& g)
{
    const auto picture = juce::ImageCache::getFromMemory (BinaryData::about_png, BinaryData::about_pngSize);

    if (picture.isValid())
        g.drawImageAt (picture, 0, 0);
}

void AboutComponent::resized()
{
    versionLabel.setBounds (versionBounds);
}

//==============================================================================
void launchAboutDialog()
{
    // The launch options' own background (the framework's light grey), which the picture covers.
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::translate ("About");
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.escapeKeyTriggersCloseButton = true;
    options.componentToCentreAround = nullptr;
    options.content.setOwned (new AboutComponent());

    // The window takes its content's size before it has the system's title bar, counting the
    // border of a window that draws its own; once on the desktop it would stretch the content
    // past the picture. The content's own size is given back, and the window centred again at
    // that size, where the other dialogs are.
    if (auto* window = options.launchAsync())
    {
        window->setContentComponentSize (AboutComponent::contentWidth, AboutComponent::contentHeight);
        window->centreWithSize (window->getWidth(), window->getHeight());
    }
}
