/*
 * Drawing tools shared by the artwork pictures: blank images, pixel-level fading and masking,
 * text, simple shapes and a set of symbols. Text uses typefaces loaded straight from font files,
 * is sized by the height of its capitals and is placed by the ink of its outlines rather than by
 * the glyphs' cells. The shape functions either return a path for the caller to fill or paint at
 * once in the current colour. Symbols are drawn in small coordinate systems of their own, which
 * drawSymbol scales and moves into place.
 */
#include "Drawing.h"

#include <stdexcept>

namespace artwork
{
//==============================================================================
juce::Image newPicture (int width, int height)
{
    // Starts out transparent. The software type keeps the pixels in memory as PixelARGB, the
    // layout that fade and punchOut read directly.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

namespace
{
    // Integer arithmetic on the premultiplied pixels, so the result never depends on how a
    // floating-point multiply rounds.
    juce::uint8 scaled (juce::uint8 value, int factor)
    {
        // Adding 127 before the division rounds to the nearest value: 200 scaled by 128 is 25727 /
        // 255, which gives 100. A factor of 255 returns the value unchanged and 0 gives 0.
        return (juce::uint8) ((value * factor + 127) / 255);
    }

    void scalePixel (juce::PixelARGB* pixel, int factor)
    {
        // The colours are premultiplied, so they must shrink together with alpha; scaling alpha
        // alone would leave colours larger than their alpha.
        pixel->setARGB (scaled (pixel->getAlpha(), factor),
                        scaled (pixel->getRed(), factor),
                        scaled (pixel->getGreen(), factor),
                        scaled (pixel->getBlue(), factor));
    }
} // namespace

// Multiplies the alpha already there instead of replacing it, so a second call fades the picture
// further.
void fade (juce::Image& picture, juce::uint8 alpha)
{
    juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            scalePixel (reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y)), alpha);
}

void punchOut (juce::Image& picture, const juce::Image& mask)
{
    // The loops below use one pair of coordinates for both images, so the sizes have to agree.
    jassert (picture.getBounds() == mask.getBounds());
    juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData holes (mask, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto hole = reinterpret_cast<const juce::PixelARGB*> (holes.getPixelPointer (x, y))->getAlpha();
            // Only the mask's alpha counts, not its colour. Where it is 255 the pixel is erased,
            // where it is 0 the pixel stays, and 128 leaves an opaque pixel with an alpha of 127.
            scalePixel (reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y)), 255 - hole);
        }
}

//==============================================================================
namespace
{
    // Debian's fonts-liberation2 puts its files here; the pictures are drawn from exactly these
    // files, whatever fontconfig would pick for the face name.
    constexpr const char* fontFolder = "/usr/share/fonts/truetype/liberation2";

    juce::Typeface::Ptr loadTypeface (const char* fileName)
    {
        const auto file = juce::File (fontFolder).getChildFile (fileName);
        juce::MemoryBlock data;
        // Failure throws instead of returning null, so the callers can use the typeface without a
        // check and no picture is drawn in a substitute font.
        if (! file.existsAsFile() || ! file.loadFileAsData (data) || data.getSize() == 0)
            throw std::runtime_error ("cannot read the font file " + file.getFullPathName().toStdString()
                                      + " (Debian package fonts-liberation2)");

        auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        if (typeface == nullptr)
            throw std::runtime_error ("cannot load the font file " + file.getFullPathName().toStdString());
        return typeface;
    }

    const juce::Typeface::Ptr& typeface (Weight weight)
    {
        // Both files are loaded on the first call, whichever weight is asked for, and then kept.
        // Handing out the same pointers each time is what lets sansFont compare typefaces by
        // identity.
        static const juce::Typeface::Ptr regular = loadTypeface ("LiberationSans-Regular.ttf");
        static const juce::Typeface::Ptr bold = loadTypeface ("LiberationSans-Bold.ttf");
        return weight == Weight::bold ? bold : regular;
    }

