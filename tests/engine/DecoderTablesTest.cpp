// Measures the shipped coefficient tables of the binaural and correction-filter kernels against the
// responses the player is built for, for every rate set.

#include "dsp/DecoderTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
const char* const channelNames[] = { "W", "X", "Y", "Z" };
constexpr double binauralOutputGain = 1.1220185; // +1 dB, applied by the kernel to both ears

// Tolerances of the measured figures.
constexpr double binauralLevelToleranceDb = 2.0; // up to 8 kHz
constexpr double binauralHighLevelToleranceDb = 4.0; // 12 and 16 kHz
constexpr double lateralDifferenceToleranceDb = 1.5;
constexpr double frontalLevelToleranceDb = 2.0;
constexpr int earLagToleranceSamples = 1;
constexpr double eqDcGainTolerance = 0.001;
constexpr double eqGroupDelayMinimum = 28.5;
constexpr double eqGroupDelayMaximum = 32.0;
constexpr double eqGroupDelayMinimumNearDip = 25.0; // 96 kHz X, Y, Z filter around its 6.3 kHz dip

struct RateSet
{
    int index;
    double rate;
    int earLag; // right ear behind the left for a source on the left, in samples
    int firstPeakTap; // range of the largest W tap
    int lastPeakTap;
    int responseLength; // binaural taps from here on are zero
    double eqToleranceDb;
};

const RateSet rateSets[] = {
    { 0, 44100.0, 15, 25, 28, 406, 0.5 },
    { 1, 48000.0, 16, 25, 28, 256, 0.5 },
    { 2, 96000.0, 32, 62, 71, 512, 1.0 },
};

std::string rateSetName (const testing::TestParamInfo<RateSet>& info)
{
    return "Rate" + std::to_string (static_cast<int> (info.param.rate));
}

std::vector<double> toDoubles (const float* taps, int count)
{
    return std::vector<double> (taps, taps + count);
}

std::complex<double> responseAt (const std::vector<double>& taps, double frequency, double rate)
{
    std::complex<double> sum;
    const double w = 2.0 * pi * frequency / rate;

    for (std::size_t k = 0; k < taps.size(); ++k)
        sum += taps[k] * std::polar (1.0, -w * static_cast<double> (k));

    return sum;
}

double levelDb (const std::vector<double>& taps, double frequency, double rate)
{
    return 20.0 * std::log10 (std::abs (responseAt (taps, frequency, rate)));
}

// Group delay in samples: Re (sum k h[k] e^-iwk / sum h[k] e^-iwk).
double groupDelay (const std::vector<double>& taps, double frequency, double rate)
{
    std::vector<double> ramp (taps.size());

    for (std::size_t k = 0; k < taps.size(); ++k)
        ramp[k] = static_cast<double> (k) * taps[k];

    return (responseAt (ramp, frequency, rate) / responseAt (taps, frequency, rate)).real();
}

// Impulse response of one ear for a horizontal plane wave with the given B-format gains, through
// the binaural kernel: both ears sum the four filter outputs, the right one with Y negated.
struct PlaneWave
{
    double w, x, y;
};

constexpr PlaneWave fromTheLeft { 0.70710678118654752, 0.0, 1.0 };
constexpr PlaneWave fromTheFront { 0.70710678118654752, 1.0, 0.0 };

std::vector<double> earResponse (int set, PlaneWave wave, bool leftEar)
{
    const auto& filters = binauralFilters[set];
    const double ySign = leftEar ? 1.0 : -1.0;
    std::vector<double> ear (binauralTapCount);

    for (int k = 0; k < binauralTapCount; ++k)
        ear[static_cast<std::size_t> (k)] =
            binauralOutputGain * (wave.w * filters[0][k] + wave.x * filters[1][k] + ySign * wave.y * filters[2][k]);

    return ear;
}

// Lag k (samples) that maximises sum_n a[n] b[n + k]; positive when b follows a.
int crossCorrelationPeak (const std::vector<double>& a, const std::vector<double>& b)
{
    const auto n = static_cast<int> (a.size());
    int bestLag = 0;
    double best = -1.0e300;

    for (int lag = -(n - 1); lag < n; ++lag)
    {
        double sum = 0.0;

        for (int i = std::max (0, -lag); i < std::min (n, n - lag); ++i)
            sum += a[static_cast<std::size_t> (i)] * b[static_cast<std::size_t> (i + lag)];

        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }

    return bestLag;
}

