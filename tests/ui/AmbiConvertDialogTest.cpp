/*
 * Tests the dialog that asks for a B-format, at three levels. The content tests build the
 * component without a window and check its layout, its radio behaviour and the painted heading.
 * The window tests call the blocking function that opens the real modal dialog; a timer-driven
 * helper, created beforehand, finds the window from within the modal loop, records its state and
 * then clicks or presses a key to end it. The last test inspects that record after the window has
 * closed.
 */
#include "UiTestSupport.h"
#include "dialogs/AmbiConvertDialogComponent.h"

#include <functional>
#include <optional>

namespace
{
const juce::Colour headingColour (0xff5c7a91);
const juce::Colour dialogBackground (0xff202428);

// Taken from the component, so the positions checked below move with its size; at a height of 124
// the buttons' top is 124 - 42 = 82.
constexpr int width = AmbiConvertDialogComponent::contentWidth;
constexpr int height = AmbiConvertDialogComponent::contentHeight;

TEST (ConvertDialogContent, TogglesButtonsAndHeading)
{
    ScopedTheme theme;
    AmbiConvertDialogComponent dialog;
    dialog.setSize (width, height);

    EXPECT_EQ (dialog.heading, "SELECT AN AMBISONICS B-FORMAT:");
    EXPECT_EQ (dialog.fumaToggle.getButtonText(), "FuMa");
    EXPECT_EQ (dialog.ambixToggle.getButtonText(), "AmbiX");
    EXPECT_EQ (dialog.okButton.getButtonText(), "OK");
    EXPECT_EQ (dialog.cancelButton.getButtonText(), "Cancel");

    // FuMa is the preset choice, which is why OK without a click on a toggle answers 1 in the
    // window tests.
    EXPECT_TRUE (dialog.fumaToggle.getToggleState());
    EXPECT_FALSE (dialog.ambixToggle.getToggleState());

    for (auto* toggle : { &dialog.fumaToggle, &dialog.ambixToggle })
    {
        EXPECT_TRUE (toggle->isVisible());
        // Buttons of one parent that share a radio group id switch each other off, so both toggles
        // need the same number.
        EXPECT_EQ (toggle->getRadioGroupId(), 5678);
        EXPECT_EQ (toggle->findColour (juce::ToggleButton::textColourId), juce::Colour (0xff8c8c8c));
        EXPECT_EQ (toggle->findColour (juce::ToggleButton::tickColourId), juce::Colour (0xbbd75c3d));
    }

    EXPECT_EQ (dialog.okButton.getBounds(), juce::Rectangle<int> (108, height - 42, 44, 26));
    EXPECT_EQ (dialog.cancelButton.getBounds(), juce::Rectangle<int> (208, height - 42, 59, 26));
    EXPECT_EQ (dialog.fumaToggle.getBounds(), juce::Rectangle<int> (100, 48, 96, 24));
    EXPECT_EQ (dialog.ambixToggle.getBounds(), juce::Rectangle<int> (200, 48, 96, 24));

    // The buttons follow the bottom edge; the toggles stay.
    dialog.setSize (width, height + 2);
    // Two pixels more height move the button from y 82 to 84. The real window makes the content
    // taller by the same two pixels.
    EXPECT_EQ (dialog.okButton.getY(), height + 2 - 42);
    EXPECT_EQ (dialog.fumaToggle.getY(), 48);
}

TEST (ConvertDialogContent, TheTogglesExcludeEachOther)
{
    ScopedTheme theme;
    AmbiConvertDialogComponent dialog;
    dialog.setSize (width, height);

    dialog.ambixToggle.triggerClick();
    // triggerClick only posts a message, so the toggle states change when the message loop runs
    // and not before.
    dispatchMessages();
    EXPECT_TRUE (dialog.ambixToggle.getToggleState());
    EXPECT_FALSE (dialog.fumaToggle.getToggleState());

    // Clicking the toggle that is on leaves it on.
    dialog.ambixToggle.triggerClick();
    dispatchMessages();
    EXPECT_TRUE (dialog.ambixToggle.getToggleState());
    EXPECT_FALSE (dialog.fumaToggle.getToggleState());

    dialog.fumaToggle.triggerClick();
    dispatchMessages();
    EXPECT_TRUE (dialog.fumaToggle.getToggleState());
    EXPECT_FALSE (dialog.ambixToggle.getToggleState());

    // Outside a dialog window OK and Cancel have nothing to end.
    dialog.okButton.triggerClick();
    dialog.cancelButton.triggerClick();
    // There is no value to compare here; the test passes if handling both clicks without a parent
    // dialog returns normally.
    dispatchMessages();
}

TEST (ConvertDialogContent, TheHeadingIsCentredOnItsBaseline)
{
    ScopedTheme theme;
    AmbiConvertDialogComponent dialog;
    dialog.setSize (width, height);

    // The component is painted without its window, so the window's ground colour is filled in
    // first. The inner block ends the Graphics context before the image is written out and read.
    auto image = blankImage (width, height);
    {
        juce::Graphics g (image);
        g.fillAll (dialogBackground);
        dialog.paintEntireComponent (g, false);
    }
    writeSnapshot (image, "convert-dialog-content");

    const auto isHeading = [&] (int x, int y) { return isNear (image.getPixelAt (x, y), headingColour, 24); };
    // The limits start inverted, so the first matching pixel sets all four. If none matches, right
    // stays at -1 and left at the width, which the ASSERT below catches.
    int left = width, right = -1, top = height, bottom = -1;

    // The scan stops at row 43, above the toggles that begin at 48, so only the heading's area is
    // searched.
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < width; ++x)
            if (isHeading (x, y))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    ASSERT_GE (right, left) << "no heading drawn";
    // For example, a heading from x 60 to 292 has its middle at 176, exactly half of the 352 pixel
    // width.
    EXPECT_NEAR ((left + right) / 2.0, width / 2.0, 3.0);
    EXPECT_GT (right - left, 150); // one line of about thirty capitals
    EXPECT_LE (bottom, 34); // letters stand on the baseline at 32 (the colon may reach a little below)
    EXPECT_GE (bottom, 29);
    EXPECT_GE (top, 14);
}

