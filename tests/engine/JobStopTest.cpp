// The stop request that the program makes when it is told to quit. The request is never withdrawn,
// so each test makes it in a child process of its own: a death test, which runs this program again
// for that one test, and hears back through the child's exit status.

#include "WavFixture.h"
#include "dsp/BlockDecoder.h"
#include "dsp/DecoderKernels.h"
#include "jobs/RenderJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

namespace
{
constexpr double jobRate = 48000.0;

enum class Job
{
    copyingExport, // a recording that is not Ambisonics: its samples copied
    binauralExport,
    conversion,
};

struct StopCase
{
    const char* name;
    Job job;
    int channels;
    int bitsPerSample;
    const char* codingHistory;
};

void PrintTo (const StopCase& c, std::ostream* out)
{
    *out << c.name;
}

/** A recording of `frames` frames, written quickly however long it is: a short fixture whose data
    chunk, its last chunk, is then extended with silence (a sparse file: nothing is written). */
juce::File recordingOf (const StopCase& c, juce::int64 frames, const juce::File& file)
{
    WavFixture fixture;
    fixture.numChannels = c.channels;
    fixture.sampleRate = jobRate;
    fixture.bitsPerSample = c.bitsPerSample;
    fixture.numFrames = 64;
    fixture.codingHistory = c.codingHistory;
    fixture.signal = fixtureNoise;
    fixture.writeTo (file);

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto* header = static_cast<char*> (bytes.getData());
    const auto dataBytes = (juce::uint32) (frames * c.channels * c.bitsPerSample / 8);
    const auto shortDataBytes = (juce::uint32) (64 * c.channels * c.bitsPerSample / 8);
    const auto dataStart = bytes.getSize() - shortDataBytes;
    EXPECT_EQ (std::memcmp (header + dataStart - 8, "data", 4), 0) << "the data chunk is not the last";

    const auto riffBytes = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (dataStart - 8 + dataBytes));
    const auto dataLength = juce::ByteOrder::swapIfBigEndian (dataBytes);
    std::memcpy (header + 4, &riffBytes, 4);
    std::memcpy (header + dataStart - 4, &dataLength, 4);
    file.replaceWithData (header, bytes.getSize());
    std::filesystem::resize_file (file.getFullPathName().toStdString(), dataStart + dataBytes);
    return file;
}

JobOutcome run (const StopCase& c, const juce::File& source, const juce::File& destination)
{
    if (c.job == Job::conversion)
        return convertRecording (source, SourceFormat::fuMa, false, destination);

    const auto recording = openRecording (source);
    const auto seconds = (double) recording->reader->lengthInSamples / jobRate;
    const int code = c.job == Job::binauralExport ? SourceFormat::binaural : SourceFormat::surround;
    return renderExport (*recording, code, false, 0.0, seconds, destination);
}

/** The names of the files in the folder, hidden ones (the pending temporary files) included. */
std::string filesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (file.getFileName());

    names.sort (false);
    return names.joinIntoString (", ").toStdString();
}

/** What every stopped job leaves: no temporary file, the destinations as they were, the device
    callback free to render again and the device's coefficient set back in place. */
void expectNothingWrittenAndAllRestored (const JobOutcome& outcome,
                                         const juce::File& folder,
                                         const std::string& filesBefore)
{
    EXPECT_EQ (outcome.kind, JobOutcome::Kind::stopped) << outcome.message;
    EXPECT_TRUE (outcome.message.isEmpty());
    EXPECT_EQ (filesIn (folder), filesBefore);
    EXPECT_TRUE (audioEnabled.load());
    EXPECT_EQ (installedDecoderRateIndex(), decoderRateIndexFor (44100.0));
}

/** Ends the child process with the verdict of what it checked, after its files have gone. What
    failed goes to the error stream, which the parent shows. */
