/*
 * Checks the toolbar view against a player: the tests set slider values, trigger clicks or call
 * handlers directly, then read back texts, visibility, bounds, pixels and the calls the player
 * recorded. A test that needs a recording goes through showRecording first, since a newly built
 * view has no player. A slider value sent with sendNotificationSync takes effect before setValue
 * returns, but a triggered click or a change message travels through the message queue, so
 * dispatchMessages has to run before its effect is read. Playback is moved on with pullAudio and
 * the display with a direct timerCallback, so the expected times do not depend on the wall clock.
 */
#include "ToolbarComponentTestSupport.h"

#include "BinaryData.h"
#include "dsp/DecoderState.h"
#include "theme/Localisation.h"

#include <cmath>
#include <map>
#include <set>

namespace
{
// Built from the code point U+00B0 rather than typed into a literal, so the result does not depend
// on the encoding in which the compiler reads the source.
const juce::String degreeSign = juce::String::charToString ((juce::juce_wchar) 0x00b0);

// The pictures are compared with ==, which for juce::Image asks whether both refer to the same
// shared pixels, not whether the pixels look alike. The image cache returns the same image for the
// same memory address, so the comparisons hold when the view also loads its pictures through the
// cache from the same embedded data.
juce::Image embedded (const void* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

//==============================================================================
struct TimeCase
{
    // Becomes the last part of the test name, so it must be unique within the suite and hold
    // nothing but characters GoogleTest accepts in a name: no spaces, points or dashes.
    const char* label;
    // The position to write, with a fraction in some cases to show that it is cut off and not
    // rounded.
    double seconds;
    // The exact text expected, with at least two digits in each of the three fields.
    const char* text;
};

/** Tests show by their label. */
void PrintTo (const TimeCase& c, std::ostream* os)
{
    *os << c.label;
}

// Derives from the plain GoogleTest base and not from ToolbarTest, because formatTime is a free
// function and needs neither a view nor a player.
class FormatTimeTest : public testing::TestWithParam<TimeCase>
{
};

// The text is cut down to whole seconds: 59.999 gives "00:00:59", as rounding up would show a
// second that has not been reached yet.
TEST_P (FormatTimeTest, WritesWholeHoursMinutesAndSeconds)
{
    EXPECT_EQ (formatTime (GetParam().seconds), juce::String (GetParam().text));
}

// The cases lie on both sides of each carry. 45296 s is 12 * 3600 + 34 * 60 + 56, hence
// "12:34:56". Hours do not wrap at a day and may take a third digit: 360000 s gives "100:00:00".
// The last case, 362439.2 s, combines three hour digits, minutes and a dropped fraction.
INSTANTIATE_TEST_SUITE_P (
    TimeText,
    FormatTimeTest,
    testing::Values (TimeCase { "Zero", 0.0, "00:00:00" },
                     TimeCase { "JustUnderOneSecond", 0.999, "00:00:00" },
                     TimeCase { "FiftyNinePointNine", 59.9, "00:00:59" },
                     TimeCase { "FiftyNinePointNineNineNine", 59.999, "00:00:59" },
                     TimeCase { "SixtyOne", 61.0, "00:01:01" },
                     TimeCase { "JustUnderOneHour", 3599.5, "00:59:59" },
                     TimeCase { "OneHour", 3600.0, "01:00:00" },
                     TimeCase { "TwelveThirtyFourFiftySix", 45296.0, "12:34:56" },
                     TimeCase { "HundredHours", 360000.0, "100:00:00" },
                     TimeCase { "HundredHoursFortyMinutes", 100 * 3600.0 + 40 * 60.0 + 39.2, "100:40:39" }),
    [] (const testing::TestParamInfo<TimeCase>& param) { return std::string (param.param.label); });

//==============================================================================

//==============================================================================
TEST_F (ToolbarTest, AfterConstructionOnlyTheTimeTextsTransportAndTrimControlShow)
{
    // The names that must be visible before a recording opens. A name in controls() that is
    // missing here must be hidden, so a newly added control fails the test until its first state
    // has been decided.
    const std::set<std::string> shown { "timeCaption", "startCaption", "endCaption", "exportCaption",
                                        "timeLabel",   "startLabel",   "endLabel",   "exportLabel",
                                        "playButton",  "exportButton", "trimmer" };

    // Hidden controls are checked for their parent too: they are children from the start and are
    // later shown or hidden, not added.
    for (const auto& [name, component] : controls())
    {
        EXPECT_EQ (component->isVisible(), shown.count (name) == 1) << name;
        EXPECT_EQ (component->getParentComponent(), &view) << name;
    }

    // Catches a child that the view adds but controls() does not list; the loop above could not
    // see it.
    EXPECT_EQ (view.getNumChildComponents(), (int) controls().size());
    EXPECT_EQ (view.player, nullptr);
    EXPECT_EQ (view.outputMode, 0);
    EXPECT_FALSE (view.isOpaque());
    EXPECT_FALSE (view.isTimerRunning());

    EXPECT_EQ (view.timeCaption.getText(), "CURRENT/REMAINING");
    EXPECT_EQ (view.startCaption.getText(), "START");
    EXPECT_EQ (view.endCaption.getText(), "END");
    EXPECT_EQ (view.exportCaption.getText(), "EXPORT");

    // The texts set at construction are shorter than the "00:00:00" that formatTime writes. Tests
    // without a player rely on this: "00:00" still standing there shows that no update has
    // rewritten the label.
    for (auto* value : { &view.timeLabel, &view.startLabel, &view.endLabel, &view.exportLabel })
        EXPECT_EQ (value->getText(), "00:00");

    EXPECT_EQ (view.horizontalReadout.getText(), degreeText ("0"));
    EXPECT_EQ (view.verticalReadout.getText(), degreeText ("0"));
    EXPECT_EQ (view.rollReadout.getText(), degreeText ("0"));
    EXPECT_EQ (view.horizontalCaption.getText(), "HORIZONTAL");
    EXPECT_EQ (view.verticalCaption.getText(), "VERTICAL");
    EXPECT_EQ (view.rollCaption.getText(), "ROLL");

    EXPECT_TRUE (view.leftMicToggle.getToggleState());
    EXPECT_FALSE (view.rightMicToggle.getToggleState());
    EXPECT_EQ (view.leftMicToggle.getButtonText(), "Left");
    EXPECT_EQ (view.rightMicToggle.getButtonText(), "Right");

    // The common radio group id makes turning one toggle on turn the other off. Were the ids to
    // differ, both microphones could be selected at once.
    for (auto* toggle : { &view.leftMicToggle, &view.rightMicToggle })
    {
        EXPECT_EQ (toggle->getRadioGroupId(), 2468);
        EXPECT_EQ (toggle->findColour (juce::ToggleButton::textColourId), juce::Colours::white);
    }

    EXPECT_FALSE (view.playButton.getToggleState());
    EXPECT_FALSE (view.filterButton.getToggleState());
    EXPECT_TRUE (view.playButton.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::spaceKey)));

