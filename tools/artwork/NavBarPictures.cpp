#include "Drawing.h"
#include "Pictures.h"

// The navigation bar's pictures. The bar draws them at half size: the device button's 508 x 76
// picture fills a 254 x 38 button, each mode button's 268 x 76 picture a 134 x 38 one, and the
// logo's 232 x 32 picture covers 116 x 16 pixels at the bar's right end.

namespace artwork
{
namespace
{
    enum class State
    {
        normal,
        over,
        on, // held down or toggled on
        disabled
    };

    constexpr float fieldCorner = 12.0f;
    constexpr float fieldOutline = 2.0f; // one screen pixel

    /** The ground of a button picture: nothing, the field under the mouse, or the "on" field. */
    void drawField (juce::Graphics& g, int width, int height, State state, bool outlinedWhenOn)
    {
        const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);
        if (state == State::over || (state == State::on && outlinedWhenOn))
        {
            g.setColour (colours::overField);
            g.fillRoundedRectangle (bounds.reduced (fieldOutline * 0.5f), fieldCorner);
            g.setColour (colours::outline);
            g.drawRoundedRectangle (bounds.reduced (fieldOutline * 0.5f), fieldCorner, fieldOutline);
        }
        else if (state == State::on)
        {
            g.setColour (colours::selection);
            g.fillRoundedRectangle (bounds, fieldCorner);
        }
    }

    juce::Colour contentColour (State state)
    {
        return state == State::on ? colours::white : colours::lightGrey;
    }

    /** Draws a button picture: its field, then its content in the state's colour. A disabled
        picture is the normal one at 30 % opacity, so overlapping strokes do not darken. */
    template <typename Content>
    juce::Image buttonPicture (int width, int height, State state, bool outlinedWhenOn, Content&& content)
    {
        auto picture = newPicture (width, height);
        {
            juce::Graphics g (picture);
            drawField (g, width, height, state, outlinedWhenOn);
            g.setColour (contentColour (state));
            content (g);
        }
        if (state == State::disabled)
            fade (picture, colours::disabled.getAlpha());
        return picture;
    }

    //==========================================================================
    constexpr int deviceWidth = 508;
    constexpr int deviceHeight = 76;

    juce::Image devicePicture (State state)
    {
        // The button writes the device's name into (40, 0, w - 96, h) on screen: the loudspeaker
        // sits left of that, the menu triangle right of it.
        return buttonPicture (
            deviceWidth,
            deviceHeight,
            state,
            true,
            [] (juce::Graphics& g)
            {
                constexpr float scale = 1.2f;
                drawSymbol (g, loudspeakerSymbol, 20.0f, 38.0f - loudspeakerSymbol.height * scale * 0.5f, scale);
                g.fillPath (downTriangle (470.0f, 38.0f, 20.0f, 12.0f));
            });
    }

    //==========================================================================
    constexpr int modeWidth = 268;
    constexpr int modeHeight = 76;
    constexpr float modeSymbolScale = 0.9f;
    constexpr float modeGap = 8.0f;
    constexpr float modeMargin = 10.0f;

    /** One caption size for all four buttons: the largest at which the widest group, the boxed
        5.1 and "5.1 SURROUND", still fits between the margins. */
    juce::Font modeCaptionFont()
    {
        constexpr float probeCap = 20.0f;
        const float room = modeWidth - 2.0f * modeMargin - surroundSymbol.width * modeSymbolScale - modeGap;
        const float fit = probeCap * room / inkWidth (sansFont (Weight::bold, probeCap), "5.1 SURROUND");
        return sansFont (Weight::bold, std::floor (juce::jmin (probeCap, fit) * 2.0f) * 0.5f);
    }

