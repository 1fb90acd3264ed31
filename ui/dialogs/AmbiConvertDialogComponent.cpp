/*
 * Shows a modal choice between two B-format toggles and hands the answer back to the caller as an
 * int. The launch function builds the content, gives it to a dialog window and blocks in a modal
 * loop. A click on either button ends that loop through leaveDialog, whose argument becomes the
 * function's return value. The toggles only hold state, which is read when OK is clicked.
 */
#include "dialogs/AmbiConvertDialogComponent.h"

#include "theme/Fonts.h"
#include "theme/ThemeColours.h"

namespace
{
const juce::Colour toggleTextColour = ThemeColours::fieldText;
// The leading bb is the alpha, so the tick is about 73% opaque and blends with what lies behind
// it.
const juce::Colour toggleTickColour (0xbbd75c3d);
const juce::Colour headingColour = ThemeColours::accent;
const juce::Colour dialogBackground = ThemeColours::field;

constexpr float headingFontSize = 15.0f;
constexpr float headingLeft = 8.0f;
constexpr float headingBaseline = 32.0f;
// Left and right together: with headingLeft at 8, the text area also ends 8 pixels before the
// right edge.
constexpr float headingSideMargins = 16.0f;

// Button rows are placed from the bottom of the content, toggles from its top.
constexpr int buttonsFromBottom = 42;
constexpr int buttonHeight = 26;
// The y of 0 is a placeholder that resized() replaces; only x, width and height count.
const juce::Rectangle<int> okArea (108, 0, 44, buttonHeight);
const juce::Rectangle<int> cancelArea (208, 0, 59, buttonHeight);
const juce::Rectangle<int> fumaArea (100, 48, 96, 24);
const juce::Rectangle<int> ambixArea (200, 48, 96, 24);

void styleToggle (juce::ToggleButton& toggle, const juce::String& text)
{
    // The shared group makes the toggles exclusive: turning one on turns its sibling off.
    toggle.setRadioGroupId (AmbiConvertDialogComponent::formatRadioGroup);
    toggle.setButtonText (text);
    toggle.setColour (juce::ToggleButton::textColourId, toggleTextColour);
    toggle.setColour (juce::ToggleButton::tickColourId, toggleTickColour);
}
} // namespace

AmbiConvertDialogComponent::AmbiConvertDialogComponent()
{
    heading = juce::translate ("SELECT AN AMBISONICS B-FORMAT:");

    addAndMakeVisible (okButton);
    okButton.setButtonText (juce::translate ("OK"));
    // Testing one toggle is enough, because the group keeps the other one opposite.
    okButton.onClick = [this] { leaveDialog (fumaToggle.getToggleState() ? fuMaResult : ambiXResult); };

    addAndMakeVisible (cancelButton);
    cancelButton.setButtonText (juce::translate ("Cancel"));
    cancelButton.onClick = [this] { leaveDialog (cancelResult); };

    // The format names are shown as they stand; "AmbiX" has a translation entry of its own.
    addAndMakeVisible (fumaToggle);
    styleToggle (fumaToggle, "FuMa");
    // One format is selected from the start, so OK has an answer even if no toggle is touched.
    fumaToggle.setToggleState (true, juce::dontSendNotification);

    addAndMakeVisible (ambixToggle);
    styleToggle (ambixToggle, juce::translate ("AmbiX"));
}

AmbiConvertDialogComponent::~AmbiConvertDialogComponent() = default;

void AmbiConvertDialogComponent::paint (juce::Graphics& g)
{
    // No background: the dialog window's shows through.
    juce::GlyphArrangement text;
    // The y given here is the first line's baseline, not the top of the text.
    text.addJustifiedText (makeFont (juce::Font::bold, headingFontSize),
                           heading,
                           headingLeft,
                           headingBaseline,
                           (float) getWidth() - headingSideMargins,
                           juce::Justification::horizontallyCentred);
    g.setColour (headingColour);
    text.draw (g);
}

void AmbiConvertDialogComponent::resized()
{
    // Buttons 26 high starting 42 above the bottom leave 16 pixels below them, whatever height the
    // title bar leaves.
    const int buttonsTop = getHeight() - buttonsFromBottom;
    okButton.setBounds (okArea.withY (buttonsTop));
    cancelButton.setBounds (cancelArea.withY (buttonsTop));
    fumaToggle.setBounds (fumaArea);
    ambixToggle.setBounds (ambixArea);
}

void AmbiConvertDialogComponent::leaveDialog (int result)
{
    // Outside a dialog window there is nothing to end, and the click has no effect.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

//==============================================================================
int runConvertFormatDialog()
{
    auto content = std::make_unique<AmbiConvertDialogComponent>();
    // Must precede the launch, since the window takes its size from the content.
    content->setSize (AmbiConvertDialogComponent::contentWidth, AmbiConvertDialogComponent::contentHeight);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::translate ("KEVA Sonarium");
    options.dialogBackgroundColour = dialogBackground;
    options.content.setOwned (content.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // Modal and deleting itself (with its content) once dismissed. The window keeps the size it
    // took with the framework's title bar; the content is laid out again in what the lower title
    // bar leaves.
    auto* window = options.launchAsync();
    window->setTitleBarHeight (convertDialogTitleBarHeight);

    if (auto* close = window->getCloseButton())
        close->setVisible (false);

    // Escape hides the window without passing through leaveDialog, and the loop then returns 0.
    // The window deletes itself after dismissal, so the pointer must not be used past this call.
    return window->runModalLoop();
}
