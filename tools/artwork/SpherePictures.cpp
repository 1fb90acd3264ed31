#include "Drawing.h"
#include "Pictures.h"

// The sphere view's textures. They are uploaded as OpenGL textures, tinted and lit, and drawn
// small: a letter covers about 25 to 35 screen pixels, a microphone marker 45 to 70. So the
// shapes are bold and fill their squares, with a margin of transparent pixels so that the
// texture's edge never cuts a shape. The letters and dots are white on a transparent ground; the
// microphone markers carry their own colours.

namespace artwork
{
namespace
{
    constexpr int decalSize = 64;
    constexpr float decalCentre = decalSize * 0.5f;

    juce::Image letterPicture (const char* letter)
    {
        auto picture = newPicture (decalSize, decalSize);
        juce::Graphics g (picture);
        g.setColour (colours::white);
        const auto font = sansFont (Weight::bold, 44.0f);
        drawText (g, letter, font, decalCentre, baselineForCentredCaps (font, decalCentre), Align::centre);
        return picture;
    }

    //==========================================================================
    constexpr int micSize = 116;
    constexpr float micCentre = micSize * 0.5f;
    constexpr float micRingRadius = 52.0f;
    constexpr float micRingStroke = 7.0f;

    juce::Image micPicture (juce::Colour colour, juce::Colour fill, const char* letter, bool dashed)
    {
        auto picture = newPicture (micSize, micSize);
        juce::Graphics g (picture);

        g.setColour (fill);
        const float inner = micRingRadius - micRingStroke * 0.5f;
        g.fillEllipse (micCentre - inner, micCentre - inner, inner * 2.0f, inner * 2.0f);

        g.setColour (colour);
        if (dashed)
        {
            // Twelve dashes, evenly around the ring, so no seam shows where the ring starts.
            juce::Path ring;
            ring.addEllipse (micCentre - micRingRadius,
                             micCentre - micRingRadius,
                             micRingRadius * 2.0f,
                             micRingRadius * 2.0f);
            const float period = juce::MathConstants<float>::twoPi * micRingRadius / 12.0f;
            const float dashes[] = { period * 0.6f, period * 0.4f };
            juce::Path outline;
            juce::PathStrokeType (micRingStroke).createDashedStroke (outline, ring, dashes, 2);
            g.fillPath (outline);
        }
        else
        {
            fillRing (g, micCentre, micCentre, micRingRadius, micRingStroke);
        }

        const auto font = sansFont (Weight::bold, 46.0f);
        drawText (g, letter, font, micCentre, baselineForCentredCaps (font, micCentre), Align::centre);
        return picture;
    }
} // namespace

juce::Image letterL()
{
    return letterPicture ("L");
}
juce::Image letterR()
{
    return letterPicture ("R");
}
juce::Image letterB()
{
    return letterPicture ("B");
}
juce::Image letterF()
{
    return letterPicture ("F");
}

juce::Image target()
{
    auto picture = newPicture (decalSize, decalSize);
    juce::Graphics g (picture);
    g.setColour (colours::white);
    fillRing (g, decalCentre, decalCentre, 25.0f, 8.0f);
    g.fillEllipse (decalCentre - 10.0f, decalCentre - 10.0f, 20.0f, 20.0f);
    return picture;
}

juce::Image disc()
{
    auto picture = newPicture (decalSize, decalSize);
    juce::Graphics g (picture);
    g.setColour (colours::white);
    g.fillEllipse (decalCentre - 29.0f, decalCentre - 29.0f, 58.0f, 58.0f);
    return picture;
}

juce::Image micLeftDashed()
{
    return micPicture (colours::micLeft, colours::micLeftFill, "L", true);
}
juce::Image micLeftSolid()
{
    return micPicture (colours::micLeft, colours::micLeftFill, "L", false);
}
juce::Image micRightDashed()
{
    return micPicture (colours::micRight, colours::micRightFill, "R", true);
}
juce::Image micRightSolid()
{
    return micPicture (colours::micRight, colours::micRightFill, "R", false);
}
} // namespace artwork
