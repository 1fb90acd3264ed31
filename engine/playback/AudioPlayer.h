#pragma once

#include "jobs/RenderJobs.h"
#include "playback/IMediaPlayer.h"
#include "playback/ResampledSource.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <limits>
#include <memory>

/** The playback engine: opens the selected recording, reads it through a transport whose source
    converts it to the device's rate (ResampledSource: a windowed-sinc conversion, or the recording
    itself at equal rates), loops inside the trim range, hands every block of a four-channel
    recording to the block decoder and passes two- and six-channel recordings straight through.

    Threads: every operation runs on the message thread except getNextAudioBlock, the device
    callback, which never waits for the message thread and never allocates (beyond growing the
    scratch buffer for a request larger than any prepareToPlay announced):
    - Everything that changes what the callback reads (the recording, the reader source, the rate
      conversion, the transport's source, its preparation, its start) happens under callbackLock,
      which the callback only tries: while the message thread holds it, that callback outputs
      silence. The transport's own lock is therefore only ever taken by the callback, or by the
      message thread while the callback is kept out. A new recording's conversion is designed
      before the lock is taken.
    - Whenever a source is installed or released, the message thread clears the decoder's filter
      memories under callbackLock too, so that nothing of one recording rings on into the next
      (not even while the next one waits to be started: the callback decodes its silence). The
      callback decodes only while it holds that lock, and the jobs, the state's only other users,
      run on the message thread: nothing else renders with the state meanwhile.
    - The play position reaches the message thread through publishedPosition, which the callback
      writes after each block; moves of the position (seeks, the trim range pulling it in) go the
      other way through the one-slot mailbox requestedMove, which the callback takes up at its
      start. Neither side waits for the other.
    - The callback flushes denormal numbers to zero, as the export and the conversion do, so that
      a decaying filter tail costs no more than sound and both give the same samples. */
class AudioPlayer
    : public IMediaPlayer
    , public juce::ChangeBroadcaster
    , public juce::ChangeListener
{
public:
    /** [message thread] */
    AudioPlayer();
    /** After the device callback has been removed. [message thread] */
    ~AudioPlayer() override;

    /** Prepares the transport for the largest request the callback makes of it: the device's block
        rounded up to whole decoder blocks, and at least the scratch buffer's 2048 frames.
        [message thread] */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    /** [message thread] */
    void releaseResources() override;
    /** Renders one device callback. [audio thread] */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& request) override;

    /** [message thread] */
    bool open (const juce::File& file, juce::String* errorText = nullptr) override;
    /** [message thread] */
    void close() override;
    /** [message thread] */
    bool canOpen (const juce::File& file) override;
    /** [message thread] */
    RecordingInfo getFileInfo() override;
    /** [message thread] */
    SRFile* getCurrentFile() override;
    /** [message thread] */
    void start() override;
    /** [message thread] */
    void stop() override;
    /** [message thread] */
    bool isPlaying() override;
    /** [message thread] */
    void setTrimStart (double seconds) override;
    /** [message thread] */
    double getTrimStart() override;
    /** [message thread] */
    void setTrimEnd (double seconds) override;
    /** [message thread] */
    double getTrimEnd() override;
    /** The position the callback last reached, or the one a move not yet taken up asked for.
        [message thread] */
    double getCurrentPosition() override;
    /** Takes effect at the start of the next device callback. [message thread] */
    void setPosition (double seconds) override;
    /** [message thread] */
    double getLengthInSeconds() override;
    /** [message thread] */
    juce::int64 getTotalLength() override;
    /** Takes effect at the start of the next device callback. [message thread] */
    void setGain (float gain) override;
    /** [message thread] */
    float getGain() override;
    /** [message thread] */
    void exportToFile (int formatCode, bool eqEnabled) override;
    /** [message thread] */
    void setRotation (double roll, double pitch, double yaw) override;
    /** [message thread] */
    void setCustomMicrophones (double leftAzimuth,
                               double leftElevation,
                               double rightAzimuth,
                               double rightElevation) override;
    /** [message thread] */
    void setSpatialEqEnabled (bool enabled) override;
    /** [message thread] */
    bool isSpatialEqEnabled() override;

    /** Forwards the transport's change messages synchronously to this player's listeners.
        [message thread] */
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

    /** The file name the export proposes: the recording's name and the suffix of the format code.
        [any thread] */
    static juce::String exportFileNameFor (const juce::File& recording, int formatCode);

