/*
 * Checks the panel that stands in for a missing file or an empty library by drawing it into images
 * and examining where its picture and texts end up. The expected picture bounds are computed from
 * the embedded artwork, while text is recognised by its ink: how many pixels, how far left and in
 * which colour. Further tests count the repaints caused by changing the mode, and compare the
 * English texts with the Japanese ones, first as strings and then as drawn. The translation table
 * outlives a single panel, so a scoped helper installs and removes it around the code that needs
 * it.
 */
#include "BinaryData.h"
#include "UiTestSupport.h"
#include "panels/MissingFileComponent.h"
#include "theme/Localisation.h"

namespace
{
const juce::Colour heading (0xff5c7a91);
const juce::Colour white (0xffffffff);

// ImageCache hands out shared pixel data, so the picture is for reading only; drawing into it
// would change it for other users of the cache.
juce::Image pictureFor (bool emptyLibrary)
{
    return emptyLibrary ? juce::ImageCache::getFromMemory (BinaryData::missingEmptyLibrary_png,
                                                           BinaryData::missingEmptyLibrary_pngSize)
                        : juce::ImageCache::getFromMemory (BinaryData::missingFileNotFound_png,
                                                           BinaryData::missingFileNotFound_pngSize);
}

/** Where the picture shows: its opaque part at half size from (60, 90). */
juce::Rectangle<int> expectedPictureBounds (bool emptyLibrary)
{
    const auto picture = pictureFor (emptyLibrary);
    // The artwork may have transparent margins, so the bounds of its opaque part are used instead
    // of its full size.
    const auto opaque = opaqueBounds (picture, picture.getBounds(), 128);
    // The position is halved downwards and the size upwards: an opaque part 197 wide at x 3 gives
    // x 61 and width 99. The callers allow one pixel for this rounding.
    return { 60 + opaque.getX() / 2,
             90 + opaque.getY() / 2,
             (opaque.getWidth() + 1) / 2,
             (opaque.getHeight() + 1) / 2 };
}

/** The brightest ink of the area; anti-aliased edges are darker, the middle of a stroke is the
    text's colour. */
juce::Colour mostOpaqueInk (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starting from transparent means an area without ink returns transparent black, which then
    // fails the colour comparison. Among equally opaque pixels the first one found is kept.
    juce::Colour best = juce::Colours::transparentBlack;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}

struct PanelCase
{
    const char* label;
    bool emptyLibrary;
    // Decides the width of the text boxes, which is this minus 240; the picture doesn't depend on
    // it.
    int width;
};

class MissingFilePanelTest : public testing::TestWithParam<PanelCase>
{
};

TEST_P (MissingFilePanelTest, DrawsItsTextsInTheirBoxesAndItsPicture)
{
    const auto& c = GetParam();
    ScopedTheme theme;

    MissingFileComponent panel;
    panel.isEmptyLibrary = c.emptyLibrary;
    panel.setSize (c.width, 400);

    const auto image = snapshotOf (panel);
    writeSnapshot (image, juce::String ("missing-") + c.label);

    // The picture at (60, 90), half its size, whatever the width: (60, 90) to (156, 186) for the
    // empty library, (60, 90) to (159, 189) for a missing file.
    const auto picture = pictureFor (c.emptyLibrary);
    // Guards the sizes that the bounds above are based on: 192 / 2 = 96 and 198 / 2 = 99.
    EXPECT_EQ (picture.getWidth(), c.emptyLibrary ? 192 : 198);
    const juce::Rectangle<int> pictureArea (60, 90, picture.getWidth() / 2, picture.getHeight() / 2);
    // The texts start at x 200, so the strip left of it holds the picture alone. The threshold
    // matches the one in expectedPictureBounds().
    const auto drawnPicture = opaqueBounds (image, { 0, 0, 200, 400 }, 128);
    const auto expected = expectedPictureBounds (c.emptyLibrary);
    EXPECT_NEAR (drawnPicture.getX(), expected.getX(), 1);
    EXPECT_NEAR (drawnPicture.getY(), expected.getY(), 1);
    EXPECT_NEAR (drawnPicture.getRight(), expected.getRight(), 1);
    EXPECT_NEAR (drawnPicture.getBottom(), expected.getBottom(), 1);
    // Here faint pixels count too. Scaling may soften the border, hence the one extra pixel around
    // the area.
    EXPECT_TRUE (pictureArea.expanded (1).contains (opaqueBounds (image, { 0, 0, 200, 400 })));

    // 200 pixels are taken on the left and 40 on the right: a width of 1000 leaves 760, 720 leaves
    // 480, 240 leaves 0 and 200 leaves -40.
    const auto textWidth = c.width - 240;
    // Without the lower limit of 0, a panel narrower than 200 would give a negative width.
    const juce::Rectangle<int> textColumn (200, 0, juce::jmax (0, c.width - 200), 400);

    if (textWidth <= 0)
    {
        EXPECT_EQ (countOpaquePixels (image, textColumn), 0) << "no text in a panel this narrow";
        return;
    }

    // Nothing right of the text boxes.
    EXPECT_EQ (countOpaquePixels (image, { 200 + textWidth + 1, 0, 240, 400 }), 0);

    // The five texts, each in its own band: headings in blue-grey, advice in white.
    struct Band
    {
        int top, bottom;
        juce::Colour colour;
    };
    // The bands are wider than the text boxes where a text is known to run over, so that its last
    // line is still counted with the right colour.
    const Band bands[] = {
        { 100, 130, heading }, // title
        { 132, 200, white }, // first advice (a third line runs below its box)
        { 200, 230, heading }, // subtitle
        { 232, 280, white }, // second advice
        { 280, 400, white }, // third advice: its line breaks run it below its box
    };

    for (const auto& band : bands)
    {
        const juce::Rectangle<int> area (200, band.top, textWidth, band.bottom - band.top);
        // The minimum of 40 pixels keeps a stray speck from passing for a text.
        EXPECT_GT (countOpaquePixels (image, area, 64), 40) << "no text at y " << band.top;
        EXPECT_TRUE (isNear (mostOpaqueInk (image, area), band.colour, 24))
            << "text at y " << band.top << " is 0x" << mostOpaqueInk (image, area).toDisplayString (true);
        // The texts are left-aligned at x 200; the 3 pixels leave room for the blank space in
        // front of a first letter.
        EXPECT_NEAR (opaqueBounds (image, area, 64).getX(), 200, 3);
    }

    EXPECT_EQ (countOpaquePixels (image, { 200, 0, textWidth, 100 }), 0);
}

// Width 240 is the limit at which the text boxes become exactly 0 wide, and 200 takes them below
// it. Both must draw the picture and no text.
INSTANTIATE_TEST_SUITE_P (Panels,
                          MissingFilePanelTest,
                          testing::Values (PanelCase { "EmptyLibrary1000", true, 1000 },
                                           PanelCase { "FileNotFound1000", false, 1000 },
                                           PanelCase { "EmptyLibrary720", true, 720 },
                                           PanelCase { "FileNotFound720", false, 720 },
                                           PanelCase { "EmptyLibrary240", true, 240 },
                                           PanelCase { "FileNotFound200", false, 200 }),
                          [] (const testing::TestParamInfo<PanelCase>& param)
                          { return std::string (param.param.label); });

TEST (MissingFilePanel, StartsInTheFileNotFoundModeWithNoBackground)
{
    ScopedTheme theme;
    MissingFileComponent panel;
    EXPECT_FALSE (panel.isEmptyLibrary);
    panel.setSize (1000, 400);

    const auto image = snapshotOf (panel);
    // One point in a corner, one above the texts and the very last pixel: a background fill would
    // show at these.
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (600, 50).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (999, 399).getAlpha(), 0);

