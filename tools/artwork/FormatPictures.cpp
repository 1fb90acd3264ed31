#include "Drawing.h"
#include "Pictures.h"

// The pictures shown in the sphere's place for binaural, stereo and 5.1 recordings. The player
// view scales them to fit its square (a little over half size in a window of the minimum size),
// on the window's dark background: flat drawings of dark bodies with light outlines and
// blue-grey accents, on a transparent ground.

namespace artwork
{
namespace
{
    constexpr float line = 6.0f;

    void fillAndOutline (juce::Graphics& g, const juce::Path& shape, float thickness = line)
    {
        g.setColour (colours::artworkBody);
        g.fillPath (shape);
        g.setColour (colours::artworkLine);
        g.strokePath (shape,
                      juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void fillCircle (juce::Graphics& g, float cx, float cy, float radius)
    {
        g.fillEllipse (cx - radius, cy - radius, radius * 2.0f, radius * 2.0f);
    }

    void strokeCircle (juce::Graphics& g, float cx, float cy, float radius, float thickness)
    {
        fillRing (g, cx, cy, radius, thickness);
    }

    /** A loudspeaker cabinet seen from the front: a tweeter above a woofer. */
    void drawCabinet (juce::Graphics& g, juce::Rectangle<float> box)
    {
        juce::Path body;
        body.addRoundedRectangle (box.reduced (line * 0.5f), 14.0f);
        fillAndOutline (g, body);

        const float cx = box.getCentreX();
        const float tweeterY = box.getY() + box.getHeight() * 0.24f;
        g.setColour (colours::artworkAccent);
        fillCircle (g, cx, tweeterY, 13.0f);
        g.setColour (colours::artworkLine);
        strokeCircle (g, cx, tweeterY, 16.0f, 5.0f);
        fillCircle (g, cx, tweeterY, 4.0f);

        const float wooferY = box.getY() + box.getHeight() * 0.64f;
        g.setColour (colours::artworkAccent);
        fillCircle (g, cx, wooferY, 37.0f);
        g.setColour (colours::artworkAccentLight);
        strokeCircle (g, cx, wooferY, 25.0f, 3.0f);
        g.setColour (colours::artworkLine);
        strokeCircle (g, cx, wooferY, 40.0f, line);
        fillCircle (g, cx, wooferY, 12.0f);
    }

    /** Sound waves: arcs around (cx, cy) opening toward the given direction (radians, 0 up). */
    void drawWaves (juce::Graphics& g, float cx, float cy, float direction, float firstRadius, float spacing)
    {
        const float alphas[] = { 1.0f, 0.7f, 0.4f };
        for (int i = 0; i < 3; ++i)
        {
            const float r = firstRadius + spacing * (float) i;
            g.setColour (colours::artworkAccentLight.withMultipliedAlpha (alphas[i]));
            strokeRound (g, arc (cx, cy, r, direction - 0.6f, direction + 0.6f), line);
        }
    }

    /** The listener: head and shoulders, as the navigation bar's figures. */
    void drawListener (juce::Graphics& g, float cx, float cy)
    {
        juce::Path shoulders;
        shoulders.startNewSubPath (cx - 56.0f, cy + 46.0f);
        shoulders.addCentredArc (cx,
                                 cy + 46.0f,
                                 56.0f,
                                 38.0f,
                                 0.0f,
                                 -juce::MathConstants<float>::halfPi,
                                 juce::MathConstants<float>::halfPi);
        shoulders.closeSubPath();
        fillAndOutline (g, shoulders);

        juce::Path head;
        head.addEllipse (cx - 29.0f, cy - 56.0f, 58.0f, 58.0f);
        fillAndOutline (g, head);
    }
} // namespace

juce::Image formatStereo()
{
    constexpr int width = 389;
    constexpr int height = 219;
    auto picture = newPicture (width, height);
    juce::Graphics g (picture);

    const juce::Rectangle<float> left { 6.0f, 6.0f, 112.0f, 207.0f };
    const auto right = left.withX (width - 6.0f - left.getWidth());
    drawCabinet (g, left);
    drawCabinet (g, right);

    const float waveY = left.getY() + left.getHeight() * 0.64f;
    drawWaves (g, left.getRight() + 2.0f, waveY, juce::MathConstants<float>::halfPi, 22.0f, 18.0f);
    drawWaves (g, right.getX() - 2.0f, waveY, -juce::MathConstants<float>::halfPi, 22.0f, 18.0f);
    return picture;
}

juce::Image formatSurround()
{
    constexpr int width = 417;
    constexpr int height = 415;
    constexpr float cx = width * 0.5f;
    constexpr float cy = height * 0.5f;
    constexpr float radius = 158.0f;
    auto picture = newPicture (width, height);
    juce::Graphics g (picture);

    // The circle the loudspeakers stand on, dashed.
    juce::Path circle;
    circle.addEllipse (cx - radius, cy - radius, radius * 2.0f, radius * 2.0f);
    const float dashes[] = { 12.0f, 10.0f };
    juce::Path dashed;
    juce::PathStrokeType (4.0f).createDashedStroke (dashed, circle, dashes, 2);
    g.setColour (colours::outline);
    g.fillPath (dashed);

    // Front centre, front left and right at 30 degrees, surround left and right at 110 degrees,
    // each turned toward the listener and named inside the circle.
    struct Speaker
    {
        float degrees;
        const char* name;
    };
    const Speaker speakers[] = { { 0.0f, "C" }, { -30.0f, "L" }, { 30.0f, "R" }, { -110.0f, "Ls" }, { 110.0f, "Rs" } };
    const auto font = sansFont (Weight::bold, 20.0f);
    for (const auto& speaker : speakers)
    {
        const float a = juce::degreesToRadians (speaker.degrees);
        const float x = cx + radius * std::sin (a);
        const float y = cy - radius * std::cos (a);
        {
            juce::Graphics::ScopedSaveState state (g);
            g.addTransform (juce::AffineTransform::rotation (a).translated (x, y));
            juce::Path body;
            body.addRoundedRectangle (-32.0f, -17.0f, 64.0f, 34.0f, 7.0f);
            fillAndOutline (g, body, 5.0f);
            g.setColour (colours::artworkAccent);
            g.fillRoundedRectangle (-22.0f, 4.0f, 44.0f, 8.0f, 3.0f);
        }

        const float labelRadius = radius - 58.0f;
        g.setColour (colours::lightGrey);
        drawText (g,
                  speaker.name,
                  font,
                  cx + labelRadius * std::sin (a),
                  baselineForCentredCaps (font, cy - labelRadius * std::cos (a)),
                  Align::centre);
    }

    drawListener (g, cx, cy + 4.0f);
    return picture;
}

juce::Image formatBinaural()
{
    constexpr int width = 353;
    constexpr int height = 522;
    constexpr float cx = width * 0.5f;
    constexpr float headY = 196.0f;
    auto picture = newPicture (width, height);
    juce::Graphics g (picture);

    // Shoulders and neck, open at the picture's bottom edge.
    juce::Path shoulders;
    shoulders.startNewSubPath (8.0f, (float) height + 10.0f);
    shoulders.cubicTo (8.0f, 440.0f, 40.0f, 392.0f, cx - 48.0f, 382.0f);
    shoulders.lineTo (cx + 48.0f, 382.0f);
    shoulders.cubicTo ((float) width - 40.0f,
                       392.0f,
                       (float) width - 8.0f,
                       440.0f,
                       (float) width - 8.0f,
                       (float) height + 10.0f);
    shoulders.closeSubPath();
    fillAndOutline (g, shoulders);

    juce::Path neck;
    neck.addRoundedRectangle (cx - 36.0f, 270.0f, 72.0f, 122.0f, 10.0f);
    fillAndOutline (g, neck);

    juce::Path head;
    head.addEllipse (cx - 82.0f, headY - 106.0f, 164.0f, 212.0f);
    fillAndOutline (g, head);

    // The headband: a light outline around a blue-grey band, from cup to cup over the head.
    const auto band = arc (cx, headY, 112.0f, -1.62f, 1.62f);
    g.setColour (colours::artworkLine);
    g.strokePath (band, juce::PathStrokeType (24.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setColour (colours::artworkAccent);
    g.strokePath (band, juce::PathStrokeType (12.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    // The ear cups, with L and R.
    const auto font = sansFont (Weight::bold, 24.0f);
    for (int side = -1; side <= 1; side += 2)
    {
        const float cupX = cx + (float) side * 100.0f;
        juce::Path cup;
        cup.addRoundedRectangle (cupX - 24.0f, headY - 52.0f, 48.0f, 104.0f, 18.0f);
        g.setColour (colours::artworkAccent);
        g.fillPath (cup);
        g.setColour (colours::artworkLine);
        g.strokePath (cup, juce::PathStrokeType (line));

        g.setColour (colours::white);
        drawText (g, side < 0 ? "L" : "R", font, cupX, baselineForCentredCaps (font, headY), Align::centre);
    }
    return picture;
}
} // namespace artwork
