#include "panels/TimeFormat.h"

#include <cmath>

namespace
{
constexpr double secondsPerMinute = 60.0;
constexpr double secondsPerHour = 3600.0;
constexpr int minutesPerHour = 60;
constexpr int secondsPerMinuteInt = 60;
constexpr int secondsPerHourInt = 3600;
} // namespace

juce::String formatTime (double seconds)
{
    // Each field from the whole time, so that no rounding of a quotient carries into the next one.
    const auto hours = (int) std::floor (seconds / secondsPerHour);
    const auto minutes = (int) std::floor (seconds / secondsPerMinute) - minutesPerHour * hours;
    const auto wholeSeconds = (int) std::floor (seconds) - secondsPerMinuteInt * minutes - secondsPerHourInt * hours;

    return juce::String::formatted ("%02d:%02d:%02d", hours, minutes, wholeSeconds);
}
