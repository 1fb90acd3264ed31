#pragma once

// Keys sent through the X server to one window. Free of the framework's and of Xlib's headers, so
// that either side can include it.

namespace ui_test
{
/** Sends a press and a release of the key named by an X keysym name ("space", "Return") to the
    native window, as events addressed to that window: they reach it through the server and the
    framework's own event handling, whichever window holds the input focus. Keys typed at the
    focused window instead could land in another test program's window on the same display.
    Returns whether the server took them. */
bool sendKeyToWindow (unsigned long window, const char* keysymName);
} // namespace ui_test
