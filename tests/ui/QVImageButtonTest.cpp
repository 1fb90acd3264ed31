/*
 * Paints a QVImageButton into a blank image and judges it by the pixels: which picture it chooses
 * for a state, where that picture lands, and in what colour and box the text appears. Tables of
 * cases drive most of this. A test sets the toggle and enabled state on the button or its parent,
 * then paintInState adds the mouse flags and calls paintButton directly, so no window is needed.
 * The behaviour tests send a double click and key presses instead and check that these reach the
 * parent without clicking the button.
 */
#include "controls/QVImageButton.h"
#include "UiTestSupport.h"

#include <map>
#include <optional>

namespace
{
// Four opaque colours, far enough apart that a single pixel tells which picture was drawn.
const juce::Colour normalColour (0xff204080);
const juce::Colour overColour (0xff208040);
const juce::Colour downColour (0xff802040);
const juce::Colour disabledColour (0xff606060);

enum class Pictures
{
    all,
    normalAndDown, // a toggle with two pictures
    normalOnly,
    normalAndOver,
};

// Mixes two kinds of state. Over and pressed reach the button as arguments of paintButton, while
// toggled and disabled must be set on the components before painting.
enum class State
{
    normal,
    over,
    pressed,
    toggledOn,
    pressedWhileOver,
    disabled,
    parentDisabled,
    toggledOnDisabled,
};

struct PictureCase
{
    const char* label;
    Pictures pictures;
    State state;
    std::optional<juce::Colour> expected; // none: nothing drawn at all
};

// The order of the arguments is normal, over, down, disabled, and an empty image stands for a
// picture the button does not have.
void givePictures (QVImageButton& button, Pictures pictures)
{
    const auto picture = [] (juce::Colour c) { return solidPicture (40, 20, c); };

    switch (pictures)
    {
        case Pictures::all:
            button.setImages (picture (normalColour),
                              picture (overColour),
                              picture (downColour),
                              picture (disabledColour));
            break;
        case Pictures::normalAndDown:
            button.setImages (picture (normalColour), {}, picture (downColour), {});
            break;
        case Pictures::normalOnly:
            button.setImages (picture (normalColour), {}, {}, {});
            break;
        case Pictures::normalAndOver:
            button.setImages (picture (normalColour), picture (overColour), {}, {});
            break;
    }
}

/** Paints the button in the state as the framework would: the flags it passes come from the
    button's mouse state, the rest from the button. */
juce::Image paintInState (QVImageButton& button, State state)
{
    auto image = blankImage (button.getWidth(), button.getHeight());
    juce::Graphics g (image);
    const bool over = state == State::over || state == State::pressedWhileOver;
    const bool down = state == State::pressed || state == State::pressedWhileOver;
    button.paintButton (g, over, down);
    return image;
}

class QVImageButtonPictureTest : public testing::TestWithParam<PictureCase>
{
};

TEST_P (QVImageButtonPictureTest, ChoosesThePictureOfItsState)
{
    const auto& c = GetParam();
    ScopedTheme theme;

    juce::Component parent;
    QVImageButton button ("Mode");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 40, 20);
    // With text switched on, a case that expects an empty image also shows that the text
    // disappears along with the picture.
    button.showsText = true;
    button.setButtonText ("M");
    givePictures (button, c.pictures);

    if (c.state == State::toggledOn || c.state == State::toggledOnDisabled)
        button.setToggleState (true, juce::dontSendNotification);
    if (c.state == State::disabled || c.state == State::toggledOnDisabled)
        button.setEnabled (false);
    // A JUCE component counts as disabled while its parent is, though its own flag stays set, so
    // the button should look as if it had been disabled itself.
    if (c.state == State::parentDisabled)
        parent.setEnabled (false);

    const auto image = paintInState (button, c.state);

    if (! c.expected.has_value())
    {
        EXPECT_EQ (countOpaquePixels (image, image.getBounds()), 0) << "neither picture nor text";
        return;
    }

    // The picture has the size of the button, so points near two opposite corners must both show
    // its colour.
    EXPECT_TRUE (pixelIs (image, 2, 2, *c.expected, 1));
    EXPECT_TRUE (pixelIs (image, 37, 17, *c.expected, 1));
}