    juce::Rectangle<float> inkBounds (const juce::Font& font, const juce::String& text)
    {
        // The glyphs' own bounds are their cells (advance by ascent plus descent); the ink is the
        // outline's.
        juce::GlyphArrangement glyphs;
        // Laid out with its origin at (0, 0), so the result is relative to the pen position and
        // the baseline: its x is the gap before the first ink, and ink above the baseline has a
        // negative y.
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return outline.getBounds();
    }

    // Cap height as a proportion of JUCE's font height (ascent plus descent), measured on the
    // outline of "H" so that it holds for whatever file is loaded.
    float capRatio (Weight weight)
    {
        constexpr float probeHeight = 1000.0f;
        // An "H" that measured 700 at this height would give a ratio of 0.7.
        return inkBounds (juce::Font (typeface (weight)).withHeight (probeHeight), "H").getHeight() / probeHeight;
    }
} // namespace

juce::Font sansFont (Weight weight, float capHeight, float tracking)
{
    // Measured once. The order, regular then bold, has to match the index used below.
    static const float ratios[] = { capRatio (Weight::regular), capRatio (Weight::bold) };
    const auto& face = typeface (weight);

    // Turns the wanted cap height into JUCE's font height: with a ratio of 0.7, capitals of 14
    // pixels need a font height of 20.
    auto font = juce::Font (face).withHeight (capHeight / ratios[weight == Weight::bold ? 1 : 0]);
    if (tracking != 0.0f)
        font = font.withExtraKerningFactor (tracking);

    // A font that lost its typeface would be looked up by name through fontconfig, which is what
    // loading the files avoids.
    if (font.getTypefacePtr() != face)
        throw std::runtime_error ("the font lost its Liberation Sans typeface");
    return font;
}

float inkWidth (const juce::Font& font, const juce::String& text)
{
    // Leaves out the space before the first glyph and after the last, so leading and trailing
    // blanks add nothing.
    return inkBounds (font, text).getWidth();
}

void drawText (juce::Graphics& g,
               const juce::String& text,
               const juce::Font& font,
               float x,
               float baseline,
               Align align)
{
    const auto ink = inkBounds (font, text);
    // x names a point of the ink, so the ink's own offset is taken off. For ink from 2 to 42 and x
    // = 100, the text starts at 98 for left, 78 for centre and 58 for right.
    float left = x - ink.getX();
    if (align == Align::centre)
        left = x - ink.getCentreX();
    else if (align == Align::right)
        left = x - ink.getRight();

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, left, baseline);
    glyphs.draw (g);
}

float baselineForCentredCaps (const juce::Font& font, float centreY)
{
    // y grows downwards and an "H" stands on the baseline, so the baseline lies half a cap height
    // below the centre: capitals 18 high centred on 20 get a baseline of 29.
    return centreY + inkBounds (font, "H").getHeight() * 0.5f;
}

//==============================================================================
void fillRing (juce::Graphics& g, float cx, float cy, float radius, float thickness)
{
    // The thickness is shared equally between both sides of the radius: 20 with a thickness of 4
    // gives an outer radius of 22 and an inner one of 18.
    const float outer = radius + thickness * 0.5f;
    const float inner = radius - thickness * 0.5f;
    juce::Path ring;
    ring.addEllipse (cx - outer, cy - outer, outer * 2.0f, outer * 2.0f);
    ring.addEllipse (cx - inner, cy - inner, inner * 2.0f, inner * 2.0f);
    // Both ellipses run in the same direction, so non-zero winding would fill the middle; the
    // even-odd rule leaves it open.
    ring.setUsingNonZeroWinding (false);
    g.fillPath (ring);
}

