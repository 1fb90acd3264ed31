#pragma once

#include "jobs/RenderJobs.h"
#include "playback/IMediaPlayer.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** The playback engine: opens the selected recording, reads it through a transport that resamples
    it to the device's rate, loops inside the trim range, hands every block of a four-channel
    recording to the block decoder and passes two- and six-channel recordings straight through.

    Threads: every operation runs on the message thread except getNextAudioBlock, the device
    callback. The callback holds the player's lock for its whole run and loadFile holds it while
    it swaps recordings; the callback only tries the lock and outputs silence when loadFile has it,
    so the audio thread never waits on the message thread. Both take the player's lock before the
    transport's own. */
class AudioPlayer
    : public IMediaPlayer
    , public juce::ChangeBroadcaster
    , public juce::ChangeListener
{
public:
    AudioPlayer();
    ~AudioPlayer() override;

    /** [message thread] */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    /** [message thread] */
    void releaseResources() override;
    /** [audio thread] */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& request) override;

    bool open (const juce::File& file, juce::String* errorText = nullptr) override;
    void close() override;
    bool canOpen (const juce::File& file) override;
    RecordingInfo getFileInfo() override;
    SRFile* getCurrentFile() override;
    void start() override;
    void stop() override;
    bool isPlaying() override;
    void setTrimStart (double seconds) override;
    double getTrimStart() override;
    void setTrimEnd (double seconds) override;
    double getTrimEnd() override;
    double getCurrentPosition() override;
    void setPosition (double seconds) override;
    double getLengthInSeconds() override;
    juce::int64 getTotalLength() override;
    void setGain (float gain) override;
    float getGain() override;
    void exportToFile (int formatCode, bool eqEnabled) override;
    void setRotation (double roll, double pitch, double yaw) override;
    void setCustomMicrophones (double leftAzimuth,
                               double leftElevation,
                               double rightAzimuth,
                               double rightElevation) override;
    void setSpatialEqEnabled (bool enabled) override;
    bool isSpatialEqEnabled() override;

    /** Forwards the transport's change messages synchronously to this player's listeners. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Makes the recording at this path the current one, stopped at its start with the trim range
        covering all of it; an empty, missing, folder or refused path leaves no current recording
        and returns false. Never throws. [message thread] */
    bool loadFile (const juce::File& file);

    /** Where the export asks the user for its destination and reports failures; until one is set,
        exportToFile does nothing. The user interface installs its dialogs here. [message thread] */
    void setExportDialogs (ExportDialogs* dialogs) noexcept { exportDialogs = dialogs; }

    /** The rendering half of the export, for a destination already chosen. [message thread] */
    JobOutcome exportRangeTo (const juce::File& destination, int formatCode, bool eqEnabled);

    /** The file name the export proposes: the recording's name and the suffix of the format code. */
    static juce::String exportFileNameFor (const juce::File& recording, int formatCode);

private:
    void releaseCurrentFile();
    void moveTransportTo (double seconds); // [message thread]
    void deliverPendingFrames (const juce::AudioSourceChannelInfo& request, int& delivered);

    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::AudioTransportSource transport;
    std::unique_ptr<SRFile> currentFile;
    std::atomic<bool> fileLoaded { false };
    juce::AudioBuffer<float> scratchBuffer { 6, 2048 };
    std::atomic<bool> eqEnabled { false };
    std::atomic<double> trimStart { 0.0 };
    std::atomic<double> trimEnd { 0.0 };
    double deviceSampleRate = 44100.0; // written by prepareToPlay, before the device's first callback

    /** Channels the decoder reported for the block whose last frames wait in the output block.
        [audio thread] */
    int pendingChannels = 0;

    /** Held by the device callback for its whole run and by loadFile while it swaps recordings. */
    juce::CriticalSection callbackLock;

    /** The transport's read position is a plain field of JUCE's reader source: the device callback
        holds this while it reads and moves it, the message thread for each look at or move of it.
        The message thread's turns are a few instructions long, so the callback never waits long
        (and never for a file being opened, as it could with callbackLock). Taken after callbackLock. */
    juce::SpinLock positionLock;

    double transportSeconds(); // [message thread]

    ExportDialogs* exportDialogs = nullptr;

    JUCE_DECLARE_NON_COPYABLE (AudioPlayer)
};
