#include "controls/MediaTrimmerComponent.h"

#include "theme/Fonts.h"
#include "theme/ThemeColours.h"

#include <cmath>

namespace
{
constexpr int margin = 20; // each end of the bar; holds a thumb at that end
constexpr int thumbWidth = 20;
constexpr int barTop = 6;
constexpr int barInset = 12; // the bar's height is the control's less this
constexpr float cueLineThickness = 2.0f;
constexpr float frameCornerSize = 2.0f;
constexpr int frameBarHeight = 2;
constexpr float letterSize = 12.0f;

/** Rectangles of negative width (a position left of the start, a control too narrow for a bar)
    draw nothing. */
void fillUnlessEmpty (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (area.getWidth() > 0 && area.getHeight() > 0)
        g.fillRect (area);
}
} // namespace

MediaTrimmerComponent::MediaTrimmerComponent()
    : juce::Slider (juce::Slider::ThreeValueHorizontal, juce::Slider::NoTextBox)
{
}

MediaTrimmerComponent::~MediaTrimmerComponent() = default;

juce::String MediaTrimmerComponent::getTextFromValue (double)
{
    return {};
}

void MediaTrimmerComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto barLength = (double) (w - 2 * margin);

    const auto s = (int) std::floor (getMinValue() * barLength);
    const auto e = (int) std::floor (getMaxValue() * barLength);
    const auto p = (int) (getValue() * barLength);
    const auto barHeight = h - barInset;
    const auto length = w - 2 * margin;

    // The played part of the trimmed range, then the rest of the bar; negative widths draw nothing.
    g.setColour (ThemeColours::accent);
    fillUnlessEmpty (g, { s + margin, barTop, p - s, barHeight });

    g.setColour (findColour (juce::Slider::trackColourId));
    fillUnlessEmpty (g, { margin, barTop, s, barHeight });
    fillUnlessEmpty (g, { p + margin, barTop, length - p, barHeight });

    g.setColour (juce::Colours::black);

    for (const auto cue : cuePositions)
    {
        const auto x = (float) (cue * barLength + (double) margin);
        g.drawLine (x, (float) barTop, x, (float) (h - barTop), cueLineThickness);
    }

    // The two thumbs and the bars that join them: a frame whose inside shows the bar and the cues.
    juce::Path frame;
    frame.setUsingNonZeroWinding (false);
    frame.addRoundedRectangle ((float) s,
                               0.0f,
                               (float) (e - s + 2 * margin),
                               (float) h,
                               frameCornerSize,
                               frameCornerSize);

    // On a control too narrow for a bar the end lies left of the start: no inside then, only thumbs.
    if (e > s)
        frame.addRectangle ((float) (s + margin),
                            (float) frameBarHeight,
                            (float) (e - s),
                            (float) (h - 2 * frameBarHeight));

    g.setColour (findColour (juce::Slider::thumbColourId));
    g.fillPath (frame);

    g.setFont (makeFont (juce::Font::bold, letterSize));
    g.setColour (juce::Colours::black);
    g.drawText ("S",
                juce::Rectangle<float> ((float) s, 0.0f, (float) thumbWidth, (float) h),
                juce::Justification::centred,
                false);
    g.drawText ("E",
                juce::Rectangle<float> ((float) (e + margin), 0.0f, (float) thumbWidth, (float) h),
                juce::Justification::centred,
                false);
}
