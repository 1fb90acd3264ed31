#include "Drawing.h"
#include "Pictures.h"

// The library panel's add and convert buttons, drawn at half size: 216 x 56 into a 108 x 28
// button on the list's dark area, 420 x 56 into a 210 x 28 button on the panel below it.

namespace artwork
{
namespace
{
    enum class Style
    {
        normal, // light grey outline and text
        over, // white filled circle, white text
        down, // the selection colour's filled circle and text
        disabled // dark grey outline and text
    };

    constexpr int height = 56;
    constexpr float circleCentreX = 26.0f;
    constexpr float circleCentreY = 28.0f;
    constexpr float circleRadius = 22.0f;
    constexpr float stroke = 4.0f;
    constexpr float textLeft = 60.0f;

    juce::Colour styleColour (Style style)
    {
        switch (style)
        {
            case Style::over:
                return colours::white;
            case Style::down:
                return colours::selection;
            case Style::disabled:
                return colours::outline;
            case Style::normal:
                break;
        }
        return colours::lightGrey;
    }

    /** A circled symbol followed by a text. The outlined styles stroke the circle around the
        symbol; the filled ones fill the circle and cut the symbol out of it, so that the ground
        shows through. */
    juce::Image circledButton (int width, const juce::Path& symbol, const juce::String& text, Style style)
    {
        const auto colour = styleColour (style);
        auto picture = newPicture (width, height);
        juce::Graphics g (picture);
        g.setColour (colour);

        if (style == Style::over || style == Style::down)
        {
            g.fillEllipse (circleCentreX - circleRadius,
                           circleCentreY - circleRadius,
                           circleRadius * 2.0f,
                           circleRadius * 2.0f);
            auto mask = newPicture (width, height);
            {
                juce::Graphics m (mask);
                m.setColour (colours::white);
                m.fillPath (symbol);
            }
            punchOut (picture, mask);
        }
        else
        {
            fillRing (g, circleCentreX, circleCentreY, circleRadius - stroke * 0.5f, stroke);
            g.fillPath (symbol);
        }

        const auto font = sansFont (Weight::bold, 18.0f);
        const float baseline = std::round (baselineForCentredCaps (font, circleCentreY) * 0.5f) * 2.0f;
        drawText (g, text, font, textLeft, baseline, Align::left);
        return picture;
    }

    juce::Image addFilesPicture (Style style)
    {
        return circledButton (216, plusSign (circleCentreX, circleCentreY, 22.0f, stroke), "Add Files...", style);
    }

    juce::Image convertPicture (Style style)
    {
        return circledButton (420,
                              opposedArrows (circleCentreX, circleCentreY, 22.0f, 18.0f, stroke),
                              "Convert to Ambisonics B...",
                              style);
    }
} // namespace

juce::Image addFilesNormal()
{
    return addFilesPicture (Style::normal);
}
juce::Image addFilesOver()
{
    return addFilesPicture (Style::over);
}
juce::Image addFilesDown()
{
    return addFilesPicture (Style::down);
}
juce::Image addFilesDisabled()
{
    return addFilesPicture (Style::disabled);
}

juce::Image convertNormal()
{
    return convertPicture (Style::normal);
}
juce::Image convertOver()
{
    return convertPicture (Style::over);
}
juce::Image convertDown()
{
    return convertPicture (Style::down);
}
} // namespace artwork
