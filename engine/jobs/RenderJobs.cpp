/*
 * Renders a time range of a recording to a WAV file, or converts a whole Ambisonics recording to
 * another channel format. Both jobs turn away requests they cannot serve before creating a file,
 * then pause audio rendering, open a PendingWavFile, run a ChunkPipeline and let finishJob settle
 * the outcome. Samples arrive one array per channel, are interleaved into blocks of
 * decodeBlockSize frames for the decoder or converter, and are split into channels again for the
 * writer. An export that needs no decoding skips the blocks and is copied.
 */
#include "jobs/RenderJobs.h"

#include "dsp/BlockDecoder.h"
#include "dsp/DecoderKernels.h"
#include "jobs/JobPipeline.h"
#include "jobs/ParallelBinaural.h"

#include <cstring>
#include <vector>

namespace
{

// Codes without a case of their own become stereo. renderExport has already turned away negative
// and Ambisonics codes when it asks.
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

// The buffer needs at least inputFrameStride channels and a whole block of frames from firstFrame
// on. With a stride of 4, channel 1 of frame 2 lands at index 4 * 2 + 1 = 9.
void interleave (const juce::AudioBuffer<float>& buffer, int firstFrame, float* block)
{
    for (int c = 0; c < inputFrameStride; ++c)
    {
        const auto* in = buffer.getReadPointer (c, firstFrame);

        for (int f = 0; f < decodeBlockSize; ++f)
            block[inputFrameStride * f + c] = in[f];
    }
}

// The buffer decides how many channels are taken, and the stride only how far apart frames lie. A
// stereo buffer takes the first two samples of each frame and skips the rest, so it may not have
// more channels than the stride.
void deinterleave (const float* block, int stride, juce::AudioBuffer<float>& buffer, int firstFrame)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* out = buffer.getWritePointer (c, firstFrame);

        for (int f = 0; f < decodeBlockSize; ++f)
            out[f] = block[stride * f + c];
    }
}

/** The outcome of a job whose chunks have run: the file completed and moved into place, or why not.
    A stopped or failed job's file is removed when it goes. */
JobOutcome finishJob (ChunkRunEnd end, PendingWavFile& file)
{
    if (end == ChunkRunEnd::stopped)
        return JobOutcome::stopped();

    if (end == ChunkRunEnd::writeFailed)
        return JobOutcome::failed (file.writeFailed());

    // Reached only after a complete run, so a stopped or failed job never touches its destination.
    const auto finished = file.finish();
    return finished.isEmpty() ? JobOutcome::written() : JobOutcome::failed (finished);
}

/** Copies frames [start, start + totalFrames) of a recording into the file as the reader hands
    them over, unconverted: every sample comes out as it is stored, and frames past the recording's
    end are silence. */
