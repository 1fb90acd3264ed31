#include "DeviceWatchdog.h"

DeviceWatchdog::DeviceWatchdog (juce::AudioDeviceManager& managerToWatch)
    : juce::Thread ("Device watchdog")
    , manager (managerToWatch)
{
    manager.addAudioCallback (this);
    startThread();
}

DeviceWatchdog::~DeviceWatchdog()
{
    stopThread (-1);
    cancelPendingUpdate();
    stopTimer();

    // A device thread asked to stop may still be in its wait: the framework's close waits for it
    // (it closes the pcm under a thread only when that thread is inside a write).
    manager.removeAudioCallback (this);
}

void DeviceWatchdog::audioDeviceIOCallbackWithContext (const float* const*,
                                                       int,
                                                       float* const* outputChannelData,
                                                       int numOutputChannels,
                                                       int numSamples,
                                                       const juce::AudioIODeviceCallbackContext&)
{
    // The device manager adds what every callback after the first writes: this one adds nothing.
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);

    if (! deviceThreadKnown.load())
    {
        // Once per start, and only on the framework's own threads, where this reads the entry the
        // thread made when it began (on a driver's thread the lookup would allocate one).
        if (callsFromFrameworkThread.load())
            deviceThread.store (juce::Thread::getCurrentThread());
        deviceThreadKnown.store (true);
    }

    blocksRendered.fetch_add (1);
}

void DeviceWatchdog::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const juce::ScopedLock sl (deviceLock);
    callsFromFrameworkThread.store (device != nullptr && device->getTypeName() == alsaTypeName);
    deviceThread.store (nullptr);
    deviceThreadKnown.store (false);
    blocksAtLastCheck = blocksRendered.load();
    lastProgressMs = juce::Time::getMillisecondCounter();
    stopRequested.store (false);
    watching = true;
}

void DeviceWatchdog::audioDeviceStopped()
{
    {
        const juce::ScopedLock sl (deviceLock);
        watching = false;
        deviceThread.store (nullptr);
        stopRequested.store (false);
    }
    stopTimer();
}

void DeviceWatchdog::run()
{
    while (! threadShouldExit())
    {
        wait (watchIntervalMs);

        const juce::ScopedLock sl (deviceLock);
        if (! watching || stopRequested.load())
            continue;

        const auto now = juce::Time::getMillisecondCounter();
        const auto blocks = blocksRendered.load();
        if (blocks != blocksAtLastCheck)
        {
            blocksAtLastCheck = blocks;
            lastProgressMs = now;
            continue;
        }

        if (now - lastProgressMs < (juce::uint32) stallLimitMs)
            continue;

        // The device's thread leaves at its next look at this flag, before it writes again. Its
        // device cannot go meanwhile: that takes audioDeviceStopped, which waits for deviceLock.
        if (auto* thread = deviceThread.load())
            thread->signalThreadShouldExit();

        stopRequestedAtMs.store (now);
        stopRequested.store (true);
        triggerAsyncUpdate();
    }
}

void DeviceWatchdog::handleAsyncUpdate()
{
    if (! stopRequested.load())
        return;

    startTimer (closeCheckIntervalMs);
    closeOnceStopped();
}

void DeviceWatchdog::timerCallback()
{
    closeOnceStopped();
}

bool DeviceWatchdog::deviceThreadHasLeft() const
{
    auto* thread = deviceThread.load();
    return thread == nullptr || ! thread->isThreadRunning();
}

void DeviceWatchdog::closeOnceStopped()
{
    if (! stopRequested.load())
    {
        stopTimer();
        return;
    }

    // Only this thread deletes devices, so the device's thread object is still there.
    if (! deviceThreadHasLeft())
    {
        if (juce::Time::getMillisecondCounter() - stopRequestedAtMs.load() < (juce::uint32) leaveLimitMs)
            return;

        // Held inside the driver: closing would free the pcm under its write. It stays as it is.
        stopTimer();
        const juce::ScopedLock sl (deviceLock);
        watching = false;
        return;
    }

    stopTimer();
    stopRequested.store (false);

    manager.closeAudioDevice();

    const auto setup = manager.getAudioDeviceSetup();
    if (setup.outputDeviceName.isNotEmpty() || setup.inputDeviceName.isNotEmpty())
        manager.restartLastAudioDevice();
}