    // The two modes draw different texts.
    panel.isEmptyLibrary = true;
    // The same panel is drawn again without a resize, so the new mode has to take effect on the
    // next paint.
    const auto other = snapshotOf (panel);
    int differing = 0;
    // The title's band, over the full text width of 760. The alpha is enough to compare, as both
    // titles have the same colour.
    for (int y = 100; y < 130; ++y)
        for (int x = 200; x < 960; ++x)
            if (image.getPixelAt (x, y).getAlpha() != other.getPixelAt (x, y).getAlpha())
                ++differing;
    EXPECT_GT (differing, 100);
}

//==============================================================================
/** Counts the repaints that reach a component, without a window. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    // Draws nothing: only the invalidations are of interest.
    void paint (juce::Graphics&) override {}
    // A repaint of the whole component arrives here and one of a part in invalidate(), so both
    // count. Returning true lets the repaint continue to the parent.
    bool invalidateAll() override
    {
        ++repaints;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++repaints;
        return true;
    }
    void releaseResources() override {}

    int repaints = 0;
};

TEST (MissingFilePanel, RepaintsWhenItsModeChangesWhileVisible)
{
    MissingFileComponent panel;
    panel.setSize (1000, 400);
    // The raw pointer stays usable as long as the panel lives and keeps this image.
    auto* counter = new RepaintCounter();
    panel.setCachedComponentImage (counter); // owned by the panel
    // An invisible component drops its repaints before they reach the cached image, so without
    // this the count would not move.
    panel.setVisible (true);
    // Showing the panel may repaint it too, so the checks below count from here.
    const auto afterShowing = counter->repaints;

    panel.isEmptyLibrary = true;
    EXPECT_TRUE (panel.isEmptyLibrary);
    EXPECT_EQ (counter->repaints, afterShowing + 1);

    panel.isEmptyLibrary = true; // no change, no repaint
    EXPECT_EQ (counter->repaints, afterShowing + 1);

    // Changing back repaints as well, which shows that the comparison is with the current mode and
    // not with the initial one.
    panel.isEmptyLibrary = false;
    EXPECT_FALSE (panel.isEmptyLibrary);
    EXPECT_EQ (counter->repaints, afterShowing + 2);
}

//==============================================================================
/** Installs the shipped Japanese table for the test's lifetime. */
struct ScopedJapaneseTable
{
    // A failed installation is recorded but doesn't stop the test, as a constructor can't use the
    // ASSERT macros. The destructor removes the table on early returns too.
    ScopedJapaneseTable() { EXPECT_TRUE (installTranslationTable (getLocalisationFile())); }
    ~ScopedJapaneseTable() { removeTranslationTable(); }
};

