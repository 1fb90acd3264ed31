#pragma once

#include <juce_core/juce_core.h>

/** True when the path names a regular file, symbolic links followed. A named pipe, a socket, a
    device and a folder are not: JUCE's existsAsFile is true for the first three, and opening a pipe
    blocks until some other process writes to it. Nothing but a regular file is ever opened as a
    recording or as the library file. [any thread] */
bool isRegularFile (const juce::File& file);
