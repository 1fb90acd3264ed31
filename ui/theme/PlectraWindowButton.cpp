/*
 * Paints a title-bar button as one filled shape, scaled to the button's size on every paint.
 * Enabled, hover, pressed and toggle states change only the colour, scale or choice of shape.
 */
#include "theme/PlectraWindowButton.h"

namespace
{
constexpr juce::uint8 disabledAlpha = 0x99;
constexpr float overBrightening = 0.4f;
constexpr float shapeScaleUp = 0.65f;
constexpr float shapeScaleDown = 0.6f;
constexpr float shapeBoxHalf = 0.9f;
} // namespace

PlectraWindowButton::PlectraWindowButton (const juce::String& name,
                                          juce::Colour colourToUse,
                                          const juce::Path& normal,
                                          const juce::Path& toggled)
    : juce::Button (name)
    , colour (colourToUse)
    , normalShape (normal)
    , toggledShape (toggled)
{
}

PlectraWindowButton::~PlectraWindowButton() = default;

void PlectraWindowButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    auto c = colour;

    // Disabled is tested first, so a disabled button never brightens under the mouse.
    if (! isEnabled())
        c = c.withAlpha (disabledAlpha);
    else if (isMouseOverButton)
        c = c.brighter (overBrightening);

    g.setColour (c);

    const auto& shape = getToggleState() ? toggledShape : normalShape;

    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = (float) getHeight() / 2.0f;
    // A 30 by 20 button gives d = 10 * 0.65 = 6.5 and a box 11.7 wide; pressed, d is 6 and the box
    // 10.8, so the shape shrinks about its centre.
    const auto d = juce::jmin (cx, cy) * (isButtonDown ? shapeScaleDown : shapeScaleUp);

    g.fillPath (shape,
                shape.getTransformToScaleToFit (cx - shapeBoxHalf * d,
                                                cy - shapeBoxHalf * d,
                                                2.0f * shapeBoxHalf * d,
                                                2.0f * shapeBoxHalf * d,
                                                true));
}
