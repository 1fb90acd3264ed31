/*
 * Checks a look-and-feel by painting JUCE widgets into images and comparing pixels, ink bounds and
 * pixel counts with values worked out from the drawing rules. Some tests call one drawing method
 * on a blank image with hand-picked arguments; others take a snapshot of a component, which brings
 * in the framework's layout as well. Tests that only read colours, sizes or flags build the
 * look-and-feel without painting. Tables of cases supply the states, and tolerances absorb
 * rounding and soft edges. Many images are also written out under names that include the label of
 * their case.
 */
#include "BinaryData.h"
#include "UiTestSupport.h"
#include "theme/Fonts.h"
#include "theme/PlectraWindowButton.h"

namespace
{
//==============================================================================
struct ColourCase
{
    const char* label;
    // The framework's own id as a number, so 0x1000700 is the popup menu's background.
    int colourId;
    // Alpha, red, green and blue from the top byte down; the rows all have an alpha of ff.
    juce::uint32 expected;
};

class ColourTableTest : public testing::TestWithParam<ColourCase>
{
};

TEST_P (ColourTableTest, HoldsTheProgramColour)
{
    SRLookAndFeel theme ("en");
    // The framework answers black for an id that was never set, so a colour missing from the theme
    // shows up as a wrong value.
    EXPECT_EQ (theme.findColour (GetParam().colourId).getARGB(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Theme,
    ColourTableTest,
    testing::Values (ColourCase { "PopupMenuBackground", 0x1000700, 0xff2d343b },
                     ColourCase { "PopupMenuText", 0x1000600, 0xffb8bbbf },
                     ColourCase { "PopupMenuHighlightedText", 0x1000800, 0xffffffff },
                     ColourCase { "PopupMenuHighlightedBackground", 0x1000900, 0xff5c7a91 },
                     ColourCase { "TextEditorBackground", 0x1000200, 0xff202428 },
                     ColourCase { "TextEditorOutline", 0x1000205, 0xff313840 },
                     ColourCase { "TextEditorText", 0x1000201, 0xff8c8c8c },
                     ColourCase { "TextEditorHighlight", 0x1000202, 0xff5273b6 },
                     ColourCase { "TextEditorHighlightedText", 0x1000203, 0xffdedede },
                     ColourCase { "TextEditorFocusedOutline", 0x1000206, 0xff8c8c8c },
                     ColourCase { "ListBoxBackground", 0x1002800, 0xff202428 },
                     ColourCase { "Caret", 0x1000204, 0xff8c8c8c },
                     ColourCase { "TextButton", 0x1000100, 0xff202428 },
                     ColourCase { "TextButtonTextOff", 0x1000102, 0xffffffff },
                     ColourCase { "ComboBoxButton", 0x1000d00, 0xff202428 },
                     ColourCase { "ComboBoxText", 0x1000a00, 0xff8c8c8c },
                     ColourCase { "ComboBoxArrow", 0x1000e00, 0xff8c8c8c },
                     ColourCase { "ComboBoxOutline", 0x1000c00, 0xff5c5c5c },
                     ColourCase { "AlertBackground", 0x1001800, 0xff1c2026 },
                     ColourCase { "AlertText", 0x1001810, 0xffd4ecf3 },
                     ColourCase { "AlertOutline", 0x1001820, 0xff364250 },
                     ColourCase { "DocumentWindowText", 0x1005701, 0xffffffff },
                     ColourCase { "WindowBackground", 0x1005700, 0xff0e0e0d },
                     ColourCase { "ProgressBarBackground", 0x1001900, 0xff202428 },
                     ColourCase { "ProgressBarForeground", 0x1001a00, 0xff8c8c8c },
                     ColourCase { "BubbleBackground", 0x1000af0, 0xff3d527d },
                     ColourCase { "TooltipText", 0x1001c00, 0xffe6faff },
                     // Untouched colours of the framework's dark scheme.
                     ColourCase { "SliderThumbFromDarkScheme", juce::Slider::thumbColourId, 0xff42a2c8 },
                     ColourCase { "LabelTextFromDarkScheme", juce::Label::textColourId, 0xffffffff }),
    [] (const testing::TestParamInfo<ColourCase>& param) { return std::string (param.param.label); });

//==============================================================================
struct ButtonCase
{
    const char* label;
    bool enabled;
    // Over and down go to the drawing method as arguments, so no mouse has to be simulated; only
    // the enabled state is read from the button itself.
    bool over;
    bool down;
};

class ButtonBackgroundTest : public testing::TestWithParam<ButtonCase>
{
};

// Works out the fill separately from the theme, so a change to the theme's rule has to be repeated
// here. An opaque background ends with an alpha of about 230 when enabled and about 128 when
// disabled.
juce::Colour expectedButtonFill (juce::Colour background, const ButtonCase& c)
{
    // Unfocused: saturation times 0.9; alpha times 0.9 (enabled) or 0.5, rounded.
    auto colour = background.withMultipliedSaturation (0.9f);
    colour = colour.withAlpha ((juce::uint8) juce::roundToInt (colour.getAlpha() * (c.enabled ? 0.9f : 0.5f)));

    // Down is tested before over, so a button that is both looks like one that is down. A disabled
    // button takes neither step, so the mouse over it makes no difference.
    if (c.enabled && c.down)
        colour = colour.contrasting (0.2f);
    else if (c.enabled && c.over)
        colour = colour.contrasting (0.1f);

    return colour;
}

TEST_P (ButtonBackgroundTest, FillsWithTheStateColourInsideTheOutline)
{
    const auto& c = GetParam();
    ScopedTheme theme;

    juce::TextButton button;
    button.setSize (100, 30);
    button.setEnabled (c.enabled);
    const juce::Colour background (0xff3a6ea5);

    auto image = blankImage (100, 30);
    {
        // The graphics context ends with this scope, so its drawing is finished before the image
        // is saved and read.
        juce::Graphics g (image);
        theme.theme().drawButtonBackground (g, button, background, c.over, c.down);
    }
    writeSnapshot (image, juce::String ("button-") + c.label);

    // The middle is clear of the outline. The tolerance of 2 is needed because a translucent
    // colour is stored multiplied by its alpha and loses a little when read back.
    EXPECT_TRUE (pixelIs (image, 50, 15, expectedButtonFill (background, c), 2));
    // The outline, 2 pixels wide on the edge at 0.5.
    EXPECT_TRUE (pixelIs (image, 0, 15, juce::Colour (0xff313840), 2));
    EXPECT_TRUE (pixelIs (image, 50, 0, juce::Colour (0xff313840), 2));
    // Rounded corners leave the corner pixel empty.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

// DownWhileOver expects the same fill as Down, and DisabledWithMouseOver the same as Disabled;
// these two rows fix the precedence of the states.
INSTANTIATE_TEST_SUITE_P (Theme,
                          ButtonBackgroundTest,
                          testing::Values (ButtonCase { "Normal", true, false, false },
                                           ButtonCase { "Over", true, true, false },
                                           ButtonCase { "Down", true, false, true },
                                           ButtonCase { "DownWhileOver", true, true, true },
                                           ButtonCase { "Disabled", false, false, false },
                                           ButtonCase { "DisabledWithMouseOver", false, true, false }),
                          [] (const testing::TestParamInfo<ButtonCase>& param)
                          { return std::string (param.param.label); });

TEST (ButtonBackground, AButtonOnePixelWideOrHighGetsNone)
{
    ScopedTheme theme;

    // One size is too narrow and the other too low, so each dimension is tested with the other at
    // a normal value.
    for (const auto& size : { juce::Point<int> (1, 30), juce::Point<int> (100, 1) })
    {
        juce::TextButton button;
        button.setSize (size.x, size.y);
        auto image = blankImage (size.x, size.y);
        {
            juce::Graphics g (image);
            theme.theme().drawButtonBackground (g, button, juce::Colours::red, false, false);
        }
        EXPECT_EQ (countOpaquePixels (image, image.getBounds()), 0) << size.toString();
    }
}

TEST (ButtonBackground, ConnectedEdgesHaveSquareCorners)
{
    ScopedTheme theme;
    juce::TextButton button;
    button.setSize (100, 30);
    // An edge squares both of its corners: left takes top-left and bottom-left, bottom takes
    // bottom-left and bottom-right. Only the top-right corner stays round.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnBottom);

    auto image = blankImage (100, 30);
    {
        juce::Graphics g (image);
        theme.theme().drawButtonBackground (g, button, juce::Colour (0xff202428), false, false);
    }

    // The bound is below 255 because the fill itself is translucent, with an alpha of about 230.
    EXPECT_GT (image.getPixelAt (0, 0).getAlpha(), 200); // left edge connected
    EXPECT_EQ (image.getPixelAt (99, 0).getAlpha(), 0); // top-right keeps its curve
    // This corner belongs to both connected edges.
    EXPECT_GT (image.getPixelAt (0, 29).getAlpha(), 200);
    EXPECT_GT (image.getPixelAt (99, 29).getAlpha(), 200); // bottom edge connected
}

TEST (ButtonBackground, ATextButtonSnapshotUsesTheThemeColour)
{
    ScopedTheme theme;
    juce::TextButton button ("Change...");
    button.setSize (120, 30);
    // Unlike the direct calls above, the snapshot lets the button look up its own background,
    // which must be the text button colour of the theme.
    const auto image = snapshotOf (button);
    writeSnapshot (image, "button-text-button");

    // The case given is enabled, not over and not down, with an empty label because nothing is
    // named after it. The point at x = 4 is inside the outline and left of the text.
    EXPECT_TRUE (pixelIs (image, 4, 15, expectedButtonFill (juce::Colour (0xff202428), { "", true, false, false }), 2));
    // Its text in white in the middle.
    EXPECT_GT (countPixelsDifferentFrom (image, { 30, 8, 60, 14 }, image.getPixelAt (4, 15), 40), 20);
}

//==============================================================================
struct ToggleCase
{
    const char* label;
    // Selects which of the two pictures is expected.
    bool on;
    // Affects the text only: the picture of a disabled toggle is compared with the same undimmed
    // picture as an enabled one.
    bool enabled;
};

class ToggleButtonTest : public testing::TestWithParam<ToggleCase>
{
};

// Makes the reference for the toggle's picture by drawing it scaled to half. The lower limit of 1
// keeps the image valid even if the picture failed to load, and the caller's check for a width of
// 24 then stops the test.
juce::Image halfSize (const juce::Image& picture)
{
    auto image = blankImage (juce::jmax (1, picture.getWidth() / 2), juce::jmax (1, picture.getHeight() / 2));
    juce::Graphics g (image);
    g.drawImageTransformed (picture, juce::AffineTransform::scale (0.5f));
    return image;
}

TEST_P (ToggleButtonTest, DrawsItsPictureAtHalfSizeAndItsTextAfterTheTick)
{
    const auto& c = GetParam();
    ScopedTheme theme;

    juce::ToggleButton toggle ("Right");
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    toggle.setSize (120, 24);
    // Set without a notification, since only the painted state matters here.
    toggle.setToggleState (c.on, juce::dontSendNotification);
    toggle.setEnabled (c.enabled);

    const auto image = snapshotOf (toggle);
    writeSnapshot (image, juce::String ("toggle-") + c.label);

    // The picture of the state, 48 x 48 drawn as 24 x 24 at the top-left corner.
    const auto picture =
        c.on ? juce::ImageCache::getFromMemory (BinaryData::toggleOn_png, BinaryData::toggleOn_pngSize)
             : juce::ImageCache::getFromMemory (BinaryData::toggleOff_png, BinaryData::toggleOff_pngSize);
    const auto expected = halfSize (picture);
    // Must hold before the loop, which reads the reference up to x = 23.
    ASSERT_EQ (expected.getWidth(), 24);

    // Counting gives a single failure with a total, where a check at each of the 576 pixels could
    // flood the log.
    int mismatches = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (! isNear (image.getPixelAt (x, y), expected.getPixelAt (x, y), 4))
                ++mismatches;
    EXPECT_EQ (mismatches, 0);

    // Text: font height min (24 x 0.75, 15) = 15, tick width 16.5, so it starts at round (16.5) + 16.
    const int textX = juce::roundToInt (15.0f * 1.1f) + 16;
    // The search starts at x = 24, just right of the picture, so that only the text counts as ink.
    // Pixels as faint as the threshold of 32 are left out.
    const auto ink = opaqueBounds (image, { 24, 0, 96, 24 }, 32);
    ASSERT_FALSE (ink.isEmpty());
    // The text may begin up to 3 pixels late, because a letter has some empty space before its
    // first stroke.
    EXPECT_GE (ink.getX(), textX);
    EXPECT_LE (ink.getX(), textX + 3);
    EXPECT_LE (ink.getRight(), 120 - 2);

    // Disabled text at half opacity.
    int brightest = 0;
    // Letter edges are only partly covered, but some pixels inside the strokes are covered fully,
    // so the highest alpha equals the opacity of the text: 255 when enabled, about 128 when
    // disabled.
    for (int y = 0; y < 24; ++y)
        for (int x = 24; x < 120; ++x)
            brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getAlpha());
    EXPECT_NEAR (brightest, c.enabled ? 255 : 128, 3);
}

INSTANTIATE_TEST_SUITE_P (Theme,
                          ToggleButtonTest,
                          testing::Values (ToggleCase { "Off", false, true },
                                           ToggleCase { "On", true, true },
                                           ToggleCase { "OnDisabled", true, false }),
                          [] (const testing::TestParamInfo<ToggleCase>& param)
                          { return std::string (param.param.label); });

//==============================================================================
struct ComboCase
{
    const char* label;
    // Changes the arrow's opacity alone, 1.0 or 0.3; fill and outline are expected to be the same
    // in both rows.
    bool enabled;
    bool focused;
};

class ComboBoxTest : public testing::TestWithParam<ComboCase>
{
};

// Calls the drawing method with the button area spelled out, so that the arrow's corners can be
// computed by hand. The snapshot test below checks that the real layout leads to the same place.
TEST_P (ComboBoxTest, FillsOutlinesAndPointsDown)
{
    const auto& c = GetParam();
    ScopedTheme theme;

    juce::ComboBox box;
    box.setSize (200, 30);
    box.setEnabled (c.enabled);

    auto image = blankImage (200, 30);
    {
        juce::Graphics g (image);
        // The button area the framework gives: right of the text label, which the theme places
        // at (1, 1, width - 30, height - 2).
        theme.theme().drawComboBox (g, 200, 30, false, 171, 0, 29, 30, box);
    }
    writeSnapshot (image, juce::String ("combo-") + c.label);

    const juce::Colour fill (0xff202428);
    EXPECT_TRUE (pixelIs (image, 20, 15, fill));
    // The middle of the left edge and, next, a point on the top edge, both away from the corners.
    EXPECT_TRUE (pixelIs (image, 0, 15, juce::Colour (0xff5c5c5c), 4));
    EXPECT_TRUE (pixelIs (image, 100, 0, juce::Colour (0xff5c5c5c), 4));

    // The arrow: corners (185.5, 21), (191.3, 12), (179.7, 12).
    const auto arrow = juce::Colour (0xff8c8c8c).withMultipliedAlpha (c.enabled ? 1.0f : 0.3f);
    // The arrow's centre is 171 + 29 / 2 = 185.5, so this pixel lies well inside it. The disabled
    // arrow is translucent, hence the expected colour is the arrow laid over the fill.
    EXPECT_TRUE (pixelIs (image, 185, 14, fill.overlaidWith (arrow), 3));
    // Below the tip at 21, and in the next check above the flat side at 12, the fill must show
    // unchanged.
    EXPECT_TRUE (pixelIs (image, 185, 23, fill));
    EXPECT_TRUE (pixelIs (image, 185, 9, fill));
    // The search area ends before the outline, which would otherwise count as ink. The corners at
    // 179.7 and 191.3 then give bounds of about 180 and 191.
    const auto arrowInk = boundsDifferentFrom (image, { 172, 3, 25, 24 }, fill, 4);
    EXPECT_NEAR (arrowInk.getX(), 180, 1);
    EXPECT_NEAR (arrowInk.getRight(), 191, 1);
    EXPECT_NEAR (arrowInk.getY(), 12, 1);
    EXPECT_NEAR (arrowInk.getBottom(), 21, 1);
}

INSTANTIATE_TEST_SUITE_P (Theme,
                          ComboBoxTest,
                          testing::Values (ComboCase { "Enabled", true, false },
                                           ComboCase { "Disabled", false, false }),
                          [] (const testing::TestParamInfo<ComboCase>& param)
                          { return std::string (param.param.label); });

TEST (ComboBox, ASnapshotPlacesTheArrowRightOfTheText)
{
    ScopedTheme theme;
    juce::ComboBox box;
    box.addItem ("R5-TX Monitor", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setSize (200, 30);

    const auto image = snapshotOf (box);
    writeSnapshot (image, "combo-snapshot");
    // The same pixel as in the direct test. For a width of 200 the text label is 170 wide from x =
    // 1, so the button area starts at 171, the value passed there by hand.
    EXPECT_TRUE (pixelIs (image, 185, 14, juce::Colour (0xff8c8c8c), 3));
    // The area covers the text only; the arrow and the outline lie outside it.
    EXPECT_GT (countPixelsDifferentFrom (image, { 4, 6, 120, 18 }, juce::Colour (0xff202428), 30), 30);
}

//==============================================================================
TEST (AlertBox, FillsItsGroundAndATopBandAndDrawsNoIcon)
{
    SONARIUM_REQUIRE_DISPLAY(); // an alert window asks the display about windows kept on top
    ScopedTheme theme;
    // Title and message are empty, so nothing but the background should be painted. An icon type
    // is asked for all the same, so that a drawn icon would show.
    juce::AlertWindow alert ({}, {}, juce::MessageBoxIconType::InfoIcon);
    alert.setSize (300, 120);

    const auto image = snapshotOf (alert);
    writeSnapshot (image, "alert-empty");

    // This band and the area tested next, 30 and 90 high, make up the full 120, so a stray pixel
    // anywhere in the box is found.
    EXPECT_EQ (countPixelsDifferentFrom (image, { 0, 0, 300, 30 }, juce::Colour (0xff364250), 2), 0);
    EXPECT_EQ (countPixelsDifferentFrom (image, { 0, 30, 300, 90 }, juce::Colour (0xff1c2026), 2), 0);
}

TEST (AlertBox, DrawsItsTextInTheTextColour)
{
    SONARIUM_REQUIRE_DISPLAY();
    ScopedTheme theme;
    juce::AlertWindow alert ("Error", "Unable to export zero-length file.", juce::MessageBoxIconType::WarningIcon);
    alert.setSize (alert.getWidth(), alert.getHeight());

    const auto image = snapshotOf (alert);
    writeSnapshot (image, "alert-text");

    // Counting begins under the band of 30 pixels. The softened edges of the letters are mixed
    // with the background, so only pixels close to the pure text colour count, and 20 of them are
    // enough.
    int textPixels = 0;
    for (int y = 30; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isNear (image.getPixelAt (x, y), juce::Colour (0xffd4ecf3), 12))
                ++textPixels;
    EXPECT_GT (textPixels, 20);
    EXPECT_TRUE (pixelIs (image, 2, 2, juce::Colour (0xff364250), 2));
}

TEST (AlertBox, WindowFlagsAreTaskbarAndDropShadow)
{
    SRLookAndFeel theme ("en");
    // 0x101 is bit 0, the taskbar flag, together with bit 8, the drop shadow flag.
    EXPECT_EQ (theme.getAlertBoxWindowFlags(), 0x101);
}

//==============================================================================
struct MenuItemCase
{
    const char* label;
    juce::String text;
    bool separator;
    int width;
    int height;
};

class PopupMenuItemSizeTest : public testing::TestWithParam<MenuItemCase>
{
};

TEST_P (PopupMenuItemSizeTest, IsFixedWhateverTheText)
{
    const auto& c = GetParam();
    SRLookAndFeel theme ("en");
    // Start at values no item can have, so an output the method leaves unset fails the checks.
    int width = -1, height = -1;
    // The 17 is the standard item height offered by the caller; the expected heights of 10 and 29
    // show that it is not taken over.
    theme.getIdealPopupMenuItemSize (c.text, c.separator, 17, width, height);
    EXPECT_EQ (width, c.width);
    EXPECT_EQ (height, c.height);
}

// The empty text and the one of twenty repeats both expect 254 by 29, which shows that neither
// dimension is measured from the text.
INSTANTIATE_TEST_SUITE_P (
    Theme,
    PopupMenuItemSizeTest,
    testing::Values (
        MenuItemCase { "Separator", {}, true, 50, 10 },
        MenuItemCase { "Short", "HDMI", false, 254, 29 },
        MenuItemCase { "Empty", {}, false, 254, 29 },
        MenuItemCase { "VeryLong", juce::String::repeatedString ("R5-TX Monitor Output ", 20), false, 254, 29 }),
    [] (const testing::TestParamInfo<MenuItemCase>& param) { return std::string (param.param.label); });

//==============================================================================
struct LinearSliderCase
{
    const char* label;
    juce::Slider::SliderStyle style;
    int width;
    int height;
};

class LinearSliderTest : public testing::TestWithParam<LinearSliderCase>
{
};

// One set of probes serves both directions: positions are given along and across the track and
// turned into x and y just before the pixel is read.
TEST_P (LinearSliderTest, DrawsTheTrackAndTheRingedThumb)
{
    const auto& c = GetParam();
    ScopedTheme theme;

    juce::Slider slider (c.style, juce::Slider::NoTextBox);
    // Track and thumb get two colours far apart, so that a probe can tell which of them it has
    // hit.
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xffcc3322));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff22cc44));
    slider.setRange (0.0, 1.0);
    // Half of the range puts the thumb in the middle, which is the same place whether values grow
    // to the right or upwards.
    slider.setValue (0.5, juce::dontSendNotification);
    slider.setSize (c.width, c.height);

