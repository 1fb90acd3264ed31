/*
 * Checks the block decoder's arithmetic against values worked out by hand, then checks the pause
 * that keeps the audio device from rendering. The ramp, rotation and microphone helpers are tested
 * first on their own, then through whole blocks decoded by the fixture. Fixture tests fill the
 * recording's input block, pick an output mode, decode, and read single samples back from the
 * interleaved buffers. The ramps live outside the fixture and are reached through free functions,
 * so setup brings them to known targets before each test body. The last test runs a device thread
 * against repeated pauses and counts overlaps.
 */
#include "dsp/BlockDecoder.h"
#include "DecoderTestSupport.h"
#include "WavFixture.h"
#include "dsp/DecoderKernels.h"
#include "recording/SRFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
// The W level of a unit plane wave as encode() writes it: W carries 1/sqrt(2) of the signal, while
// X, Y and Z carry the direction at full scale.
constexpr float sqrtHalf = 0.70710678f;

// Sums of a few float products: a few units in the last place.
constexpr float renderTolerance = 1.0e-5f;

/** A recording whose format and microphone position the test sets; only its information record
    matters to the decoder. */
class DecoderFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        WavFixture fixture;
        fixture.numFrames = 64;
        fixture.sampleRate = 44100.0;
        recording = openRecording (fixture.writeTo (folder.file ("take.wav")));
        // A fatal failure inside SetUp keeps GoogleTest from running the test body, so no test
        // goes on with a recording that did not open.
        ASSERT_NE (recording->reader, nullptr);
        recording->info.format = SourceFormat::fuMa;

        loadDecoderTables (decoderRateIndexFor (44100.0));
        // The identity matrix, so that a test sees its input unrotated unless it starts a ramp of
        // its own. Without this a ramp begun by an earlier test could still be in force.
        reachRotation (rotationMatrixFor (0, 0, 0));
        // A negative azimuth turns a microphone to the left, so this aims the left one left and
        // the right one right.
        reachMicrophones (microphoneWeightsFor (-90, 0), microphoneWeightsFor (90, 0));
    }

    /** Decodes one block whose every frame holds the given four input samples. */
    int decodeConstant (int mode, float a, float b, float c, float d, bool eq = false)
    {
        // Refills the whole block on each call, because decoding converts the input in place and a
        // second decode would otherwise start from converted samples.
        for (int f = 0; f < decodeBlockSize; ++f)
        {
            auto* frame = recording->inputBlock + 4 * f;
            frame[0] = a;
            frame[1] = b;
            frame[2] = c;
            frame[3] = d;
        }

        delegate.mode.store (mode);
        // Returns the number of output slots rendered per frame: 2 for the stereo modes, 6 for
        // surround, 0 when the source format is not decoded.
        return delegate.decodeBlock (*recording, recording->inputBlock, recording->outputBlock, eq);
    }

    // Output frames are six slots apart in every mode. A stereo result fills slots 0 and 1 of each
    // group, so frame 63 starts at index 378 even when only two slots are in use.
    float out (int frame, int slot) const { return recording->outputBlock[6 * frame + slot]; }
    float in (int frame, int channel) const { return recording->inputBlock[4 * frame + channel]; }

    TemporaryFolder folder;
    // Members are destroyed in reverse order, so the recording is gone before the folder object
    // that its file was written to.
    std::unique_ptr<SRFile> recording;
    ModeDelegate delegate;
};

struct PlaneWave
{
    // Also used as the suffix of the generated test name, so it must be unique and made of
    // letters, digits or underscores.
    const char* name;
    double azimuthDegrees; // positive to the left
    double elevationDegrees;
};

// GoogleTest finds this through the argument's namespace and prints the name in failure messages
// instead of the raw bytes of the struct.
std::ostream& operator<< (std::ostream& o, const PlaneWave& p)
{
    return o << p.name;
}

