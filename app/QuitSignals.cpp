/*
 * Carries a quit signal from the handler to the message thread through a pipe. The handler asks
 * running jobs to stop and writes a byte; the event loop then calls readPipe, which empties the
 * pipe and runs the callback. The pipe ends live in file-level variables because a signal handler
 * receives no object pointer.
 */
#include "QuitSignals.h"

#include "jobs/JobPipeline.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr std::array<int, 3> quitSignals { SIGTERM, SIGINT, SIGHUP };

// Written by the constructor before the handlers are installed, read by the handlers.
volatile int pipeWriteEnd = -1;
int pipeReadEnd = -1;
std::array<struct sigaction, quitSignals.size()> previousActions {};

extern "C" void handleQuitSignal (int)
{
    // The handler can interrupt code that is about to read errno, and write may change it.
    const auto savedErrno = errno;
    requestJobsToStop();

    if (pipeWriteEnd >= 0)
    {
        const char byte = 'q';
        [[maybe_unused]] const auto written = write (pipeWriteEnd, &byte, 1);
    }

    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> callback)
    : onQuitRequested (std::move (callback))
{
    int ends[2];

    // The write end never blocks: a full pipe already holds a request.
    if (pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    pipeReadEnd = ends[0];
    pipeWriteEnd = ends[1];
    // Registered before the handlers go in, so the first signal already has a reader.
    juce::LinuxEventLoop::registerFdCallback (pipeReadEnd, [this] (int) { readPipe(); });

    struct sigaction action
    {
    };
    action.sa_handler = handleQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction (quitSignals[i], &action, &previousActions[i]);
}

QuitSignals::~QuitSignals()
{
    if (! isWatching())
        return;

    // Handlers go back first, so that none writes to a closed pipe.
    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction (quitSignals[i], &previousActions[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (pipeReadEnd);
    close (pipeWriteEnd);
    close (pipeReadEnd);
    pipeWriteEnd = -1;
    pipeReadEnd = -1;
}

bool QuitSignals::isWatching() const noexcept
{
    return pipeReadEnd >= 0;
}

void QuitSignals::readPipe()
{
    char bytes[64];

    // Reads until the non-blocking pipe is empty: three signals waiting together give one
    // callback.
    while (read (pipeReadEnd, bytes, sizeof (bytes)) > 0)
    {
    }

    if (onQuitRequested)
        onQuitRequested();
}
