/*
 * Turns a key name into a key code and sends it to one window as a press and a release, over an X
 * connection opened just for that call.
 */
#include "WindowKeys.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace ui_test
{
bool sendKeyToWindow (unsigned long window, const char* keysymName)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const auto keysym = XStringToKeysym (keysymName);
    // An unknown name, or a key missing from the current keyboard map, gives code 0, and then
    // nothing is sent.
    const auto keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode (display, keysym);
    bool sent = keycode != 0;

    for (const auto type : { KeyPress, KeyRelease })
    {
        if (! sent)
            break;

        XEvent event {};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = (Window) window;
        event.xkey.root = DefaultRootWindow (display);
        event.xkey.subwindow = None;
        event.xkey.time = CurrentTime;
        event.xkey.x = event.xkey.y = 1;
        event.xkey.x_root = event.xkey.y_root = 1;
        event.xkey.same_screen = True;
        event.xkey.keycode = (unsigned int) keycode;
        event.xkey.state = 0;
        sent =
            XSendEvent (display, (Window) window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event) != 0;
    }

    // XSendEvent may only buffer its request; this waits until the server has handled them all
    // before the connection closes.
    XSync (display, False);
    XCloseDisplay (display);
    return sent;
}
} // namespace ui_test