TEST (MissingFilePanel, TextsAreLookedUpInTheTranslationTable)
{
    for (const bool emptyLibrary : { true, false })
    {
        // Has to be read before the table is installed. The table goes at the end of each round,
        // so the second round reads plain English again.
        const auto english = MissingFileComponent::translatedTexts (emptyLibrary);
        ScopedJapaneseTable table;
        const auto japanese = MissingFileComponent::translatedTexts (emptyLibrary);

        for (const auto& [en, ja] : { std::pair { english.title, japanese.title },
                                      { english.firstAdvice, japanese.firstAdvice },
                                      { english.subtitle, japanese.subtitle },
                                      { english.secondAdvice, japanese.secondAdvice },
                                      { english.thirdAdvice, japanese.thirdAdvice } })
        {
            EXPECT_NE (en, ja) << "no translation for: " << en;
            // The English text is the key of the table, so looking it up directly must give what
            // the panel gives.
            EXPECT_EQ (ja, juce::translate (en));
        }
    }

    // Without a table the texts are as written.
    EXPECT_EQ (MissingFileComponent::translatedTexts (false).title, "File Not Found");
    EXPECT_EQ (MissingFileComponent::translatedTexts (true).title, "Let's Get Started!");
}

struct LanguageCase
{
    const char* label;
    bool emptyLibrary;
};

class MissingFileJapaneseTest : public testing::TestWithParam<LanguageCase>
{
};

TEST_P (MissingFileJapaneseTest, DrawsTheJapaneseTextsInTheirBoxes)
{
    const auto& c = GetParam();

    // Declared outside the block, so that the image survives while the English theme and panel are
    // gone before the Japanese ones are set up.
    juce::Image english;
    {
        ScopedTheme theme ("en");
        MissingFileComponent panel;
        panel.isEmptyLibrary = c.emptyLibrary;
        panel.setSize (1000, 400);
        english = snapshotOf (panel);
    }

    ScopedTheme theme ("ja");
    ScopedJapaneseTable table;
    MissingFileComponent panel;
    panel.isEmptyLibrary = c.emptyLibrary;
    panel.setSize (1000, 400);
    const auto japanese = snapshotOf (panel);
    writeSnapshot (japanese, juce::String ("missing-japanese-") + c.label);

    // The title's box at width 1000: 1000 - 240 = 760 wide and 30 high.
    const juce::Rectangle<int> title (200, 100, 760, 30);
    EXPECT_GT (countOpaquePixels (japanese, title, 64), 100);
    EXPECT_TRUE (isNear (mostOpaqueInk (japanese, title), heading, 24));
    // The right margin beyond the text boxes, which end at x 960.
    EXPECT_EQ (countOpaquePixels (japanese, { 961, 0, 39, 400 }), 0);
    EXPECT_EQ (countOpaquePixels (japanese, { 200, 0, 760, 100 }), 0);

    // The checks above would also pass with English text. Only alpha differences over 64 count, so
    // slight changes in the smoothing of edges don't, and more than 1000 such pixels are required.
    int differing = 0;
    for (int y = 100; y < 320; ++y)
        for (int x = 200; x < 960; ++x)
            if (std::abs ((int) english.getPixelAt (x, y).getAlpha() - (int) japanese.getPixelAt (x, y).getAlpha())
                > 64)
                ++differing;
    EXPECT_GT (differing, 1000);
}

INSTANTIATE_TEST_SUITE_P (Panels,
                          MissingFileJapaneseTest,
                          testing::Values (LanguageCase { "EmptyLibrary", true },
                                           LanguageCase { "FileNotFound", false }),
                          [] (const testing::TestParamInfo<LanguageCase>& param)
                          { return std::string (param.param.label); });
} // namespace
