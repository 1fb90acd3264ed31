/*
 * Runs the player view: transport, trim bar, export, and the sliders that turn an Ambisonics sound
 * field or aim two virtual microphones. showOpenedRecording ties the view to a player and resets
 * the controls to its file; handlers that need a player return early while there is none. Angle
 * changes go through updateFromSliders, which decides by the visible slider set whether to rotate
 * or to place microphones, so showSliders has to run before it. The trim bar holds fractions of
 * the recording's length: labels follow a drag live, while the player gets the range from
 * applyTrim when the drag ends. A timer moves the position display during playback.
 */
#include "panels/ToolbarComponent.h"

#include "dsp/DecoderState.h"
#include "panels/TimeFormat.h"
#include "recording/FormatNames.h"
#include "theme/Fonts.h"
#include "theme/ThemeColours.h"

#include "BinaryData.h"

namespace
{
// Labels.
constexpr float valueFontSize = 14.0f;
constexpr float captionFontSize = 12.0f;
const juce::Colour valueColour = ThemeColours::text;
const juce::Colour captionColour { 0xff6e6e6e };

// The trim control.
const juce::Colour trimThumbColour { 0xff76c4ee };
const juce::Colour trimTrackColour { 0xff2b3541 };

// Angle sliders: whole degrees over one turn; the roll knob turns on past 360 to 0.
constexpr double angleMinimum = 0.0;
// 0 and 360 are both reachable and mean the same direction.
constexpr double angleMaximum = 360.0;
constexpr double angleStep = 1.0;
constexpr double angleReturnValue = 0.0;
constexpr float rollArcStart = 0.0f;
constexpr float rollArcEnd = 6.2831855f; // a full turn, in single precision
constexpr double radiansPerDegree = 0.017453292519943295;
constexpr double fullTurnDegrees = 360.0;

// Layout, from the bottom: the transport row, the captions and values above it, the trim bar.
constexpr int playX = 24, playBottomOffset = 46, playWidth = 48, playHeight = 32;
constexpr int exportRightOffset = 106, exportBottomOffset = 46, exportWidth = 82, exportHeight = 32;
constexpr int captionBottomOffset = 52, valueBottomOffset = 32, timeTextHeight = 24;
constexpr int timeX = 104, timeWidth = 160;
constexpr int startRightOffset = 420, endRightOffset = 320, lengthRightOffset = 220, trimValueWidth = 80;
constexpr int trimX = 24, trimBottomOffset = 96, trimSideMargins = 48, trimHeight = 24;

// Layout, at the top right: the filter button and the microphone toggles.
constexpr int filterRightOffset = 220, filterY = 16, filterWidth = 200, filterHeight = 32;
constexpr int leftToggleRightOffset = 420, rightToggleRightOffset = 340;
constexpr int toggleY = 16, toggleWidth = 100, toggleHeight = 24;

// Layout around the sphere: its side is the smaller of half the width and the height less what the
// rows below it take.
constexpr int sphereY = 64;
// When the height is the limit, the side is h - 256 and the sphere ends at h - 192. The horizontal
// slider then starts at h - 172 and its scale ends at h - 108, 12 pixels above the trim bar at h -
// 96. Moving any of these rows means working this reserve out again.
constexpr int sphereHeightReserve = 256;
constexpr int horizontalSliderGap = 20, horizontalSliderWidth = 228, horizontalSliderHeight = 28;
constexpr int verticalSliderGap = 50, verticalSliderHalfLength = 112;
constexpr int verticalSliderWidth = 28, verticalSliderHeight = 228;
constexpr int rollGap = 50, rollDrop = 50, rollSide = 96;
constexpr int readoutHeight = 18;
// The readout's drop of 26 is the caption's drop of 8 plus the text height of 18, which puts the
// value directly under its caption.
constexpr int horizontalReadoutGap = 40, horizontalReadoutDrop = 26, horizontalCaptionDrop = 8;
constexpr int angleTextWidth = 80;
constexpr int verticalReadoutLeft = 150;
constexpr int rollTextOverlap = 10, rollTextWidth = 40;
// An inset of 2 at both ends of the 228 pixel slider leaves the 224 of the scale; the vertical
// scale is fitted the same way.
constexpr int horizontalScaleInset = 2, horizontalScaleDrop = 36, horizontalScaleWidth = 224;
constexpr int horizontalScaleHeight = 28;
constexpr int verticalScaleLeft = 60, verticalScaleDrop = 2, verticalScaleWidth = 36, verticalScaleHeight = 224;
constexpr int rollScaleHalfWidth = 22, rollScaleRise = 10, rollScaleWidth = 45, rollScaleHeight = 21;

juce::Image picture (const void* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

juce::String degrees (double value)
{
    // The degree sign is built from its code point, so it does not depend on the encoding of the
    // source file.
    return juce::String (value) + juce::String::charToString ((juce::juce_wchar) 0x00b0);
}

/** The sphere's speaker arrows for an output mode: three for stereo and binaural, five for 5.1,
    none for the custom stereo pair (its microphones show instead). */
MarkerLayout markerLayoutFor (int outputMode)
{
    constexpr MarkerLayout threeArrows = 0, fiveArrows = 1, microphonesOnly = 2;

    switch (outputMode)
    {
        case OutputMode::surround:
            return fiveArrows;
        case OutputMode::customStereo:
            return microphonesOnly;
        // Stereo and binaural end here, and so does any mode number not listed above.
        default:
            return threeArrows;
    }
}

/** A marker angle in radians, (-pi, pi], as whole-degree slider text: azimuths count the other way. */
double sliderDegreesFor (float radians, bool azimuth)
{
    // Negative angles move up by a full turn, because the sliders start at 0.
    const float turned = radians < 0.0f ? radians + 6.2831855f : radians;
    const double degrees = (double) turned * 57.29577951308232;
    // An azimuth of -pi/2 becomes 270 and then 90 on the slider; as an elevation the same angle
    // stays 270. An azimuth of exactly 0 gives 360, which the slider range still takes.
    // updateFromSliders undoes this with 360 minus the slider value, so 90 leads back to 270, the
    // same direction as -pi/2.
    return azimuth ? fullTurnDegrees - degrees : degrees;
}
} // namespace

ToolbarComponent::ToolbarComponent()
{
    setUpLabel (timeCaption, juce::translate ("CURRENT/REMAINING"), false, true);
    setUpLabel (startCaption, juce::translate ("START"), false, false);
    setUpLabel (endCaption, juce::translate ("END"), false, false);
    setUpLabel (exportCaption, juce::translate ("EXPORT"), false, false);
    setUpLabel (timeLabel, "00:00", true, true);
    setUpLabel (startLabel, "00:00", true, false);
    setUpLabel (endLabel, "00:00", true, false);
    setUpLabel (exportLabel, "00:00", true, false);

    // setUpLabel adds its labels hidden. These belong to the transport row and show from the
    // start, whereas the angle labels wait for an Ambisonics recording.
    for (auto* label :
         { &timeCaption, &startCaption, &endCaption, &exportCaption, &timeLabel, &startLabel, &endLabel, &exportLabel })
        label->setVisible (true);

    const auto play = picture (BinaryData::play_png, BinaryData::play_pngSize);
    playButton.setImages (play, play, picture (BinaryData::pause_png, BinaryData::pause_pngSize), play);
    // The space bar presses the button, so keyboard and mouse both end in playPauseClicked.
    playButton.addShortcut (juce::KeyPress (juce::KeyPress::spaceKey));
    playButton.onClick = [this] { playPauseClicked(); };
    addAndMakeVisible (playButton);

    exportButton.setImages (picture (BinaryData::exportNormal_png, BinaryData::exportNormal_pngSize),
                            picture (BinaryData::exportOver_png, BinaryData::exportOver_pngSize),
                            picture (BinaryData::exportDown_png, BinaryData::exportDown_pngSize),
                            picture (BinaryData::exportDisabled_png, BinaryData::exportDisabled_pngSize));
    exportButton.onClick = [this] { exportClicked(); };
    addAndMakeVisible (exportButton);

    const auto filterOff = picture (BinaryData::filterOff_png, BinaryData::filterOff_pngSize);
    filterButton.setImages (filterOff,
                            filterOff,
                            picture (BinaryData::filterOn_png, BinaryData::filterOn_pngSize),
                            filterOff);
    filterButton.onClick = [this] { filterClicked(); };
    addChildComponent (filterButton);

    // A radio toggle that turns off reports a click too: only the one that is on acts.
    leftMicToggle.setRadioGroupId (micToggleRadioGroup);
    // Left is the microphone chosen at first. showOpenedRecording reads this toggle to decide
    // which pair of sliders a recording opens with in custom stereo mode.
    leftMicToggle.setToggleState (true, juce::dontSendNotification);
    leftMicToggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    leftMicToggle.setButtonText ("Left");
    leftMicToggle.onClick = [this]
    {
        if (leftMicToggle.getToggleState())
            leftMicClicked();
    };
    addChildComponent (leftMicToggle);

    rightMicToggle.setRadioGroupId (micToggleRadioGroup);
    rightMicToggle.setToggleState (false, juce::dontSendNotification);
    rightMicToggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    rightMicToggle.setButtonText (juce::translate ("Right"));
    rightMicToggle.onClick = [this]
    {
        if (rightMicToggle.getToggleState())
            rightMicClicked();
    };
    addChildComponent (rightMicToggle);

    setUpLabel (horizontalReadout, degrees (0.0), true, false);
    setUpLabel (verticalReadout, degrees (0.0), true, false);
    setUpLabel (rollReadout, degrees (0.0), true, false);
    setUpLabel (horizontalCaption, "HORIZONTAL", false, false);
    setUpLabel (verticalCaption, "VERTICAL", false, false);
    setUpLabel (rollCaption, "ROLL", false, false);

    setUpAngleSlider (horizontalSlider,
                      juce::Slider::LinearHorizontal,
                      picture (BinaryData::thumbBlueVertical_png, BinaryData::thumbBlueVertical_pngSize));
    setUpAngleSlider (verticalSlider,
                      juce::Slider::LinearVertical,
                      picture (BinaryData::thumbBlueHorizontal_png, BinaryData::thumbBlueHorizontal_pngSize));
    setUpAngleSlider (rollSlider,
                      juce::Slider::Rotary,
                      picture (BinaryData::thumbBluePlain_png, BinaryData::thumbBluePlain_pngSize));
    // With the last argument false the knob does not stop at its ends, so a drag can go from 360
    // on to 0.
    rollSlider.setRotaryParameters (rollArcStart, rollArcEnd, false);
    setUpAngleSlider (rightAzimuthSlider,
                      juce::Slider::LinearHorizontal,
                      picture (BinaryData::thumbGreenVertical_png, BinaryData::thumbGreenVertical_pngSize));
    setUpAngleSlider (rightElevationSlider,
                      juce::Slider::LinearVertical,
                      picture (BinaryData::thumbGreenHorizontal_png, BinaryData::thumbGreenHorizontal_pngSize));
    setUpAngleSlider (leftAzimuthSlider,
                      juce::Slider::LinearHorizontal,
                      picture (BinaryData::thumbOrangeVertical_png, BinaryData::thumbOrangeVertical_pngSize));
    setUpAngleSlider (leftElevationSlider,
                      juce::Slider::LinearVertical,
                      picture (BinaryData::thumbOrangeHorizontal_png, BinaryData::thumbOrangeHorizontal_pngSize));

    // The bar works in fractions of the recording and so needs no new range for each file: 0.25 of
    // a 200 second recording is 50 seconds.
    trimmer.setRange (0.0, 1.0);
    trimmer.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    trimmer.setMinValue (0.0, juce::dontSendNotification);
    trimmer.setMaxValue (1.0, juce::dontSendNotification);
    trimmer.setValue (0.0, juce::dontSendNotification);
    trimmer.setColour (juce::Slider::thumbColourId, trimThumbColour);
    trimmer.setColour (juce::Slider::trackColourId, trimTrackColour);
    // These three callbacks share the work of a drag: the first refreshes the labels as the thumbs
    // move, the second remembers which thumb was taken, the third hands the result to the player.
    trimmer.onValueChange = [this] { trimValueChanged(); };
    trimmer.onDragStart = [this] { trimDragThumb = trimmer.getThumbBeingDragged(); };
    trimmer.onDragEnd = [this] { applyTrim(); };

    horizontalScale.setImage (picture (BinaryData::scaleHorizontal_png, BinaryData::scaleHorizontal_pngSize),
                              juce::RectanglePlacement::centred);
    verticalScale.setImage (picture (BinaryData::scaleVertical_png, BinaryData::scaleVertical_pngSize),
                            juce::RectanglePlacement::centred);
    rollScale.setImage (picture (BinaryData::scaleRoll_png, BinaryData::scaleRoll_pngSize),
                        juce::RectanglePlacement::centred);
    addChildComponent (horizontalScale);
    addChildComponent (verticalScale);
    addChildComponent (rollScale);

    formatImage.setImagePlacement (juce::RectanglePlacement::centred);

    addAndMakeVisible (trimmer);
    addAndMakeVisible (sphere);
    // The sphere stays hidden until a recording that can be rotated is open.
    sphere.setVisible (false);
    addChildComponent (formatImage);
}

ToolbarComponent::~ToolbarComponent()
{
    // The window and the player are not owned here and hold plain pointers to this view, so it has
    // to take itself off both lists before it goes.
    if (keySource != nullptr)
        keySource->removeKeyListener (this);

    if (player != nullptr)
        player->removeChangeListener (this);

    stopTimer();
}

void ToolbarComponent::setUpLabel (juce::Label& label, const juce::String& text, bool isValue, bool isLeftAligned)
{
    label.setFont (isValue ? makeFont (juce::Font::plain, valueFontSize)
                           : makeFont (juce::Font::bold, captionFontSize));
    label.setColour (juce::Label::textColourId, isValue ? valueColour : captionColour);
    label.setJustificationType (isLeftAligned ? juce::Justification::centredLeft : juce::Justification::centredRight);
    label.setText (text, juce::dontSendNotification);
    // Added without being shown; whoever needs the label makes it visible.
    addChildComponent (label);
}

void ToolbarComponent::setUpAngleSlider (QVImageSlider& slider,
                                         juce::Slider::SliderStyle style,
                                         const juce::Image& thumb)
{
    // Rotation and microphone sliders share one range and one callback, which is what lets
    // updateFromSliders treat them alike. The range has to be set before the value, which is
    // limited to it.
    slider.setRange (angleMinimum, angleMaximum, angleStep);
    // No notification: the other sliders and the sphere may not be set up yet when this runs in
    // the constructor.
    slider.setValue (angleMinimum, juce::dontSendNotification);
    slider.setDoubleClickReturnValue (true, angleReturnValue);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setSliderStyle (style);
    slider.setThumbImage (thumb);
    addChildComponent (slider);
    // The callback does not say which slider moved; updateFromSliders reads the whole visible set
    // again.
    slider.onValueChange = [this] { updateFromSliders(); };
}

//==============================================================================
void ToolbarComponent::paint (juce::Graphics&) {}

void ToolbarComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    playButton.setBounds (playX, h - playBottomOffset, playWidth, playHeight);
    exportButton.setBounds (w - exportRightOffset, h - exportBottomOffset, exportWidth, exportHeight);

