#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

/** Lets go of an audio device that has stopped asking for blocks, before it can take the program
    down, and then tries the same device once more.

    Why: when the JACK server behind ALSA's default device goes away, the framework's ALSA thread
    waits two seconds (snd_pcm_wait) for room in the pcm, then writes anyway and blocks for good in
    a write that nobody drains. Closing the device after that point makes the framework close the
    pcm underneath the blocked write (its remedy for a suspended sound server), and the write then
    runs on freed memory inside libasound: the program crashed when it quit, or when another device
    was picked. So a watch thread of its own (not the message thread, which may be busy) notices a
    device that has gone stallLimitMs without a block and asks the device's thread to stop while
    that thread still sits in its two-second wait; the thread sees the request when the wait ends
    and leaves without writing. Once it has gone, the message thread closes the device, which is
    then safe, and opens the same setup again: a device that was only held up plays on, one that
    went away stays closed (the program is silent, and the navigation bar's menu can open another).
    The device manager tells its change listeners when the device stops.

    A device thread that does not leave within leaveLimitMs is held inside the driver (the request
    came after its wait had ended). Nothing in the program can free it: the framework's close would
    crash, and ending the thread by force aborts the program (the framework's thread entry swallows
    the unwinding). Such a device is left as it is: the program stays up and silent, but closing
    that device (quitting, picking another) still crashes inside libasound.

    It registers itself with the device manager as one more audio callback (writing silence), and
    must go before the device manager does.

    Threads: construction, destruction, audioDeviceAboutToStart, audioDeviceStopped, the update
    and the timer on the message thread; audioDeviceIOCallbackWithContext on the device's thread;
    the stall check on the watch thread. */
class DeviceWatchdog
    : public juce::AudioIODeviceCallback
    , private juce::Thread
    , private juce::AsyncUpdater
    , private juce::Timer
{
public:
    /** How long a started device may go without a block before it counts as gone: far above the
        period of any block size the framework offers (6144 frames at 44.1 kHz: 139 ms), and far
        enough below the framework's two-second wait in the ALSA thread that the stop request gets
        there while the thread still waits. */
    static constexpr int stallLimitMs = 1000;

    /** How often the watch thread looks. */
    static constexpr int watchIntervalMs = 50;

    /** How often the message thread looks whether a device asked to stop has done so. */
    static constexpr int closeCheckIntervalMs = 50;

    /** How long a device thread asked to stop may take to leave by itself: the framework's
        two-second wait, and room for a loaded machine. */
    static constexpr int leaveLimitMs = 3000;

    /** The device type whose devices call back from a framework thread that can be asked to stop. */
    static constexpr const char* alsaTypeName = "ALSA";

    explicit DeviceWatchdog (juce::AudioDeviceManager& managerToWatch); // [message thread]
    ~DeviceWatchdog() override; // [message thread]

    void
        audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                          int numInputChannels,
                                          float* const* outputChannelData,
                                          int numOutputChannels,
                                          int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override; // [audio thread]
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override; // [message thread]
    void audioDeviceStopped() override; // [message thread]

private:
    void run() override; // [watch thread]
    void handleAsyncUpdate() override; // [message thread]
    void timerCallback() override; // [message thread]
    void closeOnceStopped(); // [message thread]

    bool deviceThreadHasLeft() const; // [message thread]

    juce::AudioDeviceManager& manager;

    // Written on the audio thread for every block; read on the watch thread.
    std::atomic<juce::uint32> blocksRendered { 0 };

    // Whether the started device calls back from a framework thread (ALSA's): set on the message
    // thread before the device's first block, read on the audio thread.
    std::atomic<bool> callsFromFrameworkThread { false };

    // The framework thread that calls back, found on the first block after a start. Written on the
    // audio thread, cleared on the message thread under deviceLock when the device stops (before it
    // can be deleted); the watch thread uses it only under deviceLock, the message thread only
    // while the device is there (only the message thread deletes devices).
    std::atomic<juce::Thread*> deviceThread { nullptr };
    std::atomic<bool> deviceThreadKnown { false };

    // Guards the device's lifetime against the watch thread: the message thread clears watching
    // under it when the device stops, so the watch thread never touches a device that went.
    juce::CriticalSection deviceLock;
    bool watching = false; // under deviceLock
    juce::uint32 blocksAtLastCheck = 0; // under deviceLock
    juce::uint32 lastProgressMs = 0; // under deviceLock

    // Set on the watch thread when it has asked the device to stop (it then posts an update);
    // read and cleared on the message thread, which closes the device once its thread has gone.
    std::atomic<bool> stopRequested { false };
    std::atomic<juce::uint32> stopRequestedAtMs { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceWatchdog)
};
