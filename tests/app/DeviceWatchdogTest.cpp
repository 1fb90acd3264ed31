// The device watchdog against a device type of the test's own that behaves as the framework's ALSA
// devices do when the server behind them stalls or goes: the device's thread stops calling back and
// waits (two seconds, as snd_pcm_wait does there), then, unless it was asked to stop meanwhile, goes
// on into a write that would block for good. Closing a device while its thread is in there is what
// crashed the program. The watchdog must get the thread out first, close the device only then, open
// the same device again when it can, and tell the device manager's listeners.

#include "DeviceWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>

namespace
{
constexpr const char* deviceName = "Stand-in Out";
constexpr int blockFrames = 256;
constexpr double sampleRateHz = 48000.0;
constexpr int blockMilliseconds = 5;

// The framework's wait for room in the pcm, before it writes anyway.
constexpr int frameworkWaitMilliseconds = 2000;

// The watchdog notices after a second, the thread leaves at the end of its two-second wait; this
// leaves room for a loaded machine.
constexpr int recoveryMilliseconds = 10000;
constexpr int startMilliseconds = 5000;

/** What the stand-in server does, shared by the type and every device it makes. */
struct StandInServer
{
    std::atomic<bool> stalled { false }; // no device of it gets a block
    std::atomic<bool> gone { false }; // no device of it opens
    std::atomic<int> blocks { 0 };
    std::atomic<int> opens { 0 }, closes { 0 };
    std::atomic<int> stopRequestsSeen { 0 }; // requests that reached a device thread in its wait
    std::atomic<int> writesIntoStall { 0 }; // writes that would have blocked for good
    std::atomic<int> closedWhileInWrite { 0 }; // closes that would have freed the pcm under a write
};

class StandInDevice
    : public juce::AudioIODevice
    , private juce::Thread
{
public:
    StandInDevice (StandInServer& serverToUse, const juce::String& nameOfType)
        : juce::AudioIODevice (deviceName, nameOfType)
        , juce::Thread ("Stand-in device")
        , server (serverToUse)
    {
    }

    ~StandInDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRateHz }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockFrames }; }
    int getDefaultBufferSize() override { return blockFrames; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        close();
        if (server.gone.load())
            return lastError = "the server is gone";

        lastError.clear();
        opened = true;
        server.opens.fetch_add (1);
        startThread();
        return {};
    }

    void close() override
    {
        stop();
        if (! opened)
            return;

        // As the framework's close: a thread held in its write gets the pcm closed under it (here it
        // is let out, so that the test ends).
        signalThreadShouldExit();
        if (inWrite.load())
            server.closedWhileInWrite.fetch_add (1);
        closing = true;
        stopThread (-1);
        closing = false;
        opened = false;
        server.closes.fetch_add (1);
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        const juce::ScopedLock sl (callbackLock);
        callback = newCallback;
    }

    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock sl (callbackLock);
            std::swap (old, callback);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override
    {
        const juce::ScopedLock sl (callbackLock);
        return callback != nullptr;
    }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override { return blockFrames; }
    double getCurrentSampleRate() override { return sampleRateHz; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void run() override
    {
        juce::AudioBuffer<float> buffer (2, blockFrames);

        while (! threadShouldExit())
        {
            {
                const juce::ScopedLock sl (callbackLock);
                if (callback != nullptr)
                    callback->audioDeviceIOCallbackWithContext (nullptr,
                                                                0,
                                                                buffer.getArrayOfWritePointers(),
                                                                2,
                                                                blockFrames,
                                                                {});
            }

            if (! server.stalled.load())
            {
                server.blocks.fetch_add (1);
                sleep (blockMilliseconds);
                continue;
            }

            // The framework's wait: it ends when room comes or after two seconds, never early for a
            // stop request, which the thread looks at only afterwards.
            bool requestSeen = false;
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) frameworkWaitMilliseconds;
            while (server.stalled.load() && juce::Time::getMillisecondCounter() < end)
            {
                if (! requestSeen && threadShouldExit())
                {
                    requestSeen = true;
                    server.stopRequestsSeen.fetch_add (1);
                }
                sleep (blockMilliseconds);
            }

            if (threadShouldExit())
                return;

            if (server.stalled.load())
            {
                // The write that nobody drains.
                server.writesIntoStall.fetch_add (1);
                inWrite.store (true);
                while (server.stalled.load() && ! closing.load())
                    sleep (blockMilliseconds);
                inWrite.store (false);
            }
        }
    }

    StandInServer& server;
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr; // under callbackLock
    std::atomic<bool> inWrite { false }, closing { false };
    bool opened = false;
    juce::String lastError;
};

