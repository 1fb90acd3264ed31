#pragma once

#include "dsp/DecoderState.h"
#include "playback/AudioPlayer.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AmbiFileBrowserComponent;
class DeviceWatchdog;
class MainWindow;
class MissingFileComponent;
class NavBarComponent;
class ToolbarComponent;
class ExportDialogs;

/** The main window's content and the hub of the user interface: owns the audio device (through its
    base), the player and the four panels, lays them out, opens the library's selected recording,
    follows the output mode, carries the five application commands and hosts the block decoder and
    the audio callbacks.

    Threads: everything on the message thread, except getNextAudioBlock and decodeBlock, which the
    audio device thread calls (they read only the player, the decoder state and the navigation
    bar's atomic output mode). */
class MainComponent
    : public juce::AudioAppComponent
    , public juce::ApplicationCommandTarget
    , public juce::ChangeListener
    , public SRFileDelegate
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Audio callbacks, delegating to the engine.
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override; // [message thread]
    void releaseResources() override; // [message thread]
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& request) override; // [audio thread]
    int decodeBlock (SRFile& file, float* input, float* output, bool eqEnabled) override; // [audio thread]

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // The five application commands.
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** The File Info dialog for the open recording; nothing when there is none. */
    void showFileInfo();

    /** The window that shows this component; set by the window right after creating it. */
    MainWindow* mainWindow = nullptr;

    AudioPlayer player;
    std::unique_ptr<NavBarComponent> navBar;
    std::unique_ptr<ToolbarComponent> toolbar;
    std::unique_ptr<AmbiFileBrowserComponent> browser;
    std::unique_ptr<MissingFileComponent> missingFilePanel;

private:
    void libraryChanged();
    void showNothingToPlay();
    void showOpenedFile();
    void outputModeChanged();

    std::unique_ptr<ExportDialogs> exportDialogs;

    // Closes the audio device when it stops calling back (its server or interface went away).
    std::unique_ptr<DeviceWatchdog> deviceWatchdog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
