/*
 * Renders recordings to new WAV files through AudioPlayer's export, renderExport and
 * convertRecording, then reads the files back from disk. The results are compared with the source
 * samples, with playback, with expected numbers or with a block-by-block run of the decoder
 * kernels. The installed decoder tables, the rotation and the audioEnabled flag are shared by the
 * whole process, so both basic test classes install the 48 kHz set before each test. Several tests
 * then check that a job at another rate, or one that failed, left that set installed and the audio
 * enabled. Output lengths are multiples of 64 frames, because the jobs work in whole decoder
 * blocks.
 */
#include "DecoderTestSupport.h"
#include "WavFixture.h"
#include "dsp/BlockDecoder.h"
#include "dsp/DecoderKernels.h"
#include "playback/AudioPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <sys/resource.h>

namespace
{
/** Lets the process write files of at most `bytes` bytes while it exists: a disk that fills up
    part-way through a file. Writes beyond fail instead of raising SIGXFSZ. */
class ScopedFileSizeLimit
{
public:
    // The signal is ignored before the limit drops, because its default action ends the process.
    // With it ignored, an oversized write returns an error to the writer, which the code under
    // test can then report.
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        // Copying the old limits and changing only rlim_cur leaves the hard limit alone. An
        // unprivileged process may raise its soft limit again only up to the hard one, so lowering
        // both would make the destructor's restore fail.
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        EXPECT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    }

    // Undoes the constructor in reverse: the limit goes up first, so there is no moment with the
    // low limit in force and the signal's earlier action back in place.
    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    // Limit and handler belong to the whole process, so while an object of this class lives, other
    // files written by the test program are capped too. Keep its scope down to the one job under
    // test.
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

/** Records what the export shows the user and answers its save chooser with a fixed file. */
class FakeDialogs : public ExportDialogs
{
public:
    // Title and message are joined into one string, so a test can compare or search the whole
    // text, as in "Error: Unable to export zero-length file."
    void showError (const juce::String& title, const juce::String& message) override
    {
        errors.add (title + ": " + message);
    }

    // Stores the arguments of the latest call only; an earlier call's values are overwritten. The
    // returned optional is whatever the test put in `answer` beforehand.
    std::optional<juce::File> chooseFileToSave (const juce::String& title,
                                                const juce::File& proposedFile,
                                                const juce::String& pattern) override
    {
        chooserTitle = title;
        proposed = proposedFile;
        filePattern = pattern;
        return answer;
    }

    juce::File defaultExportFolder() override { return folder; }

    juce::StringArray errors;
    juce::String chooserTitle, filePattern;
    // Keeps its value between calls. A test that must prove the chooser stayed closed resets
    // `proposed` first and checks that it is still empty afterwards.
    juce::File proposed, folder;
    // Empty by default, which stands for a cancelled chooser; a test that wants a file written has
    // to assign one.
    std::optional<juce::File> answer;
};

// Builds a 24-bit noise recording that is not yet on disk. The coding history decides how the
// recording is later interpreted, for instance "Rec Mode=FuMa;" as Ambisonics or
// "Ambisonics=Stereo;" as plain channels. Callers change fields such as bitsPerSample, signal or
// cues before calling writeTo.
WavFixture recordingFixture (int channels, double sampleRate, juce::int64 frames, const juce::String& history)
{
    WavFixture fixture;
    fixture.numChannels = channels;
    fixture.sampleRate = sampleRate;
    fixture.numFrames = frames;
    fixture.bitsPerSample = 24;
    fixture.originator = "R5-TX 7";
    fixture.codingHistory = history;
    fixture.signal = fixtureNoise;
    return fixture;
}

/** A constant frame (a, b, c, d) in every frame of a four-channel recording. */
WavFixture constantFixture (std::array<float, 4> frame, juce::int64 frames, const juce::String& history)
{
    auto fixture = recordingFixture (4, 48000, frames, history);
    // The frame is captured by value, since the signal function runs later, in writeTo, when this
    // function's parameter is gone. It has four entries, so the channel count must stay at 4.
    fixture.signal = [frame] (int channel, juce::int64) { return frame[(size_t) channel]; };
    return fixture;
}

constexpr float quantum24 = 1.0f / 8388608.0f; // one step of a 24-bit file
} // namespace

// Gives each test a fresh player, dialogs and folder. Members are destroyed in reverse order of
// declaration, so the player goes first, while the dialogs it points to and the folder holding its
// recording still exist; keep it declared last.
class ExportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // 48 kHz plays the part of the running device. Tests with recordings at other rates check
        // against this rate that the export put the device's tables back.
        prepareDecoderForDevice (48000.0);
        dialogs.folder = folder.get();
        player.setExportDialogs (&dialogs);
    }

    TemporaryFolder folder;
    FakeDialogs dialogs;
    AudioPlayer player;
};

// Checks that the frame count is rounded up to a multiple of 64. For the third case, 0.25 s at
// 44.1 kHz is 11025 frames, or 172.3 blocks, so 173 blocks with 11072 frames are written. The last
// case asks for a single frame and gets one full block.
TEST_F (ExportTest, WritesTheRangeInWholeBlocks)
{
    struct Case
    {
        double rate;
        double start, end;
        int formatCode;
        int expectedFrames, expectedChannels;
    };

    const Case cases[] = {
        { 48000, 0.0, 1.0, SourceFormat::stereo, 48000, 2 }, // 750 blocks exactly
        { 44100, 0.0, 0.5, SourceFormat::binaural, 22080, 2 }, // 22050 frames: 345 blocks
        { 44100, 0.25, 0.5, SourceFormat::surround, 11072, 6 },
        { 96000, 0.5, 0.5 + 1.0 / 96000, SourceFormat::customStereo, 64, 2 },
    };

    for (const auto& c : cases)
    {
        // The recording lasts one second at the case's rate. Source and destination names are
        // reused, so from the second case on the export also has to replace an existing file.
        const auto file =
            recordingFixture (4, c.rate, (juce::int64) c.rate, "Rec Mode=FuMa;").writeTo (folder.file ("take.wav"));
        ASSERT_TRUE (player.loadFile (file));
        player.setTrimEnd (c.end);
        player.setTrimStart (c.start);

        const auto destination = folder.file ("out.wav");
        ASSERT_EQ (player.exportRangeTo (destination, c.formatCode, false).kind, JobOutcome::Kind::written);

        const auto written = openRecording (destination);
        ASSERT_NE (written->reader, nullptr);
        EXPECT_EQ (written->reader->lengthInSamples, c.expectedFrames) << c.rate << " " << c.end;
        EXPECT_EQ ((int) written->reader->numChannels, c.expectedChannels);
        EXPECT_EQ (written->info.sampleRate, c.rate);
        EXPECT_EQ (written->info.bitsPerSample, 24);
        // A custom stereo export reads back as plain stereo, while the other codes in the table
        // come back as themselves.
        EXPECT_EQ (written->info.format,
                   c.formatCode == SourceFormat::customStereo ? SourceFormat::stereo : c.formatCode);
    }

    // The loop exported at 44.1 and 96 kHz, so this fails if a job leaves its own rate's tables
    // installed or the audio switched off.
    EXPECT_TRUE (audioEnabled.load());
    EXPECT_EQ (installedDecoderRateIndex(), decoderRateIndexFor (48000.0));
}

