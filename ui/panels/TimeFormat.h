#pragma once

#include <juce_core/juce_core.h>

/** A time in seconds as hours, minutes and seconds, "HH:MM:SS": each field at least two digits,
    zero-padded, the hours as many as they need (100 hours give "100:00:00"). Fractions of a second
    are dropped, not rounded, so that a position never shows a second it has not reached yet.
    Shared by the player view, the main content component and the File Info dialog. [any thread] */
juce::String formatTime (double seconds);