class BinauralFilters : public testing::TestWithParam<RateSet>
{
};

class CorrectionFilters : public testing::TestWithParam<RateSet>
{
};

//==============================================================================
TEST_P (BinauralFilters, MagnitudesFollowTheTable)
{
    const auto& set = GetParam();
    const double freqs[] = { 100, 250, 500, 1000, 2000, 4000, 8000, 12000, 16000 };
    const double levels[4][9] = {
        { -3.1, -3.7, -5.6, -6.5, -4.3, -5.7, -9.0, -18.8, -13.7 }, // W
        { -25.9, -25.7, -26.8, -25.7, -18.9, -10.4, -11.2, -18.9, -7.0 }, // X
        { -8.7, -4.8, -1.8, -1.1, -1.9, -2.4, -11.9, -30.6, -20.9 }, // Y
        { -29.3, -29.6, -27.1, -29.9, -22.5, -25.3, -5.0, -7.5, -10.1 }, // Z
    };

    for (int filter = 0; filter < 4; ++filter)
    {
        SCOPED_TRACE (testing::Message() << "filter " << channelNames[filter]);
        const auto taps = toDoubles (binauralFilters[set.index][filter], binauralTapCount);

        for (int i = 0; i < 9; ++i)
        {
            const double tolerance = freqs[i] <= 8000 ? binauralLevelToleranceDb : binauralHighLevelToleranceDb;
            EXPECT_NEAR (levelDb (taps, freqs[i], set.rate), levels[filter][i], tolerance)
                << "at " << freqs[i] << " Hz";
        }
    }
}

TEST_P (BinauralFilters, SourceOnTheLeftIsLouderInTheLeftEar)
{
    const auto& set = GetParam();
    const auto left = earResponse (set.index, fromTheLeft, true);
    const auto right = earResponse (set.index, fromTheLeft, false);

    struct Difference
    {
        double frequency, db, tolerance;
    };

    const Difference differences[] = {
        { 250.0, 3.6, lateralDifferenceToleranceDb },
        { 1000.0, 5.9, lateralDifferenceToleranceDb },
        { 4000.0, 7.6, lateralDifferenceToleranceDb },
        { 8000.0, 21.0, 3.0 }, // 18 to 24 dB
    };

    for (const auto& d : differences)
        EXPECT_NEAR (levelDb (left, d.frequency, set.rate) - levelDb (right, d.frequency, set.rate), d.db, d.tolerance)
            << "at " << d.frequency << " Hz";
}

// The interaural lag is the lag of the largest (positive) value of the cross-correlation of the
// two ear responses; its largest magnitude lies near lag 0 with negative sign, because the Y
// filter is stronger than W/sqrt2 over most of the band.
TEST_P (BinauralFilters, SourceOnTheLeftReachesTheRightEarLater)
{
    const auto& set = GetParam();
    const auto left = earResponse (set.index, fromTheLeft, true);
    const auto right = earResponse (set.index, fromTheLeft, false);

    EXPECT_NEAR (crossCorrelationPeak (left, right), set.earLag, earLagToleranceSamples);
    EXPECT_NEAR (crossCorrelationPeak (right, left), -set.earLag, earLagToleranceSamples);
}

// The levels include the kernel's +1 dB output gain. With the tabulated |W| and |X| they can only
// be reached with it: at 250 Hz and 4 kHz even W/sqrt2 and X in phase stay below them without it.
TEST_P (BinauralFilters, SourceInFrontIsEqualInBothEars)
{
    const auto& set = GetParam();
    const auto left = earResponse (set.index, fromTheFront, true);
    const auto right = earResponse (set.index, fromTheFront, false);

    const double freqs[] = { 250.0, 1000.0, 4000.0 };
    const double levels[] = { -5.5, -8.4, -2.7 };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (levelDb (left, freqs[i], set.rate), levels[i], frontalLevelToleranceDb)
            << "at " << freqs[i] << " Hz";
        EXPECT_NEAR (levelDb (right, freqs[i], set.rate), levels[i], frontalLevelToleranceDb)
            << "at " << freqs[i] << " Hz";
    }
}

TEST_P (BinauralFilters, MainPeakOfWLiesAtTheExpectedDelay)
{
    const auto& set = GetParam();
    const auto* w = binauralFilters[set.index][0];
    const auto peak =
        std::max_element (w, w + binauralTapCount, [] (float a, float b) { return std::abs (a) < std::abs (b); }) - w;

    EXPECT_GE (peak, set.firstPeakTap);
    EXPECT_LE (peak, set.lastPeakTap);
}

