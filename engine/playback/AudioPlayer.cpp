#include "playback/AudioPlayer.h"

#include "dsp/BlockDecoder.h"
#include "dsp/DecoderKernels.h"
#include "recording/RegularFile.h"

#include <cmath>

namespace
{
constexpr int scratchChannels = 6;
constexpr int initialScratchFrames = 2048;

// What open plays of a file: its first two channels (a mono file in both).
constexpr int openedChannels = 2;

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
    : scratchBuffer (scratchChannels, initialScratchFrames)
{
    scratchBuffer.clear();
    formatManager.registerBasicFormats();
    transport.addChangeListener (this);
}

AudioPlayer::~AudioPlayer()
{
    transport.removeChangeListener (this);
    transport.setSource (nullptr);
    resampledSource.reset();
    readerSource.reset();
    currentFile.reset();
}

void AudioPlayer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // The callback asks the transport for whole decoder blocks, so up to 63 frames more than the
    // device's request: the scratch buffer holds that much, and the rate conversion works in
    // pieces of that size. Requests up to the scratch buffer's initial size never allocate either.
    const int blocks = (juce::jmax (1, samplesPerBlockExpected) + decodeBlockSize - 1) / decodeBlockSize;
    const int largestRequest = juce::jmax (blocks * decodeBlockSize, initialScratchFrames);

    const juce::ScopedLock lock (callbackLock);
    deviceSampleRate = sampleRate;
    preparedFrames = largestRequest;

    if (scratchBuffer.getNumSamples() < largestRequest)
    {
        scratchBuffer.setSize (scratchChannels, largestRequest);
        scratchBuffer.clear();
    }

    transport.prepareToPlay (largestRequest, sampleRate);

    // Both are counted in device samples.
    totalLength.store (transport.getTotalLength());
    publishedPosition.store (transport.getNextReadPosition());
}

void AudioPlayer::releaseResources()
{
    const juce::ScopedLock lock (callbackLock);
    transport.releaseResources();
    preparedFrames = 0;
}

//==============================================================================
void AudioPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& request)
{
    // A filter tail decaying in silence would otherwise go subnormal and cost far more than sound.
    // The export and the conversion flush too, so that they render the same samples.
    const juce::ScopedNoDenormals noDenormals;
    request.clearActiveBufferRegion();

    const juce::ScopedTryLock lock (callbackLock);

    if (! lock.isLocked())
        return; // the message thread is changing the recording: this callback stays silent

    transport.setGain (requestedGain.load());

    if (currentFile == nullptr || ! fileLoaded.load() || readerSource == nullptr)
        return;

    auto& file = *currentFile;
    takeRequestedMove (file);

    if (wrapAtTrimEnd (file))
        return;

    if (sourceJustInstalled)
    {
        sourceJustInstalled = false;

        if (! transport.isPlaying())
        {
            // JUCE's transport does not forget, when a source is installed, that it was finishing
            // a block of the source before: it would fade in a block of this one. A frame that
            // nobody hears settles it, and the position goes back to where it was (the rate
            // conversion starting afresh there).
            const auto position = transport.getNextReadPosition();
            transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&scratchBuffer, 0, 1));
            transport.setNextReadPosition (position);
            return;
        }
    }

    if (file.info.numChannels == 2 || file.info.numChannels == 6)
        transport.getNextAudioBlock (request);
    else
        renderThroughDecoder (request, file);

    publishedPosition.store (transport.getNextReadPosition());
}

void AudioPlayer::takeRequestedMove (SRFile& file)
{
    auto move = requestedMove.load();

    if (move == noMove)
        return;

    transport.setNextReadPosition (move);
    file.pendingFrames = 0; // decoded before the move: they belong to the old position
    publishedPosition.store (transport.getNextReadPosition());

    // Published before the mailbox empties, so that the message thread, which looks at the mailbox
    // first, never sees the old position. A newer move posted meanwhile stays for the next callback.
    requestedMove.compare_exchange_strong (move, noMove);
}

bool AudioPlayer::wrapAtTrimEnd (SRFile& file)
{
    // The frames decoded ahead and still waiting lie before the read position: the end is reached
    // when the listener reaches it, so that no frame of the range goes unheard.
    const auto heard = transport.getNextReadPosition() - file.pendingFrames;
    const auto end = trimEnd.load() * deviceSampleRate;

    if ((double) heard < end)
        return false;

    // A trim end at the recording's end stops playback there rather than looping. JUCE's transport
    // sees its stream end only once its position is two frames past the last: it is left the
    // block that takes it there, and stops. The end is compared in whole frames: the length in
    // seconds times the rate can come back just below the length.
    const auto length = transport.getTotalLength();

    if (transport.isPlaying() && std::llround (end) >= length && heard <= length + 1)
        return false;

    transport.setPosition (trimStart.load());
    file.pendingFrames = 0;
    publishedPosition.store (transport.getNextReadPosition());
    return true;
}

void AudioPlayer::renderThroughDecoder (const juce::AudioSourceChannelInfo& request, SRFile& file)
{
    const int delivered = deliverPendingFrames (request, file);
    const int remaining = request.numSamples - delivered;

    if (remaining <= 0)
        return;

    const int blocks = (remaining + decodeBlockSize - 1) / decodeBlockSize;
    const int framesToRead = blocks * decodeBlockSize;

    // Only a request larger than prepareToPlay announced makes the buffer grow.
    if (scratchBuffer.getNumSamples() < framesToRead)
        scratchBuffer.setSize (scratchChannels, framesToRead, false, false, true);

    transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&scratchBuffer, 0, framesToRead));

    // The transport fills only the recording's own channels; a recording of one or three channels
    // tagged as Ambisonics would leave the rest as an earlier callback (or nobody) left them.
    for (int c = juce::jmax (0, file.info.numChannels); c < scratchChannels; ++c)
        scratchBuffer.clear (c, 0, framesToRead);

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

