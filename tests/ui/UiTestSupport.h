#pragma once

#include "theme/SRLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

/** Makes a theme the default look-and-feel for the lifetime of the object, its faces following the
    given interface language, and empties the framework's typeface cache on the way in and out so
    that fonts resolve through this theme. [message thread] */
class ScopedTheme
{
public:
    explicit ScopedTheme (const juce::String& language = "en");
    ~ScopedTheme();

    SRLookAndFeel& theme() { return *lookAndFeel; }

private:
    std::unique_ptr<SRLookAndFeel> lookAndFeel;
};

/** Paints the component offscreen at its own size (transparent where it draws nothing). */
juce::Image snapshotOf (juce::Component& component);

/** An ARGB image of the given size, transparent, to paint into. */
juce::Image blankImage (int width, int height);

/** Writes the image as PNG into the test build's snapshot folder, for looking at: drawn over an
    opaque backdrop, so that white text on a transparent ground can be seen. */
void writeSnapshot (const juce::Image& image,
                    const juce::String& name,
                    juce::Colour backdrop = juce::Colour (0xff0e0e0d));

/** Whether each channel of the pixel (non-premultiplied) lies within the tolerance of the colour. */
bool isNear (juce::Colour actual, juce::Colour expected, int tolerance = 3);

testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3);

/** The smallest rectangle holding every pixel of the area whose alpha exceeds the threshold; empty
    when there is none. */
juce::Rectangle<int> opaqueBounds (const juce::Image& image, juce::Rectangle<int> area, int alphaThreshold = 0);

/** The number of pixels of the area whose alpha exceeds the threshold. */
int countOpaquePixels (const juce::Image& image, juce::Rectangle<int> area, int alphaThreshold = 0);

/** The number of pixels of the area that differ from the colour by more than the tolerance. */
int countPixelsDifferentFrom (const juce::Image& image,
                              juce::Rectangle<int> area,
                              juce::Colour background,
                              int tolerance = 8);

/** The smallest rectangle holding every pixel of the area that differs from the colour. */
juce::Rectangle<int> boundsDifferentFrom (const juce::Image& image,
                                          juce::Rectangle<int> area,
                                          juce::Colour background,
                                          int tolerance = 8);

/** Fails the test when there is no display: tests that open windows or send mouse and key events
    need one (tools/with-display gives one). */
#define SONARIUM_REQUIRE_DISPLAY()                                                       \
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) \
        << "this test needs an X display: run it under tools/with-display"

/** A readable test-case name from any text: letters and digits kept, everything else dropped. */
std::string testName (const juce::String& text);

/** Whether the text holds kana or kanji. */
bool hasJapanese (const juce::String& text);

/** A picture of one opaque colour, made by the test. */
juce::Image solidPicture (int width, int height, juce::Colour colour);

/** A single press of the main mouse button at a point of the component, now, as the component's
    own mouseDown would receive it (the component is both the event's component and originator). */
juce::MouseEvent mousePressAt (juce::Component& component, juce::Point<float> where);

/** Runs the message loop for a moment, so that posted clicks and change messages arrive. */
void dispatchMessages (int milliseconds = 20);

/** Runs the message loop until the condition holds or the deadline passes. Returns whether the
    condition holds. */
bool dispatchUntil (const std::function<bool()>& condition, int deadlineMilliseconds = 10000);

/** Runs the message loop until every message posted so far has been delivered (a message posted now
    arrives after them), such as the callback of a box that has just left its modal state. Fails
    the test when that takes longer than ten seconds. */
void deliverPostedMessages();

/** Gives the component the keyboard focus and waits, up to the deadline, until it holds it.
    The X server maps a new window and hands out the input focus in its own time, and the test
    programs that run beside this one on the same display take the focus for their own windows,
    so one request is not always enough. Returns whether the component has the focus. */
bool takeKeyboardFocus (juce::Component& component, int deadlineMilliseconds = 5000);
