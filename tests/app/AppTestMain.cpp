#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "XErrorLogging.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Listing the tests (at build time, without a display) needs no framework.
    if (testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    XSetErrorHandler (gui_test::logXError);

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
