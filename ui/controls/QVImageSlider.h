#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider drawn as a plain track with a thumb picture at half its size: for the rotary styles a
    ring with the picture on it, for the linear styles a thin bar with the picture beside it. Mouse
    handling, values and callbacks are the framework slider's.

    Threads: [message thread]. */
class QVImageSlider : public juce::Slider
{
public:
    QVImageSlider();
    ~QVImageSlider() override;

    /** Stores the thumb picture (null: no thumb is drawn) and repaints. */
    void setThumbImage (const juce::Image& image);

    void paint (juce::Graphics& g) override;

    /** The top-left corner of the half-size thumb picture on the ring of a rotary slider of the given
        size, at the given angle (radians, 0 at twelve o'clock, clockwise). */
    static juce::Point<float> rotaryThumbPosition (int width, int height, double angle);

    juce::Image thumbImage;

private:
    void paintRotary (juce::Graphics& g, double proportion);
    void paintHorizontal (juce::Graphics& g, double proportion);
    void paintVertical (juce::Graphics& g, double proportion);
    void drawThumb (juce::Graphics& g, float x, float y);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVImageSlider)
};
