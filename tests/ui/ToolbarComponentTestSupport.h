#pragma once

#include "UiTestSupport.h"
#include "WavFixture.h"
#include "dsp/DecoderState.h"
#include "panels/TimeFormat.h"
#include "panels/ToolbarComponent.h"
#include "playback/AudioPlayer.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

/** A real player that also notes the calls the player view makes, in the order they came. */
class RecordingPlayer : public AudioPlayer
{
public:
    void setRotation (double roll, double pitch, double yaw) override;
    void setCustomMicrophones (double leftAzimuth,
                               double leftElevation,
                               double rightAzimuth,
                               double rightElevation) override;
    void setTrimStart (double seconds) override;
    void setTrimEnd (double seconds) override;
    void setPosition (double seconds) override;
    void exportToFile (int formatCode, bool eqForExport) override;

    std::vector<std::array<double, 3>> rotations; // roll, pitch, yaw
    std::vector<std::array<double, 4>> microphones; // left azimuth, elevation, right azimuth, elevation
    std::vector<double> trimStarts, trimEnds, positions;

    struct Export
    {
        int formatCode;
        bool eqEnabled;
    };
    std::vector<Export> exports;
};

/** The export's questions answered by the test: it notes each one. */
class FakeExportDialogs : public ExportDialogs
{
public:
    struct Request
    {
        juce::String title;
        juce::File proposed;
        juce::String pattern;
    };

    void showError (const juce::String& title, const juce::String& message) override;
    std::optional<juce::File> chooseFileToSave (const juce::String& title,
                                                const juce::File& proposed,
                                                const juce::String& filePattern) override;
    juce::File defaultExportFolder() override { return folder; }

    juce::File folder;
    std::optional<juce::File> answer; // what the chooser returns; nothing: the user cancels
    std::vector<Request> requests;
    juce::StringArray errors; // "title: message"
};

/** A test recording in the folder: noise, 16-bit, with the recorder's coding history naming the
    format ("FuMa", "Stereo", ...). */
juce::File writeTestRecording (const TemporaryFolder& folder,
                               const juce::String& name,
                               int channels,
                               double seconds,
                               const juce::String& recMode,
                               double sampleRate = 48000.0,
                               std::vector<FixtureCue> cues = {});

/** Opens the recording in the player and shows it in the view (output mode as the view holds it),
    as the main content component does. False when the player refuses it. */
bool showRecording (ToolbarComponent& view, AudioPlayer& player, const juce::File& file);

/** A readout's text: the number and the degree sign. */
juce::String degreeText (const juce::String& number);

/** Plays the player as a device at 48 kHz would, for the given time (in whole 512-frame blocks). */
void pullAudio (AudioPlayer& player, double seconds);

/** Puts a component on the desktop as a window of its own and sends it mouse events through its
    window, as the display would: the framework's mouse state (a button held, the component under
    the mouse, double clicks) follows them. Positions are in the component's coordinates. */
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& windowContent);
    ~MouseDriver();

    void press (juce::Point<float> position, juce::ModifierKeys modifiers = {});
    void drag (juce::Point<float> position, juce::ModifierKeys modifiers = {});
    void release (juce::Point<float> position, juce::ModifierKeys modifiers = {});

    /** Press and release at one place. */
    void click (juce::Point<float> position);

    /** Lets more time pass than a double click allows, so that the next press counts as a new click. */
    void pause();

    /** Where a thumb value of a slider child lies, in the window's coordinates, along the middle of
        the slider. */
    juce::Point<float> pointOn (const juce::Slider& slider, double value) const;

private:
    void send (juce::Point<float> position, juce::ModifierKeys modifiers);

    juce::Component& content;
    juce::int64 time = 1000000;
};

/** Answers the modal components that appear while a modal call runs: every few milliseconds it
    hands the top-most modal component to the first waiting step, which returns true once it has
    dealt with it. Steps left over when the call returns mean a dialog did not appear. */
class ModalDriver : private juce::Timer
{
public:
    using Step = std::function<bool (juce::Component& modal)>;

    explicit ModalDriver (std::deque<Step> stepsToRun);
    ~ModalDriver() override;

    size_t stepsLeft() const { return steps.size(); }

private:
    void timerCallback() override;

    std::deque<Step> steps;
};

/** The first child, at any depth, of the given type. */
template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;

        if (auto* found = findChild<Type> (*child))
            return found;
    }

    return nullptr;
}

/** The text of every label inside the component, in child order at each depth. */
juce::StringArray labelTexts (juce::Component& parent);

/** The text button inside the component whose text this is, or null. */
juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text);

/** A view 900 x 700, with a real player it has not been given yet. */
class ToolbarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        spatialEqEnabled.store (false);
        view.setSize (900, 700);
    }

    void TearDown() override { spatialEqEnabled.store (false); }

    /** The view's controls by the names the main content component knows them by. */
    std::map<std::string, juce::Component*> controls()
    {
        return { { "timeCaption", &view.timeCaption },
                 { "startCaption", &view.startCaption },
                 { "endCaption", &view.endCaption },
                 { "exportCaption", &view.exportCaption },
                 { "timeLabel", &view.timeLabel },
                 { "startLabel", &view.startLabel },
                 { "endLabel", &view.endLabel },
                 { "exportLabel", &view.exportLabel },
                 { "playButton", &view.playButton },
                 { "exportButton", &view.exportButton },
                 { "filterButton", &view.filterButton },
                 { "leftMicToggle", &view.leftMicToggle },
                 { "rightMicToggle", &view.rightMicToggle },
                 { "horizontalReadout", &view.horizontalReadout },
                 { "verticalReadout", &view.verticalReadout },
                 { "rollReadout", &view.rollReadout },
                 { "horizontalCaption", &view.horizontalCaption },
                 { "verticalCaption", &view.verticalCaption },
                 { "rollCaption", &view.rollCaption },
                 { "horizontalSlider", &view.horizontalSlider },
                 { "verticalSlider", &view.verticalSlider },
                 { "rollSlider", &view.rollSlider },
                 { "rightAzimuthSlider", &view.rightAzimuthSlider },
                 { "rightElevationSlider", &view.rightElevationSlider },
                 { "leftAzimuthSlider", &view.leftAzimuthSlider },
                 { "leftElevationSlider", &view.leftElevationSlider },
                 { "horizontalScale", &view.horizontalScale },
                 { "verticalScale", &view.verticalScale },
                 { "rollScale", &view.rollScale },
                 { "trimmer", &view.trimmer },
                 { "sphere", &view.sphere },
                 { "formatImage", &view.formatImage } };
    }

    juce::File ambisonicRecording (double seconds = 1.0)
    {
        return writeTestRecording (folder, "take1.wav", 4, seconds, "FuMa");
    }

    juce::File stereoRecording (double seconds = 10.0)
    {
        return writeTestRecording (folder, "pair.wav", 2, seconds, "Stereo");
    }

    ScopedTheme theme;
    TemporaryFolder folder;
    RecordingPlayer player; // outlives the view, which stops listening to it when it goes
    ToolbarComponent view;
};