// The rows fix the order of choice. Disabled wins over toggled on, and down wins over hover. A
// missing down picture falls back to over, then to normal; a missing over picture falls back to
// normal. A missing disabled picture has no substitute, and the button draws nothing.
INSTANTIATE_TEST_SUITE_P (
    Controls,
    QVImageButtonPictureTest,
    testing::Values (
        PictureCase { "AllNormal", Pictures::all, State::normal, normalColour },
        PictureCase { "AllOver", Pictures::all, State::over, overColour },
        PictureCase { "AllPressed", Pictures::all, State::pressed, downColour },
        PictureCase { "AllPressedWhileOver", Pictures::all, State::pressedWhileOver, downColour },
        PictureCase { "AllToggledOn", Pictures::all, State::toggledOn, downColour },
        PictureCase { "AllDisabled", Pictures::all, State::disabled, disabledColour },
        PictureCase { "AllParentDisabled", Pictures::all, State::parentDisabled, disabledColour },
        PictureCase { "AllToggledOnDisabled", Pictures::all, State::toggledOnDisabled, disabledColour },
        PictureCase { "ToggleNormal", Pictures::normalAndDown, State::normal, normalColour },
        PictureCase { "ToggleHover", Pictures::normalAndDown, State::over, normalColour },
        PictureCase { "TogglePressed", Pictures::normalAndDown, State::pressed, downColour },
        PictureCase { "ToggleOn", Pictures::normalAndDown, State::toggledOn, downColour },
        PictureCase { "ToggleDisabledDisappears", Pictures::normalAndDown, State::disabled, std::nullopt },
        PictureCase { "ToggleParentDisabledDisappears", Pictures::normalAndDown, State::parentDisabled, std::nullopt },
        PictureCase { "NormalOnlyPressedFallsBackToNormal", Pictures::normalOnly, State::pressed, normalColour },
        PictureCase { "NormalOnlyOver", Pictures::normalOnly, State::over, normalColour },
        PictureCase { "DownFallsBackToOver", Pictures::normalAndOver, State::toggledOn, overColour }),
    [] (const testing::TestParamInfo<PictureCase>& param) { return std::string (param.param.label); });

//==============================================================================
struct PlacementCase
{
    const char* label;
    int imageWidth, imageHeight, buttonWidth, buttonHeight;
    juce::Rectangle<int> expected;
};

class QVImageButtonPlacementTest : public testing::TestWithParam<PlacementCase>
{
};

// Checks the arithmetic of placePicture first, then that painting fills that same rectangle. One
// picture serves for all four states, so the choice of picture plays no part.
TEST_P (QVImageButtonPlacementTest, KeepsProportionsCentredAcrossOnTheBottomEdge)
{
    const auto& c = GetParam();
    EXPECT_EQ (QVImageButton::placePicture (c.imageWidth, c.imageHeight, c.buttonWidth, c.buttonHeight), c.expected);

    ScopedTheme theme;
    QVImageButton button;
    button.setSize (c.buttonWidth, c.buttonHeight);
    const auto picture = solidPicture (c.imageWidth, c.imageHeight, normalColour);
    button.setImages (picture, picture, picture, picture);

    const auto image = paintInState (button, State::normal);
    EXPECT_EQ (opaqueBounds (image, image.getBounds(), 127), c.expected);
}

// The smaller scale wins. WideOnTheBottomEdge has 100 / 200 = 0.5 across and 50 / 50 = 1 down, so
// the picture becomes 100 x 25 and starts at y = 50 - 25 = 25. TallCentredAcross becomes 25 x 100
// with a left edge of 37.5, cut to 37. In the two rounding rows the heights of 2.5 and 3.5 go to
// the even neighbour, 2 and 4.
INSTANTIATE_TEST_SUITE_P (
    Controls,
    QVImageButtonPlacementTest,
    testing::Values (PlacementCase { "HalfSizePlayPicture", 96, 64, 48, 32, { 0, 0, 48, 32 } },
                     PlacementCase { "WideOnTheBottomEdge", 200, 50, 100, 50, { 0, 25, 100, 25 } },
                     PlacementCase { "TallCentredAcross", 50, 200, 100, 100, { 37, 0, 25, 100 } },
                     PlacementCase { "HalfRoundsDownToEven", 4, 1, 10, 10, { 0, 8, 10, 2 } },
                     PlacementCase { "HalfRoundsUpToEven", 4, 1, 14, 10, { 0, 6, 14, 4 } },
                     PlacementCase { "DevicePictureInItsButton", 508, 76, 254, 38, { 0, 0, 254, 38 } },
                     PlacementCase { "CheckBoxPicture", 48, 48, 18, 18, { 0, 0, 18, 18 } }),
    [] (const testing::TestParamInfo<PlacementCase>& param) { return std::string (param.param.label); });

//==============================================================================
struct TextColourCase
{
    const char* label;
    State state;
    int colourId;
};

class QVImageButtonTextTest : public testing::TestWithParam<TextColourCase>
{
};