class StandInType : public juce::AudioIODeviceType
{
public:
    explicit StandInType (StandInServer& serverToUse)
        : juce::AudioIODeviceType (DeviceWatchdog::alsaTypeName) // the type whose threads it stops
        , server (serverToUse)
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray (deviceName);
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && ! asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return outputName == deviceName ? new StandInDevice (server, getTypeName()) : nullptr;
    }

private:
    StandInServer& server;
};

struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

bool runUntil (const std::function<bool()>& condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return true;
}

struct StallCase
{
    const char* name;
    bool serverReturns; // before the thread's wait ends: the watchdog opens the device again
};

void PrintTo (const StallCase& c, std::ostream* os)
{
    *os << c.name;
}

const StallCase stallCases[] = {
    { "ServerHeldUpThenBack", true },
    { "ServerGone", false },
};

class DeviceWatchdogTest : public ::testing::TestWithParam<StallCase>
{
protected:
    void SetUp() override
    {
        manager.addAudioDeviceType (std::make_unique<StandInType> (server));
        ASSERT_TRUE (manager.initialise (0, 2, nullptr, false).isEmpty());
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
        manager.addChangeListener (&changes);
    }

    void TearDown() override
    {
        server.stalled = false;
        manager.removeChangeListener (&changes);
    }

    bool blocksFlow (int milliseconds)
    {
        const auto before = server.blocks.load();
        return runUntil ([&] { return server.blocks.load() > before + 10; }, milliseconds);
    }

    StandInServer server;
    juce::AudioDeviceManager manager;
    ChangeCounter changes;
};
} // namespace

TEST_P (DeviceWatchdogTest, ClosesAStalledDeviceOnlyOnceItsThreadHasLeftAndOpensItAgainWhenItCan)
{
    const auto& c = GetParam();
    DeviceWatchdog watchdog (manager);
    ASSERT_TRUE (blocksFlow (startMilliseconds));

    server.gone = ! c.serverReturns;
    server.stalled = true;

    // The thread is asked to stop while it waits; a server that comes back then ends the wait.
    ASSERT_TRUE (runUntil ([&] { return server.stopRequestsSeen.load() > 0 || server.writesIntoStall.load() > 0; },
                           recoveryMilliseconds))
        << "the stalled device's thread was never asked to stop";
    if (c.serverReturns)
        server.stalled = false;

    const auto changesBefore = changes.changes;
    EXPECT_TRUE (runUntil ([&] { return server.closes.load() > 0; }, recoveryMilliseconds))
        << "the stalled device was never closed";
    EXPECT_EQ (server.writesIntoStall.load(), 0) << "the stop request came after the thread's wait had ended";
    EXPECT_EQ (server.closedWhileInWrite.load(), 0);
    EXPECT_TRUE (runUntil ([&] { return changes.changes > changesBefore; }, recoveryMilliseconds))
        << "the device manager's listeners were not told";

    if (c.serverReturns)
    {
        // Opened again by the watchdog: it plays on.
        EXPECT_EQ (server.opens.load(), 2);
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
        EXPECT_TRUE (manager.getCurrentAudioDevice()->isPlaying());
        EXPECT_TRUE (blocksFlow (startMilliseconds));
    }
    else
    {
        // Silent, and the device can be opened again once its server is back.
        EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
        server.gone = false;
        server.stalled = false;
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = deviceName;
        EXPECT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
        EXPECT_TRUE (blocksFlow (startMilliseconds));
    }
}

INSTANTIATE_TEST_SUITE_P (Stalls,
                          DeviceWatchdogTest,
                          ::testing::ValuesIn (stallCases),
                          [] (const ::testing::TestParamInfo<StallCase>& param)
                          { return std::string (param.param.name); });
