#include "playback/AudioPlayer.h"

#include "dsp/BlockDecoder.h"
#include "dsp/DecoderKernels.h"

namespace
{
constexpr int scratchChannels = 6;

struct ExportCode
{
    int code;
    const char* suffix;
};

constexpr ExportCode exportSuffixes[] = {
    { SourceFormat::binaural, "_Binaural.wav" },
    { SourceFormat::surround, "_51ch.wav" },
    { SourceFormat::customStereo, "_CustomLR.wav" },
};

constexpr const char* defaultExportSuffix = "_Stereo.wav";
} // namespace

AudioPlayer::AudioPlayer()
{
    formatManager.registerBasicFormats();
    transport.addChangeListener (this);
}

AudioPlayer::~AudioPlayer()
{
    transport.removeChangeListener (this);
    transport.setSource (nullptr);
    readerSource.reset();
    currentFile.reset();
}

void AudioPlayer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    deviceSampleRate = sampleRate;
    transport.prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void AudioPlayer::releaseResources()
{
    transport.releaseResources();
}

//==============================================================================
void AudioPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& request)
{
    request.clearActiveBufferRegion();

    const juce::ScopedTryLock lock (callbackLock);

    if (! lock.isLocked() || currentFile == nullptr || ! fileLoaded.load() || readerSource == nullptr)
        return;

    auto& file = *currentFile;
    const juce::SpinLock::ScopedLockType position (positionLock);

    if ((double) transport.getNextReadPosition() >= trimEnd.load() * deviceSampleRate)
    {
        transport.setPosition (trimStart.load());
        return;
    }

    if (file.info.numChannels == 2 || file.info.numChannels == 6)
    {
        transport.getNextAudioBlock (request);
        return;
    }

    int delivered = 0;
    deliverPendingFrames (request, delivered);

    const int remaining = request.numSamples - delivered;

    if (remaining <= 0)
        return;

    const int blocks = (remaining + decodeBlockSize - 1) / decodeBlockSize;
    const int framesToRead = blocks * decodeBlockSize;

    // Only requests above the initial 2048 frames make the buffer grow.
    if (scratchBuffer.getNumSamples() < framesToRead)
        scratchBuffer.setSize (scratchChannels, framesToRead, false, false, true);

    transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&scratchBuffer, 0, framesToRead));

    auto& device = *request.buffer;
    const int deviceChannels = device.getNumChannels();
    auto* delegate = decoderDelegate.load();

    if (delegate == nullptr)
    {
        for (int c = 0; c < juce::jmin (deviceChannels, scratchChannels); ++c)
            device.copyFrom (c, request.startSample + delivered, scratchBuffer, c, 0, remaining);

        file.pendingFrames = 0;
        return;
    }

    const float* scratch[inputFrameStride];

    for (int c = 0; c < inputFrameStride; ++c)
        scratch[c] = scratchBuffer.getReadPointer (c);

    for (int b = 0; b < blocks; ++b)
    {
        const int first = b * decodeBlockSize;

        for (int f = 0; f < decodeBlockSize; ++f)
            for (int c = 0; c < inputFrameStride; ++c)
                file.inputBlock[inputFrameStride * f + c] = scratch[c][first + f];

        const int channels = delegate->decodeBlock (file, file.inputBlock, file.outputBlock, eqEnabled.load());
        const int frames = juce::jmin (decodeBlockSize, remaining - first);
        const int copied = juce::jmin (channels, deviceChannels);

        for (int c = 0; c < copied; ++c)
        {
            auto* out = device.getWritePointer (c, request.startSample + delivered + first);

            for (int f = 0; f < frames; ++f)
                out[f] = file.outputBlock[outputFrameStride * f + c];
        }

        pendingChannels = channels;
    }

    file.pendingFrames = framesToRead - remaining;
}

void AudioPlayer::deliverPendingFrames (const juce::AudioSourceChannelInfo& request, int& delivered)
{
    auto& file = *currentFile;
    delivered = juce::jmin (file.pendingFrames, request.numSamples);

    if (delivered <= 0)
        return;

    const int firstWaiting = decodeBlockSize - file.pendingFrames;
    const int copied = juce::jmin (pendingChannels, request.buffer->getNumChannels());

    for (int c = 0; c < copied; ++c)
    {
        auto* out = request.buffer->getWritePointer (c, request.startSample);

        for (int f = 0; f < delivered; ++f)
            out[f] = file.outputBlock[outputFrameStride * (firstWaiting + f) + c];
    }

    file.pendingFrames -= delivered;
}

//==============================================================================
bool AudioPlayer::loadFile (const juce::File& file)
{
    {
        const juce::ScopedLock lock (callbackLock);
        releaseCurrentFile();
    }

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    // Opening reads the file's header and metadata: done outside the lock, so the device callback
    // keeps running (silent) meanwhile.
    auto opened = std::make_unique<SRFile> (file);

    if (opened->reader == nullptr)
        return false;

    const juce::ScopedLock lock (callbackLock);
    currentFile = std::move (opened);
    readerSource = std::make_unique<juce::AudioFormatReaderSource> (currentFile->reader.get(), false);
    transport.setSource (readerSource.get(),
                         0,
                         nullptr,
                         currentFile->reader->sampleRate,
                         (int) currentFile->reader->numChannels);
    currentFile->pendingFrames = 0;
    trimStart.store (0.0);
    trimEnd.store (getLengthInSeconds());
    fileLoaded.store (true);
    return true;
}

void AudioPlayer::releaseCurrentFile()
{
    fileLoaded.store (false);
    transport.setSource (nullptr);
    readerSource.reset();
    currentFile.reset();
}

