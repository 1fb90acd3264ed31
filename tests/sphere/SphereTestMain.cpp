#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h> // last: it defines None, Bool and Status as macros

int main (int argc, char** argv)
{
    // What JUCE does for an application but not for a plain program: Xlib made safe for the GL
    // thread's calls, and X errors (JUCE asks for window-manager atoms that a bare virtual display
    // does not have) reported instead of ending the process.
    XInitThreads();
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // Components and the OpenGL context need a message manager; the geometry tests need no display,
    // the rendering tests check for one themselves. Listing the tests opens nothing.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