    const auto image = snapshotOf (slider);
    writeSnapshot (image, juce::String ("slider-") + c.label);

    const bool horizontal = c.style == juce::Slider::LinearHorizontal;
    // Thumb radius min (12, half the height across) = 12: track 8 wide, disc radius 11, ring
    // radius 8 drawn 4 wide. The framework's slider area keeps 12 pixels free at both ends.
    const auto along = [&] (int a, int across)
    { return horizontal ? juce::Point<int> (a, across) : juce::Point<int> (across, a); };
    // Both rows give a length of 200, a middle of 20 and a thumb at 100.
    const int length = horizontal ? c.width : c.height;
    const int middle = (horizontal ? c.height : c.width) / 2;
    const int thumb = length / 2;

    // The tolerance of 6 allows for soft edges where shapes meet.
    const auto probe = [&] (int a, int across, juce::Colour colour)
    {
        const auto p = along (a, across);
        return pixelIs (image, p.x, p.y, colour, 6);
    };

    // The track, 8 pixels across around the middle, from 4 pixels before the slider area to 4 after.
    EXPECT_TRUE (probe (30, middle, juce::Colour (0xffcc3322)));
    // The track spans 4 pixels to each side of the middle, so 3 off the middle is still on it,
    // while the later probe at 6 off must be empty.
    EXPECT_TRUE (probe (length - 30, middle - 3, juce::Colour (0xffcc3322)));
    // The slider area starts at 12 and the track 4 before it, at 8. Position 9 is therefore
    // painted and position 6 is not.
    EXPECT_TRUE (probe (9, middle, juce::Colour (0xffcc3322)));
    EXPECT_EQ (image.getPixelAt (along (30, middle - 6).x, along (30, middle - 6).y).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (along (6, middle).x, along (6, middle).y).getAlpha(), 0);