private:
    static constexpr juce::int64 noMove = std::numeric_limits<juce::int64>::min();

    // The message thread's side. Each of these holds callbackLock for what it changes.
    void releaseCurrentFile();
    void installedSourceChanged();
    void requestMove (double seconds);
    double positionSeconds() const;
    /** Prepares a source not yet installed, without the lock. */
    void prepareOutsideTheLock (ResampledSource& source) const;

    // The device callback's side [audio thread, holding callbackLock].
    void takeRequestedMove (SRFile& file);
    bool wrapAtTrimEnd (SRFile& file);
    void renderThroughDecoder (const juce::AudioSourceChannelInfo& request, SRFile& file);
    int deliverPendingFrames (const juce::AudioSourceChannelInfo& request, SRFile& file);

    /** [message thread] */
    juce::AudioFormatManager formatManager;

    /** The recording's reader. Changed under callbackLock by the message thread, used by the
        callback through resampledSource. */
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;

    /** The source installed on the transport: readerSource at the device's rate. Changed under
        callbackLock by the message thread (prepared before, outside the lock), used by the
        callback. */
    std::unique_ptr<ResampledSource> resampledSource;

    /** Its position, source and preparation change only under callbackLock; the callback renders
        through it. Its playing flag is JUCE's own atomic. */
    juce::AudioTransportSource transport;

    /** Changed under callbackLock by the message thread, used by the callback. */
    std::unique_ptr<SRFile> currentFile;

    /** Written under callbackLock by the message thread, read by the callback. */
    std::atomic<bool> fileLoaded { false };

    /** Frames read from the transport before decoding. Sized by prepareToPlay under callbackLock;
        the callback grows it only for a request larger than prepared. */
    juce::AudioBuffer<float> scratchBuffer;

    /** Written by the message thread, read by the callback and the export. */
    std::atomic<bool> eqEnabled { false };
    std::atomic<double> trimStart { 0.0 };
    std::atomic<double> trimEnd { 0.0 };

    /** Written by prepareToPlay under callbackLock; read there by the callback. */
    double deviceSampleRate = 44100.0;

    /** The largest request the transport was prepared for; 0 while it is not prepared.
        [message thread] */
    int preparedFrames = 0;

    /** Channels the decoder reported for the block whose last frames wait in the output block.
        Reset under callbackLock by the message thread, otherwise the callback's own. */
    int pendingChannels = 0;

    /** Set under callbackLock when a source is installed, cleared by the next callback: JUCE's
        transport then still believes that it is finishing a block of its previous source, and the
        callback settles that before anything of the new source is heard. */
    bool sourceJustInstalled = false;

    /** Tried by the device callback, held by the message thread while it changes what the
        callback reads. Taken before the transport's own lock. */
    juce::CriticalSection callbackLock;

    /** The transport's read position in device samples: written by the callback after each block
        and by the message thread under callbackLock when it installs a source; read by the
        message thread. */
    std::atomic<juce::int64> publishedPosition { 0 };

    /** A move of the read position in device samples, or noMove: written by the message thread,
        taken up (and cleared) by the callback at its start. A newer move replaces an older one that
        has not been taken up yet. */
    std::atomic<juce::int64> requestedMove { noMove };

    /** The transport's total length in device samples: written under callbackLock by the message
        thread whenever the source or the device's rate changes; read by the message thread. */
    std::atomic<juce::int64> totalLength { 0 };

    /** Written by the message thread, handed to the transport by the callback at its start. */
    std::atomic<float> requestedGain { 1.0f };

    /** [message thread] */
    ExportDialogs* exportDialogs = nullptr;

    JUCE_DECLARE_NON_COPYABLE (AudioPlayer)
};