TEST_P (QVImageButtonTextTest, DrawsItsTextInTheColourOfItsState)
{
    const auto& c = GetParam();
    ScopedTheme theme;

    juce::Component parent;
    QVImageButton button;
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 254, 38);
    givePictures (button, Pictures::all);
    button.showsText = true;
    button.setButtonText ("Out");

    // None of the button's pictures comes near these colours, so a pixel that matches one of them
    // comes from the text.
    const std::map<int, juce::Colour> colours { { QVImageButton::textColourNormalId, juce::Colour (0xffff0000) },
                                                { QVImageButton::textColourOverId, juce::Colour (0xff00ff00) },
                                                { QVImageButton::textColourDownId, juce::Colour (0xff0000ff) },
                                                { QVImageButton::textColourDisabledId, juce::Colour (0xffffff00) } };
    for (const auto& [id, colour] : colours)
        button.setColour (id, colour);

    if (c.state == State::toggledOn)
        button.setToggleState (true, juce::dontSendNotification);
    if (c.state == State::parentDisabled)
        parent.setEnabled (false);

    const auto image = paintInState (button, c.state);
    const auto expected = colours.at (c.colourId);

    int textPixels = 0;
    for (int y = 0; y < 38; ++y)
        for (int x = 0; x < 254; ++x)
            if (isNear (image.getPixelAt (x, y), expected, 10))
                ++textPixels;
    // Smoothed letter edges blend into the picture behind them and are not counted; what counts is
    // the solid part of the strokes.
    EXPECT_GT (textPixels, 10);
}

INSTANTIATE_TEST_SUITE_P (
    Controls,
    QVImageButtonTextTest,
    testing::Values (TextColourCase { "Normal", State::normal, QVImageButton::textColourNormalId },
                     TextColourCase { "Over", State::over, QVImageButton::textColourOverId },
                     TextColourCase { "Pressed", State::pressed, QVImageButton::textColourDownId },
                     TextColourCase { "ToggledOn", State::toggledOn, QVImageButton::textColourDownId },
                     TextColourCase { "ParentDisabled", State::parentDisabled, QVImageButton::textColourDisabledId }),
    [] (const testing::TestParamInfo<TextColourCase>& param) { return std::string (param.param.label); });

TEST (QVImageButtonText, StaysInsideItsBoxAndIsShortenedWhenTooLong)
{
    ScopedTheme theme;
    QVImageButton button;
    button.setSize (254, 38);
    // Fully transparent pictures leave the text as the one source of opaque pixels, so the bounds
    // measured below are those of the ink.
    const auto clear = solidPicture (508, 76, juce::Colours::transparentBlack);
    button.setImages (clear, clear, clear, clear);
    button.showsText = true;
    button.setColour (QVImageButton::textColourNormalId, juce::Colours::white);

    button.setButtonText ("HDMI");
    const auto shortText = paintInState (button, State::normal);
    const auto shortInk = opaqueBounds (shortText, shortText.getBounds(), 64);
    // The text box starts at 40 and is 254 - 96 = 158 wide, leaving 56 free at the right. Its
    // centre is 40 + 79 = 119, and a short text must sit there.
    EXPECT_NEAR (shortInk.getCentreX(), 40 + (254 - 96) / 2, 2);

    button.setButtonText ("R5-TX Monitor Output, the long name of a sound card's first output pair");
    const auto longText = paintInState (button, State::normal);
    writeSnapshot (longText, "image-button-long-text");
    const auto longInk = opaqueBounds (longText, longText.getBounds(), 64);
    EXPECT_GE (longInk.getX(), 40);
    EXPECT_LE (longInk.getRight(), 40 + 254 - 96);
    // The box has 158 columns, so the shortened text must fill most of it; a text cut far too
    // early would fail here.
    EXPECT_GT (longInk.getWidth(), 140);

    // Ends in an ellipsis: three dots, so the ink ends in three separate marks along the baseline.
    int marks = 0;
    bool inMark = false;
    // Walks the last 14 columns and counts a mark at each step from an empty column to an inked
    // one: inked, inked, empty, inked makes two. A wider strip could reach the letter before the
    // dots and count a fourth mark.
    for (int x = longInk.getRight() - 14; x < longInk.getRight(); ++x)
    {
        const bool inked = countOpaquePixels (longText, { x, 0, 1, 38 }, 64) > 0;
        marks += (inked && ! inMark) ? 1 : 0;
        inMark = inked;
    }
    EXPECT_EQ (marks, 3);
}

TEST (QVImageButtonText, IsNotDrawnUnlessAsked)
{
    ScopedTheme theme;
    QVImageButton button;
    button.setSize (254, 38);
    const auto clear = solidPicture (508, 76, juce::Colours::transparentBlack);
    button.setImages (clear, clear, clear, clear);
    button.setButtonText ("HDMI");
    button.setColour (QVImageButton::textColourNormalId, juce::Colours::white);

    // Text, colour and pictures are set as in the test above, but showsText keeps its starting
    // value of false, so no pixel may appear.
    EXPECT_EQ (countOpaquePixels (paintInState (button, State::normal), { 0, 0, 254, 38 }), 0);
}

