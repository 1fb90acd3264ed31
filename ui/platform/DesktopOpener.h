#pragma once

#include <juce_core/juce_core.h>

/** Opens folders and web pages with the applications the desktop chooses, through its opener
    program (xdg-open).

    JUCE's own helpers for this on Linux (File::revealToUser, Process::openDocument,
    URL::launchInDefaultBrowser) build a /bin/sh command line with the path or address inside
    double quotes, so a folder named `$(…)` or holding backticks runs that command. Every program
    this program starts goes through startOpener instead: an argument vector, no shell, the target
    as one argument. [message thread] */
namespace DesktopOpener
{
/** The desktop's opener, looked up on PATH. */
inline constexpr const char* openerProgram = "xdg-open";

/** Starts the opener with the target as its one argument and returns at once; the opener runs on
    as a process of its own (never a zombie of ours). False when no opener is on PATH or it could
    not be started; whether it then managed to open the target is not known here. */
bool startOpener (const juce::String& target);

/** Shows the folder that holds the file in the file manager; the folder's absolute path is the
    argument, so it never starts with "-". */
bool revealInFileManager (const juce::File& file);

/** Opens an http or https address in the default browser; any other address is refused. */
bool openWebPage (const juce::String& address);

/** True for an address the program opens in a browser: http or https, any letter case. */
bool isWebAddress (const juce::String& address);
} // namespace DesktopOpener
