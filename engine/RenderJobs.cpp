/*
 * Renders a time range of a recording to a new WAV file, or converts a whole ambisonic recording
 * between channel formats. Both jobs read a chunk of frames, interleave it block by block, run the
 * kernels, deinterleave the result and write it to a temporary file, which replaces the
 * destination once it is complete. The kernels take their coefficients from one installed set, so
 * a job swaps in the set of the recording's rate and puts the old one back while the rendering
 * pause still holds. Requests that do not apply end as "nothing done", and write errors end as a
 * failure with a message.
 */
#include "RenderJobs.h"

#include "BlockDecoder.h"
#include "DecoderKernels.h"
#include "WavChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr int blockFrames = decodeBlockSize;
constexpr int streamBufferBytes = 32768;

// The block loops step by blockFrames and copy whole blocks, so a chunk with a partial block at
// its end would make them run past the job buffers.
static_assert (jobChunkFrames % blockFrames == 0, "jobs render whole blocks");

/** Installs the coefficient set of a recording's rate for one job and puts back the set that was
    installed before on every exit, so that playback continues with the device's set. */
class ScopedDecoderTables
{
public:
    explicit ScopedDecoderTables (double recordingSampleRate)
        : previous (installedDecoderTables())
    {
        // The member initialiser has already saved the earlier set; loading first would save the
        // recording's own set instead.
        loadDecoderTablesForRate (recordingSampleRate);
    }

    ~ScopedDecoderTables() { reinstallDecoderTables (previous); }

private:
    InstalledDecoderTables previous;
};

/** A WAV file being written beside its destination; nothing reaches the destination unless
    finish() succeeds. */
class PendingWavFile
{
public:
    explicit PendingWavFile (const juce::File& destinationFile)
        : destination (destinationFile)
        , temporary (destinationFile, juce::TemporaryFile::useHiddenFile)
    {
    }

    /** Creates the writer; on failure says what failed. */
    juce::String open (double sampleRate,
                       const juce::AudioChannelSet& layout,
                       int bitsPerSample,
                       const juce::StringPairArray& metadata)
    {
        // Checked first so that a missing folder gets its own message and not a general write
        // error.
        if (! destination.getParentDirectory().isDirectory())
            return "The folder " + destination.getParentDirectory().getFullPathName() + " does not exist.";

        auto output = std::make_unique<juce::FileOutputStream> (temporary.getFile(), streamBufferBytes);

        if (! output->openedOk())
            return "Unable to write to " + destination.getParentDirectory().getFullPathName() + ": "
                   + output->getStatus().getErrorMessage();

        // Kept beside the writer because the writer's interface does not give access to the
        // stream's error status.
        stream = output.get();
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (output.get(), sampleRate, layout, bitsPerSample, metadata, 0));

        if (writer == nullptr)
        {
            // Without a writer the stream still belongs to output and is deleted on return, so the
            // raw pointer must not outlive it.
            stream = nullptr;
            return "A WAV file of " + juce::String (bitsPerSample) + "-bit audio cannot be written.";
        }

        output.release(); // the writer owns it
        // Kept as hex text until finish(), which adds the chunk once the writer has closed the
        // file.
        ixmlHexDump = metadata.getValue (WavChunks::iXMLKey, {});
        return {};
    }

    // Needs a successful open(). The stream buffers its output, so a disk error may show only in
    // its status, during a later call than the one that supplied the data.
    bool write (const juce::AudioBuffer<float>& buffer, int numFrames)
    {
        return writer->writeFromAudioSampleBuffer (buffer, 0, numFrames) && ! stream->getStatus().failed();
    }

    /** Completes the file and moves it into place. */
    juce::String finish()
    {
        // The order matters: flushing brings out errors still hidden in the buffer, and the status
        // has to be read before the writer is reset, because that deletes the stream. Afterwards
        // writer and stream are null, so neither write() nor finish() may be called again.
        writer->flush();
        const bool streamFailed = stream->getStatus().failed();
        writer.reset();
        stream = nullptr;

        if (streamFailed)
            return "Writing " + destination.getFileName() + " failed.";

        if (ixmlHexDump.isNotEmpty())
        {
            juce::MemoryBlock ixml;
            ixml.loadFromHexString (ixmlHexDump);

            // Works on the temporary file, so a failure here still leaves the destination as it
            // was.
            if (! WavChunks::appendChunk (temporary.getFile(), WavChunks::iXMLKey, ixml))
                return "Writing " + destination.getFileName() + " failed.";
        }

        if (! temporary.overwriteTargetFileWithTemporary())
            return "Unable to replace " + destination.getFullPathName() + ".";

        return {};
    }

    juce::String writeFailed() const { return "Writing " + destination.getFileName() + " failed."; }

