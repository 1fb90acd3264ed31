#pragma once

#include "SphereComponent.h"
#include "controls/MediaTrimmerComponent.h"
#include "controls/QVImageButton.h"
#include "controls/QVImageSlider.h"
#include "playback/AudioPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** The player view: the sphere view (or, in its place, a picture of a non-Ambisonics recording's
    format), the trim control with its time captions and values, the play/pause, EXPORT and
    correction-filter buttons, the Left/Right microphone toggles, the seven angle sliders with their
    scale pictures, and the angle readouts with their captions.

    The main content component tells it what is open (showOpenedRecording, showNoRecording) and
    which output mode is on (setOutputMode); the view decides which controls show, drives the player
    through its IMediaPlayer operations and turns the sphere view. Every operation that needs the
    player does nothing while `player` is null.

    Threads: [message thread], all of it: construction, layout, the control callbacks, the key
    handler, the timer and the player's change messages (which the player forwards synchronously
    from its own change callback on the message thread). */
class ToolbarComponent
    : public juce::Component
    , public juce::ChangeListener
    , public juce::Timer
    , private juce::KeyListener
{
public:
    /** Builds every control; only the time labels, the play and EXPORT buttons and the trim
        control are visible afterwards. The view has no player until the owner sets one. */
    ToolbarComponent();

    /** Stops listening to the player when it has one. */
    ~ToolbarComponent() override;

    /** Draws nothing: the owner's background shows between the controls. */
    void paint (juce::Graphics& g) override;

    /** Return: the play position goes to the start of the file (not the trim start). Any other key,
        or any key without a player, is not taken. The view hears Return wherever the focus is in
        its window, as the play button hears the space bar: it listens to the keys of its top-level
        component too. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Follows the view's top-level component, whose keys it listens to. */
    void parentHierarchyChanged() override;

    void resized() override;

    /** Refreshes the position display, except while a mouse button is held on the trim control. */
    void timerCallback() override;

    /** When the player reports that it stopped (the end of the file), the play button shows play
        again; the timer keeps running until the next click on the play button. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The middle thumb of the trim control and the time text from the player's position. */
    void updatePositionDisplay();

    /** Trim start and end from the trim control to the player (a range moved whole, as a drag
        with shift moves it, arrives whole), and the four time values. The position goes to the
        middle thumb too, except after a drag of the start or end thumb: that drag leaves playback
        where it is (the middle thumb only lags behind it while the mouse is held) and the time
        text shows the player's position. */
    void applyTrim();

    /** Rotation (rotation mode) or both virtual microphones (custom-microphone mode) from the
        sliders to the player and the sphere view; the readouts follow. With no slider set shown
        (a recording that is not Ambisonics), nothing moves. */
    void updateFromSliders();

    /** The START, END, EXPORT and time values while the trim control moves; nothing reaches the
        player. */
    void trimValueChanged();

    void playPauseClicked();
    void exportClicked();
    void filterClicked();
    void leftMicClicked();
    void rightMicClicked();

    /** Shows the recording the player has just opened, as far as the view goes: from now on the
        view drives that player and listens to it. The sphere shows for an Ambisonics recording,
        with the speaker arrows of the current output mode and the slider set of that mode (the
        microphone whose toggle is on, in custom-microphone mode), the readouts and captions; any
        other recording shows the picture of its format and no sliders. The times show the whole
        recording, the trim control its trim range and position with the recording's cue markers
        (nothing of the recording before), and the play button shows play. */
    void showOpenedRecording (AudioPlayer& openedPlayer);

    /** Shows that nothing is open (the player has released its file): the position display stops
        and the play button shows play, so that nothing of the recording before carries over. */
    void showNoRecording();

    /** The navigation bar's output mode, on every change of it once a recording has been shown
        (before that, nothing happens). An Ambisonics recording shows the sphere with the mode's
        speaker arrows and its slider set; in custom-microphone mode the sphere stands in its base
        orientation and the microphone sliders take the markers' directions. Any other recording
        shows no sliders and no sphere. */
    void setOutputMode (int mode);

    /** The export format code (a SourceFormat code) of an output mode: binaural 3, 5.1 5, custom
        stereo 6, anything else (stereo) 4. */
    static int exportFormatCodeFor (int outputMode) noexcept;

    /** The slider sets, of which at most one is visible: the view tells its mode from that. None
        for a recording that is not Ambisonics. */
    enum class SliderSet
    {
        none,
        rotation,
        leftMicrophone,
        rightMicrophone,
    };

    /** Shows one slider set with its roll picture, readout and caption or its Left/Right toggles,
        and hides the others. The readouts and the player are not touched. */
    void showSliders (SliderSet set);

    /** The picture shown in the sphere's place for a recording's format: the binaural, 5.1 and
        stereo renderings have one, every other format an empty image. */
    static juce::Image formatPictureFor (int format);

    /** The refresh period of the position display while playing. */
    static constexpr int positionRefreshMilliseconds = 100;

    /** The Left/Right toggles' radio group. */
    static constexpr int micToggleRadioGroup = 2468;

    // The view's parts, public for the tests that look at them and drive them; the owner goes
    // through the operations above.

    /** The navigation bar's output mode (an OutputMode code), as setOutputMode last took it once
        the view had a player; read by the EXPORT button. */
    int outputMode = 0;

    SphereComponent sphere;
    MediaTrimmerComponent trimmer; // fractions 0..1 of the recording's length
    juce::ImageComponent formatImage; // a binaural, stereo or 5.1 recording's format, in the sphere's place

    /** The player the view drives; not owned. Null until the first showOpenedRecording, which also
        registers the view as the player's change listener. */
    AudioPlayer* player = nullptr;

    juce::Label timeCaption, startCaption, endCaption, exportCaption;
    juce::Label timeLabel, startLabel, endLabel, exportLabel; // position / remaining, start, end, length

    QVImageButton playButton, exportButton, filterButton;
    juce::ToggleButton leftMicToggle, rightMicToggle; // which microphone the microphone sliders set

    juce::ImageComponent horizontalScale, verticalScale, rollScale;

    // Whole degrees, 0..360.
    QVImageSlider horizontalSlider, verticalSlider, rollSlider; // yaw, pitch, roll
    QVImageSlider rightAzimuthSlider, rightElevationSlider;
    QVImageSlider leftAzimuthSlider, leftElevationSlider;

    juce::Label horizontalReadout, verticalReadout, rollReadout;
    juce::Label horizontalCaption, verticalCaption, rollCaption;

private:
    /** A value label (white, plain 14) or a caption (grey, bold 12), added hidden. */
    void setUpLabel (juce::Label& label, const juce::String& text, bool isValue, bool isLeftAligned);

    void setUpAngleSlider (QVImageSlider& slider, juce::Slider::SliderStyle style, const juce::Image& thumb);

    /** The speaker arrows of an output mode on the sphere. The layout is stored also while the
        sphere has no GL content, so that the next content shows the arrows of the current mode. */
    void showSpeakerArrowsOf (int mode);

    /** formatTime (position) + " / " + formatTime (length - position), on the time value. */
    void showTime (double position, double length);

    /** Keys that reach the top-level component: Return, as keyPressed takes it. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originator) override;

    // The top-level component whose keys the view listens to; null while it has none.
    juce::Component::SafePointer<juce::Component> keySource;

    /** The thumb that the current (or last) drag on the trim control began with: the framework
        reports none inside its drag-end callback, and its mouse wheel starts and ends a "drag" of
        the middle value. Written by the trim control's drag start and by applyTrim. */
    int trimDragThumb = noThumb;

    static constexpr int noThumb = -1;
    static constexpr int positionThumb = 0;
    static constexpr int startThumb = 1;
    static constexpr int endThumb = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolbarComponent)
};
