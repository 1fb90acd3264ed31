#include "theme/Fonts.h"

namespace
{
/** Every requested size is drawn this much higher. */
constexpr float fontHeightAdded = 2.0f;
constexpr float labelFontHeight = 16.0f;
} // namespace

juce::Font makeFont (int styleFlags, float size)
{
    return juce::Font (programFaceName, size + fontHeightAdded, styleFlags);
}

juce::Font makeLabelFont (int styleFlags)
{
    return juce::Font (programFaceName, labelFontHeight, styleFlags);
}
