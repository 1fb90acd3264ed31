#include "Drawing.h"
#include "Pictures.h"

// The missing-file panel's pictures, drawn at half size (96 x 96 and 99 x 99) on the window's
// dark background, left of the panel's texts.

namespace artwork
{
juce::Image missingEmptyLibrary()
{
    // A filled disc with a white play symbol: press play once files are added.
    constexpr int size = 192;
    constexpr float c = size * 0.5f;
    auto picture = newPicture (size, size);
    juce::Graphics g (picture);
    g.setColour (colours::selection);
    g.fillEllipse (2.0f, 2.0f, size - 4.0f, size - 4.0f);
    g.setColour (colours::white);
    g.fillPath (playTriangle (c + 2.0f, c, 76.0f));
    return picture;
}

juce::Image missingFileNotFound()
{
    // A ring with an exclamation mark inside, both in the selection colour.
    constexpr int size = 198;
    constexpr float c = size * 0.5f;
    constexpr float stroke = 10.0f;
    auto picture = newPicture (size, size);
    juce::Graphics g (picture);
    g.setColour (colours::selection);
    const float r = c - 2.0f - stroke * 0.5f;
    fillRing (g, c, c, r, stroke);
    g.fillRoundedRectangle (c - 8.0f, 46.0f, 16.0f, 74.0f, 8.0f);
    g.fillEllipse (c - 10.0f, 132.0f, 20.0f, 20.0f);
    return picture;
}
} // namespace artwork
