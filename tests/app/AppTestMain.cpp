#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace
{
/** The framework logs X errors and carries on, but installs its handler only in an application
    object's process; without one, Xlib's default handler ends the process on the first error (such
    as the "BadAtom" that a display without a window manager gives). */
int logXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d (request %d) ignored\n", (int) event->error_code, (int) event->request_code);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Listing the tests (at build time, without a display) needs no framework.
    if (testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    XSetErrorHandler (logXError);

    // A test server whose client hangs up must not end the process.
    std::signal (SIGPIPE, SIG_IGN);

    // Nothing a test does may touch the real settings; loopback requests never go through a proxy.
    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    setenv ("NO_PROXY", "127.0.0.1", 1);
    setenv ("no_proxy", "127.0.0.1", 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    home.getFile().deleteRecursively();
    return result;
}