// Gives the W, X, Y, Z frame of a unit wave, with X to the front, Y to the left and Z up. The
// "left" direction (90, 0) becomes about { 0.707, 0, 1, 0 }, and "up" (0, 90) about { 0.707, 0, 0,
// 1 }.
std::array<float, 4> encode (const PlaneWave& wave)
{
    const auto az = wave.azimuthDegrees * juce::MathConstants<double>::pi / 180.0;
    const auto el = wave.elevationDegrees * juce::MathConstants<double>::pi / 180.0;
    return { sqrtHalf,
             (float) (std::cos (az) * std::cos (el)),
             (float) (std::sin (az) * std::cos (el)),
             (float) std::sin (el) };
}
} // namespace

//==============================================================================
TEST (RampTest, LengthIsSixteenMillisecondsAtTheRecordingRate)
{
    // Lengths are rounded down: 44100 x 0.016 = 705.6 gives 705. The rate loses its own fraction
    // first, which the 62.9 case shows: 62 x 0.016 = 0.992 gives 0, whereas 62.9 x 0.016 = 1.0064
    // would give 1.
    const std::pair<double, uint32_t> cases[] = {
        { 44100.0, 705 }, { 48000.0, 768 }, { 88200.0, 1411 }, { 96000.0, 1536 },
        { 44100.9, 705 }, { 63.0, 1 },      { 62.9, 0 },       { 0.0, 0 },
    };

    for (const auto& [rate, expected] : cases)
        EXPECT_EQ (rampLengthFor (rate), expected) << rate;
}

TEST (RampTest, SampleAfterTheLastStepIsExactlyTheTarget)
{
    Ramp<1> ramp;
    ramp.current = { 0.25f };
    ramp.start ({ 1.0f }, 705);
    const auto step = (1.0f - 0.25f) / 705.0f;

    std::vector<float> used;

    for (int j = 1; j <= 710; ++j)
    {
        // Read before advancing, as a renderer does, so used[n] is the value after n steps. The
        // loop runs five samples beyond the ramp to show that further advances change nothing.
        used.push_back (ramp.current[0]);
        ramp.advance();
    }

    EXPECT_EQ (used[0], 0.25f); // sample 1: the old value
    EXPECT_NEAR (used[1], 0.25f + step, 1e-7f); // sample 2: one step
    // After 704 steps the value is still one step of 0.75 / 705, about 0.00106, short of the
    // target.
    EXPECT_NE (used[704], 1.0f); // sample 705: still stepping
    // Compared exactly: the ramp has to land on the target itself, since 705 rounded additions
    // could end slightly beside it and leave a lasting gain error.
    EXPECT_EQ (used[705], 1.0f); // sample 706: the target itself
    EXPECT_EQ (used[709], 1.0f);
    EXPECT_EQ (ramp.remaining, 0u);

    // A new target during a ramp restarts it, full length, from where it stands.
    ramp.start ({ 0.0f }, 705);
    // 605 of 705 steps down from 1 leave the value at 100 / 705, about 0.142. The restart to 2
    // then needs a step of (2 - 0.142) / 705, about 0.00264.
    for (int j = 0; j < 605; ++j)
        ramp.advance();
    const auto reached = ramp.current[0];
    ASSERT_EQ (ramp.remaining, 100u);
    ramp.start ({ 2.0f }, 705);
    EXPECT_EQ (ramp.remaining, 705u);
    EXPECT_FLOAT_EQ (ramp.step[0], (2.0f - reached) / 705.0f);
}