    timeCaption.setBounds (timeX, h - captionBottomOffset, timeWidth, timeTextHeight);
    startCaption.setBounds (w - startRightOffset, h - captionBottomOffset, trimValueWidth, timeTextHeight);
    endCaption.setBounds (w - endRightOffset, h - captionBottomOffset, trimValueWidth, timeTextHeight);
    exportCaption.setBounds (w - lengthRightOffset, h - captionBottomOffset, trimValueWidth, timeTextHeight);
    timeLabel.setBounds (timeX, h - valueBottomOffset, timeWidth, timeTextHeight);
    startLabel.setBounds (w - startRightOffset, h - valueBottomOffset, trimValueWidth, timeTextHeight);
    endLabel.setBounds (w - endRightOffset, h - valueBottomOffset, trimValueWidth, timeTextHeight);
    exportLabel.setBounds (w - lengthRightOffset, h - valueBottomOffset, trimValueWidth, timeTextHeight);

    trimmer.setBounds (trimX, h - trimBottomOffset, w - trimSideMargins, trimHeight);

    filterButton.setBounds (w - filterRightOffset, filterY, filterWidth, filterHeight);
    leftMicToggle.setBounds (w - leftToggleRightOffset, toggleY, toggleWidth, toggleHeight);
    rightMicToggle.setBounds (w - rightToggleRightOffset, toggleY, toggleWidth, toggleHeight);

