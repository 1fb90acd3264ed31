#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The trim control: one bar over the whole recording carrying three fractions of its length, the
    trim start (minimum, the thumb "S"), the trim end (maximum, the thumb "E") and the playback
    position (the value), with the recording's cue points as thin lines. A three-value horizontal
    slider whose values, range, mouse handling and callbacks are the framework's; this class adds
    its drawing, an empty value text and the cue positions.

    The drawing puts the bar from x 20 to w - 20 whatever the theme's slider layout.

    Threads: [message thread]. */
class MediaTrimmerComponent : public juce::Slider
{
public:
    MediaTrimmerComponent();
    ~MediaTrimmerComponent() override;

    void paint (juce::Graphics& g) override;

    /** Empty for every value. */
    juce::String getTextFromValue (double value) override;

    /** One entry per cue point of the open recording, in the recording's order: its offset divided
        by the recording's length, both in samples. Written by the owner's owner when a recording
        opens, which then repaints the control. Written and read on the message thread. */
    std::vector<double> cuePositions;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaTrimmerComponent)
};