ChunkRunEnd copySamples (juce::AudioFormatReader& reader, uint64_t start, uint64_t totalFrames, PendingWavFile& file)
{
    const int channels = (int) reader.numChannels;
    ChunkPipeline<IntegerSampleBuffer> pipeline (channels, channels);

    return pipeline.run (
        totalFrames,
        [&] (IntegerSampleBuffer& into, uint64_t first, int frames)
        {
            into.clear(); // what a failed read leaves is silence
            reader.read (into.getArrayOfWritePointers(), channels, (juce::int64) (start + first), frames, false);
        },
        [] (const IntegerSampleBuffer& read, IntegerSampleBuffer& written, int frames)
        { written.copyFrom (read, frames); },
        [&] (const IntegerSampleBuffer& from, int frames) { return file.write (from, frames); });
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
    // Fractions of a frame are cut off, so a range shorter than one frame can come out empty and
    // is then turned away below.
    const auto start = (uint64_t) (startSeconds * rate);
    const auto end = (uint64_t) (rate * endSeconds);

    // An Ambisonics format is what recordings come in, not a rendering to export to.
    if (formatCode < 0 || isAmbisonicsFormat (formatCode) || end <= start)
        return JobOutcome::nothingDone();

    // Asked before the file is opened, so a job started while the program quits creates nothing.
    if (jobsStopRequested())
        return JobOutcome::stopped();

    const auto length = end - start;
    // Whole blocks only: with 64-frame blocks, 1000 frames become 1063 / 64 = 16 blocks, or 1024
    // frames. The 24 extra frames are what follows the range in the recording, or silence past its
    // end. The metadata still gets the exact range.
    const auto totalFrames = (length + decodeBlockSize - 1) / decodeBlockSize * decodeBlockSize;

    // As in the device callback, so that the export renders what playback plays.
    const juce::ScopedNoDenormals noDenormals;
    // Declared before the tables and so destroyed after them: the previous coefficient set is back
    // before the pause ends.
    const ScopedAudioRenderingPause pause;
    const bool ambisonics = isAmbisonicsFormat (recording.info.format);
    // Optional because only an Ambisonics recording is decoded. Once filled, it restores the
    // previous set on whichever return is taken.
    std::optional<ScopedDecoderTables> tables;

    if (ambisonics)
        tables.emplace (rate);

    const bool surround = formatCode == SourceFormat::surround;
    const auto layout = surround ? juce::AudioChannelSet::create5point1() : juce::AudioChannelSet::stereo();
    const int outputChannels = ambisonics ? layout.size() : (int) reader.numChannels;

    PendingWavFile file (destination);
    const auto error =
        file.open (rate, layout, (int) reader.bitsPerSample, recording.createMetadata (formatCode, start, end));

    if (error.isNotEmpty())
        return JobOutcome::failed (error);

    // A recording that is not Ambisonics is copied as stored, unless it holds 32-bit integers,
    // which JUCE's writer can only store as floats (renderChunk converts those below).
    if (! ambisonics && reader.usesFloatingPointData == file.storesFloatingPoint())
        return finishJob (copySamples (reader, start, totalFrames, file), file);

    // Shared by successive calls of renderChunk without a lock, since the pipeline calls the
    // renderer on this thread only.
    float inputBlock[inputBlockFloats] = {};
    float outputBlock[outputBlockFloats] = {};
    const int mode = outputModeForExport (formatCode);

    // Binaural, by far the costliest rendering, runs on several threads (see the renderer).
    constexpr int chunkBlocks = jobChunkFrames / decodeBlockSize;
    constexpr int history = ParallelBinauralRenderer::historyBlocks;
    constexpr auto inputFloats = (size_t) inputBlockFloats;
    std::unique_ptr<ParallelBinauralRenderer> binaural;
    std::vector<float> preparedBlocks, renderedBlocks;

    if (ambisonics && mode == OutputMode::binaural)
    {
        binaural = std::make_unique<ParallelBinauralRenderer> (rate);
        // Room for the history followed by a full chunk. The zeros are the silence that the
        // renderer expects before the first block of the export.
        preparedBlocks.assign ((size_t) (history + chunkBlocks) * inputFloats, 0.0f);
        renderedBlocks.assign ((size_t) chunkBlocks * outputBlockFloats, 0.0f);
    }

    // frames is a multiple of decodeBlockSize, because totalFrames was rounded up to whole blocks
    // and a full chunk consists of whole blocks. The loops below therefore need no case for a
    // partial block.
    const auto renderChunk = [&] (const juce::AudioBuffer<float>& read, juce::AudioBuffer<float>& written, int frames)
    {
        if (! ambisonics) // a 32-bit integer recording, which the file stores as floats
        {
            // Both buffers have the recording's own channel count in this case, so each written
            // channel has a source.
            for (int c = 0; c < written.getNumChannels(); ++c)
                written.copyFrom (c, 0, read, c, 0, frames);

            return;
        }

        if (binaural == nullptr)
        {
            for (int first = 0; first < frames; first += decodeBlockSize)
            {
                // Our own blocks: the recording's keep frames that wait for the device.
                interleave (read, first, inputBlock);
                decodeRecordingBlock (recording.info, inputBlock, outputBlock, eqEnabled, mode);
                deinterleave (outputBlock, outputFrameStride, written, first);
            }

            return;
        }

        const int blocks = frames / decodeBlockSize;

        for (int b = 0; b < blocks; ++b)
        {
            // The first `history` slots hold the blocks before this chunk. With a history of 8 and
            // chunks of 1024 blocks, block 0 goes into slot 8 and block 1023 into slot 1031; the
            // move at the end brings slots 1024 to 1031 down to 0 to 7 for the next chunk.
            auto* block = preparedBlocks.data() + (size_t) (history + b) * inputFloats;
            interleave (read, b * decodeBlockSize, block);
            prepareBlock (recording.info, block, eqEnabled, mode);
        }

        // Returns only when the shares are done, so the prepared blocks may be moved and the
        // rendered ones read straight after it.
        binaural->render (preparedBlocks.data(), blocks, renderedBlocks.data());

        for (int b = 0; b < blocks; ++b)
            deinterleave (renderedBlocks.data() + (size_t) b * outputBlockFloats,
                          outputFrameStride,
                          written,
                          b * decodeBlockSize);

        // The last blocks of this chunk come before the next one. Only the last chunk is shorter.
        if (blocks >= history)
            std::memmove (preparedBlocks.data(),
                          preparedBlocks.data() + (size_t) blocks * inputFloats,
                          (size_t) history * inputFloats * sizeof (float));
    };

    // The decoder reads four channels whatever the recording holds; those it lacks are silent, as
    // in playback (JUCE's reader would fill them with copies of the last one).
    const int recordingChannels = (int) reader.numChannels;
    // A stereo recording gets 4 channels here, of which 2 and 3 are blanked after each read. One
    // with more than 4 is read in full, but interleave takes only the first 4.
    const int readChannels = ambisonics ? juce::jmax (recordingChannels, inputFrameStride) : recordingChannels;
    ChunkPipeline<juce::AudioBuffer<float>> pipeline (readChannels, outputChannels);
    const auto runEnd = pipeline.run (
        totalFrames,
        [&] (juce::AudioBuffer<float>& into, uint64_t first, int frames)
        {
            // Clearing first means a failed read leaves silence instead of an earlier chunk, since
            // the two read buffers are used in turn.
            into.clear();
            reader.read (&into, 0, frames, (juce::int64) (start + first), true, true);

            // Has to follow the read, which would otherwise put its copies back into these
            // channels.
            for (int c = recordingChannels; c < readChannels; ++c)
                into.clear (c, 0, frames);
        },
        renderChunk,
        [&] (const juce::AudioBuffer<float>& from, int frames) { return file.write (from, frames); });

    return finishJob (runEnd, file);
}