    // Never a negative side: a view too low for the sphere gets an empty one rather than a
    // negative viewport.
    const auto side = juce::jmax (0, juce::jmin (w / 2, h - sphereHeightReserve));
    // For a view of 1000 by 700 the side is the smaller of 500 and 444, so the sphere lies at x =
    // 278, y = 64 and ends at y = 508. The format picture takes the same square, since
    // showOpenedRecording shows just one of the two.
    sphere.setBounds (w / 2 - side / 2, sphereY, side, side);
    formatImage.setBounds (w / 2 - side / 2, sphereY, side, side);

    // From here on positions hang on one another: the sliders on the sphere, the texts and scales
    // on the sliders. The bounds are read back after they are set, so this order must stay.
    const auto s = sphere.getBounds();
    horizontalSlider.setBounds (s.getX(),
                                s.getY() + s.getHeight() + horizontalSliderGap,
                                horizontalSliderWidth,
                                horizontalSliderHeight);
    verticalSlider.setBounds (s.getX() - verticalSliderGap,
                              s.getY() + s.getHeight() / 2 - verticalSliderHalfLength,
                              verticalSliderWidth,
                              verticalSliderHeight);
    rollSlider.setBounds (s.getX() + s.getWidth() + rollGap, s.getY() + rollDrop, rollSide, rollSide);

