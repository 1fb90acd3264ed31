#pragma once

#include "Palette.h"

#include <juce_graphics/juce_graphics.h>

// What the picture functions share: the pictures' fonts, text placed by its baseline, a few pixel
// operations, and the symbols that appear in more than one picture.
//
// Most pictures are shown at half their pixel size, so their lines and gaps are drawn on even pixel
// boundaries and at even widths where that matters: a 4-pixel stroke becomes a crisp 2-pixel line.

namespace artwork
{
//==============================================================================
// Pictures

/** A new picture of the given size, fully transparent. */
juce::Image newPicture (int width, int height);

/** Scales every pixel's opacity by alpha / 255: the normal picture turned into its dimmed one. */
void fade (juce::Image& picture, juce::uint8 alpha);

/** Makes the picture transparent wherever the mask is opaque (a symbol cut out of a filled disc). */
void punchOut (juce::Image& picture, const juce::Image& mask);

//==============================================================================
// Text

enum class Weight
{
    regular,
    bold
};

enum class Align
{
    left,
    centre,
    right
};

/** Liberation Sans, loaded from Debian's fonts-liberation2 files (never looked up by face name),
    sized so that its capital letters are capHeight pixels tall. tracking adds space between the
    letters, as a proportion of the font's height. Throws std::runtime_error when a font file is
    missing or unreadable. */
juce::Font sansFont (Weight weight, float capHeight, float tracking = 0.0f);

/** The width of the text's ink, without the space before the first and after the last letter. */
float inkWidth (const juce::Font& font, const juce::String& text);

/** Draws one line of text in the current colour with its baseline at y; x is the left edge, the
    centre or the right edge of its ink, as align says. */
void drawText (juce::Graphics& g,
               const juce::String& text,
               const juce::Font& font,
               float x,
               float baseline,
               Align align);

/** The baseline that centres capital letters of this font vertically on centreY. */
float baselineForCentredCaps (const juce::Font& font, float centreY);

//==============================================================================
// Symbols of the navigation bar and the About box. Each draws in the current colour inside a box
// of its natural size (at 1:1, 40 pixels high) placed with its top-left corner at the origin of
// the given transform.

struct Symbol
{
    float width;
    float height;
    void (*draw) (juce::Graphics&);
};

extern const Symbol loudspeakerSymbol; // a loudspeaker with two sound waves
extern const Symbol stereoSymbol; // two loudspeakers
extern const Symbol headphonesSymbol;
extern const Symbol surroundSymbol; // a boxed "5.1"
extern const Symbol twoFiguresSymbol;

/** Draws the symbol scaled by scale with its top-left corner at (x, y). */
void drawSymbol (juce::Graphics& g, const Symbol& symbol, float x, float y, float scale = 1.0f);

//==============================================================================
// Shapes

/** A triangle pointing right, with rounded corners, whose ink is centred on (cx, cy) by its area
    rather than its bounds, so that it looks centred in a round or square field. */
juce::Path playTriangle (float cx, float cy, float height);

/** A triangle pointing down with rounded corners, its bounds centred on (cx, cy). */
juce::Path downTriangle (float cx, float cy, float width, float height);

/** A plus sign of two bars, centred on (cx, cy). */
juce::Path plusSign (float cx, float cy, float length, float thickness);

/** Two opposed arrows, the upper pointing right and the lower pointing left, centred on (cx, cy). */
juce::Path opposedArrows (float cx, float cy, float width, float height, float thickness);

/** Fills a ring: a circle of the given radius stroked with the given thickness, without the seam
    that a stroked circle leaves where its path closes. */
void fillRing (juce::Graphics& g, float cx, float cy, float radius, float thickness);

/** Strokes the path with rounded joints and ends. */
void strokeRound (juce::Graphics& g, const juce::Path& path, float thickness);

/** An arc around (cx, cy) from angle a0 to a1 (radians, 0 at twelve o'clock, clockwise). */
juce::Path arc (float cx, float cy, float radius, float a0, float a1);
} // namespace artwork
