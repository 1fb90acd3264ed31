#include "Drawing.h"
#include "Pictures.h"

// The player view's pictures, all drawn at half size on the window's dark background: the
// play/pause button (48 x 32), the EXPORT button (82 x 32), the correction-filter switch
// (200 x 32), the angle sliders' 28 x 28 thumbs and the scales under and beside the sliders.

namespace artwork
{
namespace
{
    constexpr float buttonCorner = 10.0f;

    /** A light rounded bar filling the whole picture. */
    juce::Image roundedBar (int width, int height, juce::Colour colour)
    {
        auto picture = newPicture (width, height);
        juce::Graphics g (picture);
        g.setColour (colour);
        g.fillRoundedRectangle (picture.getBounds().toFloat(), buttonCorner);
        return picture;
    }

    //==========================================================================
    juce::Image exportPicture (juce::Colour bar, juce::Colour text)
    {
        auto picture = roundedBar (164, 64, bar);
        juce::Graphics g (picture);
        g.setColour (text);
        const auto font = sansFont (Weight::bold, 20.0f, 0.08f);
        drawText (g, "EXPORT", font, 82.0f, 42.0f, Align::centre);
        return picture;
    }

    //==========================================================================
    constexpr int filterWidth = 399;
    constexpr int filterHeight = 64;
    const juce::Rectangle<float> switchBounds { 273.0f, 6.0f, 124.0f, 52.0f };
    constexpr float knobDiameter = 40.0f;

    juce::Image filterPicture (bool on)
    {
        auto picture = newPicture (filterWidth, filterHeight);
        juce::Graphics g (picture);

        g.setColour (colours::lightGrey);
        const auto words = sansFont (Weight::bold, 16.0f, 0.04f);
        drawText (g, "AMBISONIC", words, 2.0f, 28.0f, Align::left);
        drawText (g, "CORRECTION FILTER", words, 2.0f, 52.0f, Align::left);

        const float corner = switchBounds.getHeight() * 0.5f;
        g.setColour (colours::listArea);
        g.fillRoundedRectangle (switchBounds, corner);
        g.setColour (colours::outline);
        g.drawRoundedRectangle (switchBounds.reduced (1.0f), corner - 1.0f, 2.0f);

        const float inset = (switchBounds.getHeight() - knobDiameter) * 0.5f;
        const float knobX = on ? switchBounds.getRight() - inset - knobDiameter : switchBounds.getX() + inset;
        g.setColour (on ? colours::rotationBlue : colours::switchKnobOff);
        g.fillEllipse (knobX, switchBounds.getY() + inset, knobDiameter, knobDiameter);

        // The word sits in the half of the switch that the knob leaves free.
        const float freeLeft = on ? switchBounds.getX() + inset : knobX + knobDiameter;
        const float freeRight = on ? knobX : switchBounds.getRight() - inset;
        const auto label = sansFont (Weight::bold, 14.0f, 0.06f);
        g.setColour (on ? colours::white : colours::lightGrey);
        drawText (g, on ? "ON" : "OFF", label, std::round ((freeLeft + freeRight) * 0.5f), 39.0f, Align::centre);
        return picture;
    }

    //==========================================================================
    // Thumbs: a coloured disc in a ring of the same colour, on a dark backing so they stand out on
    // the track; a dark bar across the ring marks the exact value.
    enum class Bar
    {
        none,
        vertical,
        horizontal
    };

    juce::Image thumbPicture (juce::Colour colour, Bar bar)
    {
        constexpr int size = 56;
        constexpr float c = size * 0.5f;
        auto picture = newPicture (size, size);
        juce::Graphics g (picture);

        g.setColour (colours::windowBackground);
        g.fillEllipse (1.0f, 1.0f, size - 2.0f, size - 2.0f);
        g.setColour (colour);
        fillRing (g, c, c, 23.0f, 4.0f);
        g.fillEllipse (c - 15.0f, c - 15.0f, 30.0f, 30.0f);

        g.setColour (colours::windowBackground);
        if (bar == Bar::vertical)
            g.fillRect (c - 2.0f, 2.0f, 4.0f, size - 4.0f);
        else if (bar == Bar::horizontal)
            g.fillRect (2.0f, c - 2.0f, size - 4.0f, 4.0f);
        return picture;
    }

    //==========================================================================
    // Scales. Their ticks lie exactly under the thumb's centre at 0, 180 and 360 degrees: the
    // sliders move the thumb's centre from 14 to w - 14 pixels, and the scales sit 2 pixels in
    // from the sliders' ends, so at half size the ticks are at 24, 224 and 424 pixels.
    constexpr float scaleLine = 2.0f;
    constexpr float tickWidth = 4.0f;
    constexpr float scaleTicks[] = { 24.0f, 224.0f, 424.0f };
    const char* const scaleLabels[] = { "0", "180", "360" };

