/*
 * Builds WAV recordings for tests and reads them back. The fixture's fields become a string map of
 * metadata that JUCE's writer turns into chunks, and the samples follow in blocks. Chunks that the
 * writer does not produce are appended to the finished file on disk, so the writer has to be gone
 * by then. The remaining functions open a recording with its printed output captured, load its
 * samples, make repeatable noise and locate a chunk in raw bytes.
 */
#include "WavFixture.h"

#include "recording/SRFile.h"
#include "recording/WavChunks.h"

#include <gtest/gtest.h>

#include <cstring>

// The random UUID in the name gives each object a folder of its own, so tests running side by side
// do not share files.
TemporaryFolder::TemporaryFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("sonarium-test-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

juce::StringPairArray WavFixture::metadata() const
{
    juce::StringPairArray values;

    // One filled field is enough to set all five keys, the others with empty text. With none
    // filled no key is set at all.
    if (description.isNotEmpty() || originator.isNotEmpty() || originationDate.isNotEmpty()
        || originationTime.isNotEmpty() || codingHistory.isNotEmpty())
    {
        values.set (juce::WavAudioFormat::bwavDescription, description);
        values.set (juce::WavAudioFormat::bwavOriginator, originator);
        values.set (juce::WavAudioFormat::bwavOriginationDate, originationDate);
        values.set (juce::WavAudioFormat::bwavOriginationTime, originationTime);
        values.set (juce::WavAudioFormat::bwavCodingHistory, codingHistory);
    }

    if (! cues.empty())
    {
        values.set ("NumCuePoints", juce::String ((int) cues.size()));
        // Counts labelled cues only, so label keys stay consecutive while cue keys follow the
        // cue's index. With cues "", "A", "B", the second cue is Cue1 but its label is CueLabel0,
        // tied to it by the identifier.
        int labels = 0;

        for (size_t i = 0; i < cues.size(); ++i)
        {
            const auto prefix = "Cue" + juce::String ((int) i);
            values.set (prefix + "Identifier", juce::String (cues[i].identifier));
            values.set (prefix + "Offset", juce::String (cues[i].offset));

            if (! cues[i].label.empty())
            {
                const auto labelPrefix = "CueLabel" + juce::String (labels++);
                values.set (labelPrefix + "Identifier", juce::String (cues[i].identifier));
                values.set (labelPrefix + "Text", juce::String::fromUTF8 (cues[i].label.c_str()));
            }
        }

        if (labels > 0)
            values.set ("NumCueLabels", juce::String (labels));
    }

    return values;
}

juce::File WavFixture::writeTo (const juce::File& destination) const
{
    // JUCE's output stream starts at the end of an existing file, so an old one has to go first.
    destination.deleteFile();

    {
        auto stream = std::make_unique<juce::FileOutputStream> (destination);
        EXPECT_TRUE (stream->openedOk()) << destination.getFullPathName();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, metadata(), 0));
        EXPECT_NE (writer, nullptr);

        // On failure the writer has not taken the stream, so the unique_ptr still deletes it on
        // this return.
        if (writer == nullptr)
            return destination;

        // The writer now owns the stream and deletes it; keeping it here too would delete it
        // twice.
        stream.release();

        constexpr int chunkFrames = 4096;
        juce::AudioBuffer<float> buffer (numChannels, chunkFrames);

        for (juce::int64 start = 0; start < numFrames; start += chunkFrames)
        {
            // The last block may be short: 4800 frames are written as 4096 and then 704.
            const auto frames = (int) juce::jmin ((juce::int64) chunkFrames, numFrames - start);
            buffer.clear();

            if (signal)
                for (int c = 0; c < numChannels; ++c)
                    for (int f = 0; f < frames; ++f)
                        buffer.setSample (c, f, signal (c, start + f));

            EXPECT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, frames));
        }
    }

    // The writer went out of scope above, which completed the header and closed the file;
    // appending earlier would work on an unfinished file.
    if (ixml.has_value())
    {
        EXPECT_TRUE (WavChunks::appendChunk (destination, "iXML", juce::MemoryBlock (ixml->data(), ixml->size())));
    }

    for (const auto& [id, bytes] : appendedChunks)
    {
        EXPECT_TRUE (WavChunks::appendChunk (destination, id.c_str(), juce::MemoryBlock (bytes.data(), bytes.size())));
    }

    return destination;
}

juce::String recorderCodingHistory (const juce::String& recMode, const juce::String& micPosition)
{
    return "A=PCM,F=48000,W=24,M=multi ,T=R5-TX;Rec Mode=" + recMode + ";  Mic Position=" + micPosition + ";\r\n";
}

juce::AudioBuffer<float> readAllSamples (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return buffer;
}

std::unique_ptr<SRFile> openRecording (const juce::File& file, std::string* printed)
{
    std::unique_ptr<SRFile> opened;
    testing::internal::CaptureStdout();

    try
    {
        opened = std::make_unique<SRFile> (file);
    }
    catch (...)
    {
        // GoogleTest allows one stdout capture at a time, so this one must end before the
        // exception leaves, or the next capture would abort the program.
        testing::internal::GetCapturedStdout();
        throw;
    }

    auto text = testing::internal::GetCapturedStdout();

    if (printed != nullptr)
        *printed = std::move (text);

    return opened;
}

// The value depends on nothing but channel and frame, so a test can recompute any sample without
// replaying the earlier ones. The shifts carry high bits down into the 16 that are kept, which
// give -0.5 for 0 and just under 0.5 for 65535.
float fixtureNoise (int channel, juce::int64 frame)
{
    constexpr uint64_t multiplier = 6364136223846793005u, increment = 1442695040888963407u;
    auto x = (uint64_t) frame * multiplier + (uint64_t) (channel + 1) * increment;
    x ^= x >> 29;
    x *= uint64_t { 0xbf58476d1ce4e5b9u };
    x ^= x >> 32;
    return (float) (x & 0xffff) / 65536.0f - 0.5f;
}

std::optional<size_t> findChunkHeader (const juce::MemoryBlock& riffBytes, const char* id)
{
    constexpr size_t riffHeaderBytes = 12, chunkHeaderBytes = 8;
    size_t position = riffHeaderBytes;

    while (position + chunkHeaderBytes <= riffBytes.getSize())
    {
        const auto* header = static_cast<const char*> (riffBytes.getData()) + position;

        if (std::memcmp (header, id, 4) == 0)
            return position;

        const size_t length = juce::ByteOrder::littleEndianInt (header + 4);
        // RIFF pads odd chunks to an even length without counting the pad byte: a chunk at 12 with
        // length 5 puts the next header at 12 + 8 + 5 + 1 = 26.
        position += chunkHeaderBytes + length + (length & 1);
    }

    return std::nullopt;
}