bool AudioPlayer::open (const juce::File& file, juce::String* errorText)
{
    for (int i = 0; i < formatManager.getNumKnownFormats(); ++i)
    {
        auto* format = formatManager.getKnownFormat (i);

        if (! format->canHandleFile (file))
            continue;

        auto stream = std::make_unique<juce::FileInputStream> (file);

        if (! stream->openedOk())
            continue;

        if (auto* reader = format->createReaderFor (stream.get(), true))
        {
            stream.release();
            auto source = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
            transport.setSource (source.get(), 0, nullptr, reader->sampleRate);
            readerSource = std::move (source);
            trimEnd.store (getLengthInSeconds());
            return true;
        }

        stream.release(); // the format deleted it
    }

    if (errorText != nullptr)
        *errorText = "Error opening audio file.";

    return false;
}

void AudioPlayer::close()
{
    if (transport.isPlaying())
        transport.stop();

    transport.setSource (nullptr);
    readerSource.reset();
}

bool AudioPlayer::canOpen (const juce::File& file)
{
    return formatManager.findFormatForFileExtension (file.getFileExtension()) != nullptr;
}

RecordingInfo AudioPlayer::getFileInfo()
{
    return currentFile != nullptr ? currentFile->info : RecordingInfo();
}

SRFile* AudioPlayer::getCurrentFile()
{
    return currentFile.get();
}

//==============================================================================
void AudioPlayer::start()
{
    if (readerSource != nullptr && ! transport.isPlaying())
        transport.start();
}

void AudioPlayer::stop()
{
    transport.stop();
}

bool AudioPlayer::isPlaying()
{
    return transport.isPlaying();
}

void AudioPlayer::setTrimStart (double seconds)
{
    if (seconds > trimEnd.load())
        return;

    trimStart.store (seconds);

    if (seconds > transportSeconds())
        moveTransportTo (seconds);
}

double AudioPlayer::getTrimStart()
{
    return trimStart.load();
}

void AudioPlayer::setTrimEnd (double seconds)
{
    if (trimStart.load() > seconds)
        return;

    trimEnd.store (seconds);

    if (transportSeconds() > seconds)
        moveTransportTo (seconds);
}

double AudioPlayer::getTrimEnd()
{
    return trimEnd.load();
}

double AudioPlayer::getCurrentPosition()
{
    return juce::jmin (transportSeconds(), getLengthInSeconds());
}

void AudioPlayer::setPosition (double seconds)
{
    moveTransportTo (seconds);
}

double AudioPlayer::transportSeconds()
{
    const juce::SpinLock::ScopedLockType position (positionLock);
    return transport.getCurrentPosition();
}

void AudioPlayer::moveTransportTo (double seconds)
{
    const juce::SpinLock::ScopedLockType position (positionLock);
    transport.setPosition (seconds);
}

double AudioPlayer::getLengthInSeconds()
{
    return readerSource != nullptr ? transport.getLengthInSeconds() : 0.0;
}

juce::int64 AudioPlayer::getTotalLength()
{
    return transport.getTotalLength();
}

void AudioPlayer::setGain (float gain)
{
    transport.setGain (gain);
}

float AudioPlayer::getGain()
{
    return transport.getGain();
}

//==============================================================================
void AudioPlayer::setRotation (double roll, double pitch, double yaw)
{
    if (currentFile != nullptr)
        startRotationRamp (rotationMatrixFor (roll, pitch, yaw), currentFile->info.sampleRate);
}

void AudioPlayer::setCustomMicrophones (double leftAzimuth,
                                        double leftElevation,
                                        double rightAzimuth,
                                        double rightElevation)
{
    if (currentFile != nullptr)
        startMicrophoneRamps (microphoneWeightsFor (leftAzimuth, leftElevation),
                              microphoneWeightsFor (rightAzimuth, rightElevation),
                              currentFile->info.sampleRate);
}

void AudioPlayer::setSpatialEqEnabled (bool enabled)
{
    eqEnabled.store (enabled);
}

bool AudioPlayer::isSpatialEqEnabled()
{
    return eqEnabled.load();
}

void AudioPlayer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendSynchronousChangeMessage();
}

//==============================================================================
juce::String AudioPlayer::exportFileNameFor (const juce::File& recording, int formatCode)
{
    const char* suffix = defaultExportSuffix;

    for (const auto& entry : exportSuffixes)
        if (entry.code == formatCode)
            suffix = entry.suffix;

    return recording.getFileNameWithoutExtension() + suffix;
}

void AudioPlayer::exportToFile (int formatCode, bool eqEnabledForExport)
{
    if (currentFile == nullptr || exportDialogs == nullptr)
        return;

    if (trimStart.load() == trimEnd.load())
    {
        exportDialogs->showError ("Error", "Unable to export zero-length file.");
        return;
    }

    const auto proposed = exportDialogs->defaultExportFolder().getChildFile (
        exportFileNameFor (juce::File (currentFile->info.path), formatCode));
    const auto destination = exportDialogs->chooseFileToSave ("Select a file", proposed, "*.wav;");

    if (! destination.has_value())
        return;

    const auto outcome = exportRangeTo (*destination, formatCode, eqEnabledForExport);

    if (outcome.kind == JobOutcome::Kind::failed)
        exportDialogs->showError ("Error", outcome.message);
}

JobOutcome AudioPlayer::exportRangeTo (const juce::File& destination, int formatCode, bool eqEnabledForExport)
{
    if (currentFile == nullptr)
        return JobOutcome::nothingDone();

    return renderExport (*currentFile, formatCode, eqEnabledForExport, trimStart.load(), trimEnd.load(), destination);
}