void strokeRound (juce::Graphics& g, const juce::Path& path, float thickness)
{
    // The rounded ends reach half the thickness beyond the path, which callers have to allow for.
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Path arc (float cx, float cy, float radius, float a0, float a1)
{
    juce::Path p;
    // Angles are in radians, clockwise from the top, so half pi points right. The true starts a
    // new sub-path rather than joining the arc to an earlier point.
    p.addCentredArc (cx, cy, radius, radius, 0.0f, a0, a1, true);
    return p;
}

juce::Path playTriangle (float cx, float cy, float height)
{
    // An equilateral-ish triangle: its centroid lies a third of its width from the flat side, so
    // shifting it that way centres its weight rather than its bounds.
    const float width = height * 0.9f;
    // With a height of 20 the width is 18: the flat side lies 6 left of cx and the tip 12 right of
    // it.
    const float left = cx - width / 3.0f;
    juce::Path p;
    p.addTriangle (left, cy - height * 0.5f, left + width, cy, left, cy + height * 0.5f);
    return p.createPathWithRoundedCorners (height * 0.08f);
}

juce::Path downTriangle (float cx, float cy, float width, float height)
{
    juce::Path p;
    // Centred on its bounds, unlike playTriangle, so cy is half way between the flat top and the
    // tip.
    p.addTriangle (cx - width * 0.5f,
                   cy - height * 0.5f,
                   cx + width * 0.5f,
                   cy - height * 0.5f,
                   cx,
                   cy + height * 0.5f);
    return p.createPathWithRoundedCorners (height * 0.15f);
}

juce::Path plusSign (float cx, float cy, float length, float thickness)
{
    juce::Path p;
    p.addRectangle (cx - length * 0.5f, cy - thickness * 0.5f, length, thickness);
    p.addRectangle (cx - thickness * 0.5f, cy - length * 0.5f, thickness, length);
    // The bars overlap in the middle; under the even-odd rule that square would be a hole.
    p.setUsingNonZeroWinding (true);
    return p;
}

juce::Path opposedArrows (float cx, float cy, float width, float height, float thickness)
{
    // Each arrow: a shaft and an open head; the upper one runs right, the lower one left.
    const float left = cx - width * 0.5f;
    const float right = cx + width * 0.5f;
    // The shafts are moved in by half their thickness, so their outer edges lie exactly height
    // apart. The heads reach further: with a height of 20 and a thickness of 2 the upper shaft is
    // at cy - 9 and its head extends 8.4 to either side of it.
    const float upper = cy - height * 0.5f + thickness * 0.5f;
    const float lower = cy + height * 0.5f - thickness * 0.5f;
    const float head = height * 0.42f;

    juce::Path arrows;
    arrows.startNewSubPath (left, upper);
    arrows.lineTo (right, upper);
    // The head is a line of its own that passes through the tip, which gives the tip a rounded
    // join.
    arrows.startNewSubPath (right - head, upper - head);
    arrows.lineTo (right, upper);
    arrows.lineTo (right - head, upper + head);

    arrows.startNewSubPath (right, lower);
    arrows.lineTo (left, lower);
    arrows.startNewSubPath (left + head, lower - head);
    arrows.lineTo (left, lower);
    arrows.lineTo (left + head, lower + head);

    // Converts the lines into the outline of their stroke, so the caller fills the result as with
    // the other shapes.
    juce::Path outline;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, arrows);
    return outline;
}

//==============================================================================
namespace
{
    // In symbol units, so lines grow and shrink with the scale given to drawSymbol.
    constexpr float symbolStroke = 4.0f;

    void drawLoudspeaker (juce::Graphics& g)
    {
        juce::Path body;
        body.startNewSubPath (2.0f, 14.0f);
        body.lineTo (11.0f, 14.0f);
        body.lineTo (21.0f, 5.0f);
        body.lineTo (21.0f, 35.0f);
        body.lineTo (11.0f, 26.0f);
        body.lineTo (2.0f, 26.0f);
        body.closeSubPath();
        g.fillPath (body.createPathWithRoundedCorners (2.0f));

        constexpr float right = juce::MathConstants<float>::halfPi;
        // Both waves share one centre and open to the right. The outer one ends at 22 + 15 plus
        // half the stroke, which is 39, just inside the symbol's width of 40.
        strokeRound (g, arc (22.0f, 20.0f, 8.0f, right - 0.7f, right + 0.7f), symbolStroke);
        strokeRound (g, arc (22.0f, 20.0f, 15.0f, right - 0.75f, right + 0.75f), symbolStroke);
    }

