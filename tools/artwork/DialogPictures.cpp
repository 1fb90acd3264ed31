#include "Drawing.h"
#include "Pictures.h"

// The Preferences dialog's check box (48 x 48, drawn into an 18 x 18 button), the theme's toggle
// images (48 x 48, drawn at half size) and the About box's picture (800 x 450, drawn at its own
// size, with the version number written over it at (400, 182, 100, 24)).

namespace artwork
{
namespace
{
    constexpr int smallSize = 48;

    // The check box is drawn at 0.375 of its size: a 4-pixel outline becomes 1.5 pixels.
    const juce::Rectangle<float> checkBoxOutline { 2.0f, 2.0f, 44.0f, 44.0f };
    constexpr float checkBoxStroke = 4.0f;
    constexpr float checkBoxCorner = 6.0f;
    const juce::Rectangle<float> checkBoxFill { 11.0f, 11.0f, 26.0f, 26.0f };

    void drawCheckBoxOutline (juce::Graphics& g)
    {
        g.setColour (colours::outline);
        g.drawRoundedRectangle (checkBoxOutline, checkBoxCorner, checkBoxStroke);
    }

    // The toggle is drawn at half size: a 24 x 24 ring with a 2-pixel line.
    constexpr float toggleCentre = smallSize * 0.5f;
    constexpr float toggleRingRadius = 20.0f;
    constexpr float toggleStroke = 4.0f;
    constexpr float toggleDotRadius = 11.0f;

    void drawToggleRing (juce::Graphics& g)
    {
        g.setColour (colours::outline);
        fillRing (g, toggleCentre, toggleCentre, toggleRingRadius, toggleStroke);
    }

    //==========================================================================
    // The About box.
    constexpr int aboutWidth = 800;
    constexpr int aboutHeight = 450;
    constexpr float aboutCentreX = aboutWidth * 0.5f;

    // The version label's text: bold, JUCE height 20, inside the label's 1-pixel top border and
    // centred on the remaining 22 pixels, which puts its baseline 18 pixels below the label's top.
    constexpr float versionLabelY = 182.0f;
    constexpr float versionBaseline = versionLabelY + 18.0f;
    constexpr float versionCaptionRight = 397.0f;
    constexpr float bandTop = 312.0f;

    /** A small globe of three rings, after the sphere view. */
    void drawEmblem (juce::Graphics& g, float cx, float cy, float radius)
    {
        constexpr float stroke = 4.0f;
        g.setColour (colours::selection);
        fillRing (g, cx, cy, radius, stroke);
        g.drawEllipse (cx - radius, cy - radius * 0.36f, radius * 2.0f, radius * 0.72f, stroke * 0.75f);
        g.drawEllipse (cx - radius * 0.36f, cy - radius, radius * 0.72f, radius * 2.0f, stroke * 0.75f);
        g.fillEllipse (cx - 5.0f, cy - 5.0f, 10.0f, 10.0f);
    }

    void drawModeBand (juce::Graphics& g)
    {
        g.setColour (colours::panel);
        g.fillRect (0.0f, bandTop, (float) aboutWidth, aboutHeight - bandTop);
        g.setColour (colours::selection);
        g.fillRect (0.0f, bandTop, (float) aboutWidth, 4.0f);

        struct Mode
        {
            const Symbol& symbol;
            const char* caption;
        };
        const Mode modes[] = { { stereoSymbol, "STEREO" },
                               { headphonesSymbol, "BINAURAL" },
                               { surroundSymbol, "5.1 SURROUND" },
                               { twoFiguresSymbol, "CUSTOM LR" } };

        constexpr float cellWidth = aboutWidth / 4.0f;
        constexpr float symbolScale = 1.0f;
        constexpr float symbolCentreY = bandTop + 58.0f;
        const auto font = sansFont (Weight::bold, 11.0f, 0.1f);
        for (int i = 0; i < 4; ++i)
        {
            const float cx = cellWidth * ((float) i + 0.5f);
            const auto& symbol = modes[i].symbol;
            g.setColour (colours::lightGrey);
            drawSymbol (g,
                        symbol,
                        std::round (cx - symbol.width * symbolScale * 0.5f),
                        symbolCentreY - symbol.height * symbolScale * 0.5f,
                        symbolScale);
            drawText (g, modes[i].caption, font, cx, bandTop + 112.0f, Align::centre);

            if (i > 0)
            {
                g.setColour (colours::outline.withAlpha (0.6f));
                g.fillRect (cellWidth * (float) i, bandTop + 30.0f, 1.0f, 90.0f);
            }
        }
    }
} // namespace

juce::Image checkBoxEmpty()
{
    auto picture = newPicture (smallSize, smallSize);
    juce::Graphics g (picture);
    drawCheckBoxOutline (g);
    return picture;
}

juce::Image checkBoxTicked()
{
    auto picture = newPicture (smallSize, smallSize);
    juce::Graphics g (picture);
    drawCheckBoxOutline (g);
    g.setColour (colours::tick);
    g.fillRoundedRectangle (checkBoxFill, 3.0f);
    return picture;
}

juce::Image toggleOff()
{
    auto picture = newPicture (smallSize, smallSize);
    juce::Graphics g (picture);
    drawToggleRing (g);
    return picture;
}

juce::Image toggleOn()
{
    auto picture = newPicture (smallSize, smallSize);
    juce::Graphics g (picture);
    drawToggleRing (g);
    g.setColour (colours::toggleDot);
    g.fillEllipse (toggleCentre - toggleDotRadius,
                   toggleCentre - toggleDotRadius,
                   toggleDotRadius * 2.0f,
                   toggleDotRadius * 2.0f);
    return picture;
}

juce::Image about()
{
    auto picture = newPicture (aboutWidth, aboutHeight);
    juce::Graphics g (picture);

    g.setGradientFill (juce::ColourGradient::vertical (colours::aboutPanel.brighter (0.02f),
                                                       0.0f,
                                                       colours::aboutPanel.darker (0.03f),
                                                       bandTop));
    g.fillRect (0.0f, 0.0f, (float) aboutWidth, bandTop);

    drawEmblem (g, aboutCentreX, 62.0f, 30.0f);

    // "KEVA" bold and "Sonarium" regular, centred as one title.
    const auto titleBold = sansFont (Weight::bold, 40.0f);
    const auto titleRegular = sansFont (Weight::regular, 40.0f);
    constexpr float titleGap = 12.0f;
    const float titleWidth = inkWidth (titleBold, "KEVA") + titleGap + inkWidth (titleRegular, "Sonarium");
    const float titleLeft = std::round (aboutCentreX - titleWidth * 0.5f);
    constexpr float titleBaseline = 152.0f;
    g.setColour (colours::aboutTitle);
    drawText (g, "KEVA", titleBold, titleLeft, titleBaseline, Align::left);
    drawText (g,
              "Sonarium",
              titleRegular,
              titleLeft + inkWidth (titleBold, "KEVA") + titleGap,
              titleBaseline,
              Align::left);

    // The caption of the version number, which the box writes at (400, 182).
    const auto caption = sansFont (Weight::regular, 12.4f);
    g.setColour (colours::aboutCaption);
    drawText (g, "Version", caption, versionCaptionRight, versionBaseline, Align::right);

    g.setColour (colours::aboutCaption);
    drawText (g,
              "First-order Ambisonics player for R5-TX field recordings",
              sansFont (Weight::regular, 11.0f),
              aboutCentreX,
              246.0f,
              Align::centre);

    drawModeBand (g);
    return picture;
}
} // namespace artwork