    const auto hs = horizontalSlider.getBounds();
    const auto vs = verticalSlider.getBounds();
    const auto rs = rollSlider.getBounds();

    horizontalReadout.setBounds (hs.getX() + hs.getWidth() + horizontalReadoutGap,
                                 hs.getY() + horizontalReadoutDrop,
                                 angleTextWidth,
                                 readoutHeight);
    verticalReadout.setBounds (vs.getX() - verticalReadoutLeft,
                               vs.getY() + vs.getHeight() / 2,
                               angleTextWidth,
                               readoutHeight);
    rollReadout.setBounds (rs.getX() + rs.getWidth() - rollTextOverlap,
                           rs.getY() + rs.getHeight() / 2,
                           rollTextWidth,
                           readoutHeight);
    horizontalCaption.setBounds (hs.getX() + hs.getWidth() + horizontalReadoutGap,
                                 hs.getY() + horizontalCaptionDrop,
                                 angleTextWidth,
                                 readoutHeight);
    verticalCaption.setBounds (vs.getX() - verticalReadoutLeft,
                               vs.getY() + vs.getHeight() / 2 - readoutHeight,
                               angleTextWidth,
                               readoutHeight);
    rollCaption.setBounds (rs.getX() + rs.getWidth() - rollTextOverlap,
                           rs.getY() + rs.getHeight() / 2 - readoutHeight,
                           rollTextWidth,
                           readoutHeight);