TEST (RotationTest, MatrixTurnsSourcesAsDescribed)
{
    struct Case
    {
        double roll, pitch, yaw;
        // Direction vectors in the order X (front), Y (left), Z (up).
        std::array<float, 3> from, to;
    };

    const Case cases[] = {
        { 0, 0, 0, { 1, 0, 0 }, { 1, 0, 0 } },    { 0, 0, 90, { 1, 0, 0 }, { 0, 1, 0 } }, // yaw: front to the left
        { 0, 90, 0, { 1, 0, 0 }, { 0, 0, 1 } }, // pitch: front upwards
        { 90, 0, 0, { 0, 1, 0 }, { 0, 0, 1 } }, // roll: left upwards
        { 0, 0, -90, { 1, 0, 0 }, { 0, -1, 0 } }, // negative yaw: to the right
    };

    for (const auto& c : cases)
    {
        // The nine values are stored row by row and multiply a column vector. For yaw 90 the front
        // vector picks out the first column, so m[3] must be 1 and m[0] and m[6] must be 0.
        const auto m = rotationMatrixFor (c.roll, c.pitch, c.yaw);

        for (int row = 0; row < 3; ++row)
        {
            const auto value = m[(size_t) (3 * row)] * c.from[0] + m[(size_t) (3 * row + 1)] * c.from[1]
                               + m[(size_t) (3 * row + 2)] * c.from[2];
            EXPECT_NEAR (value, c.to[(size_t) row], 1e-6f)
                << c.roll << " " << c.pitch << " " << c.yaw << " row " << row;
        }
    }

    // Any angles give an orthonormal matrix.
    juce::Random random (1234);

    // The fixed seed makes a failure repeatable. Orthonormal rows mean that a rotation keeps a
    // source's level, but a mirrored matrix would pass as well, so the directions themselves are
    // pinned by the cases above.
    for (int i = 0; i < 50; ++i)
    {
        const auto m = rotationMatrixFor (random.nextDouble() * 360 - 180,
                                          random.nextDouble() * 180 - 90,
                                          random.nextDouble() * 360);

        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
            {
                // The product of row a with row b: 1 for a row with itself, 0 for two different
                // rows.
                float dot = 0;
                for (int k = 0; k < 3; ++k)
                    dot += m[(size_t) (3 * a + k)] * m[(size_t) (3 * b + k)];
                EXPECT_NEAR (dot, a == b ? 1.0f : 0.0f, 1e-6f);
            }
    }
}

