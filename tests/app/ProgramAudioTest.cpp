// The proof that the program plays what it exports: the real program plays a FuMa recording through
// ALSA into the JACK dummy server, jack_capture records the device's ports, and what it recorded
// equals, sample for sample after the device's fixed latency, the engine's export of the same range
// in the same output mode.

#include "DecoderTestSupport.h"
#include "ProgramHarness.h"
#include "WavFixture.h"
#include "jobs/RenderJobs.h"
#include "recording/SRFile.h"

#include <gtest/gtest.h>

namespace
{
constexpr double recordingRate = 48000.0; // the JACK server's rate: nothing resamples
constexpr juce::int64 recordingFrames = 48000; // one second
constexpr int captureSeconds = 4;
constexpr int alignmentFrames = 512; // frames of the export matched to find the latency

// The export is written at the recording's 24 bits; the device path is float all the way.
constexpr float exportQuantisation = 1.0f / 8388608.0f;

struct AudioCase
{
    const char* name;
    juce::Point<int> modeButton; // in the window: the navigation bar's buttons, 1024-wide window
    int exportFormatCode;
};

// Stereo: x = 8 + 276 + 67; binaural: x = 8 + 422 + 67; y = 24 + 8 + 13 + 19 (menu bar, margin,
// button top, half the button).
const AudioCase audioCases[] = {
    { "Stereo", { 351, 64 }, SourceFormat::stereo },
    { "Binaural", { 497, 64 }, SourceFormat::binaural },
};

class ProgramAudioTest : public ::testing::TestWithParam<AudioCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (hasDisplay()) << "run under tools/with-display";
        ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {}).isNotEmpty())
            << "run under tools/with-jack";
    }

    TemporaryFolder temp;
    ProgramHome home { temp.file ("home"), {} };
};

/** The first frame of the capture at which the export's first frames lie, or -1. */
int findLatency (const juce::AudioBuffer<float>& capture, const juce::AudioBuffer<float>& expected)
{
    const int span = std::min (alignmentFrames, expected.getNumSamples());
    for (int offset = 0; offset + span <= capture.getNumSamples(); ++offset)
    {
        bool matches = true;
        for (int channel = 0; channel < 2 && matches; ++channel)
            for (int i = 0; i < span && matches; ++i)
                matches = std::abs (capture.getSample (channel, offset + i) - expected.getSample (channel, i))
                          <= 2.0f * exportQuantisation;
        if (matches)
            return offset;
    }
    return -1;
}
} // namespace

TEST_P (ProgramAudioTest, PlaysWhatItExports)
{
    const auto& c = GetParam();

    WavFixture fixture;
    fixture.numChannels = 4;
    fixture.sampleRate = recordingRate;
    fixture.numFrames = recordingFrames;
    fixture.bitsPerSample = 24;
    fixture.originator = "R5-TX 7";
    fixture.codingHistory = "Rec Mode=FuMa;";
    fixture.signal = [] (int channel, juce::int64 frame) { return 0.25f * fixtureNoise (channel, frame); };
    const auto recording = fixture.writeTo (temp.file ("field take.wav"));
    home.writeLibrary ({ recording });

    RunningProgram program (programExecutable(), home);
    const auto window = waitForWindow (programTitle, programStartMilliseconds);
    ASSERT_TRUE (window.isNotEmpty()) << program.output();

    // The mode button shows its on state once the click has arrived.
    const auto geometry = windowGeometry (window);
    ASSERT_TRUE (geometry.has_value());
    ASSERT_TRUE (waitForPainted (window, programStartMilliseconds));
    const auto modeButton =
        juce::Rectangle<int> (134, 38).withCentre (c.modeButton) + juce::Point<int> (geometry->x, geometry->y);
    const auto click = [&] { clickAt (window, c.modeButton.x, c.modeButton.y); };
    if (c.exportFormatCode == SourceFormat::stereo) // on from the start: nothing changes
        click();
    else
        EXPECT_TRUE (waitForChangeOnScreen (modeButton, click, 5000));

    const auto captureFile = temp.file ("capture.wav");
    juce::ChildProcess capture;
    ASSERT_TRUE (startPlaybackCapture (capture, captureFile, captureSeconds));
    // Playing starts once the capture has its ports (it monitors the device's, which are sinks:
    // nothing is connected).
    ASSERT_TRUE (waitUntil (
        [] {
            return runCommand ({ "jack_lsp", "jack_capture:" }).isNotEmpty();
        },
        10000))
        << "jack_capture did not start";
    sendKeys (window, "space");
    ASSERT_TRUE (capture.waitForProcessToFinish ((captureSeconds + 10) * 1000));
    takeScreenshot (screenshotFile (juce::String ("playing-") + c.name));

    // The engine's export of the whole recording in the same mode, from the listening direction the
    // program's sliders start at.
    reachRotation (rotationMatrixFor (0.0, 0.0, 0.0));
    const auto exported = temp.file ("export.wav");
    {
        const auto source = openRecording (recording);
        ASSERT_NE (source->reader, nullptr);
        const auto outcome = renderExport (*source, c.exportFormatCode, false, 0.0, source->info.duration, exported);
        ASSERT_EQ (outcome.kind, JobOutcome::Kind::written) << outcome.message;
    }

    const auto played = readWavFile (captureFile);
    const auto expected = readWavFile (exported);
    ASSERT_GE (played.getNumChannels(), 2);
    ASSERT_EQ (expected.getNumChannels(), 2);
    ASSERT_GE (expected.getNumSamples(), (int) recordingFrames);

    const int latency = findLatency (played, expected);
    if (latency < 0)
    {
        // Kept for a look at what was played.
        const auto keep = juce::File (SONARIUM_SCREENSHOT_DIR);
        captureFile.copyFileTo (keep.getChildFile (juce::String ("capture-") + c.name + ".wav"));
        exported.copyFileTo (keep.getChildFile (juce::String ("export-") + c.name + ".wav"));
    }
    ASSERT_GE (latency, 0) << "the export's first frames are nowhere in what the device played";
    ASSERT_LE (latency + (int) recordingFrames, played.getNumSamples());
    RecordProperty ("latencyFrames", latency);
    std::printf ("%s: the played sound starts %d frames into the capture\n", c.name, latency);

    float worst = 0.0f;
    int worstFrame = -1;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < (int) recordingFrames; ++i)
        {
            const float difference =
                std::abs (played.getSample (channel, latency + i) - expected.getSample (channel, i));
            if (difference > worst)
            {
                worst = difference;
                worstFrame = i;
            }
        }
    EXPECT_LE (worst, exportQuantisation) << "largest difference at frame " << worstFrame;

    // The other four device channels stay silent in a two-channel mode.
    for (int channel = 2; channel < played.getNumChannels(); ++channel)
        EXPECT_EQ (played.getMagnitude (channel, 0, played.getNumSamples()), 0.0f) << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P (OutputModes,
                          ProgramAudioTest,
                          ::testing::ValuesIn (audioCases),
                          [] (const ::testing::TestParamInfo<AudioCase>& param)
                          { return std::string (param.param.name); });
