#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

/** Keeps continuous repainting at or below 60 frames per second where nothing else does: without
    vertical sync (a virtual display, some drivers) JUCE starts the next frame as soon as the last
    one is swapped, and spins a core. Each frame starts at least one interval after the one before.
    [GL thread] */
class FramePacer
{
public:
    static constexpr std::chrono::nanoseconds interval { 16'666'667 }; // 1/60 s, rounded up

    /** Waits until the next frame may start. With mayWait false (the thread holds the message
        manager's lock, and waiting would hold up the message thread) the frame starts at once and
        the next one waits for both. */
    void startFrame (bool mayWait)
    {
        auto now = Clock::now();

        if (mayWait && now < nextFrame)
        {
            std::this_thread::sleep_until (nextFrame);
            now = Clock::now();
        }

        nextFrame = std::max (now, nextFrame) + interval;
    }

    /** While isStill() holds, waits until stillInterval has passed since this frame was allowed to
        start, looking again every pollInterval: a change is drawn within a poll, and a still
        scene is drawn again about ten times a second. */
    template <typename StillTest>
    void waitWhileStill (StillTest&& isStill)
    {
        const auto until = nextFrame - interval + stillInterval;
        while (isStill() && Clock::now() < until)
            std::this_thread::sleep_for (pollInterval);
        nextFrame = std::max (nextFrame, Clock::now() + interval);
    }

    static constexpr std::chrono::milliseconds stillInterval { 100 };
    static constexpr std::chrono::milliseconds pollInterval { 4 };

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextFrame {};
};