TEST (RotationTest, MicrophoneWeights)
{
    struct Case
    {
        double azimuth, elevation;
        MicrophoneWeights expected;
    };

    // Weights for W, X, Y, Z. Aimed at a unit wave they add up to unit gain: 0.7071 x 0.7071 + 0.5
    // x 1 = 1. Aimed away, the second term changes sign and the sum is 0.
    const Case cases[] = {
        { 0, 0, { 0.70710677f, 0.5f, 0, 0 } },
        { 90, 0, { 0.70710677f, 0, -0.5f, 0 } }, // a positive azimuth turns it to the right
        { -90, 0, { 0.70710677f, 0, 0.5f, 0 } },
        { 0, 90, { 0.70710677f, 0, 0, -0.5f } }, // a positive elevation turns it down
        { 180, 0, { 0.70710677f, -0.5f, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto w = microphoneWeightsFor (c.azimuth, c.elevation);

        // Tight enough to demand the exact float for the larger weights, as neighbouring floats
        // near 0.7 are about 6e-8 apart, yet wide enough for the near-zero ones, which are off by
        // about 1e-11.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (w[i], c.expected[i], 1e-9f) << c.azimuth << " " << c.elevation << " weight " << i;
    }

    // 360 x 0.01745329252 is not exactly two pi: the near-zero weights are tiny, not zero.
    EXPECT_NE (microphoneWeightsFor (0, 0)[2], 0.0f);
}

//==============================================================================
TEST_F (DecoderFixture, StereoOfFrontWaveOnceTheRampIsOver)
{
    loadDecoderTables (decoderRateIndexFor (44100.0));
    ASSERT_EQ (decodeConstant (OutputMode::stereo, sqrtHalf, 1, 0, 0), 2);

    // With Y at zero both sides get (2W + X) x 0.3548134. Here 2 x 0.7071 = 1.4142, plus 1 is
    // 2.4142, which scales to 0.8566.
    const auto expected = (std::sqrt (2.0f) + 1.0f) * 0.3548134f;
    EXPECT_NEAR (out (63, 0), expected, renderTolerance);
    EXPECT_NEAR (out (63, 1), expected, renderTolerance);
    EXPECT_NEAR (expected, 0.8566f, 1e-4f);
}

TEST_F (DecoderFixture, AmbiXIsReorderedAndScaledBeforeRotation)
{
    recording->info.format = SourceFormat::ambiX;
    // AmbiX orders its channels W, Y, Z, X, so the input 1, 2, 3, 4 must come out as X = 4, Y = 2,
    // Z = 3. W alone is scaled, by 0.70794576, which is close to sqrtHalf but not equal to it.
    ASSERT_EQ (decodeConstant (OutputMode::stereo, 1, 2, 3, 4), 2);

    // The block is converted in place: with the identity matrix it holds the FuMa frame.
    EXPECT_FLOAT_EQ (in (0, 0), 0.70794576f);
    EXPECT_FLOAT_EQ (in (0, 1), 4.0f);
    EXPECT_FLOAT_EQ (in (0, 2), 2.0f);
    EXPECT_FLOAT_EQ (in (0, 3), 3.0f);
}

TEST_F (DecoderFixture, AFormatGoesThroughTheCapsuleMatrix)
{
    recording->info.format = SourceFormat::ambisonicsA;
    recording->info.micPosition = MicPosition::upright;
    // A signal on the first capsule alone reads out the first column of the capsule matrix: its
    // share in W, X, Y and Z.
    decodeConstant (OutputMode::stereo, 1, 0, 0, 0);
    EXPECT_FLOAT_EQ (in (5, 0), 0.40831938f);
    EXPECT_FLOAT_EQ (in (5, 1), 1.0f);
    EXPECT_FLOAT_EQ (in (5, 2), 1.0f);
    EXPECT_FLOAT_EQ (in (5, 3), 1.0f);

    // An unknown position renders the capsule signals as if they were W, X, Y, Z.
    recording->info.micPosition = MicPosition::unknown;
    decodeConstant (OutputMode::stereo, 0.5f, 0.25f, 0.125f, 2.0f);
    EXPECT_FLOAT_EQ (in (5, 0), 0.5f);
    EXPECT_FLOAT_EQ (in (5, 3), 2.0f);
}

TEST_F (DecoderFixture, OtherFormatsRenderNothing)
{
    for (const int format : { (int) SourceFormat::stereo, (int) SourceFormat::unknown, (int) SourceFormat::binaural })
    {
        recording->info.format = format;
        // A marker value that shows whether the decoder wrote to the output at all.
        std::fill (std::begin (recording->outputBlock), std::end (recording->outputBlock), 7.0f);
        // Posts a ramp that a decoded block would take up. Since these formats return 0 before
        // that, the remaining count checked after the loop must still be 0.
        startRotationRamp (rotationMatrixFor (0, 0, 45), 44100.0);

        EXPECT_EQ (decodeConstant (OutputMode::stereo, 1, 2, 3, 4), 0) << format;
        EXPECT_EQ (in (10, 1), 2.0f); // untouched
        EXPECT_EQ (out (10, 0), 7.0f);
    }

    // The posted ramp was not taken up: nothing advanced.
    EXPECT_EQ (decoderRamps().rotationRamp.remaining, 0u);
}

TEST_F (DecoderFixture, RotationRampGrowsFromZeroToIdentity)
{
    // Starts from an all-zero matrix instead of the identity, which makes the ramp's progress
    // directly visible as a gain rising from 0 to 1.
    reachRotation (RotationMatrix {});
    startRotationRamp (rotationMatrixFor (0, 0, 0), 44100.0);

    // A source straight ahead: X only, so the output follows m0 of the ramp.
    std::vector<float> leftMinusOmni;

    // 13 blocks of 64 frames give 832 samples, enough to pass sample 706, where the ramp has
    // arrived.
    for (int block = 0; block < 13; ++block)
    {
        decodeConstant (OutputMode::stereo, 0, 1, 0, 0);

        // With W and Y at zero, dividing by the stereo gain leaves the first matrix element alone,
        // one value per sample. The list runs on across block borders, so a ramp that restarted or
        // skipped at a border would show here.
        for (int f = 0; f < decodeBlockSize; ++f)
            leftMinusOmni.push_back (out (f, 0) / 0.3548134f);
    }

    EXPECT_EQ (leftMinusOmni[0], 0.0f); // sample 1: the zero matrix
    EXPECT_NEAR (leftMinusOmni[352], 352.0f / 705.0f, 1e-5f);
    EXPECT_LT (leftMinusOmni[704], 1.0f); // sample 705
    EXPECT_EQ (leftMinusOmni[705], 1.0f); // sample 706: the identity
    EXPECT_EQ (leftMinusOmni.back(), 1.0f);
}

TEST_F (DecoderFixture, EachModeAdvancesOnlyItsOwnRamps)
{
    startRotationRamp (rotationMatrixFor (0, 0, 90), 44100.0);
    // Equal weights for both microphones are enough, as only the remaining step counts are
    // compared.
    startMicrophoneRamps (microphoneWeightsFor (0, 0), microphoneWeightsFor (0, 0), 44100.0);

    decodeConstant (OutputMode::customStereo, 0, 1, 0, 0);
    EXPECT_EQ (decoderRamps().rotationRamp.remaining, 705u); // taken up, standing still
    EXPECT_EQ (decoderRamps().leftMicRamp.remaining, 705u - 64u);
    EXPECT_EQ (decoderRamps().rightMicRamp.remaining, 705u - 64u);

    // These three modes share the rotation ramp, so each takes 64 steps from it: 705 - 192 = 513
    // remain. The microphone ramps stay at 641.
    for (const int mode : { (int) OutputMode::stereo, (int) OutputMode::binaural, (int) OutputMode::surround })
        decodeConstant (mode, 0, 1, 0, 0);

    EXPECT_EQ (decoderRamps().rotationRamp.remaining, 705u - 3u * 64u);
    EXPECT_EQ (decoderRamps().leftMicRamp.remaining, 705u - 64u); // resumes where it stopped
}

//==============================================================================
class PlaneWaveTest
    : public DecoderFixture
    , public testing::WithParamInterface<PlaneWave>
{
};

TEST_P (PlaneWaveTest, StereoSurroundAndMicrophonesFollowTheDirection)
{
    const auto wave = encode (GetParam());

    // Stereo: two cardioids at +-45 degrees.
    ASSERT_EQ (decodeConstant (OutputMode::stereo, wave[0], wave[1], wave[2], wave[3]), 2);
    // The sum is a cardioid scaled by sqrt(2): a wave straight at 45 degrees gives 1.4142 + 1.4142
    // = 2.8284, or about 1.004 after the gain. Frame 40 stands for any frame, as the input is
    // constant and the ramps have arrived.
    EXPECT_NEAR (out (40, 0), (2 * wave[0] + wave[1] + wave[2]) * 0.3548134f, renderTolerance);
    EXPECT_NEAR (out (40, 1), (2 * wave[0] + wave[1] - wave[2]) * 0.3548134f, renderTolerance);

    // 5.1: the speakers' cardioids, the loudest one nearest the source.
    ASSERT_EQ (decodeConstant (OutputMode::surround, wave[0], wave[1], wave[2], wave[3]), 6);
    // Output slots matched one by one with the azimuths below. Slot 3 is passed over: in the usual
    // 5.1 order it is the low-frequency channel, which has no direction.
    const int speakers[] = { 0, 1, 2, 4, 5 };
    const double speakerAzimuths[] = { 30, -30, 0, 110, -110 };
    int loudest = 0;

    for (int s = 0; s < 5; ++s)
    {
        const auto a = speakerAzimuths[s] * juce::MathConstants<double>::pi / 180.0;
        const auto expected =
            0.5f * (std::sqrt (2.0f) * wave[0] + (float) std::cos (a) * wave[1] + (float) std::sin (a) * wave[2]);
        EXPECT_NEAR (out (40, speakers[s]), expected, renderTolerance) << "speaker " << speakers[s];

        // The margin keeps rounding from deciding between equals, so the earlier speaker wins a
        // tie. For "back" the speakers at 110 and -110 are equally loud and the first stays
        // chosen.
        if (out (40, speakers[s]) > out (40, speakers[loudest]) + 1e-4f)
            loudest = s;
    }

    // The angle between speaker and source the short way round: for -110 and 180 the difference of
    // -290 wraps to 70.
    const auto distance = [&] (int s)
    { return std::abs (std::remainder (speakerAzimuths[s] - GetParam().azimuthDegrees, 360.0)); };

    // A source overhead reaches all five speakers at the same level, 0.5, so there is no nearest
    // one to check.
    if (std::abs (GetParam().elevationDegrees) < 89)
    {
        for (int s = 0; s < 5; ++s)
            EXPECT_LE (distance (loudest), distance (s) + 1e-9) << "loudest speaker " << speakers[loudest];
    }

    // Two virtual microphones: one aimed at the source hears it at unit gain.
    reachMicrophones (microphoneWeightsFor (-GetParam().azimuthDegrees, -GetParam().elevationDegrees),
                      microphoneWeightsFor (180 - GetParam().azimuthDegrees, GetParam().elevationDegrees));
    ASSERT_EQ (decodeConstant (OutputMode::customStereo, wave[0], wave[1], wave[2], wave[3]), 2);
    EXPECT_NEAR (out (40, 0), 1.0f, 1e-5f);
    EXPECT_NEAR (out (40, 1), 0.0f, 1e-5f); // the other one points away: a cardioid's null
}

TEST_P (PlaneWaveTest, BinauralEarNearerTheSourceIsLouder)
{
    const auto& direction = GetParam();
    const auto wave = encode (direction);

    // Broadband noise from the direction, after the filters have filled.
    juce::Random random (99);
    // Summed squares per ear, left first.
    double energy[2] = {};

    for (int block = 0; block < 40; ++block)
    {
        for (int f = 0; f < decodeBlockSize; ++f)
        {
            // One random sample scales all four channels of a frame, so the noise comes from a
            // single direction.
            const auto s = random.nextFloat() * 2.0f - 1.0f;
            for (int k = 0; k < 4; ++k)
                recording->inputBlock[4 * f + k] = s * wave[(size_t) k];
        }

        delegate.mode.store (OutputMode::binaural);
        ASSERT_EQ (delegate.decodeBlock (*recording, recording->inputBlock, recording->outputBlock, false), 2);

        // Leaves out the first 640 frames, in which the filters still hold earlier input, and
        // measures the 1920 that follow.
        if (block >= 10)
            for (int f = 0; f < decodeBlockSize; ++f)
                for (int ear = 0; ear < 2; ++ear)
                    energy[ear] += (double) out (f, ear) * out (f, ear);
    }

    // How far the source lies to the left, from -1 to 1. Only azimuth counts, which suits these
    // directions: "up" has azimuth 0 and belongs with front and back.
    const auto side = std::sin (direction.azimuthDegrees * juce::MathConstants<double>::pi / 180.0);
    ASSERT_GT (energy[0] + energy[1], 0.0);

    // A factor of two in energy, about 3 dB, is asked of the nearer ear.
    if (side > 0.5)
        EXPECT_GT (energy[0], 2.0 * energy[1]);
    else if (side < -0.5)
        EXPECT_GT (energy[1], 2.0 * energy[0]);
    else
        EXPECT_NEAR (energy[0] / energy[1], 1.0, 1e-6); // the rendering is left-right symmetric
}

// Left and right test the two sides, front and back the symmetric case and the speaker tie, and
// "up" the elevation signs.
INSTANTIATE_TEST_SUITE_P (Directions,
                          PlaneWaveTest,
                          testing::Values (PlaneWave { "front", 0, 0 },
                                           PlaneWave { "left", 90, 0 },
                                           PlaneWave { "back", 180, 0 },
                                           PlaneWave { "right", -90, 0 },
                                           PlaneWave { "up", 0, 90 }),
                          [] (const testing::TestParamInfo<PlaneWave>& p) { return std::string (p.param.name); });

//==============================================================================
namespace
{
/** A device source that records whether it ever rendered while a pause was in force. */
class WatchedSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& request) override
    {
        // Raised before paused is read, while the test sets paused before it reads rendering. With
        // sequentially consistent atomics at least one side must then notice an overlap.
        rendering.store (true);
        if (paused.load())
            overlaps.fetch_add (1);
        request.clearActiveBufferRegion();
        // Stretches the render so that a pause has time to begin within it. The volatile counter
        // keeps the empty loop from being optimised away.
        for (volatile int spin = 0; spin < 2000; ++spin)
        {
        }
        // The second look catches a pause that took effect after the render had begun.
        if (paused.load())
            overlaps.fetch_add (1);
        renders.fetch_add (1);
        rendering.store (false);
    }

    std::atomic<bool> rendering { false }, paused { false };
    std::atomic<int> overlaps { 0 }, renders { 0 };
};
} // namespace

