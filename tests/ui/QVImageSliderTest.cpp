/*
 * Checks where a QVImageSlider paints its thumb picture, its ring and its track, by taking
 * snapshots of sliders of known size and reading pixels. The thumb, track, outline and fill each
 * have a colour of their own, so the helpers can find the thumb by colour and the tests can tell
 * which part covers a sampled point. The rotary tests treat the thumb's place and the ring's
 * filling separately; the linear ones cover both directions, then the track's extent and a skewed
 * range. Each sampled point has to lie clear of the thumb for the value in use, so sizes, values
 * and sample points belong together.
 */
#include "controls/QVImageSlider.h"
#include "UiTestSupport.h"

namespace
{
const juce::Colour thumbColour (0xff3399ee);
const juce::Colour trackColour (0xff2b3541);
const juce::Colour outlineColour (0xff555d67);
const juce::Colour fillColour (0xff76c4ee);
constexpr float fullTurn = 6.2831855f;

/** The 56 x 56 thumb pictures of the player view, in one colour. */
juce::Image thumbPicture()
{
    return solidPicture (56, 56, thumbColour);
}

// Counts only pixels that show nearly the pure thumb colour, so partly covered edges are left out,
// unlike in thumbBounds.
int countThumbPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isNear (image.getPixelAt (x, y), thumbColour, 4))
                ++count;
    return count;
}

// Returns the smallest rectangle around the matching pixels, or an empty one if there are none.
juce::Rectangle<int> thumbBounds (const juce::Image& image)
{
    // The thumb colour is the only blue this picture has; half-covered edge pixels count too.
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // fillColour has the same blue as the thumb, 0xee, so the red limit is what keeps the
            // ring out: the fill's red is 0x76 = 118, the thumb's 0x33 = 51. The alpha limit of
            // 100 lets an edge pixel that is half covered, at about 127, still count.
            if (c.getAlpha() > 100 && c.getBlue() > 200 && c.getRed() < 80)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion (juce::Rectangle<int> (x, y, 1, 1));
        }
    return bounds;
}

//==============================================================================
struct RotaryCase
{
    const char* label;
    double proportion;
    juce::Point<float> expectedTopLeft;
};

class QVImageSliderRotaryTest : public testing::TestWithParam<RotaryCase>
{
};

TEST_P (QVImageSliderRotaryTest, PutsTheThumbOnTheRing)
{
    const auto& c = GetParam();
    ScopedTheme theme;

    QVImageSlider slider;
    slider.setSliderStyle (juce::Slider::Rotary);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setRotaryParameters (0.0f, fullTurn, false);
    // The range has to come before the value, because setValue limits the value to the current
    // range. With the default range of 0 to 10, the 270 of the Left row would end up as 10.
    slider.setRange (0.0, 360.0);
    slider.setValue (c.proportion * 360.0, juce::dontSendNotification);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, outlineColour);
    slider.setColour (juce::Slider::rotarySliderFillColourId, fillColour);
    slider.setThumbImage (thumbPicture());
    slider.setSize (96, 96);

    // The position is first checked as arithmetic and then in the snapshot. The angle passed here
    // matches the slider's rotary parameters, which run from 0 to a full turn.
    const auto position = QVImageSlider::rotaryThumbPosition (96, 96, c.proportion * fullTurn);
    EXPECT_NEAR (position.x, c.expectedTopLeft.x, 1.0e-4);
    EXPECT_NEAR (position.y, c.expectedTopLeft.y, 1.0e-4);

    const auto image = snapshotOf (slider);
    writeSnapshot (image, juce::String ("rotary-") + c.label);

    // 28 x 28 at the expected corner (edge pixels are shared when the corner is not whole).
    const auto thumb = thumbBounds (image);
    // A corner at 10.5 half covers rows 10 and 38, and both count, so the thumb measures 29 rows
    // instead of 28. Hence the tolerance of one pixel.
    EXPECT_NEAR (thumb.getX(), c.expectedTopLeft.x, 1.0);
    EXPECT_NEAR (thumb.getY(), c.expectedTopLeft.y, 1.0);
    EXPECT_NEAR (thumb.getWidth(), 28, 1);
    EXPECT_NEAR (thumb.getHeight(), 28, 1);
}