    // The thumb: a dark disc with a ring in the thumb colour.
    EXPECT_TRUE (probe (thumb, middle, juce::Colour (0xff212121)));
    EXPECT_TRUE (probe (thumb + 8, middle, juce::Colour (0xff22cc44)));
    EXPECT_TRUE (probe (thumb, middle - 8, juce::Colour (0xff22cc44)));
    // 13 pixels out is beyond the disc's radius of 11 and off the track, so nothing may be painted
    // there.
    EXPECT_EQ (image.getPixelAt (along (thumb, middle - 13).x, along (thumb, middle - 13).y).getAlpha(), 0);
}

INSTANTIATE_TEST_SUITE_P (Theme,
                          LinearSliderTest,
                          testing::Values (LinearSliderCase { "Horizontal", juce::Slider::LinearHorizontal, 200, 40 },
                                           LinearSliderCase { "Vertical", juce::Slider::LinearVertical, 40, 200 }),
                          [] (const testing::TestParamInfo<LinearSliderCase>& param)
                          { return std::string (param.param.label); });

//==============================================================================
TEST (TitleBar, FillsTheBarAndCentresTheNameInWhite)
{
    ScopedTheme theme;
    // The last argument keeps the window off the desktop; it is only needed as the source of the
    // name.
    juce::DocumentWindow window ("Preferences", juce::Colour (0xff202428), juce::DocumentWindow::closeButton, false);

    for (const bool onLeft : { false, true })
    {
        auto image = blankImage (400, 26);
        {
            juce::Graphics g (image);
            // The title space starts at 30 and is 340 wide, so it ends at 370 and its centre is
            // 200, which is also the centre of the bar. No icon is passed, so the name is the only
            // thing drawn on the bar.
            theme.theme().drawDocumentWindowTitleBar (window, g, 400, 26, 30, 340, nullptr, onLeft);
        }
        writeSnapshot (image, onLeft ? "titlebar-left" : "titlebar-centred");

        const juce::Colour bar (0xff313840);
        EXPECT_TRUE (pixelIs (image, 2, 2, bar));
        const auto ink = boundsDifferentFrom (image, image.getBounds(), bar, 30);
        // The bounds of an empty area would make the position checks below meaningless.
        ASSERT_FALSE (ink.isEmpty());

        // Measured with the bold face at height 14, so the width check at the end also tells
        // whether the bar uses that font.
        const auto textWidth = (int) std::ceil (makeFont (juce::Font::bold, 14.0f).getStringWidthFloat ("Preferences"));
        // On the left the name starts where the title space does; otherwise its middle is
        // compared, which does not depend on its width.
        if (onLeft)
            EXPECT_NEAR (ink.getX(), 30, 2);
        else
            EXPECT_NEAR (ink.getCentreX(), 200, 2);
        EXPECT_NEAR (ink.getWidth(), textWidth, 3);
    }
}