TEST (AudioEnabledTest, NoRenderOverlapsAPause)
{
    WatchedSource source;
    juce::AudioBuffer<float> buffer (2, 64);
    std::atomic<bool> stop { false };
    std::atomic<int> silentCallbacks { 0 };

    std::thread device (
        [&]
        {
            while (! stop.load())
            {
                // Only this thread raises the render count, so an unchanged count means that the
                // call returned without reaching the source.
                const auto before = source.renders.load();
                renderDeviceBlock (source, juce::AudioSourceChannelInfo (&buffer, 0, 64));
                if (source.renders.load() == before)
                    silentCallbacks.fetch_add (1);
            }
        });

    // Waits, within a bound that only a stuck thread reaches, until the device thread has made
    // progress, so that both sides run interleaved however busy the machine is.
    const auto waitForDevice = [] (const std::atomic<int>& counter)
    {
        const auto before = counter.load();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (counter.load() == before && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
    };

    for (int i = 0; i < 2000; ++i)
    {
        {
            // Must come before paused is set: until the constructor returns, a render may still be
            // finishing, and it would be counted as an overlap.
            const ScopedAudioRenderingPause pause;
            // Checks before the join have to be EXPECT. A failed ASSERT would return while the
            // thread is still joinable, and its destructor would end the whole program.
            EXPECT_FALSE (audioEnabled.load());
            source.paused.store (true);
            EXPECT_FALSE (source.rendering.load()); // a render that began before the pause has ended

            // Inside the pause only silent callbacks can make progress, so waiting for a render
            // here would run into the ten-second limit.
            if (i % 50 == 0)
                waitForDevice (silentCallbacks);

            std::this_thread::yield();
            // Cleared while the pause still holds, because a render may start as soon as the scope
            // ends and must not find the flag set.
            source.paused.store (false);
        }

        EXPECT_TRUE (audioEnabled.load()); // restored on leaving

        // The counterpart outside the pause, 25 rounds apart from the other wait. Each happens 40
        // times in 2000 rounds, so both final counts rise above zero even if the scheduler favours
        // one thread.
        if (i % 50 == 25)
            waitForDevice (source.renders);

        std::this_thread::yield();
    }

    stop.store (true);
    // The thread uses the source, the buffer and the counters by reference, so it must end before
    // they are read for the last time and destroyed.
    device.join();

    EXPECT_EQ (source.overlaps.load(), 0);
    EXPECT_GT (source.renders.load(), 0);
    EXPECT_GT (silentCallbacks.load(), 0);
}
