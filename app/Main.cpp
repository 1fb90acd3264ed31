#include "SonariumApplication.h"

// The framework's standard start-up: creates the application object, runs the single-instance
// check, initialise, the event loop and shutdown, and deletes the object.
START_JUCE_APPLICATION (SonariumApplication)
