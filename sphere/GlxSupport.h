#pragma once

/** What JUCE's OpenGL context needs from the X server, asked before it is used: JUCE 7 takes a
    display without GLX, or without a double-buffered RGBA visual, for one it can use, and crashes on
    the render thread when it creates the context there. [message thread] */
bool openGLContextCanBeCreated();

/** Asks the driver to swap buffers at most once per vertical refresh (JUCE takes an interval of 1
    for granted and never asks). [GL thread, with the context current] */
void requestSwapIntervalOfOne();