//==============================================================================
namespace
{
constexpr int bFormatChannels = inputFrameStride; // W, X, Y, Z in either order
// A gain of 3 dB, slightly less than the square root of two (1.4142136). Exchanging one for the
// other changes the W samples of converted files.
constexpr float fuMaToAmbiXW = 1.4125376f;
// Used for W alone in convertAFormatToAmbiX; the other three channels go out as plain sums and
// differences.
constexpr float capsuleGain = 0.40831938f;

enum class Conversion
{
    ambiXToFuMa,
    fuMaToAmbiX,
    aFormatToFuMa,
    aFormatToAmbiX,
};

// Other pairs, equal formats among them, give nullopt, and convertRecording then does nothing.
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

    for (int f = 0; f < decodeBlockSize; ++f)
    {
        const auto* in = input + inputFrameStride * f;
        auto* out = output + inputFrameStride * f;
        const auto a = in[0], b = in[1], c = in[2], d = in[3];
        float x = 0, y = 0, z = 0;

        // The matrices are turns of one another, which helps to check a sign. Against upright,
        // upsideDown negates y and z. Endfire keeps y, takes upright's z as its x and the negated
        // upright x as its z; the default case is endfire with y and z negated.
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
            default:
                y = -a + b - c + d;
                z = a + b - c - d;
                x = a - b - c + d;
                break;
        }

        // With a = 1 and the others 0, upright gives x = y = z = 1 and W = 1.4125376 * 0.40831938,
        // about 0.577. Four equal capsules cancel in x, y and z and leave only W.
        out[0] = ((a + b + c + d) * fuMaToAmbiXW) * capsuleGain;
        out[1] = y;
        out[2] = z;
        out[3] = x;
    }
}