    // The microphone sliders lie exactly on the rotation sliders. showSliders keeps one set
    // visible at a time; two at once would cover each other.
    rightAzimuthSlider.setBounds (hs);
    rightElevationSlider.setBounds (vs);
    leftAzimuthSlider.setBounds (hs);
    leftElevationSlider.setBounds (vs);

    horizontalScale.setBounds (hs.getX() + horizontalScaleInset,
                               hs.getY() + horizontalScaleDrop,
                               horizontalScaleWidth,
                               horizontalScaleHeight);
    verticalScale.setBounds (vs.getX() - verticalScaleLeft,
                             vs.getY() + verticalScaleDrop,
                             verticalScaleWidth,
                             verticalScaleHeight);
    rollScale.setBounds (rs.getX() + rs.getWidth() / 2 - rollScaleHalfWidth,
                         rs.getY() - rollScaleRise,
                         rollScaleWidth,
                         rollScaleHeight);
}

//==============================================================================
bool ToolbarComponent::keyPressed (const juce::KeyPress& key)
{
    // False passes the key on to other handlers; only Return with a player present is used up
    // here.
    if (player == nullptr || key.getKeyCode() != juce::KeyPress::returnKey)
        return false;

    player->setPosition (0.0);
    // The timer may be stopped, so the display is brought up to date by hand after the jump.
    updatePositionDisplay();
    return true;
}

bool ToolbarComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Keys heard on the top-level component take the same path as keys this view receives itself.
    return keyPressed (key);
}

void ToolbarComponent::parentHierarchyChanged()
{
    // A component without a parent is its own top level, so taking the view out of its window ends
    // with a null source and removes the old listener.
    auto* topLevel = getTopLevelComponent();

    if (topLevel == this)
        topLevel = nullptr; // its own keys come through keyPressed

    // The hierarchy can change further up without the top level becoming another one; then the
    // listener already sits in the right place.
    if (keySource.getComponent() == topLevel)
        return;

    if (keySource != nullptr)
        keySource->removeKeyListener (this);

    keySource = topLevel;

    if (keySource != nullptr)
        keySource->addKeyListener (this);
}

void ToolbarComponent::timerCallback()
{
    // While the mouse holds a thumb, playback must not pull the middle one away from under it.
    if (trimmer.isMouseButtonDown())
        return;

    updatePositionDisplay();
}

void ToolbarComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (player == nullptr || source != static_cast<juce::ChangeBroadcaster*> (player))
        return;

    // Covers a stop that did not come from the button, such as the player stopping by itself. The
    // toggle changes silently, so no click handler runs.
    if (! player->isPlaying() && playButton.getToggleState())
        playButton.setToggleState (false, juce::dontSendNotification);
}

void ToolbarComponent::showTime (double position, double length)
{
    // At 75 of 200 seconds this reads "00:01:15 / 00:02:05". Both parts drop their fractions, so
    // they can add up to a second less than the length: 75.5 leaves 124.5, shown as 00:02:04.
    timeLabel.setText (formatTime (position) + " / " + formatTime (length - position), juce::dontSendNotification);
}

void ToolbarComponent::updatePositionDisplay()
{
    if (player == nullptr)
        return;

    const auto length = player->getLengthInSeconds();
    const auto position = player->getCurrentPosition();

    // Without a length there is no fraction to compute, and the display keeps what it showed.
    if (length <= 0.0)
        return;

    // A notification here would run trimValueChanged on every timer tick.
    trimmer.setValue (position / length, juce::dontSendNotification);
    showTime (position, length);
}

//==============================================================================
void ToolbarComponent::trimValueChanged()
{
    if (player == nullptr)
        return;

    // The thumbs give fractions; times the length they are seconds. Nothing is sent to the player
    // yet, so a drag can wander without changing the range that plays.
    const auto length = player->getLengthInSeconds();
    const auto start = trimmer.getMinValue() * length;
    const auto end = trimmer.getMaxValue() * length;
    const auto thumb = trimmer.getThumbBeingDragged();

    // Only the label of the dragged thumb follows it, and both follow a change made without a
    // thumb. Where a drag carries both thumbs along, the other label catches up in applyTrim.
    if (thumb == startThumb || thumb == noThumb)
        startLabel.setText (formatTime (start), juce::dontSendNotification);

    if (thumb == endThumb || thumb == noThumb)
        endLabel.setText (formatTime (end), juce::dontSendNotification);

    exportLabel.setText (formatTime (end - start), juce::dontSendNotification);
    showTime (trimmer.getValue() * length, length);
}

