#pragma once

#include "controls/QVImageButton.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

/** The strip across the top of the window: at its left the output device button, which shows the
    name of the device that is open and opens a menu of the output devices; in its middle the four
    radio buttons of the output mode (index = OutputMode: stereo, binaural, 5.1 surround, custom
    stereo); at its right the logo. It owns the output mode and sends a change message after every
    click on a mode button, whether or not the mode changed.

    Threads: [message thread], except getOutputMode [any thread], which the audio thread calls for
    every block. */
class NavBarComponent
    : public juce::Component
    , public juce::ChangeBroadcaster
    , private juce::ChangeListener
{
private:
    // The output devices the menu lists are this type's; found at the first opening of the menu,
    // then kept. Owned by the device manager.
    juce::AudioIODeviceType* deviceType = nullptr;

    // Not owned; may be null (then the device button keeps the text "No Device" and does nothing).
    juce::AudioDeviceManager* deviceManager = nullptr;

public:
    static constexpr int numOutputModes = 4;
    static constexpr int outputModeRadioGroup = 56;

    /** The device type whose output devices the menu lists. */
    static constexpr const char* outputDeviceTypeName = "ALSA";

    /** Builds the bar and posts a click on the stereo button, which takes effect once the message
        loop runs. The device manager may be null. */
    explicit NavBarComponent (juce::AudioDeviceManager* deviceManagerToUse);
    ~NavBarComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The output mode of the mode button that most recently turned on; 0 before any has.
        Only loads an atomic: never touches the buttons. [any thread] */
    int getOutputMode() const noexcept;

    /** The device button's click: shows the device menu below it, when the device type exists. */
    void showOutputMenu();

    /** The device menu: one item per output device of the device type, in the type's order, item
        i + 1 for the name at index i. Finds the device type first; without one the menu is empty. */
    juce::PopupMenu createOutputMenu();

    /** The menu's result (0: dismissed). Opens the chosen device with the rest of the current setup
        kept. When the chosen device does not open, the setup before is applied again, so that the
        device that was open is open again; either way the device button then shows the name of
        the device that is open, or no text when none is. */
    void outputMenuItemChosen (int itemId);

    /** The modes a recording of this format (a SourceFormat code) may play in: a binaural, stereo
        or 5.1 rendering only in its own mode, which the bar then turns on (by a click, so that the
        change message follows once the message loop runs); any other recording in every mode, the
        mode on staying on. */
    void allowModesFor (int format);

    /** No recording is open: every mode button is disabled, the mode on stays on. */
    void disableModes();

    /** The mode buttons, public for the tests that look at them; the owner goes through
        allowModesFor and disableModes. Turn a mode on by a click: the mode the audio thread reads
        follows the button that turns on with a notification. */
    std::array<QVImageButton, numOutputModes> outputModeButtons;

    /** Shows the name of the open output device, also after the device manager closed or opened
        one by itself (a device that went away); read by the owner, written by the bar. */
    QVImageButton deviceButton;

private:
    void findDeviceType();
    juce::String openDeviceName() const;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void modeButtonStateChanged (int mode);

    // Written on the message thread when a mode button turns on (never when one turns off, so that
    // no transient mode shows while the radio group switches over); read on the audio thread.
    std::atomic<int> currentMode { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NavBarComponent)
};