// No trim is set, so the range is the whole recording. Its 1000 frames make 15.6 blocks; the file
// gets 16 blocks, 1024 frames, of which the last 24 have nothing in the recording to come from.
TEST_F (ExportTest, RangeEndingAtTheRecordingsEndIsFilledWithSilence)
{
    const auto file = recordingFixture (2, 48000, 1000, "Ambisonics=Stereo;").writeTo (folder.file ("pair.wav"));
    const auto source = readAllSamples (file);
    ASSERT_TRUE (player.loadFile (file));

    const auto destination = folder.file ("copy.wav");
    ASSERT_EQ (player.exportRangeTo (destination, SourceFormat::stereo, false).kind, JobOutcome::Kind::written);
    const auto copy = readAllSamples (destination);

    // A recording the decoder does not render is copied, channel for channel.
    ASSERT_EQ (copy.getNumSamples(), 1024);
    for (int c = 0; c < 2; ++c)
    {
        // Exact equality is required: source and copy both have 24 bits, so a pass through gain,
        // filter or dither would show as a difference.
        for (int f = 0; f < 1000; ++f)
            ASSERT_EQ (copy.getSample (c, f), source.getSample (c, f));

        EXPECT_EQ (copy.getMagnitude (c, 1000, 24), 0.0f);
    }
}

// The length of 6400 frames is exactly 100 blocks, so no silence is added and each compared frame
// has a counterpart in the source.
TEST_F (ExportTest, SixChannelRecordingKeepsItsChannels)
{
    const auto file = recordingFixture (6, 48000, 6400, "Ambisonics=Surround;").writeTo (folder.file ("five.wav"));
    const auto source = readAllSamples (file);
    ASSERT_TRUE (player.loadFile (file));
    ASSERT_EQ (player.exportRangeTo (folder.file ("five_51ch.wav"), SourceFormat::surround, false).kind,
               JobOutcome::Kind::written);

    const auto copy = readAllSamples (folder.file ("five_51ch.wav"));
    ASSERT_EQ (copy.getNumChannels(), 6);

    // A step of 97 frames moves the position within a 64-frame block by 33 each time. Because 33
    // is odd, the 66 frames compared touch all 64 positions in a block, without reading every
    // sample.
    for (int c = 0; c < 6; ++c)
        for (int f = 0; f < 6400; f += 97)
            ASSERT_EQ (copy.getSample (c, f), source.getSample (c, f));
}

// Exports half a second and plays the same half second through the device path, then requires
// equal samples. The range of 24000 frames is 375 decoder blocks and 50 device blocks of 480, so
// neither side ends in a partial block.
TEST_F (ExportTest, RendersTheSameSamplesAsPlayback)
{
    ModeDelegate delegate; // stereo

    const auto file = recordingFixture (4, 48000, 48000, "Rec Mode=AmbiX;").writeTo (folder.file ("ambix.wav"));
    ASSERT_TRUE (player.loadFile (file));
    player.setTrimEnd (0.75);
    player.setTrimStart (0.25);
    player.setSpatialEqEnabled (true);
    // The rotation must have arrived before the export starts. Were it still moving, export and
    // playback would each see a different part of the turn and could not match.
    startRotationRamp (rotationMatrixFor (0, 15, 60), 0.0); // reached at once
    ASSERT_EQ (player.exportRangeTo (folder.file ("export.wav"), SourceFormat::stereo, true).kind,
               JobOutcome::Kind::written);
    const auto exported = readAllSamples (folder.file ("export.wav"));

    // Playback of the same range, from cleared filter memories, at the recording's rate.
    decoderDelegate.store (&delegate);
    prepareDecoderAndPlayer (player, 480, 48000.0);
    player.setPosition (0.25);
    player.start();

    juce::AudioBuffer<float> played (2, 24000);
    juce::AudioBuffer<float> device (2, 480);

    // Plays in device-sized pieces and collects them in one buffer. 480 is not a multiple of 64,
    // so device blocks and decoder blocks end at different frames, and the player has to carry
    // decoded frames over.
    for (int done = 0; done < 24000; done += 480)
    {
        renderDeviceBlock (player, juce::AudioSourceChannelInfo (&device, 0, 480));
        for (int c = 0; c < 2; ++c)
            played.copyFrom (c, done, device, c, 0, 480);
    }

    // The stored pointer refers to a local object of this test, so it has to be cleared before the
    // test returns. Put no ASSERT between storing and clearing: a failing one returns at once and
    // would leave a dangling pointer for later tests.
    decoderDelegate.store (nullptr);

    // The resampler adds no offset when the device runs at the recording's rate: find the best
    // alignment within a few frames and require it to be zero.
    int bestOffset = 0;
    double bestError = 1e30;

    // Sums the absolute differences for each shift from -4 to 4 frames and keeps the smallest sum.
    // With f from 100 to 22999, f + offset stays between 96 and 23003, inside the 24000 played
    // frames. A shift is thus reported as such, not just as thousands of unequal samples.
    for (int offset = -4; offset <= 4; ++offset)
    {
        double error = 0;
        for (int f = 100; f < 23000; ++f)
            error += std::abs (exported.getSample (0, f) - played.getSample (0, f + offset));

        if (error < bestError)
        {
            bestError = error;
            bestOffset = offset;
        }
    }

    EXPECT_EQ (bestOffset, 0);

    // The exported samples went through a 24-bit file and the played ones did not, so they may
    // differ by the rounding to one step of that file.
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 24000; ++f)
            ASSERT_NEAR (exported.getSample (c, f), played.getSample (c, f), quantum24) << c << " " << f;
}