TEST (TitleBar, AnEmptyBarDrawsNothing)
{
    ScopedTheme theme;
    juce::DocumentWindow window ("Preferences", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    auto image = blankImage (10, 10);
    {
        juce::Graphics g (image);
        // First no height, then no width. The title space stays 400 wide in both calls, so the
        // bar's own size has to be what stops the drawing.
        theme.theme().drawDocumentWindowTitleBar (window, g, 400, 0, 0, 400, nullptr, false);
        theme.theme().drawDocumentWindowTitleBar (window, g, 0, 26, 0, 400, nullptr, false);
    }
    EXPECT_EQ (countOpaquePixels (image, image.getBounds()), 0);
}

//==============================================================================
struct WindowButtonCase
{
    const char* label;
    // The framework's bit for one title bar button: 1 minimise, 2 maximise, 4 close.
    int type;
    const char* name;
    juce::uint32 colour;
};

class WindowButtonTest : public testing::TestWithParam<WindowButtonCase>
{
};

// Calls the paint method directly with the wanted mouse state, so the button needs no window. The
// cast is not checked at run time: pass only buttons made by the theme's
// createDocumentWindowButton().
juce::Image paintWindowButton (juce::Button& button, bool over, bool down)
{
    auto image = blankImage (button.getWidth(), button.getHeight());
    juce::Graphics g (image);
    static_cast<PlectraWindowButton&> (button).paintButton (g, over, down);
    return image;
}

TEST_P (WindowButtonTest, IsAShapeInItsColour)
{
    const auto& c = GetParam();
    ScopedTheme theme;

    // The method hands over a raw pointer that the caller owns, hence the smart pointer around it.
    std::unique_ptr<juce::Button> button (theme.theme().createDocumentWindowButton (c.type));
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getName(), c.name);
    // Half the size is 12, so the factors 0.65 and 0.6 make 7.8 pixels for the normal shape and
    // 7.2 for the pressed one, a small difference that is measured by counting pixels.
    button->setSize (24, 24);

    const auto normal = paintWindowButton (*button, false, false);
    writeSnapshot (normal, juce::String ("window-button-") + c.label);

    // All three shapes cross the middle; nothing is painted behind them.
    const juce::Colour colour (c.colour);
    // The tolerance is wide because the middle pixel of a thin shape may be only partly covered.
    EXPECT_TRUE (pixelIs (normal, 12, 12, colour, 40));
    EXPECT_EQ (normal.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (normal.getPixelAt (23, 23).getAlpha(), 0);

    // Only the colour changes under the mouse; the brighter shade is derived from the colour of
    // the case.
    EXPECT_TRUE (pixelIs (paintWindowButton (*button, true, false), 12, 12, colour.brighter (0.4f), 40));

    button->setEnabled (false);
    // 0x99 is 153, which is 0.6 of 255, the opacity of a disabled button.
    EXPECT_NEAR (paintWindowButton (*button, false, false).getPixelAt (12, 12).getAlpha(), 0x99, 3);
    // Enabled again, so that the pressed shape below differs from the normal one by its size and
    // not by its opacity.
    button->setEnabled (true);

    // Pressed, the shape shrinks from 0.65 to 0.6 of the half size: less of it is painted.
    EXPECT_LT (countOpaquePixels (paintWindowButton (*button, false, true), normal.getBounds(), 128),
               countOpaquePixels (normal, normal.getBounds(), 128));
}

INSTANTIATE_TEST_SUITE_P (Theme,
                          WindowButtonTest,
                          testing::Values (WindowButtonCase { "Close", 4, "close", 0xffdd1100 },
                                           WindowButtonCase { "Minimise", 1, "minimise", 0xffaa8811 },
                                           WindowButtonCase { "Maximise", 2, "maximise", 0xff119911 }),
                          [] (const testing::TestParamInfo<WindowButtonCase>& param)
                          { return std::string (param.param.label); });

TEST (WindowButtons, OtherTypesGiveNone)
{
    SRLookAndFeel theme ("en");
    // 3 and 5 are sums of two button bits and -1 has all bits set, so the type must be matched as
    // a whole value and not bit by bit.
    for (const int type : { 0, 3, 5, 8, -1 })
        EXPECT_EQ (std::unique_ptr<juce::Button> (theme.createDocumentWindowButton (type)), nullptr) << type;
}

TEST (WindowButtons, TheToggledMaximiseButtonShowsTheFullScreenShape)
{
    ScopedTheme theme;
    std::unique_ptr<juce::Button> button (theme.theme().createDocumentWindowButton (2));
    button->setSize (24, 24);

    // Painted before the state is switched, because both images come from the same button.
    const auto normal = paintWindowButton (*button, false, false);
    // Switched by hand; the paint method reads the toggle state from the button, while over and
    // down are passed to it.
    button->setToggleState (true, juce::dontSendNotification);
    const auto toggled = paintWindowButton (*button, false, false);
    writeSnapshot (toggled, "window-button-maximise-toggled");

    // The plus sign has nothing in its quarter corners; the full-screen frame does.
    EXPECT_EQ (countOpaquePixels (normal, { 4, 4, 5, 5 }, 128), 0);
    // The area of 5 by 5 pixels lies near the top-left corner, and more than 3 of its 25 pixels
    // must be at least half opaque.
    EXPECT_GT (countOpaquePixels (toggled, { 4, 4, 5, 5 }, 128), 3);
}
} // namespace
