#include "ToolbarComponentTestSupport.h"
#include "WindowKeys.h"

#include <cmath>

namespace
{
/** The view in a window of its own, driven with mouse events through that window. */
class ToolbarMouseTest : public ToolbarTest
{
protected:
    void TearDown() override
    {
        mouse.reset();
        ToolbarTest::TearDown();
    }

    /** Opens the recording (the sphere kept hidden: no OpenGL here), puts the view into a window
        and the play position at its middle. */
    void begin (const juce::File& recording)
    {
        SONARIUM_REQUIRE_DISPLAY();
        ASSERT_TRUE (showRecording (view, player, recording));
        view.sphere.setVisible (false);
        mouse = std::make_unique<MouseDriver> (view);
        player.setPosition (player.getLengthInSeconds() / 2.0);
        view.updatePositionDisplay();
        ASSERT_EQ (view.trimmer.getValue(), 0.5);
        positionsBefore = player.positions.size();
    }

    juce::Point<float> trimPoint (double value, float nudge = 0.0f)
    {
        return mouse->pointOn (view.trimmer, value) + juce::Point<float> (nudge, 0.0f);
    }

    std::unique_ptr<MouseDriver> mouse;
    size_t positionsBefore = 0;
};

struct TrimThumbCase
{
    const char* label;
    double from; // where the thumb is
    float nudge; // the press lies this far outside it, so that it takes this thumb
    double to;
    const char* startText;
    const char* endText;
    const char* lengthText;
    double trimStart, trimEnd;
};

/** Tests show by their label. */
void PrintTo (const TrimThumbCase& c, std::ostream* os)
{
    *os << c.label;
}

class TrimThumbDragTest
    : public ToolbarMouseTest
    , public testing::WithParamInterface<TrimThumbCase>
{
};

TEST_P (TrimThumbDragTest, LabelsFollowLiveAndThePlayerTakesTheRangeOnRelease)
{
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE (begin (stereoRecording()));

    mouse->press (trimPoint (c.from, c.nudge));
    mouse->drag (trimPoint ((c.from + c.to) / 2.0));
    mouse->drag (trimPoint (c.to));
    dispatchMessages(); // the framework reports moves of the outer thumbs asynchronously

    EXPECT_EQ (view.startLabel.getText(), c.startText);
    EXPECT_EQ (view.endLabel.getText(), c.endText);
    EXPECT_EQ (view.exportLabel.getText(), c.lengthText);
    EXPECT_EQ (view.timeLabel.getText(), "00:00:05 / 00:00:05");

    // Nothing reaches the player while the mouse is held, and the refresh leaves the middle thumb.
    EXPECT_EQ (player.getTrimStart(), 0.0);
    EXPECT_EQ (player.getTrimEnd(), 10.0);
    EXPECT_TRUE (view.trimmer.isMouseButtonDown());
    player.setPosition (4.0);
    view.timerCallback();
    EXPECT_EQ (view.trimmer.getValue(), 0.5);

    mouse->release (trimPoint (c.to));
    dispatchMessages();

    EXPECT_NEAR (player.getTrimStart(), c.trimStart, 0.02);
    EXPECT_NEAR (player.getTrimEnd(), c.trimEnd, 0.02);
    EXPECT_EQ (view.startLabel.getText(), c.startText);
    EXPECT_EQ (view.endLabel.getText(), c.endText);

    // Playback goes on where it was; the display shows it at once.
    EXPECT_EQ (player.positions.size(), positionsBefore + 1); // the setPosition (4.0) above
    EXPECT_NEAR (player.getCurrentPosition(), 4.0, 1e-9);
    EXPECT_EQ (view.timeLabel.getText(), "00:00:04 / 00:00:06");
    EXPECT_NEAR (view.trimmer.getValue(), 0.4, 1e-9);

    view.timerCallback();
    EXPECT_NEAR (view.trimmer.getValue(), 0.4, 1e-9);
}

INSTANTIATE_TEST_SUITE_P (
    Thumbs,
    TrimThumbDragTest,
    testing::Values (TrimThumbCase { "Start", 0.0, -1.0f, 0.25, "00:00:02", "00:00:10", "00:00:07", 2.5, 10.0 },
                     TrimThumbCase { "End", 1.0, 1.0f, 0.65, "00:00:00", "00:00:06", "00:00:06", 0.0, 6.5 }),
    [] (const testing::TestParamInfo<TrimThumbCase>& param) { return std::string (param.param.label); });

TEST_F (ToolbarMouseTest, DraggingThePositionThumbSeeksOnRelease)
{
    ASSERT_NO_FATAL_FAILURE (begin (stereoRecording()));
    mouse->press (trimPoint (0.5));
    mouse->drag (trimPoint (0.6));
    mouse->drag (trimPoint (0.75));

    EXPECT_EQ (view.timeLabel.getText(), "00:00:07 / 00:00:02");
    EXPECT_EQ (view.startLabel.getText(), "00:00:00");
    EXPECT_EQ (view.endLabel.getText(), "00:00:10");
    EXPECT_EQ (player.positions.size(), positionsBefore);

    mouse->release (trimPoint (0.75));
    dispatchMessages();

    ASSERT_EQ (player.positions.size(), positionsBefore + 1);
    EXPECT_NEAR (player.positions.back(), 7.5, 0.02);
    EXPECT_NEAR (player.getCurrentPosition(), 7.5, 0.02);
    EXPECT_EQ (player.getTrimStart(), 0.0);
    EXPECT_EQ (player.getTrimEnd(), 10.0);
}

TEST_F (ToolbarMouseTest, RangeMovedWithShiftReachesThePlayerWhole)
{
    ASSERT_NO_FATAL_FAILURE (begin (stereoRecording()));

    // First a range of 0 to 2.5 s, then the end thumb dragged with shift, which carries the start
    // along: the new start lies past the player's old end.
    mouse->press (trimPoint (1.0, 1.0f));
    mouse->drag (trimPoint (0.25));
    mouse->release (trimPoint (0.25));
    mouse->pause();
    ASSERT_NEAR (player.getTrimEnd(), 2.5, 0.02);

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    mouse->press (trimPoint (0.25, 1.0f), shift);
    mouse->drag (trimPoint (0.6), shift);
    mouse->drag (trimPoint (0.875), shift);
    mouse->release (trimPoint (0.875), shift);
    dispatchMessages();

    EXPECT_NEAR (view.trimmer.getMinValue(), 0.625, 0.002);
    EXPECT_NEAR (view.trimmer.getMaxValue(), 0.875, 0.002);
    EXPECT_NEAR (player.getTrimStart(), 6.25, 0.02);
    EXPECT_NEAR (player.getTrimEnd(), 8.75, 0.02);
    EXPECT_EQ (view.startLabel.getText(), "00:00:06");
    EXPECT_EQ (view.endLabel.getText(), "00:00:08");
    EXPECT_EQ (view.exportLabel.getText(), "00:00:02");
}

TEST_F (ToolbarMouseTest, WheelAfterAThumbDragMovesThePosition)
{
    ASSERT_NO_FATAL_FAILURE (begin (stereoRecording()));
    mouse->press (trimPoint (0.0, -1.0f));
    mouse->drag (trimPoint (0.2));
    mouse->release (trimPoint (0.2));
    const auto positions = player.positions.size();

    // The wheel moves the middle value and reports a "drag" with no thumb.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    view.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                      trimPoint (0.5),
                                      juce::Time::currentTimeMillis(),
                                      wheel);
    dispatchMessages();