// Three full chunks and 1000 more frames make the export cross several chunk borders. Filter
// memories and the rotation ramp have to continue over each border; a restart there would show as
// a difference from the unbroken loop below.
TEST_F (ExportTest, BinauralExportEqualsTheBlockLoop)
{
    // Longer than several of the export's chunks, with the correction filter and a turning field;
    // quiet enough that the 32-bit file does not clip.
    const juce::int64 frames = 3 * jobChunkFrames + 1000;
    auto fixture = recordingFixture (4, 44100, frames, "Rec Mode=Ambisonics A;Mic Position=Endfire;");
    fixture.bitsPerSample = 32;
    fixture.signal = [] (int channel, juce::int64 frame) { return 0.1f * fixtureNoise (channel, frame); };
    const auto file = fixture.writeTo (folder.file ("long.wav"));
    ASSERT_TRUE (player.loadFile (file));

    // Jumps to a fixed rotation before starting the ramp. Without the jump the second call would
    // start from wherever the first run had turned to, and the two renderings would differ from
    // the first block on.
    const auto startRamp = []
    {
        reachRotation (rotationMatrixFor (0, 0, 0));
        startRotationRamp (rotationMatrixFor (5, 10, 80), 44100.0);
    };

    startRamp();
    ASSERT_EQ (player.exportRangeTo (folder.file ("long_Binaural.wav"), SourceFormat::binaural, true).kind,
               JobOutcome::Kind::written);
    const auto exported = readAllSamples (folder.file ("long_Binaural.wav"));

    // The block loop: every block in turn through the process-wide kernels, from the memories that
    // installing the recording's set clears, with the same ramp.
    startRamp();
    // Has to run after the export, since the export's own filter history would otherwise leak into
    // the first blocks of this loop.
    loadDecoderTablesForRate (44100.0);
    const auto capsules = readAllSamples (file);
    const auto recording = openRecording (file);
    // One block holds 64 frames. Input frames are 4 floats apart, which gives 256; output frames
    // are 6 floats apart, which gives 384, even though binaural fills only the first two of each
    // six.
    float in[256], out[384];
    ASSERT_EQ (exported.getNumSamples(), (int) (frames + 63) / 64 * 64);

    // A 32-bit file stores whole steps of 2^-31.
    constexpr float fileStep = 1.0f / 2147483648.0f;

    for (int first = 0; first < exported.getNumSamples(); first += 64)
    {
        // Interleaves the next 64 frames. Past the recording's end it feeds zeros, just as the
        // export has to, so the filter tails in the final block are compared as well.
        for (int f = 0; f < 64; ++f)
            for (int c = 0; c < 4; ++c)
                in[4 * f + c] = first + f < frames ? capsules.getSample (c, first + f) : 0.0f;

        // The return value is the number of output channels, 2 for binaural. Each call also
        // advances the filter memories and the ramp, so the blocks must go through once each and
        // in order.
        ASSERT_EQ (decodeRecordingBlock (recording->info, in, out, true, OutputMode::binaural), 2);

        // The tolerance is one step of the file plus a relative part of 1e-7, about the rounding
        // of a float: for a sample near 0.5 the relative part is 5e-8, far more than the step of
        // about 5e-10.
        for (int f = 0; f < 64; ++f)
            for (int ear = 0; ear < 2; ++ear)
                ASSERT_NEAR (exported.getSample (ear, first + f),
                             out[6 * f + ear],
                             fileStep + 1e-7f * std::abs (out[6 * f + ear]))
                    << "frame " << first + f;
    }

    // The loop above installed the 44.1 kHz set directly, without a job that would put the old one
    // back, so the test does it itself.
    prepareDecoderForDevice (48000.0);
}

// Each recording of 5000 frames is extended to 79 blocks, 5056 frames. The expected samples come
// from the same kernels, fed with explicit zeros in place of the lacking channels.
TEST_F (ExportTest, AmbisonicsRecordingWithMissingChannelsRendersThemSilent)
{
    // As playback does: the channels a one- or three-channel recording lacks are silent.
    for (const int channels : { 1, 3 })
    {
        const auto file =
            recordingFixture (channels, 48000, 5000, "Rec Mode=FuMa;").writeTo (folder.file ("short.wav"));
        ASSERT_TRUE (player.loadFile (file));
        // Three non-zero angles make the rotation mix the directional channels, so stray data in a
        // lacking one would reach the output. The rotation is reached at once, so export and
        // kernel loop use the same matrix throughout.
        reachRotation (rotationMatrixFor (10, 20, 30));
        ASSERT_EQ (player.exportRangeTo (folder.file ("short_Stereo.wav"), SourceFormat::stereo, false).kind,
                   JobOutcome::Kind::written);
        const auto exported = readAllSamples (folder.file ("short_Stereo.wav"));
        ASSERT_EQ (exported.getNumSamples(), 5056);

        const auto samples = readAllSamples (file);
        const auto recording = openRecording (file);
        float in[inputBlockFloats], out[outputBlockFloats];

        for (int first = 0; first < exported.getNumSamples(); first += decodeBlockSize)
        {
            // The test on c comes first in the condition, so getSample is never asked for a
            // channel or a frame the recording does not have.
            for (int f = 0; f < decodeBlockSize; ++f)
                for (int c = 0; c < inputFrameStride; ++c)
                    in[inputFrameStride * f + c] =
                        c < channels && first + f < samples.getNumSamples() ? samples.getSample (c, first + f) : 0.0f;

            ASSERT_EQ (decodeRecordingBlock (recording->info, in, out, false, OutputMode::stereo), 2);

            for (int f = 0; f < decodeBlockSize; ++f)
                for (int side = 0; side < 2; ++side)
                    ASSERT_NEAR (exported.getSample (side, first + f), out[outputFrameStride * f + side], quantum24)
                        << channels << " channels, frame " << first + f;
        }
    }
}