void ToolbarComponent::applyTrim()
{
    if (player == nullptr)
        return;

    // The thumb is taken and cleared in one go, so that a later call outside a drag, as from
    // showOpenedRecording, does not act on an old one.
    const auto draggedThumb = trimDragThumb;
    trimDragThumb = noThumb;

    const auto length = player->getLengthInSeconds();
    const auto start = trimmer.getMinValue() * length;
    const auto end = trimmer.getMaxValue() * length;

    // The player refuses a start past its end: when the whole range moved right (a drag with shift
    // carries both thumbs), the new end must be in place before the new start.
    if (start > player->getTrimEnd())
    {
        player->setTrimEnd (end);
        player->setTrimStart (start);
    }
    else
    {
        // The start goes first here: going from 30-40 seconds to 10-20, setting the end to 20
        // first would put it below the start at 30. In the other branch, going from 10-20 to
        // 30-40, the end moves to 40 first.
        player->setTrimStart (start);
        player->setTrimEnd (end);
    }

    // All three are written again because a drag of the middle thumb, or of both outer ones, left
    // some of them untouched.
    startLabel.setText (formatTime (start), juce::dontSendNotification);
    endLabel.setText (formatTime (end), juce::dontSendNotification);
    exportLabel.setText (formatTime (end - start), juce::dontSendNotification);

    // The middle thumb stands still while the mouse is held, so after a drag of the start or end it
    // shows where playback was when the drag began: playback goes on where it is instead.
    if (draggedThumb == startThumb || draggedThumb == endThumb)
    {
        updatePositionDisplay();
        return;
    }

    // Reached after a drag of the middle thumb and when no thumb was dragged: the middle thumb's
    // place becomes the playback position.
    const auto position = trimmer.getValue() * length;
    player->setPosition (position);
    showTime (position, length);
}

//==============================================================================
void ToolbarComponent::playPauseClicked()
{
    if (player == nullptr)
        return;

    // The toggle still shows the state before the click, so its opposite is what the click asks
    // for.
    const auto shouldPlay = ! playButton.getToggleState();
    playButton.setToggleState (shouldPlay, juce::dontSendNotification);

    if (shouldPlay)
    {
        player->start();
        // The display is refreshed only while playing; when stopped, whatever moves the position
        // updates it directly.
        startTimer (positionRefreshMilliseconds);
    }
    else
    {
        player->stop();
        stopTimer();
    }
}

int ToolbarComponent::exportFormatCodeFor (int mode) noexcept
{
    switch (mode)
    {
        case OutputMode::binaural:
            return SourceFormat::binaural;
        case OutputMode::surround:
            return SourceFormat::surround;
        case OutputMode::customStereo:
            return SourceFormat::customStereo;
        // Plain stereo is the answer for its own mode and for any number not listed.
        default:
            return SourceFormat::stereo;
    }
}

void ToolbarComponent::exportClicked()
{
    if (player == nullptr)
        return;

    // The range is not passed along: the player already has it from applyTrim. The format follows
    // the output mode chosen in the view, not the format of the recording.
    player->exportToFile (exportFormatCodeFor (outputMode), player->isSpatialEqEnabled());
}

void ToolbarComponent::filterClicked()
{
    const auto shouldFilter = ! filterButton.getToggleState();
    filterButton.setToggleState (shouldFilter, juce::dontSendNotification);

    if (player != nullptr)
        player->setSpatialEqEnabled (shouldFilter);

    // Stored even without a player, so this value keeps step with what the button shows.
    spatialEqEnabled.store (shouldFilter);
}

void ToolbarComponent::leftMicClicked()
{
    // The sliders switch first because updateFromSliders goes by what is visible; in the other
    // order it would read the previous microphone's sliders into the marker and the readouts.
    showSliders (SliderSet::leftMicrophone);
    updateFromSliders();
    sphere.scene.selectedMic.store (0);
}

void ToolbarComponent::rightMicClicked()
{
    showSliders (SliderSet::rightMicrophone);
    updateFromSliders();
    // 0 selects the left microphone and 1 the right.
    sphere.scene.selectedMic.store (1);
}

void ToolbarComponent::showSliders (SliderSet set)
{
    // SliderSet::none makes both flags false, which hides every slider and toggle below. The
    // readouts and scales that rotation and microphones share are not touched here; they depend on
    // the recording's format and are switched in showOpenedRecording.
    const bool rotation = set == SliderSet::rotation;
    const bool microphones = set == SliderSet::leftMicrophone || set == SliderSet::rightMicrophone;

    for (auto* slider : { &horizontalSlider, &verticalSlider, &rollSlider })
        slider->setVisible (rotation);
    for (auto* slider : { &leftAzimuthSlider, &leftElevationSlider })
        slider->setVisible (set == SliderSet::leftMicrophone);
    for (auto* slider : { &rightAzimuthSlider, &rightElevationSlider })
        slider->setVisible (set == SliderSet::rightMicrophone);
    // A microphone has an azimuth and an elevation but no roll, so these go with the rotation set.
    rollScale.setVisible (rotation);
    rollReadout.setVisible (rotation);
    rollCaption.setVisible (rotation);
    leftMicToggle.setVisible (microphones);
    rightMicToggle.setVisible (microphones);
}