    // Later children lie in front: the roll scale over the knob's top edge, the trim control,
    // sphere and format picture last.
    EXPECT_GT (view.getIndexOfChildComponent (&view.rollScale), view.getIndexOfChildComponent (&view.rollSlider));
    // Child indices run from back to front, so the last index is the frontmost child. With all
    // controls added, the trim control, the sphere and the format picture must take the last three
    // places in this order.
    const auto last = view.getNumChildComponents() - 1;
    EXPECT_EQ (view.getIndexOfChildComponent (&view.formatImage), last);
    EXPECT_EQ (view.getIndexOfChildComponent (&view.sphere), last - 1);
    EXPECT_EQ (view.getIndexOfChildComponent (&view.trimmer), last - 2);
}

// The fixture's own view was built before the table was installed and keeps its English texts, so
// this test needs a second view built while the table is in place.
TEST_F (ToolbarTest, TextsFollowTheTranslationTableWhereTheyAreTranslated)
{
    ASSERT_TRUE (installTranslationTable (
        juce::File (SONARIUM_SOURCE_DIR).getChildFile ("resources/Localize/strings.trans").getFullPathName()));
    ToolbarComponent japanese;
    // The table is taken away before the first check, so that the texts below are those the view
    // took during construction and a failed check cannot leave the table behind for later tests.
    removeTranslationTable();

    EXPECT_EQ (japanese.timeCaption.getText(), juce::String::fromUTF8 ("現在/残り"));
    EXPECT_EQ (japanese.startCaption.getText(), juce::String::fromUTF8 ("開始"));
    EXPECT_EQ (japanese.endCaption.getText(), juce::String::fromUTF8 ("終了"));
    EXPECT_EQ (japanese.exportCaption.getText(), juce::String::fromUTF8 ("書き出し"));
    EXPECT_EQ (japanese.rightMicToggle.getButtonText(), juce::String::fromUTF8 ("右"));

    // Shown as they stand in every language.
    EXPECT_EQ (japanese.leftMicToggle.getButtonText(), "Left");
    EXPECT_EQ (japanese.horizontalCaption.getText(), "HORIZONTAL");
    EXPECT_EQ (japanese.verticalCaption.getText(), "VERTICAL");
    EXPECT_EQ (japanese.rollCaption.getText(), "ROLL");
}

// The labels fall into two groups that differ in three ways at once: values are 16 high, plain and
// white, captions 14 high, bold and grey. Alignment is separate: the time caption and its value
// are the two aligned to the left.
TEST_F (ToolbarTest, ValueLabelsAndCaptionsTakeTheirFontColourAndAlignment)
{
    struct Expected
    {
        juce::Label* label;
        bool isValue;
        bool leftAligned;
    };

    // Each row names a label, then whether it shows a value, then whether it is aligned to the
    // left. A label added to the view needs its own row here, as the loop sees nothing but this
    // table.
    const Expected labels[] = {
        { &view.timeCaption, false, true },       { &view.startCaption, false, false },
        { &view.endCaption, false, false },       { &view.exportCaption, false, false },
        { &view.timeLabel, true, true },          { &view.startLabel, true, false },
        { &view.endLabel, true, false },          { &view.exportLabel, true, false },
        { &view.horizontalReadout, true, false }, { &view.verticalReadout, true, false },
        { &view.rollReadout, true, false },       { &view.horizontalCaption, false, false },
        { &view.verticalCaption, false, false },  { &view.rollCaption, false, false },
    };

    for (const auto& e : labels)
    {
        const auto font = e.label->getFont();
        // Adds the label's text to the message of a failed check, since the checks below would
        // otherwise not tell which row they were on.
        SCOPED_TRACE (e.label->getText().toStdString());
        // This is the name the font was asked for, which JUCE keeps even where another typeface
        // has to stand in on the machine, so the check does not need the font installed.
        EXPECT_EQ (font.getTypefaceName(), "Arial Unicode MS");
        EXPECT_FLOAT_EQ (font.getHeight(), e.isValue ? 16.0f : 14.0f);
        EXPECT_EQ (font.isBold(), ! e.isValue);
        EXPECT_EQ (e.label->findColour (juce::Label::textColourId),
                   e.isValue ? juce::Colour (0xffffffff) : juce::Colour (0xff6e6e6e));
        EXPECT_EQ (e.label->getJustificationType().getFlags(),
                   (e.leftAligned ? juce::Justification::centredLeft : juce::Justification::centredRight));
    }
}

