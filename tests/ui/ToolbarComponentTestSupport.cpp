/*
 * Drives the toolbar view as a user and an audio device would, and keeps a record of what reaches
 * the player. The player's overrides append their arguments to a vector and then forward to
 * AudioPlayer, so the calls can be checked while the real behaviour still runs. Recordings are
 * written by writeTestRecording, opened through showRecording and played on with pullAudio.
 * MouseDriver feeds events to a component's window on a clock of its own, and ModalDriver answers
 * dialogs from a timer. The last two functions search a component tree depth first.
 */
#include "ToolbarComponentTestSupport.h"

//==============================================================================
void RecordingPlayer::setRotation (double roll, double pitch, double yaw)
{
    // Noted before forwarding, so if the base call leads to further recorded calls, those stand
    // later in the list.
    rotations.push_back ({ roll, pitch, yaw });
    AudioPlayer::setRotation (roll, pitch, yaw);
}

void RecordingPlayer::setCustomMicrophones (double leftAzimuth,
                                            double leftElevation,
                                            double rightAzimuth,
                                            double rightElevation)
{
    microphones.push_back ({ leftAzimuth, leftElevation, rightAzimuth, rightElevation });
    AudioPlayer::setCustomMicrophones (leftAzimuth, leftElevation, rightAzimuth, rightElevation);
}

void RecordingPlayer::setTrimStart (double seconds)
{
    // Each setter has its own vector, so the order between a trim and a seek can't be read back.
    trimStarts.push_back (seconds);
    AudioPlayer::setTrimStart (seconds);
}

void RecordingPlayer::setTrimEnd (double seconds)
{
    trimEnds.push_back (seconds);
    AudioPlayer::setTrimEnd (seconds);
}

void RecordingPlayer::setPosition (double seconds)
{
    positions.push_back (seconds);
    AudioPlayer::setPosition (seconds);
}

void RecordingPlayer::exportToFile (int formatCode, bool eqForExport)
{
    exports.push_back ({ formatCode, eqForExport });
    AudioPlayer::exportToFile (formatCode, eqForExport);
}

//==============================================================================
void FakeExportDialogs::showError (const juce::String& title, const juce::String& message)
{
    errors.add (title + ": " + message);
}

std::optional<juce::File> FakeExportDialogs::chooseFileToSave (const juce::String& title,
                                                               const juce::File& proposed,
                                                               const juce::String& filePattern)
{
    // Noted even when the answer is empty. The same answer serves each request until the test
    // changes it.
    requests.push_back ({ title, proposed, filePattern });
    return answer;
}

//==============================================================================
juce::File writeTestRecording (const TemporaryFolder& folder,
                               const juce::String& name,
                               int channels,
                               double seconds,
                               const juce::String& recMode,
                               double sampleRate,
                               std::vector<FixtureCue> cues)
{
    WavFixture fixture;
    fixture.numChannels = channels;
    fixture.sampleRate = sampleRate;
    fixture.bitsPerSample = 16;
    // The cast drops a part frame: 0.5 s at 48000 Hz gives 24000 frames, 0.00001 s gives 0.
    fixture.numFrames = (juce::int64) (seconds * sampleRate);
    fixture.codingHistory = recorderCodingHistory (recMode, "Upright");
    fixture.cues = std::move (cues);
    fixture.signal = fixtureNoise;
    return fixture.writeTo (folder.file (name));
}

bool showRecording (ToolbarComponent& view, AudioPlayer& player, const juce::File& file)
{
    if (! player.loadFile (file))
        return false;

    // The view is touched only once the player has accepted the file, so a refusal leaves it as it
    // was.
    view.showOpenedRecording (player);
    view.setVisible (true);
    return true;
}

juce::String degreeText (const juce::String& number)
{
    return number + juce::String::charToString ((juce::juce_wchar) 0x00b0);
}

void pullAudio (AudioPlayer& player, double seconds)
{
    constexpr int blockSize = 512;
    constexpr double deviceRate = 48000.0;
    juce::AudioBuffer<float> device (6, blockSize);
    // Rounds down: 1 s is 93.75 blocks, so 93 are pulled, and less than one block's time (about
    // 10.7 ms) pulls nothing.
    const auto blocks = (int) (seconds * deviceRate / blockSize);

    for (int i = 0; i < blocks; ++i)
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&device, 0, blockSize));
}

//==============================================================================
MouseDriver::MouseDriver (juce::Component& windowContent)
    : content (windowContent)
{
    content.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    content.setVisible (true);
}

MouseDriver::~MouseDriver()
{
    // The component is held by reference and must outlive the driver.
    content.removeFromDesktop();
}

void MouseDriver::send (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    auto* peer = content.getPeer();

    if (peer == nullptr)
    {
        ADD_FAILURE() << "the window has no peer";
        return;
    }

    // Two click() calls in a row put their presses 40 ms apart, close enough for a double click;
    // pause() in between makes it 2040 ms.
    time += 20;
    // This is global state that outlasts the call: after a press the left button counts as held
    // until a release clears it.
    juce::ModifierKeys::currentModifiers = modifiers;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                            position,
                            modifiers,
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation,
                            time);
}

void MouseDriver::press (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    send (position, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier));
}

void MouseDriver::drag (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    // The event is the same as for a press. The framework takes it as a drag because the button is
    // already down, so press() must come first.
    send (position, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier));
}

void MouseDriver::release (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    send (position, modifiers.withoutMouseButtons());
}

void MouseDriver::click (juce::Point<float> position)
{
    press (position);
    release (position);
}

void MouseDriver::pause()
{
    time += 2000;
}

juce::Point<float> MouseDriver::pointOn (const juce::Slider& slider, double value) const
{
    const auto along = slider.getPositionOfValue (value);
    const auto local = slider.isHorizontal() ? juce::Point<float> (along, (float) slider.getHeight() * 0.5f)
                                             : juce::Point<float> ((float) slider.getWidth() * 0.5f, along);
    return content.getLocalPoint (&slider, local);
}

//==============================================================================
ModalDriver::ModalDriver (std::deque<Step> stepsToRun)
    : steps (std::move (stepsToRun))
{
    // The timer ticks only while messages are dispatched, so create the driver before the modal
    // call that blocks.
    startTimer (20);
}

ModalDriver::~ModalDriver()
{
    stopTimer();
}

void ModalDriver::timerCallback()
{
    if (steps.empty())
        return;

    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);

    // A step that returns false stays in front and is tried again at the next tick.
    if (modal != nullptr && steps.front() (*modal))
        steps.pop_front();
}

juce::StringArray labelTexts (juce::Component& parent)
{
    juce::StringArray texts;

    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.add (label->getText());

        texts.addArray (labelTexts (*child));
    }

    return texts;
}

juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        // The match is exact, and one nested in an earlier child wins over a later direct child.
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;

        if (auto* found = findTextButton (*child, text))
            return found;
    }

    return nullptr;
}