    void drawCabinet (juce::Graphics& g, float x)
    {
        // A tall cabinet with a tweeter dot above a woofer ring.
        g.drawRoundedRectangle (x + 2.0f, 2.0f, 20.0f, 36.0f, 4.0f, symbolStroke);
        g.fillEllipse (x + 9.0f, 8.0f, 6.0f, 6.0f);
        fillRing (g, x + 12.0f, 25.0f, 6.0f, 3.0f);
    }

    void drawStereo (juce::Graphics& g)
    {
        drawCabinet (g, 0.0f);
        // Starting at 28 leaves a gap of 4 after the first cabinet and ends at 52, the width
        // declared for stereoSymbol.
        drawCabinet (g, 28.0f);
    }

    void drawHeadphones (juce::Graphics& g)
    {
        constexpr float cx = 22.0f;
        // 1.72 is a little more than a quarter turn, so the band ends just below its centre,
        // inside the ear cups that start at y = 20.
        strokeRound (g, arc (cx, 22.0f, 17.0f, -1.72f, 1.72f), symbolStroke);
        g.fillRoundedRectangle (cx - 22.0f, 20.0f, 10.0f, 18.0f, 3.5f);
        g.fillRoundedRectangle (cx + 12.0f, 20.0f, 10.0f, 18.0f, 3.5f);
    }

    void drawSurround (juce::Graphics& g)
    {
        g.drawRoundedRectangle (2.0f, 3.0f, 52.0f, 34.0f, 7.0f, symbolStroke);
        const auto font = sansFont (Weight::bold, 18.0f, -0.02f);
        // (28, 20) is the middle of the 56 x 40 symbol, and of the frame around the text.
        drawText (g, "5.1", font, 28.0f, baselineForCentredCaps (font, 20.0f), Align::centre);
    }

    void drawFigure (juce::Graphics& g, float cx)
    {
        g.fillEllipse (cx - 6.5f, 2.0f, 13.0f, 13.0f);
        juce::Path body;
        body.startNewSubPath (cx - 10.0f, 38.0f);
        body.lineTo (cx - 10.0f, 29.0f);
        // Continues the open outline from the left side over the shoulders to the right. The top
        // of the arc is at 29 - 10 = 19, which leaves a gap of 4 below the head.
        body.addCentredArc (cx,
                            29.0f,
                            10.0f,
                            10.0f,
                            0.0f,
                            -juce::MathConstants<float>::halfPi,
                            juce::MathConstants<float>::halfPi);
        body.lineTo (cx + 10.0f, 38.0f);
        body.closeSubPath();
        g.fillPath (body.createPathWithRoundedCorners (2.0f));
    }

    void drawTwoFigures (juce::Graphics& g)
    {
        drawFigure (g, 12.0f);
        // Each figure is 20 wide, so centres 24 apart leave 4 between them and 2 at either edge of
        // the 48.
        drawFigure (g, 36.0f);
    }
} // namespace

// The sizes must agree with what the functions draw, because callers use them to centre a symbol.
const Symbol loudspeakerSymbol { 40.0f, 40.0f, drawLoudspeaker };
const Symbol stereoSymbol { 52.0f, 40.0f, drawStereo };
const Symbol headphonesSymbol { 44.0f, 40.0f, drawHeadphones };
const Symbol surroundSymbol { 56.0f, 40.0f, drawSurround };
const Symbol twoFiguresSymbol { 48.0f, 40.0f, drawTwoFigures };

void drawSymbol (juce::Graphics& g, const Symbol& symbol, float x, float y, float scale)
{
    // Restores the caller's transform afterwards. The symbols set no colour themselves, so the one
    // the caller has set is used.
    juce::Graphics::ScopedSaveState state (g);
    // Scaling comes before moving, so x and y are in the caller's units: at scale 2 and position
    // (100, 50), the symbol's point (10, 10) lands on (120, 70).
    g.addTransform (juce::AffineTransform::scale (scale).translated (x, y));
    symbol.draw (g);
}
} // namespace artwork