juce::Image ToolbarComponent::formatPictureFor (int format)
{
    switch (format)
    {
        case SourceFormat::binaural:
            return picture (BinaryData::formatBinaural_png, BinaryData::formatBinaural_pngSize);
        case SourceFormat::surround:
            return picture (BinaryData::formatSurround_png, BinaryData::formatSurround_pngSize);
        case SourceFormat::stereo:
            return picture (BinaryData::formatStereo_png, BinaryData::formatStereo_pngSize);
        default:
            // An empty image for every other format; for an Ambisonics recording
            // showOpenedRecording hides the picture component as well.
            return {};
    }
}

void ToolbarComponent::updateFromSliders()
{
    if (player == nullptr)
        return;

    // isVisible reads the slider's own flag, not whether it is on screen, so this choice also
    // works while the view itself is hidden.
    if (horizontalSlider.isVisible())
    {
        const auto h = horizontalSlider.getValue();
        const auto v = verticalSlider.getValue();
        const auto r = rollSlider.getValue();
        horizontalReadout.setText (degrees (h), juce::dontSendNotification);
        verticalReadout.setText (degrees (v), juce::dontSendNotification);
        rollReadout.setText (degrees (r), juce::dontSendNotification);

        // The two calls differ in order and unit: the player takes roll, vertical, horizontal in
        // degrees, the sphere horizontal, vertical, roll in radians.
        player->setRotation (r, v, h);
        sphere.setOrientation (h * radiansPerDegree, v * radiansPerDegree, r * radiansPerDegree);
        return;
    }

    // No slider set shows (a recording that is not Ambisonics): hidden sliders move nothing.
    if (! leftAzimuthSlider.isVisible() && ! rightAzimuthSlider.isVisible())
        return;

    const auto leftAzimuth = leftAzimuthSlider.getValue();
    const auto leftElevation = leftElevationSlider.getValue();
    const auto rightAzimuth = rightAzimuthSlider.getValue();
    const auto rightElevation = rightElevationSlider.getValue();
    // The player takes both microphones at once. The hidden pair of sliders keeps its values, so
    // moving one microphone leaves the other where it was.
    player->setCustomMicrophones (leftAzimuth, leftElevation, rightAzimuth, rightElevation);

    // The sliders turn clockwise seen from above, the markers' azimuth the other way.
    if (leftAzimuthSlider.isVisible())
    {
        // Elevation comes first, then azimuth. A slider at 90 puts the marker at 270 degrees.
        sphere.scene.placeLeftMicMarker ((float) (leftElevation * radiansPerDegree),
                                         (float) ((fullTurnDegrees - leftAzimuth) * radiansPerDegree));
        horizontalReadout.setText (degrees (leftAzimuth), juce::dontSendNotification);
        verticalReadout.setText (degrees (leftElevation), juce::dontSendNotification);
    }
    else
    {
        sphere.scene.placeRightMicMarker ((float) (rightElevation * radiansPerDegree),
                                          (float) ((fullTurnDegrees - rightAzimuth) * radiansPerDegree));
        horizontalReadout.setText (degrees (rightAzimuth), juce::dontSendNotification);
        verticalReadout.setText (degrees (rightElevation), juce::dontSendNotification);
    }
}