// The thumb is painted at 28 x 28, half its picture's size, with its centre on a circle of radius
// 23.5 around (48, 48). Its corner is therefore (34 + 23.5 sin a, 34 - 23.5 cos a), clockwise from
// the top: a quarter turn gives (57.5, 34).
INSTANTIATE_TEST_SUITE_P (Controls,
                          QVImageSliderRotaryTest,
                          testing::Values (RotaryCase { "Top", 0.0, { 34.0f, 10.5f } },
                                           RotaryCase { "Right", 0.25, { 57.5f, 34.0f } },
                                           RotaryCase { "Bottom", 0.5, { 34.0f, 57.5f } },
                                           RotaryCase { "Left", 0.75, { 10.5f, 34.0f } }),
                          [] (const testing::TestParamInfo<RotaryCase>& param)
                          { return std::string (param.param.label); });

struct RingCase
{
    const char* label;
    bool enabled;
    double proportion;
    juce::Colour atBottom; // the ring at half a turn
    juce::Colour atSevenEighths;
};

class QVImageSliderRingTest : public testing::TestWithParam<RingCase>
{
};

TEST_P (QVImageSliderRingTest, FillsTheRingUpToTheValueWhenEnabled)
{
    const auto& c = GetParam();
    ScopedTheme theme;

    juce::Component parent;
    QVImageSlider slider;
    parent.addAndMakeVisible (slider);
    slider.setSliderStyle (juce::Slider::Rotary);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setRotaryParameters (0.0f, fullTurn, false);
    slider.setRange (0.0, 1.0);
    slider.setValue (c.proportion, juce::dontSendNotification);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, outlineColour);
    slider.setColour (juce::Slider::rotarySliderFillColourId, fillColour);
    slider.setThumbImage (thumbPicture());
    slider.setBounds (0, 0, 96, 96);
    // Disabled through the parent, so the slider's own flag stays set and its painting has to take
    // the parents into account.
    parent.setEnabled (c.enabled);

    const auto image = snapshotOf (slider);
    writeSnapshot (image, juce::String ("rotary-ring-") + c.label);

    // Ring radius 23.5 around (48, 48), 5 wide.
    EXPECT_TRUE (pixelIs (image, 48, 71, c.atBottom, 8));
    // Seven eighths of a full turn, up and to the left of the centre; the sampled pixel works out
    // as (31, 31).
    const auto a = 1.75 * juce::MathConstants<double>::pi;
    EXPECT_TRUE (pixelIs (image,
                          (int) std::floor (48.0 + 23.5 * std::sin (a)),
                          (int) std::floor (48.0 - 23.5 * std::cos (a)),
                          c.atSevenEighths,
                          8));
    // Nothing inside the ring and outside it.
    EXPECT_EQ (image.getPixelAt (48, 60).getAlpha(), 0);
    // The ring reaches from radius 21 to 26, so below the centre it covers y 69 to 74. The samples
    // at 60 and 80 lie on either side of it.
    EXPECT_EQ (image.getPixelAt (48, 80).getAlpha(), 0);
    // The thumb in every case.
    EXPECT_GE (countThumbPixels (image), 27 * 27);
}

// The value 0.7 lies between the two sampled places, 0.5 and 0.875 of a turn, so the first shows
// the fill and the second the outline. The thumb covers neither of them at 0 or at 0.7.
INSTANTIATE_TEST_SUITE_P (
    Controls,
    QVImageSliderRingTest,
    testing::Values (RingCase { "AtZero", true, 0.0, outlineColour, outlineColour },
                     RingCase { "ThreeQuarters", true, 0.7, fillColour, outlineColour },
                     RingCase { "DisabledOnlyOutline", false, 0.7, outlineColour, outlineColour }),
    [] (const testing::TestParamInfo<RingCase>& param) { return std::string (param.param.label); });

//==============================================================================
struct LinearCase
{
    const char* label;
    juce::Slider::SliderStyle style;
    double proportion;
    juce::Rectangle<int> expectedThumb;
};

class QVImageSliderLinearTest : public testing::TestWithParam<LinearCase>
{
};