int AudioPlayer::deliverPendingFrames (const juce::AudioSourceChannelInfo& request, SRFile& file)
{
    const int delivered = juce::jmin (file.pendingFrames, request.numSamples);

    if (delivered <= 0)
        return 0;

    const int firstWaiting = decodeBlockSize - file.pendingFrames;
    const int copied = juce::jmin (pendingChannels, request.buffer->getNumChannels());

    for (int c = 0; c < copied; ++c)
    {
        auto* out = request.buffer->getWritePointer (c, request.startSample);

        for (int f = 0; f < delivered; ++f)
            out[f] = file.outputBlock[outputFrameStride * (firstWaiting + f) + c];
    }

    file.pendingFrames -= delivered;
    return delivered;
}

//==============================================================================
bool AudioPlayer::loadFile (const juce::File& file)
{
    {
        const juce::ScopedLock lock (callbackLock);
        releaseCurrentFile();
    }

    if (! isRegularFile (file))
        return false;

    // Opening reads the file's header and metadata: done outside the lock, so the device callback
    // keeps running (silent) meanwhile.
    auto opened = std::make_unique<SRFile> (file);

    if (opened->reader == nullptr)
        return false;

    auto source = std::make_unique<juce::AudioFormatReaderSource> (opened->reader.get(), false);
    const int channels = (int) opened->reader->numChannels;
    auto resampled = std::make_unique<ResampledSource> (*source, opened->reader->sampleRate, channels);

    prepareOutsideTheLock (*resampled);

    const juce::ScopedLock lock (callbackLock);
    currentFile = std::move (opened);
    readerSource = std::move (source);
    resampledSource = std::move (resampled);
    // No rate for the transport to correct (its channel count serves only that): the source is at
    // the device's rate already.
    transport.setSource (resampledSource.get());
    currentFile->pendingFrames = 0;
    pendingChannels = 0;
    installedSourceChanged();
    trimStart.store (0.0);
    trimEnd.store (getLengthInSeconds());
    fileLoaded.store (true);
    return true;
}

void AudioPlayer::prepareOutsideTheLock (ResampledSource& source) const
{
    // The conversion's filter is designed (and its buffers allocated) here, while the callback
    // plays on; the transport's own preparation of its new source then finds it ready. Before any
    // device has prepared the player, it counts in frames of the default rate, as JUCE's
    // transport does.
    source.prepareToPlay (preparedFrames > 0 ? preparedFrames : initialScratchFrames, deviceSampleRate);
}

void AudioPlayer::releaseCurrentFile()
{
    fileLoaded.store (false);
    transport.setSource (nullptr);
    resampledSource.reset();
    readerSource.reset();
    currentFile.reset();
    installedSourceChanged();
}

void AudioPlayer::installedSourceChanged()
{
    // A new source starts at its beginning, from silent filter memories, and a move asked for the
    // old one does not apply to it.
    clearDecoderMemories();
    requestedMove.store (noMove);
    publishedPosition.store (0);
    totalLength.store (transport.getTotalLength());
    sourceJustInstalled = true;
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
            auto resampled = std::make_unique<ResampledSource> (*source, reader->sampleRate, openedChannels);

            prepareOutsideTheLock (*resampled);

            const juce::ScopedLock lock (callbackLock);
            transport.setSource (resampled.get());
            resampledSource = std::move (resampled); // the one it replaces goes before its reader
            readerSource = std::move (source);
            installedSourceChanged();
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
    // Not under the lock: stopping waits for the callback to fade out.
    if (transport.isPlaying())
        transport.stop();

    const juce::ScopedLock lock (callbackLock);
    transport.setSource (nullptr);
    resampledSource.reset();
    readerSource.reset();
    installedSourceChanged();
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
    // The transport's start takes its own lock, which the callback holds while it renders: under
    // ours, the callback cannot be waiting for it (it outputs silence for this one turn instead).
    const juce::ScopedLock lock (callbackLock);

    if (readerSource != nullptr && ! transport.isPlaying())
        transport.start();
}

void AudioPlayer::stop()
{
    // Not under the lock: the transport waits for the callback to acknowledge.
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

    if (seconds > positionSeconds())
        requestMove (seconds);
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

    if (positionSeconds() > seconds)
        requestMove (seconds);
}

double AudioPlayer::getTrimEnd()
{
    return trimEnd.load();
}

double AudioPlayer::getCurrentPosition()
{
    return juce::jmin (positionSeconds(), getLengthInSeconds());
}

void AudioPlayer::setPosition (double seconds)
{
    requestMove (seconds);
}

double AudioPlayer::positionSeconds() const
{
    if (deviceSampleRate <= 0.0)
        return 0.0;

    const auto move = requestedMove.load();
    return (double) (move != noMove ? move : publishedPosition.load()) / deviceSampleRate;
}

void AudioPlayer::requestMove (double seconds)
{
    if (deviceSampleRate > 0.0)
        requestedMove.store ((juce::int64) (deviceSampleRate * seconds));
}

double AudioPlayer::getLengthInSeconds()
{
    if (readerSource == nullptr || deviceSampleRate <= 0.0)
        return 0.0;

    return (double) totalLength.load() / deviceSampleRate;
}

juce::int64 AudioPlayer::getTotalLength()
{
    return totalLength.load();
}

void AudioPlayer::setGain (float gain)
{
    requestedGain.store (gain);
}

float AudioPlayer::getGain()
{
    return requestedGain.load();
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