//==============================================================================
void ToolbarComponent::showOpenedRecording (AudioPlayer& openedPlayer)
{
    // Opening another file in the same player keeps the registration; only a different player
    // moves the listener over.
    if (player != &openedPlayer)
    {
        if (player != nullptr)
            player->removeChangeListener (this);

        player = &openedPlayer;
        player->addChangeListener (this);
    }

    const int format = player->getFileInfo().format;
    const bool ambisonics = isAmbisonicsFormat (format);
    formatImage.setImage (formatPictureFor (format));
    formatImage.setVisible (! ambisonics);
    sphere.setVisible (ambisonics);

    // Whatever mode a previous file left on the sphere, it shows the arrows of the current one.
    if (ambisonics)
        showSpeakerArrowsOf (outputMode);

    // The microphone toggles keep their state from one recording to the next, so custom stereo
    // reopens with the microphone chosen last.
    showSliders (! ambisonics                             ? SliderSet::none
                 : outputMode != OutputMode::customStereo ? SliderSet::rotation
                 : leftMicToggle.getToggleState()         ? SliderSet::leftMicrophone
                                                          : SliderSet::rightMicrophone);
    // Angles left on the sliders by the recording before are applied to this one too. With no set
    // visible the call changes nothing.
    updateFromSliders();

    for (juce::Component* c : std::initializer_list<juce::Component*> { &horizontalReadout,
                                                                        &verticalReadout,
                                                                        &horizontalCaption,
                                                                        &verticalCaption,
                                                                        &horizontalScale,
                                                                        &verticalScale,
                                                                        &filterButton })
        c->setVisible (ambisonics);

    const double length = player->getLengthInSeconds();
    const auto whole = formatTime (length);
    showTime (0.0, length);
    startLabel.setText (formatTime (0.0), juce::dontSendNotification);
    endLabel.setText (whole, juce::dontSendNotification);
    exportLabel.setText (whole, juce::dontSendNotification);

    // Every file starts with a clean trim control: no cue markers or range of the one before.
    trimmer.cuePositions.clear();

    if (length > 0.0)
    {
        // The player's own range becomes fractions: 50 to 150 of 200 seconds gives 0.25 and 0.75.
        // It replaces the previous file's range before the position is set, and silently, so that
        // applyTrim at the end is the one place that talks to the player.
        trimmer.setMinAndMaxValues (player->getTrimStart() / length,
                                    player->getTrimEnd() / length,
                                    juce::dontSendNotification);
        trimmer.setValue (player->getCurrentPosition() / length, juce::dontSendNotification);

        // Cue offsets are unsigned frame counts.
        if (auto* file = player->getCurrentFile(); file != nullptr && file->reader != nullptr)
        {
            const double frames = (double) file->reader->lengthInSamples;

            // The detour through uint32 makes an offset with its top bit set count as a large
            // frame number, not a negative one. Divided by the frame count it lands on the bar's
            // scale: frame 48000 of 192000 sits at 0.25.
            for (const auto& cue : file->cuePoints)
                trimmer.cuePositions.push_back ((double) (juce::uint32) cue.offset / frames);
        }
    }
    else
    {
        // Without a length nothing can be divided, so the bar shows its full range with the
        // position at the start.
        trimmer.setMinAndMaxValues (0.0, 1.0, juce::dontSendNotification);
        trimmer.setValue (0.0, juce::dontSendNotification);
    }

    // The cue list is changed directly, and the values may be the same as before, so the bar is
    // told to draw itself again.
    trimmer.repaint();

    // A recording opens stopped, whatever played before.
    stopTimer();
    playButton.setToggleState (false, juce::dontSendNotification);
    // Gives the player back the range just read from it, writes the labels for that range over the
    // full length shown above and, with no thumb dragged, seeks to the position on the bar.
    applyTrim();
}

void ToolbarComponent::showNoRecording()
{
    // Only the timer and the button are reset; the player and the slider values stay as they were.
    stopTimer();
    playButton.setToggleState (false, juce::dontSendNotification);
}

void ToolbarComponent::setOutputMode (int mode)
{
    if (player == nullptr)
        return;

    // Kept before the format is looked at, because export uses the mode for every recording and
    // the next Ambisonics recording opens with it.
    outputMode = mode;

    if (! isAmbisonicsFormat (player->getFileInfo().format))
    {
        sphere.setVisible (false);
        showSliders (SliderSet::none);
        // No slider is visible now, so this returns without sending any angles.
        updateFromSliders();
        return;
    }

    showSpeakerArrowsOf (mode);
    sphere.setVisible (true);

    if (mode != OutputMode::customStereo)
    {
        showSliders (SliderSet::rotation);
        // Sends the rotation again, which also turns the sphere back after custom stereo has set
        // it straight.
        updateFromSliders();
        return;
    }

    // The microphones are placed on an unturned sphere. The rotation sliders keep their values,
    // and the next switch to another mode applies them again.
    sphere.setOrientation (0.0, 0.0, 0.0);
    // The left microphone's sliders, whatever the toggles show.
    showSliders (SliderSet::leftMicrophone);
    updateFromSliders();

    // A reference, not a copy: the lines below read the markers as they stand after the update
    // above has placed the left one.
    const auto& scene = sphere.scene;
    // The values change at once but the callbacks wait for the message loop, when all four sliders
    // are set. A direct callback would place the left marker again with a new azimuth and an old
    // elevation, before its elevation is read on the next line.
    leftAzimuthSlider.setValue (sliderDegreesFor (scene.leftMicAzimuth, true), juce::sendNotificationAsync);
    leftElevationSlider.setValue (sliderDegreesFor (scene.leftMicElevation, false), juce::sendNotificationAsync);
    rightAzimuthSlider.setValue (sliderDegreesFor (scene.rightMicAzimuth, true), juce::sendNotificationAsync);
    rightElevationSlider.setValue (sliderDegreesFor (scene.rightMicElevation, false), juce::sendNotificationAsync);
}

void ToolbarComponent::showSpeakerArrowsOf (int mode)
{
    // The flag is down while the markers are exchanged, so that whatever tests it can tell the
    // layout is not complete; it must go up again last.
    sphere.ready = false;
    sphere.scene.setSpeakerMarkers (markerLayoutFor (mode));
    sphere.ready = true;
}