//==============================================================================
/** What the open dialog window looked like, and what the test did to it. */
struct WindowFacts
{
    // Several defaults are the opposite of what the tests expect, such as a shown close button and
    // a window that is not modal, so a record that was not filled in cannot pass. The values are
    // copies because the window is gone by the time the test reads them.
    bool found = false;
    juce::String title;
    int titleBarHeight = 0;
    bool closeButtonShown = true;
    bool resizable = true;
    bool nativeTitleBar = true;
    bool modal = false;
    juce::Colour background;
    juce::Rectangle<int> windowBounds;
    juce::Rectangle<int> contentBounds;
    bool fumaOnAtOpening = false;
    juce::Image snapshot;
};

using DialogAction = std::function<void (juce::DialogWindow&, AmbiConvertDialogComponent&)>;

/** Waits for the dialog, notes what it shows, then runs the action on it. */
class DialogDriver : private juce::Timer
{
public:
    // Create the driver before the call that opens the dialog: that call blocks, and the timer
    // then fires inside its modal loop.
    explicit DialogDriver (DialogAction actionToRun)
        : action (std::move (actionToRun))
    {
        startTimer (20);
    }

    // The timer is still running if no matching dialog turned up, and it must not fire on a driver
    // being destroyed.
    ~DialogDriver() override { stopTimer(); }

    WindowFacts facts;

private:
    void timerCallback() override
    {
        // Each tick searches all top-level windows again, since the dialog may not exist or may
        // not be showing yet. A tick that finds nothing just waits for the next one.
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        {
            auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));

            if (window == nullptr || ! window->isShowing())
                continue;

