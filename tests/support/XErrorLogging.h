#pragma once

// For the test mains of the drawing layers. Include it after the test framework's headers: Xlib
// defines macros (None, Bool) that clash with names in them.

#include <X11/Xlib.h>

#include <cstdio>

namespace gui_test
{
/** The framework logs X errors and carries on, but installs its handler only in an application
    object's process; without one, Xlib's default handler ends the process on the first error (such
    as the "BadAtom" that a display without a window manager gives). Installed by the test mains,
    so that the tests behave like the program. */
inline int logXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d (request %d) ignored\n", (int) event->error_code, (int) event->request_code);
    return 0;
}

} // namespace gui_test