TEST_P (QVImageSliderLinearTest, PutsTheThumbBesideAThinTrack)
{
    const auto& c = GetParam();
    ScopedTheme theme;

    const bool horizontal = c.style == juce::Slider::LinearHorizontal;
    QVImageSlider slider;
    slider.setSliderStyle (c.style);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setRange (-180.0, 180.0);
    slider.setValue (-180.0 + 360.0 * c.proportion, juce::dontSendNotification);
    slider.setColour (juce::Slider::trackColourId, trackColour);
    slider.setThumbImage (thumbPicture());
    // The 28 pixel thumb has 228 - 28 = 200 pixels to travel, so its start is 200 times the
    // proportion. Vertically it runs the other way, with the minimum at y = 200.
    slider.setSize (horizontal ? 228 : 28, horizontal ? 28 : 228);

    const auto image = snapshotOf (slider);
    writeSnapshot (image, juce::String ("linear-") + c.label);

    // An exact comparison works here because these rows put the thumb on whole pixels.
    EXPECT_EQ (thumbBounds (image), c.expectedThumb);

    // The track: 5 pixels across at 13, from 10 to the far edge, where the thumb leaves it free.
    const auto track = [&] (int along, int across)
    { return horizontal ? pixelIs (image, along, across, trackColour) : pixelIs (image, across, along, trackColour); };
    const auto thumbStart = horizontal ? c.expectedThumb.getX() : c.expectedThumb.getY();
    // Picks a place along the track that the thumb leaves bare. A thumb starting at 100 or later
    // cannot reach 40, and one starting before 100 ends before 128, well short of 200.
    const int free = thumbStart >= 100 ? 40 : 200;
    // The track covers 13 to 17 across, so 14 and 17 are inside it, 17 being its last pixel, while
    // 11 below is outside.
    EXPECT_TRUE (track (free, 14));
    EXPECT_TRUE (track (free, 17));
    const auto outside = horizontal ? image.getPixelAt (free, 11) : image.getPixelAt (11, free);
    EXPECT_EQ (outside.getAlpha(), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Controls,
    QVImageSliderLinearTest,
    testing::Values (LinearCase { "HorizontalAtMinimum", juce::Slider::LinearHorizontal, 0.0, { 0, 0, 28, 28 } },
                     LinearCase { "HorizontalAtMaximum", juce::Slider::LinearHorizontal, 1.0, { 200, 0, 28, 28 } },
                     LinearCase { "HorizontalInTheMiddle", juce::Slider::LinearHorizontal, 0.5, { 100, 0, 28, 28 } },
                     LinearCase { "VerticalAtMinimum", juce::Slider::LinearVertical, 0.0, { 0, 200, 28, 28 } },
                     LinearCase { "VerticalAtMaximum", juce::Slider::LinearVertical, 1.0, { 0, 0, 28, 28 } }),
    [] (const testing::TestParamInfo<LinearCase>& param) { return std::string (param.param.label); });

TEST (QVImageSlider, TheTrackStartsAtTenAndAnyTransparencyRemovesIt)
{
    ScopedTheme theme;
    QVImageSlider slider;
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setRange (0.0, 1.0);
    slider.setValue (1.0, juce::dontSendNotification);
    slider.setSize (228, 28);
    slider.setColour (juce::Slider::trackColourId, trackColour);

    // Without a thumb picture the track is still drawn.
    auto image = snapshotOf (slider);
    // From x = 10 to the right edge is 228 - 10 = 218 pixels.
    EXPECT_EQ (opaqueBounds (image, image.getBounds()), juce::Rectangle<int> (10, 13, 218, 5));
    EXPECT_GT (image.getPixelAt (10, 15).getAlpha(), 100);
    EXPECT_EQ (image.getPixelAt (9, 15).getAlpha(), 0);

    // One step below opaque is already enough to drop the track, and with no thumb picture the
    // image stays empty. The cast selects the overload that takes alpha from 0 to 255 and not the
    // one from 0.0 to 1.0.
    slider.setColour (juce::Slider::trackColourId, trackColour.withAlpha ((juce::uint8) 254));
    image = snapshotOf (slider);
    EXPECT_EQ (countOpaquePixels (image, image.getBounds()), 0);
}

TEST (QVImageSlider, TheThumbFollowsTheSkewedProportion)
{
    ScopedTheme theme;
    QVImageSlider slider;
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setRange (0.0, 100.0);
    slider.setSkewFactor (0.5);
    slider.setValue (25.0, juce::dontSendNotification); // proportion 0.25 ^ 0.5 = 0.5
    slider.setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
    slider.setThumbImage (thumbPicture());
    slider.setSize (228, 28);

    // Half of the 200 pixels of travel gives x = 100. A thumb placed by the unskewed proportion of
    // 0.25 would be at 50.
    EXPECT_EQ (thumbBounds (snapshotOf (slider)), juce::Rectangle<int> (100, 0, 28, 28));
}
} // namespace
