/*
 * Holds the decoder's process-wide switches, keeps the device callback out while a pause is in
 * force, and computes the rotation, microphone weights and ramp lengths. ScopedAudioRenderingPause
 * and ScopedDeviceRender form a handshake over audioEnabled and rendersInProgress, in which each
 * side writes its own variable before it reads the other's. The start functions only post a target
 * and a length to a mailbox in decoderRamps(); nothing glides until the renderer calls
 * collectStarts.
 */
#include "dsp/DecoderState.h"

#include <chrono>
#include <cmath>
#include <thread>

std::atomic<SRFileDelegate*> decoderDelegate { nullptr };
std::atomic<bool> audioEnabled { true };
std::atomic<bool> spatialEqEnabled { false };

namespace
{
/** Device callbacks between their test of audioEnabled and the end of their render. */
std::atomic<int> rendersInProgress { 0 };

/** Pauses in force; only the message thread changes it. */
int pauseDepth = 0;

constexpr double radiansPerDegree = 0.01745329252;
constexpr uint32_t rampMilliseconds = 16;
// FuMa W already carries 0.7071 of the signal, so on axis the cardioid sums to 0.7071 × 0.7071 +
// 0.5 = 1.
constexpr float cardioidOmniWeight = 0.70710677f;
constexpr double cardioidDirectionalWeight = 0.5;
} // namespace

ScopedAudioRenderingPause::ScopedAudioRenderingPause()
{
    ++pauseDepth;
    audioEnabled.store (false, std::memory_order_seq_cst);

    // Either the callback sees the cleared switch, or we see its render in progress and wait.
    while (rendersInProgress.load (std::memory_order_seq_cst) != 0)
        std::this_thread::sleep_for (std::chrono::microseconds (100));
}

ScopedAudioRenderingPause::~ScopedAudioRenderingPause()
{
    // Pauses may nest: only the end of the outermost one lets the callback render again.
    if (--pauseDepth == 0)
        audioEnabled.store (true, std::memory_order_seq_cst);
}

ScopedDeviceRender::ScopedDeviceRender() noexcept
{
    // The count must rise before the switch is read. In the other order, or with weaker memory
    // ordering, a pause could see no render while this callback still sees the switch set.
    rendersInProgress.fetch_add (1, std::memory_order_seq_cst);
    enabled = audioEnabled.load (std::memory_order_seq_cst);
}

ScopedDeviceRender::~ScopedDeviceRender() noexcept
{
    rendersInProgress.fetch_sub (1, std::memory_order_seq_cst);
}

//==============================================================================
DecoderRamps& decoderRamps()
{
    static DecoderRamps ramps;
    return ramps;
}

uint32_t rampLengthFor (double recordingSampleRate) noexcept
{
    // The fraction is dropped before multiplying: 44100.5 gives 44100 × 16 / 1000 = 705 samples.
    const auto wholeRate = (uint32_t) (int64_t) recordingSampleRate;
    return (uint32_t) (wholeRate * rampMilliseconds) / 1000u;
}

RotationMatrix rotationMatrixFor (double rollDegrees, double pitchDegrees, double yawDegrees) noexcept
{
    const auto roll = rollDegrees * radiansPerDegree;
    // Taking the angle from 360 reverses its sense: a pitch of 90 gives sp = -1, so m6 = 1 and a
    // frontal source moves to +Z.
    const auto pitch = (360.0 - pitchDegrees) * radiansPerDegree;
    const auto yaw = yawDegrees * radiansPerDegree;

    const auto sr = std::sin (roll), cr = std::cos (roll);
    const auto sp = std::sin (pitch), cp = std::cos (pitch);
    const auto sy = std::sin (yaw), cy = std::cos (yaw);

    return { (float) (cy * cp),
             (float) (-sy * cp),
             (float) sp,
             (float) (sp * sr * cy + cr * sy),
             (float) (cr * cy - sp * sr * sy),
             (float) (-sr * cp),
             (float) (sr * sy - sp * cr * cy),
             (float) (cr * sy * sp + sr * cy),
             (float) (cr * cp) };
}

MicrophoneWeights microphoneWeightsFor (double azimuthDegrees, double elevationDegrees) noexcept
{
    // Reversed as well: azimuth 90 gives a Y weight of -0.5, which points right because +Y is
    // left.
    const auto azimuth = (360.0 - azimuthDegrees) * radiansPerDegree;
    const auto elevation = (360.0 - elevationDegrees) * radiansPerDegree;

    return { cardioidOmniWeight,
             (float) (cardioidDirectionalWeight * std::cos (azimuth) * std::cos (elevation)),
             (float) (cardioidDirectionalWeight * std::sin (azimuth) * std::cos (elevation)),
             (float) (cardioidDirectionalWeight * std::sin (elevation)) };
}

void startRotationRamp (const RotationMatrix& target, double recordingSampleRate) noexcept
{
    // A post made before the renderer collects the previous one replaces it, so the latest target
    // wins.
    decoderRamps().rotationStart.post (target, rampLengthFor (recordingSampleRate));
}

void startMicrophoneRamps (const MicrophoneWeights& left,
                           const MicrophoneWeights& right,
                           double recordingSampleRate) noexcept
{
    const auto length = rampLengthFor (recordingSampleRate);
    decoderRamps().rightMicStart.post (right, length);
    decoderRamps().leftMicStart.post (left, length);
}