            // The content's type tells this dialog from another one that may be open.
            if (auto* content = dynamic_cast<AmbiConvertDialogComponent*> (window->getContentComponent()))
            {
                // Stopped before the action runs, because the window stays open until the posted
                // click is handled and a further tick would repeat the action.
                stopTimer();
                // Recorded before the action, which may switch a toggle or close the window.
                note (*window, *content);
                action (*window, *content);
                return;
            }
        }
    }

    void note (juce::DialogWindow& window, AmbiConvertDialogComponent& content)
    {
        facts.found = true;
        facts.title = window.getName();
        facts.titleBarHeight = window.getTitleBarHeight();
        // A window made without a close button returns null here, which counts as not shown, just
        // like a hidden button.
        facts.closeButtonShown = window.getCloseButton() != nullptr && window.getCloseButton()->isVisible();
        facts.resizable = window.isResizable();
        facts.nativeTitleBar = window.isUsingNativeTitleBar();
        facts.modal = window.isCurrentlyModal();
        facts.background = window.getBackgroundColour();
        facts.windowBounds = window.getBounds();
        // Relative to the window, whereas the window's own bounds are in desktop coordinates. Only
        // the latter's size can be combined with these.
        facts.contentBounds = content.getBounds();
        facts.fumaOnAtOpening = content.fumaToggle.getToggleState();
        // At scale 1 one image pixel is one window pixel, so the content's bounds can be used
        // directly as image coordinates.
        facts.snapshot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    }

    DialogAction action;
};

struct DialogCase
{
    const char* label;
    DialogAction action;
    // The dialog's answer: 1 for FuMa, 2 for AmbiX, 0 when it ends without a choice.
    int expected;
};

// Found by the test framework through the argument's type; failure messages then show the label
// instead of the raw bytes of the case.
void PrintTo (const DialogCase& c, std::ostream* os)
{
    *os << c.label;
}

class ConvertDialogWindow : public testing::TestWithParam<DialogCase>
{
};

TEST_P (ConvertDialogWindow, ReturnsTheChosenFormatOrZero)
{
    SONARIUM_REQUIRE_DISPLAY(); // a real modal window
    ScopedTheme theme;

    // The second opening shows that no choice is carried over: after AmbiX was picked in the first
    // round, FuMa must be on again.
    for (int opening = 0; opening < 2; ++opening)
    {
        // A new driver for each round, as one acts on a single window and then stops its timer.
        DialogDriver driver (GetParam().action);
        const auto result = runConvertFormatDialog();

        ASSERT_TRUE (driver.facts.found);
        EXPECT_TRUE (driver.facts.fumaOnAtOpening) << "FuMa is on whenever the dialog opens";
        EXPECT_EQ (result, GetParam().expected);
    }

    // Gives messages that are still pending time to run before the search for leftover windows.
    dispatchMessages (50);

    // The window went with its content.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        EXPECT_EQ (dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)), nullptr);
}

// Has the signature of a DialogAction, so the table can name it directly. The peer exists because
// the driver passes on only windows that are showing.
void pressEscape (juce::DialogWindow& window, AmbiConvertDialogComponent&)
{
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
}