// input and output must be separate blocks, because channels change places while they are copied.
void convertBlock (Conversion conversion, const float* input, float* output, int micPosition)
{
    switch (conversion)
    {
        case Conversion::ambiXToFuMa:
            convertAmbiXToFuMa (input, output);
            break;
        case Conversion::fuMaToAmbiX:
            for (int f = 0; f < decodeBlockSize; ++f)
            {
                const auto* in = input + inputFrameStride * f;
                auto* out = output + inputFrameStride * f;
                // The frame (1, 2, 3, 4) becomes (1.4125376, 3, 4, 2). Done in place, the last
                // line would read a 3 where X had been 2.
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
    std::unique_ptr<SRFile> opened;

    try
    {
        // Only std::runtime_error is turned into an outcome; another exception reaches the caller.
        opened = std::make_unique<SRFile> (source);
    }
    catch (const std::runtime_error&)
    {
        return JobOutcome::nothingDone(); // not there, or not a regular file
    }

    const auto& recording = *opened;

    if (recording.reader == nullptr)
        return JobOutcome::nothingDone();

    const auto conversion = conversionFor (recording.info.format, targetFormat);

    if (! conversion.has_value())
        return JobOutcome::nothingDone();

    auto& reader = *recording.reader;
    // A negative length would become a huge unsigned count, hence the clamp. With zero frames the
    // pipeline runs no chunk and the file is finished without samples.
    const auto frameCount = (uint64_t) juce::jmax ((juce::int64) 0, reader.lengthInSamples);
    const auto totalFrames = (frameCount + decodeBlockSize - 1) / decodeBlockSize * decodeBlockSize;
    // For the metadata only: it comes from the recording's duration, not from the count padded to
    // whole blocks.
    const auto endSample = (uint64_t) (recording.info.duration * recording.info.sampleRate);

    if (jobsStopRequested())
        return JobOutcome::stopped();

    const juce::ScopedNoDenormals noDenormals; // as playback and the export
    const ScopedAudioRenderingPause pause;
    // Destroyed before the pause, as in renderExport, so the earlier set is back when rendering
    // resumes.
    const ScopedDecoderTables tables (recording.info.sampleRate);

    PendingWavFile file (destination);
    const auto error = file.open (recording.info.sampleRate,
                                  juce::AudioChannelSet::quadraphonic(),
                                  (int) reader.bitsPerSample,
                                  recording.createMetadata (targetFormat, 0, endSample));

    if (error.isNotEmpty())
        return JobOutcome::failed (error);

    float inputBlock[inputBlockFloats] = {};
    // As large as the input block, since a converted frame has four channels too. It starts zeroed
    // because convertAFormatToAmbiX leaves it untouched when no matrix applies.
    float outputBlock[inputBlockFloats] = {};

    ChunkPipeline<juce::AudioBuffer<float>> pipeline (bFormatChannels, bFormatChannels);
    const auto runEnd = pipeline.run (
        totalFrames,
        [&] (juce::AudioBuffer<float>& into, uint64_t first, int frames)
        {
            into.clear();
            reader.read (&into, 0, frames, (juce::int64) first, true, true);
        },
        [&] (const juce::AudioBuffer<float>& read, juce::AudioBuffer<float>& written, int frames)
        {
            for (int first = 0; first < frames; first += decodeBlockSize)
            {
                interleave (read, first, inputBlock);
                convertBlock (*conversion, inputBlock, outputBlock, recording.info.micPosition);
                // Runs in place on the converted block, after the conversion, so the EQ works on
                // the target's channel order.
                applySpatialEq (outputBlock, outputBlock, eqEnabled);
                // The stride is the input's here, because the converted block keeps the
                // four-channel layout and not that of a decoded output block.
                deinterleave (outputBlock, inputFrameStride, written, first);
            }
        },
        [&] (const juce::AudioBuffer<float>& from, int frames) { return file.write (from, frames); });

    return finishJob (runEnd, file);
}
