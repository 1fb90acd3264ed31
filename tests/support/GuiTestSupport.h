#pragma once

// What the test programs of the drawing layers share. Header only: the shared support library
// stays free of GUI modules.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace gui_test
{
struct ShownBox
{
    juce::String title;
    juce::String message;
};

/** The message boxes on the desktop. The framework draws them itself here (AlertWindow), with the
    title as the window's name and "title. message" as its description. [message thread] */
inline std::vector<ShownBox> shownBoxes()
{
    std::vector<ShownBox> boxes;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            boxes.push_back (
                { box->getName(), box->getDescription().fromFirstOccurrenceOf (box->getName() + ". ", false, false) });

    return boxes;
}
} // namespace gui_test