    juce::Image modePicture (const Symbol& symbol, const char* caption, State state)
    {
        return buttonPicture (
            modeWidth,
            modeHeight,
            state,
            false,
            [&] (juce::Graphics& g)
            {
                // Symbol and caption as one group, centred in the button, on even pixels.
                const auto font = modeCaptionFont();
                const float symbolWidth = symbol.width * modeSymbolScale;
                const float groupWidth = symbolWidth + modeGap + inkWidth (font, caption);
                const float left = std::round ((modeWidth - groupWidth) * 0.25f) * 2.0f;
                const float centreY = modeHeight * 0.5f;

                drawSymbol (g, symbol, left, centreY - symbol.height * modeSymbolScale * 0.5f, modeSymbolScale);
                drawText (g,
                          caption,
                          font,
                          left + symbolWidth + modeGap,
                          baselineForCentredCaps (font, centreY),
                          Align::left);
            });
    }
} // namespace

juce::Image deviceNormal()
{
    return devicePicture (State::normal);
}
juce::Image deviceOver()
{
    return devicePicture (State::over);
}
juce::Image deviceDown()
{
    return devicePicture (State::on);
}
juce::Image deviceDisabled()
{
    return devicePicture (State::disabled);
}

juce::Image modeStereoNormal()
{
    return modePicture (stereoSymbol, "STEREO", State::normal);
}
juce::Image modeStereoOver()
{
    return modePicture (stereoSymbol, "STEREO", State::over);
}
juce::Image modeStereoOn()
{
    return modePicture (stereoSymbol, "STEREO", State::on);
}
juce::Image modeStereoDisabled()
{
    return modePicture (stereoSymbol, "STEREO", State::disabled);
}

juce::Image modeBinauralNormal()
{
    return modePicture (headphonesSymbol, "BINAURAL", State::normal);
}
juce::Image modeBinauralOver()
{
    return modePicture (headphonesSymbol, "BINAURAL", State::over);
}
juce::Image modeBinauralOn()
{
    return modePicture (headphonesSymbol, "BINAURAL", State::on);
}
juce::Image modeBinauralDisabled()
{
    return modePicture (headphonesSymbol, "BINAURAL", State::disabled);
}

juce::Image modeSurroundNormal()
{
    return modePicture (surroundSymbol, "5.1 SURROUND", State::normal);
}
juce::Image modeSurroundOver()
{
    return modePicture (surroundSymbol, "5.1 SURROUND", State::over);
}
juce::Image modeSurroundOn()
{
    return modePicture (surroundSymbol, "5.1 SURROUND", State::on);
}
juce::Image modeSurroundDisabled()
{
    return modePicture (surroundSymbol, "5.1 SURROUND", State::disabled);
}

juce::Image modeCustomNormal()
{
    return modePicture (twoFiguresSymbol, "CUSTOM LR", State::normal);
}
juce::Image modeCustomOver()
{
    return modePicture (twoFiguresSymbol, "CUSTOM LR", State::over);
}
juce::Image modeCustomOn()
{
    return modePicture (twoFiguresSymbol, "CUSTOM LR", State::on);
}
juce::Image modeCustomDisabled()
{
    return modePicture (twoFiguresSymbol, "CUSTOM LR", State::disabled);
}

juce::Image logo()
{
    // "KEVA" in bold and "SONARIUM" in regular, spaced out, ending at the picture's right edge
    // (the bar places the picture 16 pixels from its own), centred on the picture's height.
    constexpr int width = 232;
    constexpr int height = 32;
    constexpr float gap = 16.0f;
    constexpr float naturalCap = 20.0f;
    constexpr float tracking = 0.12f;

    auto measure = [&] (float cap)
    {
        return inkWidth (sansFont (Weight::bold, cap, tracking), "KEVA") + gap
               + inkWidth (sansFont (Weight::regular, cap, tracking), "SONARIUM");
    };
    const float cap = juce::jmin (naturalCap, naturalCap * (width - 4.0f) / measure (naturalCap));
    const auto bold = sansFont (Weight::bold, cap, tracking);
    const auto regular = sansFont (Weight::regular, cap, tracking);
    const float baseline = std::round (baselineForCentredCaps (bold, height * 0.5f));

    auto picture = newPicture (width, height);
    juce::Graphics g (picture);
    g.setColour (colours::lightGrey);
    const float right = width - 2.0f;
    drawText (g, "SONARIUM", regular, right, baseline, Align::right);
    drawText (g, "KEVA", bold, right - inkWidth (regular, "SONARIUM") - gap, baseline, Align::right);
    return picture;
}
} // namespace artwork