// At 48 kHz the range covers frames 12000 to 24000. Cue 12 at frame 12000 moves to offset 0 and
// cue 13 at 18000 to offset 6000, while those at 6000 and 30000 are dropped. Labels refer to cues
// by identifier, so they have to follow both the dropping and the renumbering.
TEST_F (ExportTest, CueLabelsFollowTheirCues)
{
    // Four cues, the first and the last outside the exported range [0.25 s, 0.5 s].
    struct Case
    {
        const char* name;
        std::vector<FixtureCue> cues;
        // Offsets count from the start of the exported range. An empty string means the cue is
        // kept but no label entry may be written for it.
        std::vector<std::pair<juce::uint32, std::string>> keptOffsetsAndLabels;
    };

    const Case cases[] = {
        { "everyCueLabelled",
          { { 11, 6000, "before" }, { 12, 12000, "start" }, { 13, 18000, "owl" }, { 14, 30000, "after" } },
          { { 0, "start" }, { 6000, "owl" } } },
        { "aKeptCueWithoutLabel",
          { { 21, 6000, "before" }, { 22, 12000, "" }, { 23, 18000, "owl" }, { 24, 30000, "after" } },
          { { 0, "" }, { 6000, "owl" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto fixture = recordingFixture (2, 48000, 48000, "Ambisonics=Stereo;");
        fixture.cues = c.cues;
        ASSERT_TRUE (player.loadFile (fixture.writeTo (folder.file ("cues.wav"))));
        player.setTrimEnd (0.5);
        player.setTrimStart (0.25);
        ASSERT_EQ (player.exportRangeTo (folder.file ("cues_Stereo.wav"), SourceFormat::stereo, false).kind,
                   JobOutcome::Kind::written);

        juce::WavAudioFormat wav;
        // The cues are read through JUCE's own WAV reader, which lists them in metadataValues
        // under numbered keys. createReaderFor takes over the stream released here, and the `true`
        // makes it delete the stream if the reader cannot be opened.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (folder.file ("cues_Stereo.wav").createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        const auto& written = reader->metadataValues;

        // The cues: renumbered from 1, shifted, their positions where they are.
        ASSERT_EQ (written["NumCuePoints"].getIntValue(), (int) c.keptOffsetsAndLabels.size());
        // Maps each written identifier to the cue's place in the expected list, so a label can be
        // checked through the cue it names and not through its own number.
        std::map<int, size_t> cueOfIdentifier;

        for (size_t i = 0; i < c.keptOffsetsAndLabels.size(); ++i)
        {
            const auto prefix = "Cue" + juce::String ((int) i);
            EXPECT_EQ (written[prefix + "Identifier"].getIntValue(), (int) i + 1);
            EXPECT_EQ (written[prefix + "Offset"].getLargeIntValue(), (juce::int64) c.keptOffsetsAndLabels[i].first);
            EXPECT_EQ (written[prefix + "Order"], written[prefix + "Offset"]);
            cueOfIdentifier[written[prefix + "Identifier"].getIntValue()] = i;
        }

        // Each label names a written cue, carries that cue's text, and they come in the cues' order.
        const auto expectedLabels = std::count_if (c.keptOffsetsAndLabels.begin(),
                                                   c.keptOffsetsAndLabels.end(),
                                                   [] (const auto& kept) { return ! kept.second.empty(); });
        ASSERT_EQ (written["NumCueLabels"].getIntValue(), (int) expectedLabels);
        size_t previousCue = 0;

        // Label numbers and cue numbers can differ. In the second case the first kept cue has no
        // label, so CueLabel0 must carry identifier 2, which leads to index 1 and the text "owl".
        for (int j = 0; j < expectedLabels; ++j)
        {
            const auto prefix = "CueLabel" + juce::String (j);
            const auto cue = cueOfIdentifier.find (written[prefix + "Identifier"].getIntValue());
            ASSERT_NE (cue, cueOfIdentifier.end()) << "label " << j << " names no written cue";
            EXPECT_EQ (written[prefix + "Text"].toStdString(), c.keptOffsetsAndLabels[cue->second].second);
            EXPECT_GE (cue->second, previousCue);
            previousCue = cue->second;
        }

        // The entry just after the last expected label must not exist, so a dropped or unlabelled
        // cue leaves no text behind even though the count is right.
        EXPECT_FALSE (written.containsKey ("CueLabel" + juce::String ((int) expectedLabels) + "Text"));
    }
}

// Follows exportToFile through its three outcomes: chooser cancelled, file chosen, and an empty
// range refused before the chooser opens. The order matters, because the dialogs keep their
// answers and records from one step to the next.
TEST_F (ExportTest, DialogHalf)
{
    const auto file = recordingFixture (4, 48000, 4800, "Rec Mode=FuMa;").writeTo (folder.file ("take7.WAV"));
    ASSERT_TRUE (player.loadFile (file));

    // Pairs each format code with the name offered for it. The recording's extension is replaced
    // whatever its case, so take7.WAV gives take7_Stereo.wav, and codes 4 and 7 share one name.
    const std::pair<int, const char*> names[] = {
        { 3, "take7_Binaural.wav" }, { 4, "take7_Stereo.wav" }, { 5, "take7_51ch.wav" },
        { 6, "take7_CustomLR.wav" }, { 7, "take7_Stereo.wav" },
    };

    for (const auto& [code, name] : names)
    {
        player.exportToFile (code, false); // the chooser is cancelled
        EXPECT_EQ (dialogs.proposed, folder.file (name));
    }

    EXPECT_EQ (dialogs.chooserTitle, "Select a file");
    EXPECT_EQ (dialogs.filePattern, "*.wav;");
    EXPECT_TRUE (dialogs.errors.isEmpty());
    EXPECT_FALSE (folder.file ("take7_Stereo.wav").exists());

    dialogs.answer = folder.file ("chosen.wav");
    player.exportToFile (SourceFormat::binaural, false);
    EXPECT_TRUE (folder.file ("chosen.wav").existsAsFile());

    // A trim end of 0 leaves no frames to export. `answer` still holds a file from the step above,
    // so only the cleared `proposed` can show that no chooser was opened.
    player.setTrimEnd (0.0);
    dialogs.proposed = juce::File();
    player.exportToFile (SourceFormat::binaural, false);
    // Comparing with an array of one string also proves that this is the only error shown so far,
    // the earlier successful export included.
    EXPECT_EQ (dialogs.errors, juce::StringArray ("Error: Unable to export zero-length file."));
    EXPECT_EQ (dialogs.proposed, juce::File()); // no chooser
}

// Two failures in turn: a destination whose folder does not exist, and a write that breaks off
// part-way. Each must add exactly one error naming the path, and the second must leave the
// existing file as it was.
TEST_F (ExportTest, FailuresKeepTheDestinationAndReportWhatFailed)
{
    const auto file = recordingFixture (4, 44100, 44100, "Rec Mode=FuMa;").writeTo (folder.file ("take.wav"));
    ASSERT_TRUE (player.loadFile (file));
    const auto destination = folder.file ("existing.wav");
    destination.replaceWithText ("an earlier export the user keeps");

    dialogs.answer = folder.file ("no such folder").getChildFile ("out.wav");
    player.exportToFile (SourceFormat::stereo, false);
    ASSERT_EQ (dialogs.errors.size(), 1);
    EXPECT_TRUE (dialogs.errors[0].startsWith ("Error: ")) << dialogs.errors[0];
    EXPECT_TRUE (dialogs.errors[0].contains ("no such folder"));

    {
        // The limit is 65536 bytes, while the export needs 44160 frames x 2 channels x 3 bytes =
        // 264960, so it is hit about a quarter of the way in. The inner scope lifts it again
        // before the checks below run.
        const ScopedFileSizeLimit limit (64 * 1024); // the disk fills part-way through the file
        dialogs.answer = destination;
        player.exportToFile (SourceFormat::stereo, false);
    }

    ASSERT_EQ (dialogs.errors.size(), 2);
    EXPECT_TRUE (dialogs.errors[1].contains ("existing.wav")) << dialogs.errors[1];
    EXPECT_EQ (destination.loadFileAsString(), "an earlier export the user keeps");
    // The two files are the recording and the older export; the count would be 3 if the broken-off
    // output were left in the folder.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 2); // no temporary left
    EXPECT_TRUE (audioEnabled.load());
    EXPECT_EQ (installedDecoderRateIndex(), decoderRateIndexFor (48000.0));
}

TEST_F (ExportTest, BitDepthWithoutAWriterIsReported)
{
    // A 12-bit recording opens (the reader takes up to 32 bits) but has no WAV writer.
    auto bytes = [&]
    {
        juce::MemoryBlock data;
        recordingFixture (4, 48000, 4800, "Rec Mode=FuMa;").writeTo (folder.file ("deep.wav")).loadFileAsData (data);
        return data;
    }();

    const auto* raw = static_cast<const char*> (bytes.getData());
    // The array has five chars with its terminating zero, so the search is given fmtId + 4 to look
    // for the four letters alone.
    const char fmtId[] = "fmt ";
    const auto fmt = (size_t) (std::search (raw, raw + bytes.getSize(), fmtId, fmtId + 4) - raw);
    // Past the chunk's id and length (8 bytes), the bits-per-sample field lies 14 bytes into the
    // format data, low byte first. The old value 24 fits in that byte, so its high byte is already
    // 0 and one write turns the field into 12.
    static_cast<char*> (bytes.getData())[fmt + 8 + 14] = 12;
    folder.file ("deep.wav").replaceWithData (bytes.getData(), bytes.getSize());

    ASSERT_TRUE (player.loadFile (folder.file ("deep.wav")));
    // Confirms that the altered byte was the right one; otherwise the export below could fail, or
    // succeed, for another reason.
    ASSERT_EQ (player.getFileInfo().bitsPerSample, 12);

    const auto destination = folder.file ("kept.wav");
    destination.replaceWithText ("keep me");
    // Calls exportRangeTo directly to look at the outcome and its message, with no dialogs
    // between. The old destination file must survive, as it does when a write breaks off.
    const auto outcome = player.exportRangeTo (destination, SourceFormat::stereo, false);
    EXPECT_EQ (outcome.kind, JobOutcome::Kind::failed);
    EXPECT_TRUE (outcome.message.contains ("12-bit")) << outcome.message;
    EXPECT_EQ (destination.loadFileAsString(), "keep me");
    EXPECT_TRUE (audioEnabled.load());
    EXPECT_EQ (installedDecoderRateIndex(), decoderRateIndexFor (48000.0));
}

TEST_F (ExportTest, RecordingRateTablesDuringTheExportOnly)
{
    // A 96 kHz recording exported while the device runs at 48 kHz renders with the 96 kHz set: an
    // impulse in W through the correction filter comes out as that set's taps.
    auto fixture = recordingFixture (4, 96000, 9600, "Rec Mode=FuMa;");
    fixture.bitsPerSample = 32;
    // A single 1.0 in frame 0 of the first channel. A filter answers such an impulse with its own
    // coefficients, tap k in frame k, so the exported frames spell out which set was in use.
    fixture.signal = [] (int channel, juce::int64 frame) { return channel == 0 && frame == 0 ? 1.0f : 0.0f; };
    ASSERT_TRUE (player.loadFile (fixture.writeTo (folder.file ("hi.wav"))));

    startRotationRamp (rotationMatrixFor (0, 0, 0), 0.0);
    ASSERT_EQ (player.exportRangeTo (folder.file ("hi_Stereo.wav"), SourceFormat::stereo, true).kind,
               JobOutcome::Kind::written);
    const auto exported = readAllSamples (folder.file ("hi_Stereo.wav"));

    // Stereo of W alone is 2 W x 0.3548134 in both channels.
    for (int k = 0; k < spatialEqTapCount; ++k)
        EXPECT_NEAR (exported.getSample (0, k), 2.0f * spatialEqFilters[2][0][k] * 0.3548134f, 1e-6f) << k;

    EXPECT_EQ (installedDecoderRateIndex(), decoderRateIndexFor (48000.0));
}

//==============================================================================
namespace
{
/** Where the bytes of the first chunk with this id start in a RIFF WAVE file, and how many there
    are; nothing when the file has no such chunk. */
std::optional<std::pair<size_t, size_t>> findChunk (const juce::MemoryBlock& file, const char* id)
{
    const auto header = findChunkHeader (file, id);

    if (! header.has_value())
        return std::nullopt;

    const size_t length = juce::ByteOrder::littleEndianInt (static_cast<const char*> (file.getData()) + *header + 4);
    return std::make_pair (*header + 8, std::min (length, file.getSize() - *header - 8));
}

// Copies the sample bytes out, because the loaded file is gone when this returns. EXPECT is used
// since an ASSERT cannot return a value from here; without a data chunk the result is empty, and
// the caller's size check fails too.
juce::MemoryBlock dataChunkOf (const juce::File& wavFile)
{
    juce::MemoryBlock file;
    wavFile.loadFileAsData (file);
    const auto data = findChunk (file, "data");
    EXPECT_TRUE (data.has_value()) << wavFile.getFullPathName();
    return data.has_value() ? juce::MemoryBlock (static_cast<const char*> (file.getData()) + data->first, data->second)
                            : juce::MemoryBlock();
}

struct CopyCase
{
    int bitsPerSample; // 32: floating point; 8: unsigned, as WAV stores it
    int channels;
    bool trimmed;
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique.
// The case { 32, 2, true } becomes "32BitFloat2ChannelsTrimmed".
std::string copyCaseName (const testing::TestParamInfo<CopyCase>& info)
{
    const auto& c = info.param;
    return std::to_string (c.bitsPerSample) + (c.bitsPerSample == 32 ? "BitFloat" : "Bit") + std::to_string (c.channels)
           + "Channels" + (c.trimmed ? "Trimmed" : "Whole");
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CopyCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const CopyCase& c, std::ostream* out)
{
    *out << c.bitsPerSample << "-bit, " << c.channels << " channels, " << (c.trimmed ? "trimmed" : "whole");
}

// ExportTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ExactCopyTest
    : public ExportTest
    , public testing::WithParamInterface<CopyCase>
{
};
} // namespace

// Compares the data chunks byte by byte, without decoding them to float, which could hide a
// changed bit. The recording's samples are replaced by a known ramp that includes both ends of the
// value range, where clipping or a wrong scale would show.
TEST_P (ExactCopyTest, WritesTheSamplesOfTheRangeUnchanged)
{
    const auto& c = GetParam();
    constexpr double copyRate = 48000.0;
    constexpr int frames = 5000; // not whole blocks: the whole recording is extended with silence
    const int bytesPerSample = c.bitsPerSample / 8;
    const int frameBytes = bytesPerSample * c.channels;

    // A ramp over the samples in file order from the lowest value to the highest: for integers
    // -2^(n-1) and 2^(n-1)-1 (stored plus 128 in an 8-bit file), for floats -1.5 and 1.5 (a float
    // file keeps values past full scale).
    auto fixture = recordingFixture (c.channels,
                                     copyRate,
                                     frames,
                                     c.channels == 6 ? "Ambisonics=Surround;" : "Ambisonics=Stereo;");
    fixture.bitsPerSample = c.bitsPerSample;
    // Only the header and layout of this file are used; the noise in its data chunk is overwritten
    // in memory below and the file written again.
    const auto source = fixture.writeTo (folder.file ("plain.wav"));

    juce::MemoryBlock sourceFile;
    source.loadFileAsData (sourceFile);
    const auto data = findChunk (sourceFile, "data");
    ASSERT_TRUE (data.has_value());
    ASSERT_EQ (data->second, (size_t) (frames * frameBytes));
    auto* samples = static_cast<unsigned char*> (sourceFile.getData()) + data->first;
    // Counted in 64 bits because the ramp multiplies by it: with 24 bits and 6 channels the
    // product reaches 16777215 x 29999, about 5 x 10^11, far beyond a 32-bit int.
    const auto count = (juce::int64) frames * c.channels;

    for (juce::int64 i = 0; i < count; ++i)
    {
        juce::uint64 bits = 0;

        if (c.bitsPerSample == 32)
        {
            const auto value = (float) (-1.5 + 3.0 * (double) i / (double) (count - 1));
            juce::uint32 floatBits = 0;
            // Copies the float's bit pattern, which is what the file stores; a conversion to an
            // integer would round the value instead.
            std::memcpy (&floatBits, &value, sizeof (value));
            bits = floatBits;
        }
        else
        {
            const auto lowest = -(juce::int64 (1) << (c.bitsPerSample - 1));
            const auto highest = -lowest - 1;
            // The first sample is exactly the lowest value and the last exactly the highest. With
            // 8 bits the range -128 to 127 is shifted to 0 to 255. Negative values keep their
            // two's complement bits in the unsigned type, so -32768 gives the bytes 00 80 in a
            // 16-bit file.
            bits = (juce::uint64) (lowest + (highest - lowest) * i / (count - 1) + (c.bitsPerSample == 8 ? 128 : 0));
        }

        for (int b = 0; b < bytesPerSample; ++b)
            samples[i * bytesPerSample + b] = (unsigned char) ((bits >> (8 * b)) & 0xff); // little-endian
    }

    ASSERT_TRUE (source.replaceWithData (sourceFile.getData(), sourceFile.getSize()));
    // Opened only after the file has been rewritten, so the reader sees the ramp and not the
    // noise.
    const auto recording = openRecording (source);
    ASSERT_NE (recording->reader, nullptr);

    // The range (trimmed: 0.0625 s to 0.09375 s, above half of full scale from frame 3750 on), and
    // the frames after it that extend it to whole blocks: the recording's where it has them,
    // silence past its end.
    const int first = c.trimmed ? 3000 : 0;
    const int end = c.trimmed ? 4500 : frames;
    // Rounds up to whole blocks. Trimmed, 1500 frames become 24 blocks or 1536 frames; untrimmed,
    // 5000 become 79 blocks or 5056.
    const int written = (end - first + decodeBlockSize - 1) / decodeBlockSize * decodeBlockSize;
    juce::MemoryBlock expected ((size_t) (written * frameBytes), true);

    // 8-bit WAV samples are unsigned with their middle at 128, so the zeros the block was created
    // with would mean full negative scale there. In the other formats zero bytes are silence.
    if (c.bitsPerSample == 8)
        expected.fillWith (128); // silence
    // Trimmed, 2000 frames remain from frame 3000 on, so all 1536 come from the recording, 36 of
    // them from beyond the range. Untrimmed, 5000 come from the recording and 56 stay silent.
    const int fromRecording = std::min (written, frames - first);
    std::memcpy (expected.getData(), samples + first * frameBytes, (size_t) (fromRecording * frameBytes));

    const auto destination = folder.file ("copy.wav");
    const int formatCode = c.channels == 6 ? SourceFormat::surround : SourceFormat::stereo;
    // Runs the render step directly on the open recording, without a player. The trimmed bounds,
    // 1/16 s and 3/32 s, are exact in binary, so no rounding of seconds to frames can blur the
    // expected range.
    ASSERT_EQ (renderExport (*recording, formatCode, false, first / copyRate, end / copyRate, destination).kind,
               JobOutcome::Kind::written);

    const auto copy = dataChunkOf (destination);
    ASSERT_EQ (copy.getSize(), expected.getSize());
    const auto* copied = static_cast<const unsigned char*> (copy.getData());
    const auto* wanted = static_cast<const unsigned char*> (expected.getData());
    // Finds the first byte that differs, or the size when none does. This form of std::mismatch
    // does not check the second range's length, so the size check above must stay an ASSERT. In
    // 16-bit stereo, byte 7 is reported as frame 1, channel 1.
    const auto differing = std::mismatch (copied, copied + copy.getSize(), wanted).first - copied;
    EXPECT_EQ (differing, (std::ptrdiff_t) copy.getSize()) << "first difference in frame " << differing / frameBytes
                                                           << ", channel " << differing % frameBytes / bytesPerSample;
}

// Twelve cases: each mix of 16 or 24 bits, 2 or 6 channels, whole or trimmed, then two each for
// 8-bit and floating point. The latter need their own silence value and sample range, and their
// cases still cover both channel counts and both ranges.
INSTANTIATE_TEST_SUITE_P (RecordingsThatAreNotAmbisonics,
                          ExactCopyTest,
                          testing::ValuesIn (
                              []
                              {
                                  std::vector<CopyCase> cases;

                                  for (const int bits : { 16, 24 })
                                      for (const int channels : { 2, 6 })
                                          for (const bool trimmed : { false, true })
                                              cases.push_back ({ bits, channels, trimmed });

                                  cases.push_back ({ 8, 2, false });
                                  cases.push_back ({ 8, 6, true });
                                  cases.push_back ({ 32, 2, true });
                                  cases.push_back ({ 32, 6, false });
                                  return cases;
                              }()),
                          copyCaseName);

//==============================================================================
class ConversionTest : public testing::Test
{
protected:
    void SetUp() override { prepareDecoderForDevice (48000.0); }

    TemporaryFolder folder;
};

// Each case sends one constant frame through a conversion without the correction filter, so a
// frame's result depends only on the matrix, the signs and the channel order.
TEST_F (ConversionTest, MatricesAndOrders)
{
    constexpr float s = 0.125f;
    const float w4 = 4 * s;

    struct Case
    {
        const char* name;
        const char* history;
        std::array<float, 4> frame;
        int target;
        // Listed in the target's channel order: W, Y, Z, X for ambiX and W, X, Y, Z for fuMa.
        std::array<float, 4> expected;
    };

    // W differs in scale between the two targets: ambiX has 1.4125376 times the W of fuMa, and
    // 0.70794576 is the inverse. Equal capsules cancel in the three directional channels, leaving
    // W = 4 x 0.125 x 0.40831938, about 0.204. In "ambixToFuma" the input 0.0625 is X, so it moves
    // from last place to second.
    const Case cases[] = {
        { "uprightToAmbix",
          "Rec Mode=Ambisonics A;Mic Position=Upright;",
          { s, s, s, s },
          SourceFormat::ambiX,
          { (w4 * 1.4125376f) * 0.40831938f, 0, 0, 0 } },
        { "uprightToFuma",
          "Rec Mode=Ambisonics A;Mic Position=Upright;",
          { s, s, s, s },
          SourceFormat::fuMa,
          { 0.40831938f * w4, 0, 0, 0 } },
        // One capsule: the position's signs, in each target's channel order.
        { "endfireToAmbix",
          "Rec Mode=Ambisonics A;Mic Position=Endfire;",
          { s, 0, 0, 0 },
          SourceFormat::ambiX,
          { s * 1.4125376f * 0.40831938f, s, -s, s } },
        { "endfireInvertToFuma",
          "Rec Mode=Ambisonics A;Mic Position=Endfire Invert;",
          { s, 0, 0, 0 },
          SourceFormat::fuMa,
          { 0.40831938f * s, s, -s, s } },
        { "upsideDownToAmbix",
          "Rec Mode=Ambisonics A;Mic Position=Upside Down;",
          { 0, s, 0, 0 },
          SourceFormat::ambiX,
          { s * 1.4125376f * 0.40831938f, s, s, s } },
        { "ambixToFuma",
          "Rec Mode=AmbiX;",
          { 0.5f, 0.25f, 0.125f, 0.0625f },
          SourceFormat::fuMa,
          { 0.5f * 0.70794576f, 0.0625f, 0.25f, 0.125f } },
        { "fumaToAmbix",
          "Rec Mode=FuMa;",
          { 0.5f, 0.25f, 0.125f, 0.0625f },
          SourceFormat::ambiX,
          { 0.5f * 1.4125376f, 0.125f, 0.0625f, 0.25f } },
        { "unknownPositionIsSilent", "Rec Mode=Ambisonics A;", { s, s, 0, 0 }, SourceFormat::ambiX, { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        auto fixture = constantFixture (c.frame, 100, c.history);
        // At 24 bits one step of the file, about 1.2e-7, would already exceed the tolerance of
        // 1e-7 used below.
        fixture.bitsPerSample = 32;
        const auto source = fixture.writeTo (folder.file ("source.wav"));
        const auto destination = folder.file ("converted");

        ASSERT_EQ (convertRecording (source, c.target, false, destination).kind, JobOutcome::Kind::written) << c.name;
        const auto converted = readAllSamples (destination);
        ASSERT_EQ (converted.getNumChannels(), 4);
        ASSERT_EQ (converted.getNumSamples(), 128) << c.name; // 100 frames, extended to whole blocks

        for (int ch = 0; ch < 4; ++ch)
        {
            // Frame 50 lies well inside the 100 recorded frames; the input is constant, so one
            // frame can speak for the rest. The 28 added frames must be exact zeros.
            EXPECT_NEAR (converted.getSample (ch, 50), c.expected[(size_t) ch], 1e-7f) << c.name << " channel " << ch;
            EXPECT_EQ (converted.getMagnitude (ch, 100, 28), 0.0f) << c.name;
        }

        const auto written = openRecording (destination);
        EXPECT_EQ (written->info.format, c.target) << c.name;
    }
}

// Covers sources already in the target format, sources that are not Ambisonics and a target that
// is not a B-format. All have four channels, so the refusal has to come from the coding history
// and the target, not from the channel count.
TEST_F (ConversionTest, RefusedPairsWriteNothing)
{
    const std::pair<const char*, int> cases[] = {
        { "Rec Mode=FuMa;", SourceFormat::fuMa },      { "Rec Mode=AmbiX;", SourceFormat::ambiX },
        { "Rec Mode=Stereo;", SourceFormat::fuMa },    { "Rec Mode=Binaural;", SourceFormat::ambiX },
        { "Rec Mode=Surround;", SourceFormat::ambiX }, { "Rec Mode=Ambisonics A;", SourceFormat::stereo },
    };

    for (const auto& [history, target] : cases)
    {
        const auto source = recordingFixture (4, 48000, 640, history).writeTo (folder.file ("source.wav"));
        EXPECT_EQ (convertRecording (source, target, false, folder.file ("out.wav")).kind,
                   JobOutcome::Kind::nothingDone)
            << history;
        EXPECT_FALSE (folder.file ("out.wav").exists());
    }

    // A source that does not exist also counts as nothing done, not as a failure.
    EXPECT_EQ (convertRecording (folder.file ("gone.wav"), SourceFormat::fuMa, false, folder.file ("out.wav")).kind,
               JobOutcome::Kind::nothingDone);
}

// An empty recording is still converted: the result is a valid WAV file with no frames, a coding
// history naming the new format and the other metadata.
TEST_F (ConversionTest, ZeroLengthSourceGivesAHeaderWithMetadata)
{
    auto fixture = recordingFixture (4, 48000, 0, "Rec Mode=Ambisonics A;  Mic Position=Upright;");
    fixture.ixml = "<BWFXML><CHANNEL_INDEX>1</CHANNEL_INDEX></BWFXML>";
    const auto source = fixture.writeTo (folder.file ("empty.wav"));

    ASSERT_EQ (convertRecording (source, SourceFormat::fuMa, false, folder.file ("empty_FuMa")).kind,
               JobOutcome::Kind::written);
    const auto converted = openRecording (folder.file ("empty_FuMa"));
    ASSERT_NE (converted->reader, nullptr);
    EXPECT_EQ (converted->reader->lengthInSamples, 0);
    // Only the mode entry changes and the microphone position stays. The string is compared
    // exactly, so the spaces between the entries count too.
    EXPECT_EQ (converted->reader->metadataValues["bwav coding history"], "Rec Mode=FuMa;        Mic Position=Upright;");

    // The iXML chunk, which JUCE's writer cannot write, is carried over unchanged.
    const auto original = openRecording (source);
    // Compared with the source as read by the same reader rather than with the fixture's text, so
    // whatever the reader does to the string affects both sides alike.
    EXPECT_EQ (converted->reader->metadataValues["iXML"], original->reader->metadataValues["iXML"]);
}

// The conversion must filter with the 44.1 kHz set although the 48 kHz one is installed when it
// starts. The length of 640 frames is exactly ten blocks, so the loop never reads past the
// recording.
TEST_F (ConversionTest, CorrectionFilterOfTheRecordingsRate)
{
    auto fixture = recordingFixture (4, 44100, 640, "Rec Mode=Ambisonics A;Mic Position=Upright;");
    fixture.bitsPerSample = 32;
    const auto source = fixture.writeTo (folder.file ("a.wav"));
    const auto capsules = readAllSamples (source);

    ASSERT_EQ (convertRecording (source, SourceFormat::fuMa, true, folder.file ("a_FuMa.wav")).kind,
               JobOutcome::Kind::written);
    const auto converted = readAllSamples (folder.file ("a_FuMa.wav"));

    // The same blocks through the kernels, from cleared memories of the 44.1 kHz set.
    loadDecoderTables (decoderRateIndexFor (44100.0));
    float block[256];

    for (int first = 0; first < 640; first += 64)
    {
        for (int f = 0; f < 64; ++f)
            for (int c = 0; c < 4; ++c)
                block[4 * f + c] = capsules.getSample (c, first + f);

        // Both kernels work in place, and the capsule signals must be turned into B-format before
        // the filter runs on them. The filter carries its memory from block to block, so the
        // blocks have to follow in file order.
        convertAFormatToBFormat (block, block, MicPosition::upright);
        applySpatialEq (block, block, true);

        for (int f = 0; f < 64; ++f)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ (converted.getSample (c, first + f), block[4 * f + c]) << first + f << " " << c;
    }
}

TEST_F (ConversionTest, FailuresKeepTheDestinationAndReportWhatFailed)
{
    const auto source = recordingFixture (4, 48000, 48000, "Rec Mode=Ambisonics A;Mic Position=Upright;")
                            .writeTo (folder.file ("long.wav"));
    const auto destination = folder.file ("long_Ambix");
    destination.replaceWithText ("the user's older conversion");

    // Declared outside the inner scope so that the outcome outlives the size limit, which has to
    // be lifted before the checks.
    JobOutcome outcome;
    {
        // 102400 bytes against the 48000 x 4 x 3 = 576000 that the samples need at the source's 24
        // bits, so the conversion breaks off long before its end.
        const ScopedFileSizeLimit limit (100 * 1024);
        outcome = convertRecording (source, SourceFormat::ambiX, false, destination);
    }

    EXPECT_EQ (outcome.kind, JobOutcome::Kind::failed);
    EXPECT_TRUE (outcome.message.contains ("long_Ambix")) << outcome.message;
    EXPECT_EQ (destination.loadFileAsString(), "the user's older conversion");
    EXPECT_TRUE (audioEnabled.load());
    EXPECT_EQ (installedDecoderRateIndex(), decoderRateIndexFor (48000.0));

    // A missing destination folder is a failure with a message naming the path, unlike a missing
    // source, which is reported as nothing done.
    const auto missingFolder =
        convertRecording (source, SourceFormat::ambiX, false, folder.file ("nowhere").getChildFile ("x"));
    EXPECT_EQ (missingFolder.kind, JobOutcome::Kind::failed);
    EXPECT_TRUE (missingFolder.message.contains ("nowhere"));
}
