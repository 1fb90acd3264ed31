/*
 * Draws the trimmer bar into an image and compares chosen pixels with exact positions and colours,
 * so that a small shift in the layout makes a test fail. The parameterized cases describe the row
 * through the middle of the bar as runs of colour, which the test body walks pixel by pixel. The
 * separate tests look at what that row cannot show: the frame above and below the bar, the letters
 * on the thumbs and the slider's fixed properties. In the drawing tests the values are set without
 * notification and the size last, just before the snapshot.
 */
#include "UiTestSupport.h"
#include "controls/MediaTrimmerComponent.h"

namespace
{
const juce::Colour played (0xff5c7a91);
const juce::Colour track (0xff2b3541);
const juce::Colour thumb (0xff76c4ee);
const juce::Colour black (0xff000000);
// Fully transparent, the expected result wherever the component paints nothing, so it is compared
// with a tolerance of 0.
const juce::Colour none (0x00000000);
constexpr int height = 24;

/** A run of pixels along the middle of the bar (y 12) and its colour. */
struct Span
{
    int from, to; // [from, to)
    juce::Colour colour;
};

// The label becomes the test's name, so it has to be unique and made of characters GoogleTest
// accepts there. It also names the snapshot.
struct TrimCase
{
    const char* label;
    int width;
    double start, end, position;
    std::vector<double> cues;
    // Pixels that lie in no span go unchecked, so a case lists just the parts it can predict.
    std::vector<Span> spans;
};

class MediaTrimmerTest : public testing::TestWithParam<TrimCase>
{
};

/** The thumbs carry the letters in their middle: only the thumb's outer 5 pixels are checked. */
std::vector<Span> thumbEdges (int left)
{
    // A thumb is 20 pixels wide: left 100 gives [100, 105) and [115, 120), and the letter's area
    // from 105 to 115 is skipped.
    return { { left, left + 5, thumb }, { left + 15, left + 20, thumb } };
}

TEST_P (MediaTrimmerTest, DrawsTheBarTheCuesAndTheFrame)
{
    const auto& c = GetParam();
    ScopedTheme theme;

    MediaTrimmerComponent trimmer;
    // With a range of 0 to 1 a value is directly the fraction of the bar's length.
    trimmer.setRange (0.0, 1.0);
    trimmer.setColour (juce::Slider::trackColourId, track);
    trimmer.setColour (juce::Slider::thumbColourId, thumb);
    trimmer.setMinAndMaxValues (c.start, c.end, juce::dontSendNotification);
    // Set after the two ends, because a three-value slider limits its middle value to what lies
    // between them.
    trimmer.setValue (c.position, juce::dontSendNotification);
    trimmer.cuePositions = c.cues;
    trimmer.setSize (c.width, height);

    const auto image = snapshotOf (trimmer);
    writeSnapshot (image, juce::String ("trimmer-") + c.label);

    // The assertion ends the test at the first wrong pixel, so a misplaced span gives one message
    // instead of one for every pixel.
    for (const auto& span : c.spans)
        for (int x = span.from; x < span.to; ++x)
            ASSERT_TRUE (pixelIs (image, x, 12, span.colour, 2)) << "span " << span.from << " to " << span.to;
}

// Lets a case mix thumbEdges() with spans written out by hand. The order decides only which
// mismatch is reported first.
std::vector<Span> join (std::initializer_list<std::vector<Span>> parts)
{
    std::vector<Span> all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

// The usable length is the width without the two thumbs: 440 - 2 * 20 = 400. The start thumb's
// left edge is at 400 * start, the end thumb's at 20 + 400 * end, and a position or cue v is at x
// 20 + 400 * v. For 0.25, 0.75 and 0.5 that gives 100, 320 and 220. A cue is 2 pixels wide around
// its x, so 0.5 covers [219, 221). At width 40 the length is 0 and the thumbs touch.
INSTANTIATE_TEST_SUITE_P (
    Controls,
    MediaTrimmerTest,
    testing::Values (
        // W = 400: the thumbs at the ends, the track between, nothing played.
        TrimCase { "WholeRange",
                   440,
                   0.0,
                   1.0,
                   0.0,
                   {},
                   join ({ thumbEdges (0), { { 20, 420, track } }, thumbEdges (420) }) },
        TrimCase { "PlayedHalf",
                   440,
                   0.25,
                   0.75,
                   0.5,
                   {},
                   join ({ { { 20, 100, track } },
                           thumbEdges (100),
                           { { 120, 220, played }, { 220, 320, track } },
                           thumbEdges (320),
                           { { 340, 420, track } } }) },
        TrimCase { "PositionLeftOfTheStart",
                   440,
                   0.5,
                   0.75,
                   0.25,
                   {},
                   join ({ { { 20, 200, track } }, thumbEdges (200), { { 220, 320, track } }, thumbEdges (320) }) },
        TrimCase { "StartEqualsEnd", 440, 0.5, 0.5, 0.5, {}, join ({ thumbEdges (200), thumbEdges (220) }) },
        TrimCase { "TooNarrowForABar", 40, 0.0, 1.0, 0.5, {}, join ({ thumbEdges (0), thumbEdges (20) }) },
        TrimCase { "NarrowerStill", 30, 0.0, 1.0, 0.5, {}, { { 0, 4, thumb }, { 26, 30, thumb } } },
        // Cues at 0 (x 20, half under the start thumb) and at half the length (x 220).
        TrimCase { "Cues",
                   440,
                   0.0,
                   1.0,
                   0.0,
                   { 0.0, 0.5 },
                   join ({ thumbEdges (0),
                           { { 20, 21, black }, { 21, 219, track }, { 219, 221, black }, { 221, 420, track } },
                           thumbEdges (420) }) },
        TrimCase { "CuesUnderThePlayedPart",
                   440,
                   0.0,
                   1.0,
                   0.75,
                   { 0.25 },
                   { { 20, 119, played }, { 119, 121, black }, { 121, 320, played }, { 320, 420, track } } }),
    [] (const testing::TestParamInfo<TrimCase>& param) { return std::string (param.param.label); });

TEST (MediaTrimmer, TheFrameJoinsTheThumbsAlongTheEdgesAndLeavesTheInsideOpen)
{
    ScopedTheme theme;
    MediaTrimmerComponent trimmer;
    trimmer.setRange (0.0, 1.0);
    trimmer.setColour (juce::Slider::trackColourId, track);
    trimmer.setColour (juce::Slider::thumbColourId, thumb);
    // Puts the thumbs at 100 to 120 and 320 to 340. The columns 125 and 315 lie just inside them,
    // 60 and 380 well outside.
    trimmer.setMinAndMaxValues (0.25, 0.75, juce::dontSendNotification);
    trimmer.setValue (0.5, juce::dontSendNotification);
    trimmer.setSize (440, height);
    const auto image = snapshotOf (trimmer);

    // Bars 2 pixels high over the trimmed range, the ground showing between them and the bar.
    for (const int x : { 125, 220, 315 })
    {
        EXPECT_TRUE (pixelIs (image, x, 0, thumb, 2));
        EXPECT_TRUE (pixelIs (image, x, 1, thumb, 2));
        EXPECT_TRUE (pixelIs (image, x, height - 1, thumb, 2));
        // Rows 3 and 20 fall in the gap between the frame and the bar, which covers rows 6 to 17.
        EXPECT_TRUE (pixelIs (image, x, 3, none, 0));
        EXPECT_TRUE (pixelIs (image, x, height - 4, none, 0));
    }
    // Nothing outside the trimmed range above and below the bar.
    EXPECT_TRUE (pixelIs (image, 60, 1, none, 0));
    EXPECT_TRUE (pixelIs (image, 380, height - 1, none, 0));
    // The bar runs from 6 to h - 6.
    EXPECT_TRUE (pixelIs (image, 60, 6, track, 2));
    // Row 17 is the last one of the bar; row 18, checked below, is already empty.
    EXPECT_TRUE (pixelIs (image, 60, height - 7, track, 2));
    EXPECT_TRUE (pixelIs (image, 60, 5, none, 0));
    EXPECT_TRUE (pixelIs (image, 60, height - 6, none, 0));
}

TEST (MediaTrimmer, MarksTheThumbsSAndE)
{
    ScopedTheme theme;
    MediaTrimmerComponent trimmer;
    trimmer.setRange (0.0, 1.0);
    trimmer.setColour (juce::Slider::thumbColourId, thumb);
    trimmer.setMinAndMaxValues (0.25, 0.75, juce::dontSendNotification);
    trimmer.setSize (440, height);
    const auto image = snapshotOf (trimmer);

    // Inside the thumb, away from its rounded corners.
    const auto letter = [&] (int left) {
        // Leaves out one column at each side and three rows at top and bottom. What still differs
        // clearly from the thumb's colour is the letter.
        return boundsDifferentFrom (image, { left + 1, 3, 18, height - 6 }, thumb, 40);
    };
    const auto s = letter (100);
    const auto e = letter (320);
    ASSERT_FALSE (s.isEmpty());
    ASSERT_FALSE (e.isEmpty());
    // The middle of a 20 pixel thumb: 100 + 10, and 320 + 10 for the other.
    EXPECT_NEAR (s.getCentreX(), 110, 1);
    EXPECT_NEAR (e.getCentreX(), 330, 1);
    EXPECT_NEAR (s.getCentreY(), height / 2, 2);
    EXPECT_GT (s.getHeight(), 7);

    // Two different letters.
    int differing = 0;
    // Compares the two thumbs at equal offsets, x 100 with 320. Their backgrounds match, so the
    // differences come from the letters.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 20; ++x)
            if (! isNear (image.getPixelAt (100 + x, y), image.getPixelAt (320 + x, y), 30))
                ++differing;
    EXPECT_GT (differing, 5);
}

TEST (MediaTrimmer, IsAThreeValueBarWithoutValueTextOrCues)
{
    MediaTrimmerComponent trimmer;
    EXPECT_EQ (trimmer.getSliderStyle(), juce::Slider::ThreeValueHorizontal);
    EXPECT_TRUE (trimmer.cuePositions.empty());

    // The last value lies below the slider's range and must give no text either.
    for (const double value : { 0.0, 0.5, 1.0, -3.0 })
        EXPECT_TRUE (trimmer.getTextFromValue (value).isEmpty()) << value;
}
} // namespace
