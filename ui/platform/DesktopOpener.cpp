#include "platform/DesktopOpener.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace DesktopOpener
{
namespace
{
    /** The opener's absolute path, found on PATH here: between fork and exec the child may only
        call what is safe after a fork in a threaded program, and execvp's own search is not. */
    std::string findOnPath (const char* program)
    {
        const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");

        for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
        {
            if (! juce::File::isAbsolutePath (folder))
                continue;

            const auto candidate = juce::File (folder).getChildFile (program).getFullPathName().toStdString();

            if (access (candidate.c_str(), X_OK) == 0)
                return candidate;
        }

        return {};
    }

    /** In the opener's process, before exec: the signal handling of a fresh process, no terminal
        input, its output discarded as the framework's child processes do. */
    void prepareOpenerProcess()
    {
        sigset_t none;
        sigemptyset (&none);
        sigprocmask (SIG_SETMASK, &none, nullptr);

        for (const int signalNumber : { SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD })
            signal (signalNumber, SIG_DFL);

        setsid();

        if (const int devNull = open ("/dev/null", O_RDWR); devNull >= 0)
        {
            dup2 (devNull, STDIN_FILENO);
            dup2 (devNull, STDOUT_FILENO);
            dup2 (devNull, STDERR_FILENO);

            if (devNull > STDERR_FILENO)
                close (devNull);
        }
    }
} // namespace

bool startOpener (const juce::String& target)
{
    const auto program = findOnPath (openerProgram);

    if (program.empty() || target.isEmpty())
        return false;

    const std::string argument = target.toStdString();
    std::vector<char*> arguments { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };

    // Two forks: the middle process ends at once and is reaped here, so the opener belongs to init
    // and never stays behind as a zombie of this program.
    const pid_t middle = fork();

    if (middle < 0)
        return false;

    if (middle == 0)
    {
        const pid_t opener = fork();

        if (opener == 0)
        {
            prepareOpenerProcess();
            execv (arguments[0], arguments.data());
            _exit (127);
        }

        _exit (opener < 0 ? 1 : 0);
    }

    int status = 0;

    while (waitpid (middle, &status, 0) < 0)
        if (errno != EINTR)
            return false;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

bool revealInFileManager (const juce::File& file)
{
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();
    const auto path = folder.getFullPathName();

    if (! juce::File::isAbsolutePath (path))
        return false;

    return startOpener (path);
}

bool isWebAddress (const juce::String& address)
{
    return address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://");
}

bool openWebPage (const juce::String& address)
{
    return isWebAddress (address) && startOpener (address);
}
} // namespace DesktopOpener
