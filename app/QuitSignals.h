#pragma once

#include <functional>

/** Turns SIGTERM (log-out, shut-down, kill), SIGINT and SIGHUP into the application's own quit
    request. Their default action ends the program on the spot: a setting changed in the last three
    seconds would be lost, and an export or conversion would leave its hidden temporary file behind.

    The handler only stops the running job (the engine's stop request, a lock-free store) and writes
    one byte to a pipe; the message loop reads the pipe and calls the quit callback on the message
    thread. A job running on the message thread notices the stop request at its next chunk and
    returns, and the quit follows. While the object exists the handlers stay installed; its
    destructor puts the previous ones back. [message thread] */
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

    /** Whether the handlers and the pipe are in place. */
    bool isWatching() const noexcept;

private:
    void readPipe();

    std::function<void()> onQuitRequested;
};