    juce::Font scaleFont()
    {
        return sansFont (Weight::bold, 16.0f);
    }
} // namespace

juce::Image play()
{
    auto picture = roundedBar (96, 64, colours::lightGrey);
    juce::Graphics g (picture);
    g.setColour (colours::symbolDark);
    g.fillPath (playTriangle (48.0f, 32.0f, 28.0f));
    return picture;
}

juce::Image pause()
{
    auto picture = roundedBar (96, 64, colours::white);
    juce::Graphics g (picture);
    g.setColour (colours::symbolDark);
    g.fillRoundedRectangle (36.0f, 18.0f, 8.0f, 28.0f, 2.0f);
    g.fillRoundedRectangle (52.0f, 18.0f, 8.0f, 28.0f, 2.0f);
    return picture;
}

juce::Image exportNormal()
{
    return exportPicture (colours::lightGrey, colours::symbolDark);
}
juce::Image exportOver()
{
    return exportPicture (colours::white, colours::symbolDark);
}
juce::Image exportDown()
{
    return exportPicture (colours::selection, colours::white);
}
juce::Image exportDisabled()
{
    return exportPicture (colours::dimmedField, colours::dimmedText);
}

juce::Image filterOff()
{
    return filterPicture (false);
}
juce::Image filterOn()
{
    return filterPicture (true);
}

juce::Image thumbBlueVertical()
{
    return thumbPicture (colours::rotationBlue, Bar::vertical);
}
juce::Image thumbBlueHorizontal()
{
    return thumbPicture (colours::rotationBlue, Bar::horizontal);
}
juce::Image thumbBluePlain()
{
    return thumbPicture (colours::rotationBlue, Bar::none);
}
juce::Image thumbGreenVertical()
{
    return thumbPicture (colours::micRight, Bar::vertical);
}
juce::Image thumbGreenHorizontal()
{
    return thumbPicture (colours::micRight, Bar::horizontal);
}
juce::Image thumbOrangeVertical()
{
    return thumbPicture (colours::micLeft, Bar::vertical);
}
juce::Image thumbOrangeHorizontal()
{
    return thumbPicture (colours::micLeft, Bar::horizontal);
}

juce::Image scaleHorizontal()
{
    // Under the horizontal slider: a bracket opening upward, 0 at the left, 360 at the right.
    auto picture = newPicture (448, 56);
    juce::Graphics g (picture);
    constexpr float lineY = 12.0f;
    g.setColour (colours::scaleLine);
    g.fillRect (scaleTicks[0] - tickWidth * 0.5f, lineY, scaleTicks[2] - scaleTicks[0] + tickWidth, scaleLine);
    for (int i = 0; i < 3; ++i)
    {
        const float top = i == 1 ? 6.0f : 2.0f;
        g.fillRect (scaleTicks[i] - tickWidth * 0.5f, top, tickWidth, lineY + scaleLine - top);
    }

    g.setColour (colours::scaleText);
    for (int i = 0; i < 3; ++i)
        drawText (g, scaleLabels[i], scaleFont(), scaleTicks[i], 38.0f, Align::centre);
    return picture;
}

juce::Image scaleVertical()
{
    // Left of the vertical slider: a bracket opening to the right, 360 at the top, 0 at the bottom.
    auto picture = newPicture (72, 448);
    juce::Graphics g (picture);
    constexpr float lineX = 58.0f;
    constexpr float tipX = 70.0f;
    g.setColour (colours::scaleLine);
    g.fillRect (lineX, scaleTicks[0] - tickWidth * 0.5f, scaleLine, scaleTicks[2] - scaleTicks[0] + tickWidth);
    for (int i = 0; i < 3; ++i)
    {
        const float tip = i == 1 ? tipX - 4.0f : tipX;
        g.fillRect (lineX, scaleTicks[i] - tickWidth * 0.5f, tip - lineX, tickWidth);
    }

    g.setColour (colours::scaleText);
    const auto font = scaleFont();
    for (int i = 0; i < 3; ++i)
        drawText (g, scaleLabels[2 - i], font, 50.0f, baselineForCentredCaps (font, scaleTicks[i]), Align::right);
    return picture;
}

juce::Image scaleRoll()
{
    // Above the roll knob: a short arc concentric with the knob's ring, just clear of the thumb at
    // 0 degrees, with a tick and the label 0 at twelve o'clock. The knob's centre lies at (44, 116)
    // in this picture's pixels.
    auto picture = newPicture (90, 42);
    juce::Graphics g (picture);
    constexpr float cx = 44.0f;
    constexpr float cy = 116.0f;
    g.setColour (colours::scaleLine);
    g.strokePath (arc (cx, cy, 80.0f, -0.3f, 0.3f),
                  juce::PathStrokeType (scaleLine, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.fillRect (cx - tickWidth * 0.5f, 30.0f, tickWidth, 8.0f);

    g.setColour (colours::scaleText);
    drawText (g, "0", scaleFont(), cx, 26.0f, Align::centre);
    return picture;
}
} // namespace artwork
