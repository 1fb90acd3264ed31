/*
 * Stands in for the audio hardware: a device type hands out output devices that follow the
 * framework's open, start, stop and close sequence but never ask their callback for a block of
 * audio. A test sets the list of names and those that refuse, and passes the type to code that
 * works with JUCE device types. Refusal shows only when a created device is opened, not when it is
 * created.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** An output device that opens (or refuses to) without touching any hardware. */
class FakeOutputDevice : public juce::AudioIODevice
{
public:
    FakeOutputDevice (const juce::String& deviceName, const juce::String& deviceTypeName, bool opensAtAll)
        : juce::AudioIODevice (deviceName, deviceTypeName)
        , opens (opensAtAll)
    {
    }

    /* Deleting a device that is still playing tells its callback that it stopped. */
    ~FakeOutputDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "1", "2", "3", "4", "5", "6" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 256; }

    /* By the framework's convention an empty string means success and other text is the error. A
       refusal leaves the stored values and the open flag untouched; otherwise rate and size are
       taken as given, without a check against the lists above. */
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int size) override
    {
        if (! opens)
            return "The R5-TX test output refuses to open";

        activeOutputs = outputs;
        sampleRate = rate;
        bufferSize = size;
        openFlag = true;
        return {};
    }

    void close() override
    {
        /* Stopping comes first, so the callback hears of it while isOpen() still answers true. */
        stop();
        openFlag = false;
    }

    bool isOpen() override { return openFlag; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        /* The callback is prepared before it is stored, so isPlaying() is still false during this
           call on a freshly opened device, while the rate and buffer size from open() can already
           be read. */
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }

    void stop() override
    {
        /* The pointer is cleared before the callback is told, so a stop() followed by close()
           notifies it once, not twice. */
        if (auto* c = std::exchange (callback, nullptr))
            c->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool opens;
    bool openFlag = false;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeOutputs;
    double sampleRate = 48000.0;
    int bufferSize = 256;
};

/** A device type with a list of outputs that the test sets; the devices named in refusing do not
    open. Named like the type the navigation bar lists. */
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeDeviceType (juce::StringArray outputNames,
                             juce::StringArray refusing = {},
                             const juce::String& name = "ALSA")
        : juce::AudioIODeviceType (name)
        , outputs (std::move (outputNames))
        , refusingOutputs (std::move (refusing))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : outputs;
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        /* JUCE uses -1 for "not in the list", which is also the answer for inputs and for a null
           device. */
        return asInput || device == nullptr ? -1 : outputs.indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        if (! outputs.contains (outputName))
            return nullptr;

        /* Refusing devices are counted too, since they are created and fail only in open();
           unknown names are not. The caller owns the returned object. */
        ++devicesCreated;
        return new FakeOutputDevice (outputName, getTypeName(), ! refusingOutputs.contains (outputName));
    }

    juce::StringArray outputs;
    /* Read when a device is created, so a later change does not affect devices that already exist. */
    juce::StringArray refusingOutputs;
    int devicesCreated = 0;
};