[[noreturn]] void exitWithVerdict()
{
    const auto& result = *testing::UnitTest::GetInstance()->current_test_info()->result();

    for (int i = 0; i < result.total_part_count(); ++i)
    {
        const auto& part = result.GetTestPartResult (i);

        if (part.failed())
            std::cerr << part.file_name() << ":" << part.line_number() << ": " << part.message() << "\n";
    }

    std::exit (testing::Test::HasFailure() ? 1 : 0);
}

class JobStopTest : public testing::TestWithParam<StopCase>
{
protected:
    void SetUp() override
    {
        // The child runs this program afresh: none of the parent's threads or state comes with it.
        GTEST_FLAG_SET (death_test_style, "threadsafe");
    }
};
} // namespace

TEST_P (JobStopTest, JobStartedAfterTheRequestWritesNothing)
{
    const auto c = GetParam();
    const auto childChecks = [c]
    {
        {
            TemporaryFolder folder;
            prepareDecoderForDevice (44100.0);
            const auto source = recordingOf (c, 10000, folder.file ("take.wav"));
            const auto kept = folder.file ("kept.wav");
            kept.replaceWithText ("an earlier export the user keeps");
            const auto filesBefore = filesIn (folder.get());

            requestJobsToStop();

            expectNothingWrittenAndAllRestored (run (c, source, folder.file ("new.wav")), folder.get(), filesBefore);
            expectNothingWrittenAndAllRestored (run (c, source, kept), folder.get(), filesBefore);
            EXPECT_EQ (kept.loadFileAsString().toStdString(), "an earlier export the user keeps");
        }

        exitWithVerdict();
    };

    EXPECT_EXIT (childChecks(), testing::ExitedWithCode (0), "");
}

TEST_P (JobStopTest, RequestFromAnotherThreadStopsARunningJob)
{
    const auto c = GetParam();
    const auto childChecks = [c]
    {
        {
            TemporaryFolder folder;
            prepareDecoderForDevice (44100.0);

            // 256 chunks: far longer to run than the other thread takes to see the job under way.
            const auto source = recordingOf (c, 256 * (juce::int64) jobChunkFrames, folder.file ("take.wav"));
            const auto filesBefore = filesIn (folder.get());
            const auto destination = folder.file ("new.wav");

            // The job is under way once its pending file holds some chunks; the request comes then.
            constexpr juce::int64 writtenBytes = 2 * jobChunkFrames * 4;
            std::atomic<bool> jobReturned { false }, requested { false };

            std::thread other (
                [&]
                {
                    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);

                    while (! jobReturned.load() && std::chrono::steady_clock::now() < giveUp)
                    {
                        for (const auto& file : folder.get().findChildFiles (juce::File::findFiles, false, ".*"))
                        {
                            if (file.getSize() > writtenBytes)
                            {
                                requestJobsToStop();
                                requested.store (true);
                                return;
                            }
                        }

                        std::this_thread::yield();
                    }
                });

            const auto outcome = run (c, source, destination);
            jobReturned.store (true);
            other.join();

            EXPECT_TRUE (requested.load()) << "the job ended before the other thread saw it under way";
            expectNothingWrittenAndAllRestored (outcome, folder.get(), filesBefore);
            EXPECT_FALSE (destination.exists());
        }

        exitWithVerdict();
    };

    EXPECT_EXIT (childChecks(), testing::ExitedWithCode (0), "");
}

INSTANTIATE_TEST_SUITE_P (
    Jobs,
    JobStopTest,
    testing::Values (StopCase { "copyingExport", Job::copyingExport, 6, 24, "Ambisonics=Surround;" },
                     StopCase { "binauralExport", Job::binauralExport, 4, 16, "Rec Mode=FuMa;" },
                     StopCase { "conversion", Job::conversion, 4, 16, "Rec Mode=Ambisonics A;Mic Position=Upright;" }),
    [] (const testing::TestParamInfo<StopCase>& p) { return std::string (p.param.name); });