TEST_F (ToolbarTest, SlidersAndButtonsTakeTheirRangesStylesAndPictures)
{
    struct SliderCase
    {
        QVImageSlider* slider;
        juce::Slider::SliderStyle style;
        juce::Image thumb;
    };

    // The picture names run across the slider direction: a horizontal slider takes the thumb named
    // Vertical and a vertical slider the one named Horizontal. Blue belongs to the rotation
    // sliders, green to the right microphone and orange to the left.
    const SliderCase sliders[] = {
        { &view.horizontalSlider,
          juce::Slider::LinearHorizontal,
          embedded (BinaryData::thumbBlueVertical_png, BinaryData::thumbBlueVertical_pngSize) },
        { &view.verticalSlider,
          juce::Slider::LinearVertical,
          embedded (BinaryData::thumbBlueHorizontal_png, BinaryData::thumbBlueHorizontal_pngSize) },
        { &view.rollSlider,
          juce::Slider::Rotary,
          embedded (BinaryData::thumbBluePlain_png, BinaryData::thumbBluePlain_pngSize) },
        { &view.rightAzimuthSlider,
          juce::Slider::LinearHorizontal,
          embedded (BinaryData::thumbGreenVertical_png, BinaryData::thumbGreenVertical_pngSize) },
        { &view.rightElevationSlider,
          juce::Slider::LinearVertical,
          embedded (BinaryData::thumbGreenHorizontal_png, BinaryData::thumbGreenHorizontal_pngSize) },
        { &view.leftAzimuthSlider,
          juce::Slider::LinearHorizontal,
          embedded (BinaryData::thumbOrangeVertical_png, BinaryData::thumbOrangeVertical_pngSize) },
        { &view.leftElevationSlider,
          juce::Slider::LinearVertical,
          embedded (BinaryData::thumbOrangeHorizontal_png, BinaryData::thumbOrangeHorizontal_pngSize) },
    };

    // All seven sliders share a range of 0 to 360 in whole steps and return to 0 on a double
    // click. The angle tests build on this: a value such as 359 is kept as it is, and the sliders
    // start from 0.
    for (const auto& c : sliders)
    {
        EXPECT_EQ (c.slider->getSliderStyle(), c.style);
        EXPECT_EQ (c.slider->getMinimum(), 0.0);
        EXPECT_EQ (c.slider->getMaximum(), 360.0);
        EXPECT_EQ (c.slider->getInterval(), 1.0);
        EXPECT_EQ (c.slider->getValue(), 0.0);
        EXPECT_TRUE (c.slider->isDoubleClickReturnEnabled());
        EXPECT_EQ (c.slider->getDoubleClickReturnValue(), 0.0);
        EXPECT_EQ (c.slider->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (c.slider->thumbImage == c.thumb);
    }

    // The knob covers a full turn, 0 to 2 pi as a float. With stopAtEnd off, a drag may run on
    // past the top, from 359 to 2 degrees, where it would otherwise be held at the end of the
    // range.
    const auto roll = view.rollSlider.getRotaryParameters();
    EXPECT_EQ (roll.startAngleRadians, 0.0f);
    EXPECT_EQ (roll.endAngleRadians, 6.2831855f);
    EXPECT_FALSE (roll.stopAtEnd);

    // The trim control holds fractions of the recording, not seconds: 0.25 of a 10 s recording is
    // 2.5 s. Its three values are the trim start, the play position and the trim end, and an
    // interval of 0 leaves them continuous.
    EXPECT_EQ (view.trimmer.getSliderStyle(), juce::Slider::ThreeValueHorizontal);
    EXPECT_EQ (view.trimmer.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (view.trimmer.getMinimum(), 0.0);
    EXPECT_EQ (view.trimmer.getMaximum(), 1.0);
    EXPECT_EQ (view.trimmer.getInterval(), 0.0);
    EXPECT_EQ (view.trimmer.getMinValue(), 0.0);
    EXPECT_EQ (view.trimmer.getMaxValue(), 1.0);
    EXPECT_EQ (view.trimmer.getValue(), 0.0);
    // The pixel checks of the painting test look for these two colours, so a change here has to be
    // made there as well.
    EXPECT_EQ (view.trimmer.findColour (juce::Slider::thumbColourId), juce::Colour (0xff76c4ee));
    EXPECT_EQ (view.trimmer.findColour (juce::Slider::trackColourId), juce::Colour (0xff2b3541));

    struct ButtonCase
    {
        QVImageButton* button;
        juce::Image normal, over, down, disabled;
    };

    // The play button uses the pause picture for its down state and the plain play picture for the
    // other three; the filter button pairs its on and off pictures in the same way.
    const auto play = embedded (BinaryData::play_png, BinaryData::play_pngSize);
    const auto pause = embedded (BinaryData::pause_png, BinaryData::pause_pngSize);
    const auto filterOff = embedded (BinaryData::filterOff_png, BinaryData::filterOff_pngSize);
    const auto filterOn = embedded (BinaryData::filterOn_png, BinaryData::filterOn_pngSize);
    const ButtonCase buttons[] = {
        { &view.playButton, play, play, pause, play },
        { &view.exportButton,
          embedded (BinaryData::exportNormal_png, BinaryData::exportNormal_pngSize),
          embedded (BinaryData::exportOver_png, BinaryData::exportOver_pngSize),
          embedded (BinaryData::exportDown_png, BinaryData::exportDown_pngSize),
          embedded (BinaryData::exportDisabled_png, BinaryData::exportDisabled_pngSize) },
        { &view.filterButton, filterOff, filterOff, filterOn, filterOff },
    };

    for (const auto& c : buttons)
    {
        EXPECT_TRUE (c.button->normalImage == c.normal);
        EXPECT_TRUE (c.button->overImage == c.over);
        EXPECT_TRUE (c.button->downImage == c.down);
        EXPECT_TRUE (c.button->disabledImage == c.disabled);
        // A click does not flip the button's state by itself; the view's click handlers set it. If
        // the button toggled as well, both would act on one click and the state could end up
        // opposite to the player's.
        EXPECT_FALSE (c.button->getClickingTogglesState());
    }

    EXPECT_TRUE (view.horizontalScale.getImage()
                 == embedded (BinaryData::scaleHorizontal_png, BinaryData::scaleHorizontal_pngSize));
    EXPECT_TRUE (view.verticalScale.getImage()
                 == embedded (BinaryData::scaleVertical_png, BinaryData::scaleVertical_pngSize));
    EXPECT_TRUE (view.rollScale.getImage() == embedded (BinaryData::scaleRoll_png, BinaryData::scaleRoll_pngSize));

    // The centred placement has no flag that limits scaling, so a picture keeps its proportions
    // and is made larger or smaller until it fits its area. The stereo picture test relies on the
    // enlarging.
    for (auto* image : { &view.horizontalScale, &view.verticalScale, &view.rollScale, &view.formatImage })
        EXPECT_EQ (image->getImagePlacement().getFlags(), juce::RectanglePlacement::centred);
}

//==============================================================================
struct LayoutCase
{
    const char* label;
    // The size given to the whole view, from which the positions of its controls follow.
    int width, height;
    // Expected bounds as x, y, width and height within the view, by the names used in controls().
    // A control that is left out is not compared with a rectangle for this size.
    std::map<std::string, juce::Rectangle<int>> bounds;
};

/** Tests show by their label. */
void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.label;
}

class ToolbarLayoutTest
    : public ToolbarTest
    , public testing::WithParamInterface<LayoutCase>
{
};

// Controls that share a place with another are compared with that control instead of a number, so
// those checks hold at each size, including the one that lists few bounds.
TEST_P (ToolbarLayoutTest, PlacesEveryControl)
{
    view.setSize (GetParam().width, GetParam().height);
    auto named = controls();

    // Looking a name up with at() throws if controls() does not know it, so a misspelt name in the
    // table fails the test instead of being passed over.
    for (const auto& [name, expected] : GetParam().bounds)
        EXPECT_EQ (named.at (name)->getBounds(), expected) << name;

    // Each microphone slider lies on the rotation slider of its orientation.
    for (auto* slider : { &view.leftAzimuthSlider, &view.rightAzimuthSlider })
        EXPECT_EQ (slider->getBounds(), view.horizontalSlider.getBounds());
    // The sliders that share a place take turns being visible. Equal bounds keep the control from
    // jumping when the mode or the chosen microphone changes.
    for (auto* slider : { &view.leftElevationSlider, &view.rightElevationSlider })
        EXPECT_EQ (slider->getBounds(), view.verticalSlider.getBounds());
    EXPECT_EQ (view.formatImage.getBounds(), view.sphere.getBounds());
}

// At 900 x 700 the sphere's side is 700 - 256 = 444 and its left edge (900 - 444) / 2 = 228; at
// 1400 x 600 these are 344 and 528. The horizontal slider starts at the sphere's left edge, 20 px
// below it: 64 + 444 + 20 = 528. The trim control sits at h - 96 and is w - 48 wide, and the
// export button starts at w - 106, so 794 becomes 1294 in the wider view.
INSTANTIATE_TEST_SUITE_P (
    Sizes,
    ToolbarLayoutTest,
    testing::Values (
        LayoutCase { "Size900x700",
                     900,
                     700,
                     { { "sphere", { 228, 64, 444, 444 } },           { "horizontalSlider", { 228, 528, 228, 28 } },
                       { "horizontalScale", { 230, 564, 224, 28 } },  { "verticalSlider", { 178, 174, 28, 228 } },
                       { "verticalScale", { 118, 176, 36, 224 } },    { "rollSlider", { 722, 114, 96, 96 } },
                       { "rollScale", { 748, 104, 45, 21 } },         { "horizontalReadout", { 496, 554, 80, 18 } },
                       { "horizontalCaption", { 496, 536, 80, 18 } }, { "verticalReadout", { 28, 288, 80, 18 } },
                       { "verticalCaption", { 28, 270, 80, 18 } },    { "rollReadout", { 808, 162, 40, 18 } },
                       { "rollCaption", { 808, 144, 40, 18 } },       { "trimmer", { 24, 604, 852, 24 } },
                       { "playButton", { 24, 654, 48, 32 } },         { "exportButton", { 794, 654, 82, 32 } },
                       { "timeCaption", { 104, 648, 160, 24 } },      { "startCaption", { 480, 648, 80, 24 } },
                       { "endCaption", { 580, 648, 80, 24 } },        { "exportCaption", { 680, 648, 80, 24 } },
                       { "timeLabel", { 104, 668, 160, 24 } },        { "startLabel", { 480, 668, 80, 24 } },
                       { "endLabel", { 580, 668, 80, 24 } },          { "exportLabel", { 680, 668, 80, 24 } },
                       { "filterButton", { 680, 16, 200, 32 } },      { "leftMicToggle", { 480, 16, 100, 24 } },
                       { "rightMicToggle", { 560, 16, 100, 24 } } } },
        // Wider than twice (h - 256): the sphere's side comes from the height.
        LayoutCase { "Size1400x600",
                     1400,
                     600,
                     { { "sphere", { 528, 64, 344, 344 } },
                       { "horizontalSlider", { 528, 428, 228, 28 } },
                       { "verticalSlider", { 478, 124, 28, 228 } },
                       { "rollSlider", { 922, 114, 96, 96 } },
                       { "trimmer", { 24, 504, 1352, 24 } },
                       { "playButton", { 24, 554, 48, 32 } },
                       { "exportButton", { 1294, 554, 82, 32 } } } }),
    [] (const testing::TestParamInfo<LayoutCase>& param) { return std::string (param.param.label); });

//==============================================================================
TEST_F (ToolbarTest, PaintsNothingOfItsOwnBetweenItsControls)
{
    // The sample points assume the 900 x 700 layout. There the trim control covers y 604 to 628,
    // which puts row 616 in its middle.
    const auto image = snapshotOf (view);
    writeSnapshot (image, "toolbar-constructed");

    // The trim control 24 px in from each side at h - 96, its bar 20 px further in.
    EXPECT_TRUE (pixelIs (image, 24 + 2, 616, juce::Colour (0xff76c4ee)));
    // With the outer values at 0 and 1, the thumbs lie in the 20 px outside the bar's two ends, so
    // x = 26 and x = 874 show the thumb colour and the middle of the bar shows the track colour.
    EXPECT_TRUE (pixelIs (image, 450, 616, juce::Colour (0xff2b3541)));
    EXPECT_TRUE (pixelIs (image, 876 - 2, 616, juce::Colour (0xff76c4ee)));
    // Asks merely that something is drawn there, since the pictures themselves are compared
    // elsewhere.
    EXPECT_GT (countOpaquePixels (image, view.playButton.getBounds()), 0);
    EXPECT_GT (countOpaquePixels (image, view.exportButton.getBounds()), 0);

    // The sphere is hidden and the view itself draws nothing: the owner's background shows.
    EXPECT_EQ (countOpaquePixels (image, { 0, 0, 900, 590 }), 0);
}

//==============================================================================
TEST_F (ToolbarTest, OperationsWithoutAPlayerChangeNothing)
{
    // Each entry point is called while view.player is still null, so each has to cope with that on
    // its own. A handler that used the player without asking first would crash here.
    view.playPauseClicked();
    view.exportClicked();
    view.applyTrim();
    view.trimValueChanged();
    view.updateFromSliders();
    view.updatePositionDisplay();
    view.timerCallback();
    // The player is passed just as a source of a change message; the view has not been given it
    // and must not take its state from it.
    view.changeListenerCallback (&player);
    // Return is the key the view handles, so a result of false shows that without a player the key
    // is left for others to handle.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    // Sliders and trim control moved by the user while there is nothing to drive.
    view.horizontalSlider.setVisible (true);
    // The notification runs the view's handler before setValue returns. The slider itself now
    // stands at 45, but the readout keeps 0 because there was no player to turn.
    view.horizontalSlider.setValue (45.0, juce::sendNotificationSync);
    view.trimmer.setMinValue (0.5, juce::sendNotificationSync);

    EXPECT_FALSE (view.playButton.getToggleState());
    EXPECT_FALSE (view.isTimerRunning());
    EXPECT_EQ (view.horizontalReadout.getText(), degreeText ("0"));

    for (auto* value : { &view.timeLabel, &view.startLabel, &view.endLabel, &view.exportLabel })
        EXPECT_EQ (value->getText(), "00:00");

    // The filter still switches: the conversion reads its switch whether a recording is open or not.
    view.filterClicked();
    EXPECT_TRUE (view.filterButton.getToggleState());
    EXPECT_TRUE (spatialEqEnabled.load());
}

// The button, the player and the global switch are three separate states that one click has to
// move together, so all three are read after each click.
TEST_F (ToolbarTest, FilterButtonSetsThePlayersAndTheProcessWideSwitch)
{
    ASSERT_TRUE (showRecording (view, player, ambisonicRecording()));
    ASSERT_TRUE (view.filterButton.isVisible());

    view.filterButton.triggerClick();
    // triggerClick merely posts the click. Without this call the checks would read the state from
    // before it.
    dispatchMessages();
    EXPECT_TRUE (view.filterButton.getToggleState());
    EXPECT_TRUE (player.isSpatialEqEnabled());
    EXPECT_TRUE (spatialEqEnabled.load());

    const auto on = snapshotOf (view);
    writeSnapshot (on, "toolbar-filter-on");

    view.filterButton.triggerClick();
    dispatchMessages();
    EXPECT_FALSE (view.filterButton.getToggleState());
    EXPECT_FALSE (player.isSpatialEqEnabled());
    EXPECT_FALSE (spatialEqEnabled.load());

    // The button keeps its state when another recording opens; the new player state follows it
    // only when it is clicked.
    view.filterButton.triggerClick();
    dispatchMessages();
    // The first player state belonged to the recording that is now replaced, so what has to last
    // is the button and the process-wide switch, and these two have to agree.
    ASSERT_TRUE (showRecording (view, player, writeTestRecording (folder, "take2.wav", 4, 1.0, "AmbiX")));
    EXPECT_TRUE (view.filterButton.getToggleState());
    EXPECT_TRUE (spatialEqEnabled.load());
}

//==============================================================================
TEST_F (ToolbarTest, PlayAndPauseDriveThePlayerAndTheTimeDisplay)
{
    ASSERT_TRUE (showRecording (view, player, stereoRecording()));
    // Sets the block size and sample rate before audio is pulled, as an audio device would do
    // before its first callback.
    player.prepareToPlay (512, 48000.0);

    view.playButton.triggerClick();
    dispatchMessages();
    EXPECT_TRUE (view.playButton.getToggleState());
    EXPECT_TRUE (player.isPlaying());
    EXPECT_TRUE (view.isTimerRunning());
    EXPECT_EQ (view.getTimerInterval(), 100);

    pullAudio (player, 1.5);
    // Called by hand instead of waiting for the 100 ms timer, so the display is refreshed at a
    // known position.
    view.timerCallback();
    // Both parts are cut to whole seconds on their own: at about 1.5 of 10 s, 1.5 gives 1 and 8.5
    // gives 8. The two therefore add up to 9 and not to the length.
    EXPECT_EQ (view.timeLabel.getText(), "00:00:01 / 00:00:08");
    EXPECT_NEAR (view.trimmer.getValue(), player.getCurrentPosition() / 10.0, 1e-9);
    // The position moves on in blocks of audio, so it can pass 1.5 s by a little; the line above
    // compares the thumb with the player's real position far more closely.
    EXPECT_NEAR (view.trimmer.getValue(), 0.15, 0.01);

    pullAudio (player, 1.0);
    view.timerCallback();
    EXPECT_EQ (view.timeLabel.getText(), "00:00:02 / 00:00:07");

    view.playButton.triggerClick();
    dispatchMessages();
    EXPECT_FALSE (view.playButton.getToggleState());
    EXPECT_FALSE (player.isPlaying());
    EXPECT_FALSE (view.isTimerRunning());

    // The transport fades out over one more block, then stands.
    pullAudio (player, 0.1);
    // Read after the block in which the transport fades out. Taken right after the click, the
    // position could still move and the exact comparison below would fail.
    const auto stoppedAt = player.getCurrentPosition();
    pullAudio (player, 1.0);
    EXPECT_EQ (player.getCurrentPosition(), stoppedAt);
}

struct WhilePlayingCase
{
    const char* label;
    // Chooses the way playback is cut off, and with it whether there is anything to play
    // afterwards.
    bool anotherRecording; // otherwise nothing opens (a missing file)
};

class ToolbarWhilePlayingTest
    : public ToolbarTest
    , public testing::WithParamInterface<WhilePlayingCase>
{
};

// Opening something else must put the button, the timer and the player back together. A button
// left on would show a pause picture over a recording that stands still.
TEST_P (ToolbarWhilePlayingTest, WhatOpensNextShowsThePlayButtonStoppedAndTheTimerStands)
{
    ASSERT_TRUE (showRecording (view, player, stereoRecording()));
    player.prepareToPlay (512, 48000.0);
    view.playButton.triggerClick();
    dispatchMessages();
    ASSERT_TRUE (view.playButton.getToggleState());
    ASSERT_TRUE (view.isTimerRunning());
    pullAudio (player, 0.5);

    if (GetParam().anotherRecording)
    {
        ASSERT_TRUE (showRecording (view, player, ambisonicRecording()));
    }
    else
    {
        // An empty File cannot be opened, so the player ends up without a recording, and the view
        // is then told so in a separate call.
        player.loadFile (juce::File());
        view.showNoRecording();
    }

    EXPECT_FALSE (view.playButton.getToggleState());
    EXPECT_FALSE (view.isTimerRunning());
    EXPECT_FALSE (player.isPlaying());

    // The next click plays.
    if (GetParam().anotherRecording)
    {
        view.playButton.triggerClick();
        dispatchMessages();
        EXPECT_TRUE (view.playButton.getToggleState());
        EXPECT_TRUE (player.isPlaying());
    }
}

INSTANTIATE_TEST_SUITE_P (Panels,
                          ToolbarWhilePlayingTest,
                          testing::Values (WhilePlayingCase { "AnotherRecording", true },
                                           WhilePlayingCase { "NothingOpens", false }),
                          [] (const auto& param) { return std::string (param.param.label); });

// The end of the recording comes from the player, not from a click, so the button can learn of it
// through a change message alone. This is unlike a click on pause, which stops the timer as well.
TEST_F (ToolbarTest, EndOfPlaybackResetsThePlayButtonAndLeavesTheTimerRunning)
{
    ASSERT_TRUE (showRecording (view, player, stereoRecording (0.5)));
    player.prepareToPlay (512, 48000.0);

    view.playPauseClicked();
    // Pulls 1 s from a recording of 0.5 s, so that the transport surely runs past the end.
    pullAudio (player, 1.0);
    dispatchMessages(); // the transport's change message comes through the player

    EXPECT_FALSE (player.isPlaying());
    EXPECT_FALSE (view.playButton.getToggleState());
    EXPECT_TRUE (view.isTimerRunning());

    view.playPauseClicked();
    EXPECT_TRUE (view.playButton.getToggleState());
    EXPECT_TRUE (player.isPlaying());

    // A change message from anything else leaves the button alone.
    juce::ChangeBroadcaster other;
    // The player is stopped with the button still on, so a handler that ignored the sender would
    // look at the player and switch the button off. No messages are dispatched before the check,
    // which leaves the direct call as the one thing that could change the button.
    player.stop();
    view.changeListenerCallback (&other);
    EXPECT_TRUE (view.playButton.getToggleState());
}

TEST_F (ToolbarTest, ReturnGoesBackToTheStartOfTheFile)
{
    ASSERT_TRUE (showRecording (view, player, stereoRecording()));

    // The last argument lets the start thumb push the middle one along. The middle thumb stands at
    // the beginning after loading, and without the push JUCE would hold the start thumb back at
    // it.
    view.trimmer.setMinValue (0.3, juce::dontSendNotification, true);
    // The silent change above told nobody, so the range is handed to the player here: 0.3 of 10 s
    // is 3 s.
    view.applyTrim();
    ASSERT_NEAR (player.getTrimStart(), 3.0, 1e-9);
    player.setPosition (6.0);

    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The jump goes to 0 and not to the trim start at 3 s, so the position may lie outside the
    // trimmed range.
    EXPECT_EQ (player.getCurrentPosition(), 0.0);
    // The remaining time counts from the position to the end of the recording, 10 - 0 s, and takes
    // no account of the 3 s trimmed off at the start.
    EXPECT_EQ (view.timeLabel.getText(), "00:00:00 / 00:00:10");
    // The middle thumb cannot pass the start thumb: it shows at the trim start.
    EXPECT_EQ (view.trimmer.getValue(), view.trimmer.getMinValue());

    // Returning false passes a key on. For the space key this matters, as it is the play button's
    // own shortcut; a view that claimed it would keep it from the button.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

//==============================================================================
struct RotationCase
{
    const char* label;
    // Angles in whole degrees within the sliders' range of 0 to 360.
    double horizontal, vertical, roll;
};

/** Tests show by their label. */
void PrintTo (const RotationCase& c, std::ostream* os)
{
    *os << c.label;
}

class ToolbarRotationTest
    : public ToolbarTest
    , public testing::WithParamInterface<RotationCase>
{
};

// A change of one slider sends all three angles, so the last recorded call holds the complete
// rotation whichever slider moved last.
TEST_P (ToolbarRotationTest, SlidersTurnThePlayerAndTheSphere)
{
    const auto& c = GetParam();
    ASSERT_TRUE (showRecording (view, player, ambisonicRecording()));
    ASSERT_TRUE (view.horizontalSlider.isVisible());

    view.horizontalSlider.setValue (c.horizontal, juce::sendNotificationSync);
    view.verticalSlider.setValue (c.vertical, juce::sendNotificationSync);
    view.rollSlider.setValue (c.roll, juce::sendNotificationSync);

    // In the H0V0R0 case the sliders already stand at 0 and report no change, so the rotation read
    // here has to come from showing the recording.
    ASSERT_FALSE (player.rotations.empty());
    const auto last = player.rotations.back();
    // The player receives roll, vertical, horizontal, the reverse of the order in which the sphere
    // takes them. Swapping the two orders would go unnoticed when all angles are equal, which is
    // why most of the cases use different ones.
    EXPECT_EQ (last[0], c.roll);
    EXPECT_EQ (last[1], c.vertical);
    EXPECT_EQ (last[2], c.horizontal);

    EXPECT_EQ (view.horizontalReadout.getText(), juce::String (c.horizontal) + degreeSign);
    EXPECT_EQ (view.verticalReadout.getText(), juce::String (c.vertical) + degreeSign);
    EXPECT_EQ (view.rollReadout.getText(), juce::String (c.roll) + degreeSign);

    // The sphere takes yaw, pitch and roll in radians.
    SphereScene expected;
    // The product is formed in double and narrowed to float last. The matrices are compared
    // exactly, so a conversion with a float factor in the view could differ in the last bit and
    // fail.
    expected.setOrientation ((float) (c.horizontal * 0.017453292519943295),
                             (float) (c.vertical * 0.017453292519943295),
                             (float) (c.roll * 0.017453292519943295));

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (view.sphere.scene.modelMatrix[i], expected.modelMatrix[i]) << i;
}

// 360 and 359 are the top of the range: 360 must reach the player and the readout as 360 and not
// be wrapped round to 0. H90V270R45 turns all three axes at once, so that exchanged axes show up.
INSTANTIATE_TEST_SUITE_P (Angles,
                          ToolbarRotationTest,
                          testing::Values (RotationCase { "H30V10R0", 30.0, 10.0, 0.0 },
                                           RotationCase { "H0V0R0", 0.0, 0.0, 0.0 },
                                           RotationCase { "H360V359R180", 360.0, 359.0, 180.0 },
                                           RotationCase { "H90V270R45", 90.0, 270.0, 45.0 }),
                          [] (const testing::TestParamInfo<RotationCase>& param)
                          { return std::string (param.param.label); });

// Gives the radians as ready numbers, 30 degrees as 0.5235987755982988 and 10 degrees as
// 0.17453292519943295, so a wrong conversion factor cannot hide by being used on both sides.
TEST_F (ToolbarTest, RotationExampleReachesTheSphereInRadians)
{
    ASSERT_TRUE (showRecording (view, player, ambisonicRecording()));
    view.horizontalSlider.setValue (30.0, juce::sendNotificationSync);
    view.verticalSlider.setValue (10.0, juce::sendNotificationSync);

    SphereScene expected;
    expected.setOrientation ((float) 0.5235987755982988, (float) 0.17453292519943295, 0.0f);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (view.sphere.scene.modelMatrix[i], expected.modelMatrix[i]) << i;

    EXPECT_EQ (view.horizontalReadout.getText(), degreeText ("30"));
    EXPECT_EQ (view.verticalReadout.getText(), degreeText ("10"));
    EXPECT_EQ (view.rollReadout.getText(), degreeText ("0"));

    writeSnapshot (snapshotOf (view), "toolbar-rotation");
}

TEST_F (ToolbarTest, MicrophoneSlidersDriveBothMicrophonesAndTheShownMarker)
{
    // The markers exist once the sphere's content does; built here without a GL context.
    view.sphere.scene.buildContent();
    // Set before the recording is shown, so that the controls are laid out for this mode from the
    // beginning and no rotation reaches the player, as a check further down demands.
    view.outputMode = OutputMode::customStereo;
    ASSERT_TRUE (showRecording (view, player, ambisonicRecording()));
    ASSERT_TRUE (view.leftAzimuthSlider.isVisible());
    ASSERT_FALSE (view.horizontalSlider.isVisible());

    // The right pair is hidden while Left is chosen, yet its values still have to reach the
    // player, because both microphones are heard whichever of them is being edited.
    view.rightAzimuthSlider.setValue (45.0, juce::sendNotificationSync);
    view.rightElevationSlider.setValue (15.0, juce::sendNotificationSync);
    view.leftElevationSlider.setValue (20.0, juce::sendNotificationSync);
    view.leftAzimuthSlider.setValue (90.0, juce::sendNotificationSync);

    ASSERT_FALSE (player.microphones.empty());
    // The order is left azimuth, left elevation, right azimuth, right elevation. Each change sends
    // all four, so the last call holds the values of all four sliders.
    EXPECT_EQ (player.microphones.back(), (std::array<double, 4> { 90.0, 20.0, 45.0, 15.0 }));
    EXPECT_EQ (view.horizontalReadout.getText(), degreeText ("90"));
    EXPECT_EQ (view.verticalReadout.getText(), degreeText ("20"));
    EXPECT_TRUE (player.rotations.empty());

    // The left marker was placed with the azimuth (360 - 90) degrees: read back, -90 degrees.
    constexpr double k = 0.017453292519943295;
    // Reads the directions back from where the markers really are and stores them in the fields
    // checked below; without it those would still hold older angles.
    view.sphere.scene.updateMicAngles();
    // The angle comes back between -pi and pi, so the expected 270 degrees are brought into that
    // range too: 270 - 360 = -90 degrees, about -1.571.
    EXPECT_NEAR (view.sphere.scene.leftMicAzimuth.load(),
                 std::remainder (270.0 * k, 2.0 * juce::MathConstants<double>::pi),
                 1e-5);
    EXPECT_NEAR (view.sphere.scene.leftMicElevation.load(), 20.0 * k, 1e-5);
    EXPECT_EQ (view.sphere.scene.selectedMic.load(), 0);

    writeSnapshot (snapshotOf (view), "toolbar-custom-left");

    // Right: its pair at the same places, its angles in the readouts, its marker selected. The
    // Left toggle turning off on the way does nothing of its own.
    const auto callsBefore = player.microphones.size();
    // Turning Right on also turns Left off, so two toggles change for one click. The count below
    // has to rise by exactly one, or the player would be sent the same directions twice.
    view.rightMicToggle.triggerClick();
    dispatchMessages();
    EXPECT_EQ (player.microphones.size(), callsBefore + 1);
    EXPECT_TRUE (view.rightMicToggle.getToggleState());
    EXPECT_FALSE (view.leftMicToggle.getToggleState());
    EXPECT_TRUE (view.rightAzimuthSlider.isVisible());
    EXPECT_TRUE (view.rightElevationSlider.isVisible());
    EXPECT_FALSE (view.leftAzimuthSlider.isVisible());
    EXPECT_FALSE (view.leftElevationSlider.isVisible());
    EXPECT_FALSE (view.horizontalSlider.isVisible());
    EXPECT_EQ (view.rightAzimuthSlider.getBounds(), view.horizontalSlider.getBounds());
    EXPECT_EQ (view.rightElevationSlider.getBounds(), view.verticalSlider.getBounds());
    EXPECT_EQ (view.horizontalReadout.getText(), degreeText ("45"));
    EXPECT_EQ (view.verticalReadout.getText(), degreeText ("15"));
    EXPECT_EQ (view.sphere.scene.selectedMic.load(), 1);
    EXPECT_EQ (player.microphones.back(), (std::array<double, 4> { 90.0, 20.0, 45.0, 15.0 }));

    view.sphere.scene.updateMicAngles();
    // The right slider's 45 degrees is mirrored like the left one: 360 - 45 = 315, read back as
    // -45 degrees.
    EXPECT_NEAR (view.sphere.scene.rightMicAzimuth.load(), -45.0 * k, 1e-5);
    EXPECT_NEAR (view.sphere.scene.rightMicElevation.load(), 15.0 * k, 1e-5);

    writeSnapshot (snapshotOf (view), "toolbar-custom-right");

    // A click on the toggle that is on keeps it on and its microphone shown.
    view.rightMicToggle.triggerClick();
    dispatchMessages();
    EXPECT_TRUE (view.rightMicToggle.getToggleState());
    EXPECT_TRUE (view.rightAzimuthSlider.isVisible());

    // Going back to Left has to bring its angles back from its own sliders, which kept 90 while
    // the right pair was shown.
    view.leftMicToggle.triggerClick();
    dispatchMessages();
    EXPECT_TRUE (view.leftAzimuthSlider.isVisible());
    EXPECT_FALSE (view.rightAzimuthSlider.isVisible());
    EXPECT_EQ (view.horizontalReadout.getText(), degreeText ("90"));
    EXPECT_EQ (view.sphere.scene.selectedMic.load(), 0);

    // In this mode the roll controls stay hidden and the roll readout keeps its text.
    EXPECT_FALSE (view.rollSlider.isVisible());
    EXPECT_FALSE (view.rollScale.isVisible());
    EXPECT_FALSE (view.rollReadout.isVisible());
    EXPECT_EQ (view.rollReadout.getText(), degreeText ("0"));
}

TEST_F (ToolbarTest, MicrophonesAfterARecordingWithoutAmbisonicsStartOnTheFrontDiagonals)
{
    // A stereo recording shows no sliders: its hidden microphone sliders must not move a marker.
    // Then an Ambisonics recording and the custom-microphone mode: the sliders take the markers'
    // directions, 45 degrees to each side of the front.
    view.sphere.scene.buildContent();
    // Puts the markers on their starting places, which the scene does not get from building its
    // content alone in this test.
    view.sphere.scene.placeMicMarkersOfNewContent();
    ASSERT_TRUE (showRecording (view, player, stereoRecording()));
    ASSERT_TRUE (showRecording (view, player, ambisonicRecording()));
    view.sphere.scene.updateMicAngles(); // as the next frame does
    // Changes the mode through the setter with a recording already open, so the controls have to
    // switch over and the sliders take their values from the markers.
    view.setOutputMode (OutputMode::customStereo);
    dispatchMessages();

    // A slider value is 360 degrees less the marker's azimuth, so the left marker at 45 gives 315
    // and the right one at -45, the same as 315, gives 45.
    EXPECT_EQ (view.leftAzimuthSlider.getValue(), 315.0);
    EXPECT_EQ (view.leftElevationSlider.getValue(), 0.0);
    EXPECT_EQ (view.rightAzimuthSlider.getValue(), 45.0);
    EXPECT_EQ (view.rightElevationSlider.getValue(), 0.0);
    ASSERT_FALSE (player.microphones.empty());
    // The player must receive the same starting angles without a slider having been touched, or it
    // would sound different from what the sliders show.
    EXPECT_EQ (player.microphones.back(), (std::array<double, 4> { 315.0, 0.0, 45.0, 0.0 }));
}

TEST_F (ToolbarTest, StereoRecordingShowsItsFormatPictureInTheSpheresPlace)
{
    ASSERT_TRUE (showRecording (view, player, stereoRecording (1.0)));
    const auto image = snapshotOf (view);
    writeSnapshot (image, "toolbar-stereo");

    // A stereo recording cannot be turned, so the sphere, the filter button and the rotation
    // controls all give way to the picture.
    EXPECT_FALSE (view.sphere.isVisible());
    EXPECT_FALSE (view.filterButton.isVisible());
    EXPECT_FALSE (view.horizontalSlider.isVisible());

    // A picture of the stereo picture's size, scaled to the 444-pixel square and centred in it.
    view.formatImage.setImage (solidPicture (389, 219, juce::Colours::white));
    const auto placed = snapshotOf (view);
    const auto area = view.formatImage.getBounds();
    const auto drawn = opaqueBounds (placed, area, 128);
    EXPECT_EQ (drawn.getX(), 228);
    EXPECT_EQ (drawn.getWidth(), 444);
    // The width of 389 is scaled up to 444, so the height becomes 219 * 444 / 389, about 249.96.
    // The integer division gives 249 and the drawn edge may round to 250, hence the tolerance of
    // one pixel.
    EXPECT_NEAR (drawn.getHeight(), 444 * 219 / 389, 1);
    EXPECT_NEAR (drawn.getCentreY(), area.getCentreY(), 1);
    EXPECT_EQ (view.timeLabel.getText(), "00:00:00 / 00:00:01");
    EXPECT_EQ (view.endLabel.getText(), "00:00:01");
}

} // namespace