private:
    juce::File destination;
    // Declared before the writer and therefore destroyed after it: when a job is abandoned, the
    // writer closes the file first and then the temporary file is deleted.
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream = nullptr; // owned by the writer
    juce::String ixmlHexDump;
};

// Maps the requested export format to the decoder's output mode; a code without a case of its own
// becomes stereo.
int outputModeForExport (int formatCode)
{
    switch (formatCode)
    {
        case SourceFormat::binaural:
            return OutputMode::binaural;
        case SourceFormat::surround:
            return OutputMode::surround;
        case SourceFormat::customStereo:
            return OutputMode::customStereo;
        default:
            return OutputMode::stereo;
    }
}

// Copies one block from separate channels into frame order: channel 2 of frame 3 lands at index 3
// * inputChannels + 2. The buffer needs at least inputChannels channels and a whole block of
// frames from firstFrame on.
void interleave (const juce::AudioBuffer<float>& buffer, int firstFrame, float* block)
{
    for (int c = 0; c < SRFile::inputChannels; ++c)
    {
        const auto* in = buffer.getReadPointer (c, firstFrame);

        for (int f = 0; f < blockFrames; ++f)
            block[SRFile::inputChannels * f + c] = in[f];
    }
}

// The buffer's channel count decides how many slots of each frame are taken, and stride skips the
// rest: a stereo buffer takes slots 0 and 1 of each frame. The stride must be at least the channel
// count.
void deinterleave (const float* block, int stride, juce::AudioBuffer<float>& buffer, int firstFrame)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* out = buffer.getWritePointer (c, firstFrame);

        for (int f = 0; f < blockFrames; ++f)
            out[f] = block[stride * f + c];
    }
}
} // namespace

//==============================================================================
JobOutcome renderExport (const SRFile& recording,
                         int formatCode,
                         bool eqEnabled,
                         double startSeconds,
                         double endSeconds,
                         const juce::File& destination)
{
    if (recording.reader == nullptr)
        return JobOutcome::nothingDone();

    auto& reader = *recording.reader;
    const auto rate = recording.info.sampleRate;
    // Fractions of a frame are cut off: 1.5 s at 48000 Hz is frame 72000. A range within one
    // frame, such as 0.00001 s to 0.00002 s, gives 0 for both ends and is rejected below.
    const auto start = (uint64_t) (startSeconds * rate);
    const auto end = (uint64_t) (rate * endSeconds);

    if (formatCode < SourceFormat::binaural || end <= start)
        return JobOutcome::nothingDone();

    const auto length = end - start;
    // Rounded up to whole blocks, as the decoder takes nothing smaller: one frame more than a
    // block becomes two blocks. The file can thus run up to blockFrames - 1 frames past end, while
    // the metadata is given the exact range.
    const auto totalFrames = (length + blockFrames - 1) / blockFrames * blockFrames;

    // Declared before the tables and so destroyed after them, which puts the earlier coefficient
    // set back before the pause object goes.
    const ScopedAudioRenderingPause pause;
    const bool ambisonics = isAmbisonicsFormat (recording.info.format);
    std::optional<ScopedDecoderTables> tables;

    if (ambisonics)
        tables.emplace (rate);

    const bool surround = formatCode == SourceFormat::surround;
    const auto layout = surround ? juce::AudioChannelSet::create5point1() : juce::AudioChannelSet::stereo();
    // Decoded audio has the layout's 2 or 6 channels; other recordings are copied with the
    // channels they have.
    const int outputChannels = ambisonics ? layout.size() : (int) reader.numChannels;

    PendingWavFile file (destination);
    const auto error =
        file.open (rate, layout, (int) reader.bitsPerSample, recording.createMetadata (formatCode, start, end));

    if (error.isNotEmpty())
        return JobOutcome::failed (error);

    juce::AudioBuffer<float> readBuffer ((int) reader.numChannels, jobChunkFrames);
    juce::AudioBuffer<float> writeBuffer (outputChannels, jobChunkFrames);
    float inputBlock[blockFrames * SRFile::inputChannels] = {};
    float outputBlock[blockFrames * SRFile::outputSlots] = {};
    const int mode = outputModeForExport (formatCode);

    for (uint64_t done = 0; done < totalFrames; done += (uint64_t) jobChunkFrames)
    {
        const auto frames = (int) std::min<uint64_t> ((uint64_t) jobChunkFrames, totalFrames - done);
        readBuffer.clear();
        reader.read (&readBuffer, 0, frames, (juce::int64) (start + done), true, true);

        // Recordings that are not ambisonic are copied as they are: the equaliser flag and the
        // output mode have no effect on them.
        if (! ambisonics)
        {
            // Returning early destroys the pending file without finish(), so an existing
            // destination keeps its content.
            if (! file.write (readBuffer, frames))
                return JobOutcome::failed (file.writeFailed());

            continue;
        }

        for (int first = 0; first < frames; first += blockFrames)
        {
            interleave (readBuffer, first, inputBlock);
            // Our own blocks: the recording's keep frames that wait for the device.
            decodeRecordingBlock (recording.info, inputBlock, outputBlock, eqEnabled, mode);
            deinterleave (outputBlock, SRFile::outputSlots, writeBuffer, first);
        }

        if (! file.write (writeBuffer, frames))
            return JobOutcome::failed (file.writeFailed());
    }

    const auto finished = file.finish();
    return finished.isEmpty() ? JobOutcome::written() : JobOutcome::failed (finished);
}