// Each case pairs a way of ending the dialog with its answer. Picking AmbiX counts only if OK
// follows: with Cancel the same click gives 0 instead of 2.
INSTANTIATE_TEST_SUITE_P (Answers,
                          ConvertDialogWindow,
                          testing::Values (DialogCase { "OkUntouched",
                                                        [] (juce::DialogWindow&, AmbiConvertDialogComponent& d)
                                                        { d.okButton.triggerClick(); },
                                                        1 },
                                           DialogCase { "AmbiXThenOk",
                                                        [] (juce::DialogWindow&, AmbiConvertDialogComponent& d)
                                                        {
                                                            // The clicks are posted in this order and handled in
                                                            // it, so the toggle has changed by the time OK ends
                                                            // the dialog.
                                                            d.ambixToggle.triggerClick();
                                                            d.okButton.triggerClick();
                                                        },
                                                        2 },
                                           DialogCase { "AmbiXThenFuMaThenOk",
                                                        [] (juce::DialogWindow&, AmbiConvertDialogComponent& d)
                                                        {
                                                            d.ambixToggle.triggerClick();
                                                            d.fumaToggle.triggerClick();
                                                            d.okButton.triggerClick();
                                                        },
                                                        1 },
                                           DialogCase { "Cancel",
                                                        [] (juce::DialogWindow&, AmbiConvertDialogComponent& d)
                                                        { d.cancelButton.triggerClick(); },
                                                        0 },
                                           DialogCase { "AmbiXThenCancel",
                                                        [] (juce::DialogWindow&, AmbiConvertDialogComponent& d)
                                                        {
                                                            d.ambixToggle.triggerClick();
                                                            d.cancelButton.triggerClick();
                                                        },
                                                        0 },
                                           DialogCase { "Escape", pressEscape, 0 },
                                           DialogCase { "EscapeWithTheFocusOnOk",
                                                        [] (juce::DialogWindow& w, AmbiConvertDialogComponent& d)
                                                        {
                                                            // The key goes to the focused component first, so
                                                            // this case shows that the button lets Escape
                                                            // through to the window.
                                                            d.okButton.grabKeyboardFocus();
                                                            pressEscape (w, d);
                                                        },
                                                        0 }),
                          [] (const auto& param) { return std::string (param.param.label); });

TEST (ConvertDialogWindowLook, TitleBarWithoutCloseButtonAndTheContentsSize)
{
    SONARIUM_REQUIRE_DISPLAY(); // a real modal window
    ScopedTheme theme;

    // Cancel is just the shortest way to end the modal call; the answer is ignored because the
    // record is what counts.
    DialogDriver driver ([] (juce::DialogWindow&, AmbiConvertDialogComponent& d) { d.cancelButton.triggerClick(); });
    runConvertFormatDialog();
    const auto& facts = driver.facts;
    ASSERT_TRUE (facts.found);

    EXPECT_EQ (facts.title, "KEVA Sonarium");
    EXPECT_EQ (facts.titleBarHeight, 24);
    EXPECT_FALSE (facts.closeButtonShown);
    EXPECT_FALSE (facts.resizable);
    EXPECT_FALSE (facts.nativeTitleBar);
    EXPECT_TRUE (facts.modal);
    EXPECT_EQ (facts.background, dialogBackground);

    // The window took its size for the 352 x 124 content under the framework's 26-pixel title
    // bar; the lower title bar leaves the content two pixels more.
    constexpr int frameworkTitleBar = 26;
    EXPECT_EQ (facts.contentBounds.getWidth(), width);
    // 124 + 26 - 24 = 126.
    EXPECT_EQ (facts.contentBounds.getHeight(), height + frameworkTitleBar - 24);
    // Left is the border between title bar and content, right the border under the content; both
    // must be equally thick.
    EXPECT_EQ (facts.contentBounds.getY() - 24, facts.windowBounds.getHeight() - facts.contentBounds.getBottom());

    writeSnapshot (facts.snapshot, "convert-dialog-window");
    const auto image = facts.snapshot.convertedToFormat (juce::Image::ARGB);
    const auto contentTop = facts.contentBounds.getY();

    // The theme's title bar is not the dialog's ground; nothing is drawn where the close button
    // would stand (its right end), beyond the title bar's own colour.
    const auto titleBar = image.getPixelAt (facts.windowBounds.getWidth() / 2, 2);
    EXPECT_FALSE (isNear (titleBar, dialogBackground, 4));
    // The area is 26 by 20 pixels, from 30 pixels before the right edge and inside the 24 pixel
    // title bar. It is compared with a pixel taken from the middle of the same bar.
    EXPECT_EQ (countPixelsDifferentFrom (image, { facts.windowBounds.getWidth() - 30, 2, 26, 20 }, titleBar, 6), 0);
    EXPECT_TRUE (pixelIs (image, 4, contentTop + 4, dialogBackground));
    // This strip lies around the heading, whose baseline is 32 pixels below the content's top, so
    // pixels unlike the ground show that the text was painted.
    EXPECT_GT (countPixelsDifferentFrom (image, { 100, contentTop + 10, 150, 26 }, dialogBackground), 50);
}
} // namespace