TEST_P (BinauralFilters, TapsAreSixteenBitStepsWithinTheResponseLength)
{
    const auto& set = GetParam();

    for (int filter = 0; filter < 4; ++filter)
    {
        SCOPED_TRACE (testing::Message() << "filter " << channelNames[filter]);

        for (int k = 0; k < binauralTapCount; ++k)
        {
            const float tap = binauralFilters[set.index][filter][k];
            const double steps = static_cast<double> (tap) * 32768.0;

            EXPECT_EQ (steps, std::round (steps)) << "tap " << k;
            EXPECT_GE (steps, -32768.0) << "tap " << k;
            EXPECT_LE (steps, 32767.0) << "tap " << k;

            if (k >= set.responseLength)
            {
                EXPECT_EQ (tap, 0.0f) << "tap " << k;
            }
        }
    }
}

//==============================================================================
TEST_P (CorrectionFilters, TapsPeakAtTheCentreAndSumToOne)
{
    const auto& set = GetParam();

    for (int filter = 0; filter < 2; ++filter)
    {
        const auto* taps = spatialEqFilters[set.index][filter];
        const auto peak = std::max_element (taps,
                                            taps + spatialEqTapCount,
                                            [] (float a, float b) { return std::abs (a) < std::abs (b); })
                          - taps;
        double sum = 0.0;

        for (int k = 0; k < spatialEqTapCount; ++k)
            sum += taps[k];

        EXPECT_EQ (taps[0], 0.0f) << "filter " << filter;
        EXPECT_EQ (taps[spatialEqTapCount - 1], 0.0f) << "filter " << filter;
        EXPECT_EQ (peak, 31) << "filter " << filter;
        EXPECT_NEAR (sum, 1.0, eqDcGainTolerance) << "filter " << filter;
    }
}

TEST_P (CorrectionFilters, MagnitudesFollowTheTable)
{
    const auto& set = GetParam();
    const double freqs[] = { 100, 1000, 2000, 4000, 6000, 8000, 10000, 16000 };
    const double levels[2][8] = {
        { 0.0, 0.1, 0.3, 1.2, 2.8, 4.7, 6.6, 6.7 }, // W: rising shelf
        { 0.0, -0.2, -0.8, -3.2, -6.1, -3.7, 0.8, 1.1 }, // X, Y, Z: dip near 6.3 kHz
    };

    for (int filter = 0; filter < 2; ++filter)
    {
        const auto taps = toDoubles (spatialEqFilters[set.index][filter], spatialEqTapCount);

        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR (levelDb (taps, freqs[i], set.rate), levels[filter][i], set.eqToleranceDb)
                << "filter " << filter << " at " << freqs[i] << " Hz";

        // Above 16 kHz the level holds, as far as 40 kHz where the rate allows.
        for (double f = 16000.0; f <= std::min (40000.0, 0.45 * set.rate); f += 2000.0)
            EXPECT_NEAR (levelDb (taps, f, set.rate), levels[filter][7], set.eqToleranceDb)
                << "filter " << filter << " at " << f << " Hz";
    }
}

TEST_P (CorrectionFilters, GroupDelayStaysNearTheCentreTap)
{
    const auto& set = GetParam();

    for (int filter = 0; filter < 2; ++filter)
    {
        const auto taps = toDoubles (spatialEqFilters[set.index][filter], spatialEqTapCount);

        for (double f = 100.0; f <= 16000.0; f *= std::pow (2.0, 1.0 / 24.0))
        {
            const bool nearDip = set.rate > 48000.0 && filter == 1 && f > 4500.0 && f < 8500.0;
            const double delay = groupDelay (taps, f, set.rate);

            EXPECT_GE (delay, nearDip ? eqGroupDelayMinimumNearDip : eqGroupDelayMinimum)
                << "filter " << filter << " at " << f << " Hz";
            EXPECT_LE (delay, eqGroupDelayMaximum) << "filter " << filter << " at " << f << " Hz";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RateSets, BinauralFilters, testing::ValuesIn (rateSets), rateSetName);
INSTANTIATE_TEST_SUITE_P (RateSets, CorrectionFilters, testing::ValuesIn (rateSets), rateSetName);

} // namespace