//==============================================================================
namespace
{
// The two W factors are 3 dB down and 3 dB up and cancel each other: 0.70794576 * 1.4125376 is 1
// to within float precision, so converting there and back keeps the level of W.
constexpr float ambiXToFuMaW = 0.70794576f;
constexpr float fuMaToAmbiXW = 1.4125376f;
constexpr float capsuleGain = 0.40831938f;

enum class Conversion
{
    ambiXToFuMa,
    fuMaToAmbiX,
    aFormatToFuMa,
    aFormatToAmbiX,
};

// Only these four pairs can be converted. Any other pair, including a format to itself, gives
// nullopt, and convertRecording() then does nothing.
std::optional<Conversion> conversionFor (int sourceFormat, int target)
{
    if (sourceFormat == SourceFormat::ambiX && target == SourceFormat::fuMa)
        return Conversion::ambiXToFuMa;
    if (sourceFormat == SourceFormat::fuMa && target == SourceFormat::ambiX)
        return Conversion::fuMaToAmbiX;
    if (sourceFormat == SourceFormat::ambisonicsA && target == SourceFormat::fuMa)
        return Conversion::aFormatToFuMa;
    if (sourceFormat == SourceFormat::ambisonicsA && target == SourceFormat::ambiX)
        return Conversion::aFormatToAmbiX;
    return std::nullopt;
}

/** A-format to AmbiX: the FuMa capsule matrix with W raised by 3 dB, stored W, Y, Z, X. */
void convertAFormatToAmbiX (const float* input, float* output, int micPosition)
{
    if (micPosition < MicPosition::upright || micPosition > MicPosition::endfireInvert)
        return; // no matrix applies: the output block keeps what it holds

    for (int f = 0; f < blockFrames; ++f)
    {
        const auto* in = input + 4 * f;
        auto* out = output + 4 * f;
        const auto a = in[0], b = in[1], c = in[2], d = in[3];
        float x = 0, y = 0, z = 0;

        // The positions differ only in signs and in which sum feeds which axis. Upside down
        // negates the upright y and z and keeps x. Endfire takes the upright z as x and the
        // negated upright x as z; its inverted form negates y and z of that.
        switch (micPosition)
        {
            case MicPosition::upright:
                y = a - b + c - d;
                z = a - b - c + d;
                x = a + b - c - d;
                break;
            case MicPosition::upsideDown:
                y = -a + b - c + d;
                z = -a + b + c - d;
                x = a + b - c - d;
                break;
            case MicPosition::endfire:
                y = a - b + c - d;
                z = -a - b + c + d;
                x = a - b - c + d;
                break;
            // The range check above leaves only endfireInvert for this case.
            default:
                y = -a + b - c + d;
                z = a + b - c - d;
                x = a - b - c + d;
                break;
        }

        // Only W is scaled. With 0.1 on all four capsules the sum is 0.4 and W is about 0.231,
        // while x, y and z cancel to 0.
        out[0] = ((a + b + c + d) * fuMaToAmbiXW) * capsuleGain;
        out[1] = y;
        out[2] = z;
        out[3] = x;
    }
}

// Input and output must be separate blocks: the reordering cases write output channels before they
// have read all the input channels of the frame, so working in place would overwrite samples still
// needed.
void convertBlock (Conversion conversion, const float* input, float* output, int micPosition)
{
    switch (conversion)
    {
        case Conversion::ambiXToFuMa:
            for (int f = 0; f < blockFrames; ++f)
            {
                const auto* in = input + 4 * f;
                auto* out = output + 4 * f;
                // AmbiX holds W, Y, Z, X and FuMa holds W, X, Y, Z: an input frame of 1, 0.2, 0.3,
                // 0.4 becomes about 0.708, 0.4, 0.2, 0.3.
                out[0] = in[0] * ambiXToFuMaW;
                out[1] = in[3];
                out[2] = in[1];
                out[3] = in[2];
            }
            break;
        case Conversion::fuMaToAmbiX:
            for (int f = 0; f < blockFrames; ++f)
            {
                const auto* in = input + 4 * f;
                auto* out = output + 4 * f;
                // The inverse of the case above: W is raised again and X moves from second place
                // to last.
                out[0] = in[0] * fuMaToAmbiXW;
                out[1] = in[2];
                out[2] = in[3];
                out[3] = in[1];
            }
            break;
        case Conversion::aFormatToFuMa:
            convertAFormatToBFormat (input, output, micPosition);
            break;
        case Conversion::aFormatToAmbiX:
            convertAFormatToAmbiX (input, output, micPosition);
            break;
    }
}
} // namespace