TEST (QVImageButton, StartsWithTheNameAsTextNoPicturesAndTheBoldTwelveFont)
{
    QVImageButton button ("Export");
    EXPECT_EQ (button.getName(), "Export");
    EXPECT_EQ (button.getButtonText(), "Export");
    EXPECT_FALSE (button.showsText);
    EXPECT_FALSE (button.normalImage.isValid());
    EXPECT_FALSE (button.overImage.isValid());
    EXPECT_FALSE (button.downImage.isValid());
    EXPECT_FALSE (button.disabledImage.isValid());
    // This is the name asked for, not the font found for it, so the check also holds on a machine
    // without that font.
    EXPECT_EQ (button.textFont.getTypefaceName(), "Arial Unicode MS");
    EXPECT_FLOAT_EQ (button.textFont.getHeight(), 14.0f);
    EXPECT_TRUE (button.textFont.isBold());
}

//==============================================================================
/** A parent that records what reaches it. */
class Recorder : public juce::Component
{
public:
    void mouseDoubleClick (const juce::MouseEvent& event) override
    {
        ++doubleClicks;
        // Kept for comparing addresses. The event belongs to the caller, so the pointer must not
        // be followed after the call.
        lastEvent = &event;
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        keys.add (key);
        // Returning true uses the key up, so it travels no further than this parent.
        return true;
    }

    int doubleClicks = 0;
    const juce::MouseEvent* lastEvent = nullptr;
    juce::Array<juce::KeyPress> keys;
};

// Describes the second click of a double click: a click count of 2, no drag, and the same place
// and time for press and event. The event refers to the component, which must outlive it.
juce::MouseEvent doubleClickOn (juce::Component& component)
{
    const juce::Point<float> where (5.0f, 5.0f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             where,
                             juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &component,
                             &component,
                             now,
                             where,
                             now,
                             2,
                             false);
}

TEST (QVImageButtonBehaviour, PassesADoubleClickToItsParent)
{
    SONARIUM_REQUIRE_DISPLAY(); // mouse events come from the desktop's mouse source
    Recorder parent;
    QVImageButton button;
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 40, 20);

    const auto event = doubleClickOn (button);
    button.mouseDoubleClick (event);

    EXPECT_EQ (parent.doubleClicks, 1);
    // The same address means that the parent received the very event that was passed in, not a
    // copy.
    EXPECT_EQ (parent.lastEvent, &event);

    // Without a parent the event goes nowhere.
    QVImageButton alone;
    alone.mouseDoubleClick (doubleClickOn (alone));
}

TEST (QVImageButtonBehaviour, ReturnDoesNotClickAndReachesTheParent)
{
    SONARIUM_REQUIRE_DISPLAY(); // keys travel through a window on the desktop
    Recorder parent;
    parent.setSize (200, 100);
    QVImageButton button;
    parent.addAndMakeVisible (button);
    button.setBounds (10, 10, 40, 20);
    button.setWantsKeyboardFocus (true);

    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    // false marks the key as not handled, and that is what makes JUCE offer it to the parent next.
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    // handleKeyPress delivers to the component with keyboard focus, and focus needs a visible
    // window. So the parent goes on the desktop and is shown before the button takes focus.
    parent.addToDesktop (0);
    parent.setVisible (true);
    ASSERT_TRUE (takeKeyboardFocus (button));

    auto* peer = parent.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey));
    // A JUCE button posts its click when Return is pressed, so a count of zero proves something
    // only after the queue has been run.
    dispatchMessages();

    EXPECT_EQ (clicks, 0);
    ASSERT_EQ (parent.keys.size(), 2);
    EXPECT_EQ (parent.keys[0], juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (parent.keys[1], juce::KeyPress (juce::KeyPress::spaceKey));

    parent.removeFromDesktop();
}

TEST (QVImageButtonBehaviour, APlainImageButtonWouldClickOnReturn)
{
    // The framework button's own behaviour, which the check above rules out.
    juce::ImageButton plain;
    int clicks = 0;
    plain.onClick = [&] { ++clicks; };
    // Goes through juce::Component, where keyPressed is public. The call is virtual, so the
    // button's own version still runs, and true means that it used the key.
    EXPECT_TRUE (static_cast<juce::Component&> (plain).keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    dispatchMessages();
    EXPECT_EQ (clicks, 1);
}
} // namespace
