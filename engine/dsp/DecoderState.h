#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

class SRFile;

/** What the block decoder renders; owned by the navigation bar's mode buttons. */
struct OutputMode
{
    enum : int
    {
        stereo = 0, // 2 channels
        binaural = 1, // 2 channels
        surround = 2, // 6 channels: L, R, C, LFE, Ls, Rs
        customStereo = 3, // 2 channels from two virtual microphones
    };
};

/** The renderer of 64-frame blocks, through which the player hands every block of a recording that
    is not played as it is. */
class SRFileDelegate
{
public:
    virtual ~SRFileDelegate() = default;

    /** Converts the input block in place to FuMa B-format, filters, turns and renders it into the
        output block; returns the number of meaningful output channels per frame: 0, 2 or 6.
        [audio thread, or the message thread while audioEnabled is clear] */
    virtual int decodeBlock (SRFile& file, float* input, float* output, bool eqEnabled) = 0;
};

/** The one process-wide renderer; null at start. Set and cleared by the main component.
    Written on the message thread, read on the audio thread for every block. */
extern std::atomic<SRFileDelegate*> decoderDelegate;

/** The process-wide correction-filter switch that the conversion job reads once per job; the
    player keeps a switch of its own for playback and export. False at start. Written only by the
    player view's filter button [message thread]; read by the conversion [message thread]. */
extern std::atomic<bool> spatialEqEnabled;

/** The process-wide switch that keeps the device callback away from the decoder state while an
    export or a conversion uses it; true at start. Clear it only through ScopedAudioRenderingPause. */
extern std::atomic<bool> audioEnabled;

/** While it exists, the device callback outputs silence and no block rendered by it is still in
    progress: its constructor clears audioEnabled and waits for a render already running; its
    destructor sets audioEnabled again, so every exit of an export or a conversion restores it.
    The device thread never waits for it. [message thread] */
class ScopedAudioRenderingPause
{
public:
    ScopedAudioRenderingPause();
    ~ScopedAudioRenderingPause();

    ScopedAudioRenderingPause (const ScopedAudioRenderingPause&) = delete;
    ScopedAudioRenderingPause& operator= (const ScopedAudioRenderingPause&) = delete;
};

/** The device callback's side of the protocol: marks a render in progress, then tells whether it
    may render. Never waits. [audio thread] */
class ScopedDeviceRender
{
public:
    ScopedDeviceRender() noexcept;
    ~ScopedDeviceRender() noexcept;

    bool mayRender() const noexcept { return enabled; }

private:
    bool enabled;
};

//==============================================================================
/** A set of n values that glide per sample towards a target, so that every change of orientation
    or microphone direction is heard without a click. Used only by the thread that renders. */
template <std::size_t n>
struct Ramp
{
    std::array<float, n> target {};
    std::array<float, n> current {};
    uint32_t remaining = 0;
    std::array<float, n> step {};

    /** Restarts the ramp from wherever current stands; sample length + 1 is the first on target. */
    void start (const std::array<float, n>& newTarget, uint32_t length) noexcept
    {
        target = newTarget;

        if (length == 0)
        {
            current = target;
            remaining = 0;
            return;
        }

        for (std::size_t i = 0; i < n; ++i)
            step[i] = (target[i] - current[i]) / (float) length;

        remaining = length;
    }

    /** Called after each sample computed with current. */
    void advance() noexcept
    {
        if (remaining == 0)
            return;

        if (--remaining == 0)
        {
            current = target;
            return;
        }

        for (std::size_t i = 0; i < n; ++i)
            current[i] += step[i];
    }
};

/** Hands a ramp start (target and length together) from the message thread to the renderer
    without a lock: a sequence counter around relaxed atomic values. The renderer picks a start up
    at the beginning of its next block and computes the steps from the values it has reached. */
template <std::size_t n>
class RampStartMailbox
{
public:
    /** [message thread] */
    void post (const std::array<float, n>& target, uint32_t length) noexcept
    {
        const auto sequence = writeSequence.load (std::memory_order_relaxed) + 1; // odd: writing
        writeSequence.store (sequence, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);

        for (std::size_t i = 0; i < n; ++i)
            values[i].store (target[i], std::memory_order_relaxed);

        rampLength.store (length, std::memory_order_relaxed);
        writeSequence.store (sequence + 1, std::memory_order_release); // even: complete
    }

    /** Starts the ramp when a new, complete start has been posted. [rendering thread] */
    void collect (Ramp<n>& ramp) noexcept
    {
        const auto before = writeSequence.load (std::memory_order_acquire);

        if (before == collectedSequence || (before & 1u) != 0)
            return; // nothing new, or a post is being written: take it with the next block

        std::array<float, n> target;

        for (std::size_t i = 0; i < n; ++i)
            target[i] = values[i].load (std::memory_order_relaxed);

        const auto length = rampLength.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);

        if (writeSequence.load (std::memory_order_relaxed) != before)
            return;

        collectedSequence = before;
        ramp.start (target, length);
    }

private:
    std::array<std::atomic<float>, n> values {};
    std::atomic<uint32_t> rampLength { 0 };
    std::atomic<uint32_t> writeSequence { 0 };
    uint32_t collectedSequence = 0; // the renderer's own
};

/** Matrix elements m0..m8 row by row (the rows give X', Y', Z'), and microphone weights of W, X, Y, Z. */
using RotationMatrix = std::array<float, 9>;
using MicrophoneWeights = std::array<float, 4>;

/** The process-wide ramps of the decoder state. The coefficient tables and filter memories, the
    other half of that state, belong to the decoding kernels. */
struct DecoderRamps
{
    Ramp<9> rotationRamp;
    Ramp<4> leftMicRamp;
    Ramp<4> rightMicRamp;

    RampStartMailbox<9> rotationStart;
    RampStartMailbox<4> leftMicStart;
    RampStartMailbox<4> rightMicStart;

    /** Takes up ramp starts posted since the last block. [rendering thread] */
    void collectStarts() noexcept
    {
        rotationStart.collect (rotationRamp);
        rightMicStart.collect (rightMicRamp);
        leftMicStart.collect (leftMicRamp);
    }
};

DecoderRamps& decoderRamps();

/** Samples in a ramp: 16 ms at the recording's rate (its integer part), as an unsigned 32-bit value. */
uint32_t rampLengthFor (double recordingSampleRate) noexcept;

/** Rx(roll) Ry(pitch) Rz(yaw) for angles in degrees: yaw turns a source from the front to the left,
    pitch upwards, roll a source on the left upwards. */
RotationMatrix rotationMatrixFor (double rollDegrees, double pitchDegrees, double yawDegrees) noexcept;

/** Weights of a cardioid of unit on-axis gain; a positive azimuth turns it to the right, a positive
    elevation downwards. */
MicrophoneWeights microphoneWeightsFor (double azimuthDegrees, double elevationDegrees) noexcept;

/** Starts the rotation ramp towards a matrix. [message thread] */
void startRotationRamp (const RotationMatrix& target, double recordingSampleRate) noexcept;

/** Starts the right, then the left microphone's ramp, with the same length. [message thread] */
void startMicrophoneRamps (const MicrophoneWeights& left,
                           const MicrophoneWeights& right,
                           double recordingSampleRate) noexcept;
