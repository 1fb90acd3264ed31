#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Listing the tests (at build time, without a display) needs no framework.
    if (testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    // The tests talk to the program's windows from this process too.
    XInitThreads();

    // A window manager would have made the close protocol's atoms; the framework looks them up only
    // when they exist, once, when it starts. Made here, they stay while this connection stays.
    Display* display = XOpenDisplay (nullptr);
    if (display != nullptr)
    {
        XInternAtom (display, "WM_PROTOCOLS", False);
        XInternAtom (display, "WM_DELETE_WINDOW", False);
        XSync (display, False);
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    if (display != nullptr)
        XCloseDisplay (display);
    return result;
}
