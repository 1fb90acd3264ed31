#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // Components and the OpenGL context need a message manager; the geometry tests need no display,
    // the rendering tests check for one themselves. Listing the tests opens nothing.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