JobOutcome convertRecording (const juce::File& source, int targetFormat, bool eqEnabled, const juce::File& destination)
{
    if (source.getFullPathName().isEmpty() || ! source.existsAsFile())
        return JobOutcome::nothingDone();

    std::unique_ptr<SRFile> opened;

    try
    {
        opened = std::make_unique<SRFile> (source);
    }
    catch (const std::runtime_error&)
    {
        return JobOutcome::nothingDone(); // gone since it was tested
    }

    const auto& recording = *opened;

    if (recording.reader == nullptr)
        return JobOutcome::nothingDone();

    const auto conversion = conversionFor (recording.info.format, targetFormat);

    if (! conversion.has_value())
        return JobOutcome::nothingDone();

    auto& reader = *recording.reader;
    // A negative length would turn into a huge unsigned count, so it is raised to 0. With no
    // frames the loop is skipped and a WAV file without audio is still written.
    const auto frameCount = (uint64_t) juce::jmax ((juce::int64) 0, reader.lengthInSamples);
    const auto totalFrames = (frameCount + blockFrames - 1) / blockFrames * blockFrames;
    // Used for the metadata only; it comes from the stated duration and leaves out the frames
    // added by rounding up to whole blocks.
    const auto endSample = (uint64_t) (recording.info.duration * recording.info.sampleRate);

    const ScopedAudioRenderingPause pause;
    const ScopedDecoderTables tables (recording.info.sampleRate);

    PendingWavFile file (destination);
    const auto error = file.open (recording.info.sampleRate,
                                  juce::AudioChannelSet::quadraphonic(),
                                  (int) reader.bitsPerSample,
                                  recording.createMetadata (targetFormat, 0, endSample));

    if (error.isNotEmpty())
        return JobOutcome::failed (error);

    juce::AudioBuffer<float> buffer (SRFile::inputChannels, jobChunkFrames);
    float inputBlock[blockFrames * SRFile::inputChannels] = {};
    // Zeroed because convertAFormatToAmbiX() writes nothing for an unknown microphone position,
    // and the equaliser would then read uninitialised memory.
    float outputBlock[blockFrames * SRFile::inputChannels] = {};

    for (uint64_t done = 0; done < totalFrames; done += (uint64_t) jobChunkFrames)
    {
        const auto frames = (int) std::min<uint64_t> ((uint64_t) jobChunkFrames, totalFrames - done);
        // The buffer also receives the results, so it still holds the previous converted chunk
        // here. Frames past the recording's end are read as silence and fill up the last block.
        buffer.clear();
        reader.read (&buffer, 0, frames, (juce::int64) done, true, true);

        for (int first = 0; first < frames; first += blockFrames)
        {
            interleave (buffer, first, inputBlock);
            convertBlock (*conversion, inputBlock, outputBlock, recording.info.micPosition);
            // Runs after the conversion because its filters are meant for W and for the three
            // directional channels, not for capsule signals. W comes first in both target formats,
            // and the other three share one filter, so their order does not matter.
            applySpatialEq (outputBlock, outputBlock, eqEnabled);
            // Overwrites the frames that interleave() has just copied out; the later blocks of the
            // chunk are still unconverted input.
            deinterleave (outputBlock, SRFile::inputChannels, buffer, first);
        }

        if (! file.write (buffer, frames))
            return JobOutcome::failed (file.writeFailed());
    }

    const auto finished = file.finish();
    return finished.isEmpty() ? JobOutcome::written() : JobOutcome::failed (finished);
}
