#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A title-bar button drawn as a coloured shape (close, minimise, maximise), made by the theme for
    the windows that draw their own title bar. Its name, colour and shapes never change.
    [message thread] */
class PlectraWindowButton : public juce::Button
{
public:
    PlectraWindowButton (const juce::String& name,
                         juce::Colour colour,
                         const juce::Path& normalShape,
                         const juce::Path& toggledShape);
    ~PlectraWindowButton() override;

    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    juce::Colour colour;
    juce::Path normalShape; // drawn while the toggle state is off
    juce::Path toggledShape; // drawn while it is on

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlectraWindowButton)
};