    ASSERT_EQ (player.positions.size(), positions + 1);
    EXPECT_NEAR (player.positions.back(), view.trimmer.getValue() * 10.0, 1e-9);
    EXPECT_GT (view.trimmer.getValue(), 0.5);
}

TEST_F (ToolbarMouseTest, DoubleClickSetsAnAngleSliderBackToZero)
{
    ASSERT_NO_FATAL_FAILURE (begin (ambisonicRecording()));
    view.verticalSlider.setValue (10.0, juce::sendNotificationSync);
    view.horizontalSlider.setValue (40.0, juce::sendNotificationSync);

    const auto point = mouse->pointOn (view.horizontalSlider, 120.0);
    mouse->pause();
    mouse->click (point);
    mouse->click (point);
    dispatchMessages();

    EXPECT_EQ (view.horizontalSlider.getValue(), 0.0);
    EXPECT_EQ (player.rotations.back(), (std::array<double, 3> { 0.0, 10.0, 0.0 }));
    EXPECT_EQ (view.horizontalReadout.getText(), degreeText ("0"));
}

TEST_F (ToolbarMouseTest, RollKnobTurnsOnPast360)
{
    ASSERT_NO_FATAL_FAILURE (begin (ambisonicRecording()));

    const auto centre = view.rollSlider.getBounds().toFloat().getCentre();
    const auto at = [centre] (double degreesClockwise)
    {
        const auto a = degreesClockwise * juce::MathConstants<double>::pi / 180.0;
        return centre + juce::Point<float> ((float) (30.0 * std::sin (a)), (float) (-30.0 * std::cos (a)));
    };

    mouse->pause();
    mouse->press (at (350.0));
    EXPECT_EQ (view.rollSlider.getValue(), 350.0);

    for (const auto angle : { 355.0, 359.0, 2.0, 6.0, 10.0 })
        mouse->drag (at (angle));

    mouse->release (at (10.0));
    EXPECT_EQ (view.rollSlider.getValue(), 10.0);
    EXPECT_EQ (player.rotations.back()[0], 10.0);
    EXPECT_EQ (view.rollReadout.getText(), degreeText ("10"));
}
} // namespace

namespace
{
TEST_F (ToolbarMouseTest, SpaceInTheWindowClicksThePlayButton)
{
    ASSERT_NO_FATAL_FAILURE (begin (stereoRecording()));
    auto* peer = view.getPeer();
    ASSERT_NE (peer, nullptr);

    // Through the X server and the framework's key handling, as a key typed into the window: the
    // play button's shortcut reads the key state that handling keeps. The key is addressed to
    // this window, so that other test programs sharing the display neither take it nor matter.
    ASSERT_TRUE (
        ui_test::sendKeyToWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), "space"));

    EXPECT_TRUE (dispatchUntil ([this] { return view.playButton.getToggleState(); }, 5000));
    EXPECT_TRUE (player.isPlaying());
    view.playPauseClicked();
}
} // namespace
