/*
 * Checks the font chain from the requested name to the pixels drawn. The first tests look at the
 * name, height and style of the font objects and at the default names for each language; the next
 * resolve names to installed typefaces through a theme; the last draw text off screen and count or
 * compare its pixels. The language is chosen by a ScopedTheme, which has to be alive while fonts
 * are resolved and text is drawn. The expected faces are Liberation and Noto Sans CJK JP, so both
 * must be installed on the machine.
 */
#include "Settings.h"
#include "UiTestSupport.h"
#include "theme/Fonts.h"
#include "theme/Typefaces.h"

namespace
{
const juce::String english = "en";
const juce::String japanese = "ja";

// Characters that differ in every face that has them; a face without them draws one box for all.
const juce::String kanji[] = { juce::String::fromUTF8 ("日"),
                               juce::String::fromUTF8 ("本"),
                               juce::String::fromUTF8 ("語") };

//==============================================================================
struct MakeFontCase
{
    int styleFlags;
    float size;
    float expectedHeight;
};

class MakeFontTest : public testing::TestWithParam<std::tuple<juce::String, MakeFontCase>>
{
};

TEST_P (MakeFontTest, GivesTheProgramFaceTwoPixelsHigherInEveryLanguage)
{
    const auto& [language, c] = GetParam();
    ScopedTheme theme (language);

    const auto font = makeFont (c.styleFlags, c.size);
    EXPECT_EQ (font.getTypefaceName(), "Arial Unicode MS");
    EXPECT_FLOAT_EQ (font.getHeight(), c.expectedHeight);
    EXPECT_EQ (font.getStyleFlags(), c.styleFlags);

    // The factory reads no setting: nothing has installed the settings storage or opened a file.
    EXPECT_TRUE (appProperties().getStorageParameters().applicationName.isEmpty());
}

// Two languages times four cases gives eight tests.
INSTANTIATE_TEST_SUITE_P (
    Fonts,
    MakeFontTest,
    testing::Combine (testing::Values (english, japanese),
                      testing::Values (MakeFontCase { juce::Font::plain, 12.0f, 14.0f },
                                       MakeFontCase { juce::Font::bold, 14.0f, 16.0f },
                                       MakeFontCase { juce::Font::bold, 24.0f, 26.0f },
                                       MakeFontCase { juce::Font::italic | juce::Font::underlined, 16.0f, 18.0f })),
    [] (const auto& param)
    {
        // Test names must be unique within the suite, hence language, style and size together.
        // Italic and underlined combine to style 6, so that case ends in "_style6_size16". The
        // size is cut to a whole number, so 16.0 and 16.5 in the same style would clash.
        const auto& c = std::get<1> (param.param);
        return testName (std::get<0> (param.param)) + "_style" + std::to_string (c.styleFlags) + "_size"
               + std::to_string ((int) c.size);
    });

TEST (MakeLabelFont, IsTheProgramFaceAtSixteen)
{
    const auto font = makeLabelFont (juce::Font::bold);
    EXPECT_EQ (font.getTypefaceName(), "Arial Unicode MS");
    // Sixteen is the finished height: by the table above, makeFont reaches it from a size of 14.
    EXPECT_FLOAT_EQ (font.getHeight(), 16.0f);
    EXPECT_TRUE (font.isBold());
}

//==============================================================================
TEST (DefaultFaceNames, FollowTheLanguage)
{
    const auto ja = defaultFaceNamesFor (japanese);
    EXPECT_EQ (ja.sansSerif, "Arial Unicode MS");
    EXPECT_EQ (ja.serif, "Arial Unicode MS");
    EXPECT_EQ (ja.monospaced, "Arial Unicode MS");

    // Anything other than Japanese gets the same three names, including a language without a
    // translation here, the marker for a setting that is not stored, and an empty text.
    for (const auto* other : { "en", "fr", "<nonexist>", "" })
    {
        const auto names = defaultFaceNamesFor (other);
        EXPECT_EQ (names.sansSerif, "Lucida Grande") << other;
        EXPECT_EQ (names.serif, "Times New Roman") << other;
        EXPECT_EQ (names.monospaced, "Menlo") << other;
    }
}

TEST (DefaultFaceNames, WithoutSettingsStorageTheRunCountsAsLanguageNotStored)
{
    EXPECT_EQ (faceLanguageOfThisRun(), "<nonexist>");
    // Asked a second time on purpose: the first call must not change the answer of the next.
    EXPECT_EQ (faceLanguageOfThisRun(), "<nonexist>");
    EXPECT_EQ (defaultFaceNames().sansSerif, "Lucida Grande");
    EXPECT_EQ (defaultFaceNames().monospaced, "Menlo");
    // Looking up the language must not set up the storage as a side effect. The application
    // properties are shared by the whole process, so a test that fills in the application name
    // before this one makes it fail.
    EXPECT_TRUE (appProperties().getStorageParameters().applicationName.isEmpty());
}

//==============================================================================
struct FaceCase
{
    const char* label;
    juce::String requestedFace;
    int styleFlags;
    juce::String language;
    juce::String expectedFace;
    juce::String expectedStyle;
};

class FaceMappingTest : public testing::TestWithParam<FaceCase>
{
};

TEST_P (FaceMappingTest, ResolvesToAnInstalledFace)
{
    const auto& c = GetParam();
    ScopedTheme theme (c.language);

    // Asks the theme directly, so a wrong answer here points to the theme's own mapping, while a
    // failure only in the check below points to how the theme is installed as the default.
    const auto typeface = theme.theme().getTypefaceForFont (juce::Font (c.requestedFace, 16.0f, c.styleFlags));
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), c.expectedFace);
    EXPECT_EQ (typeface->getStyle(), c.expectedStyle);

    // The face the framework resolves through the default theme is the same.
    juce::Font font (c.requestedFace, 16.0f, c.styleFlags);
    EXPECT_EQ (font.getTypefacePtr()->getName(), c.expectedFace);
}

// These are the framework's placeholder names, not real faces; they are resolved at lookup. That
// is why one constant can expect Liberation Sans in English and Noto Sans CJK JP in Japanese.
const auto sans = juce::Font::getDefaultSansSerifFontName();
const auto serif = juce::Font::getDefaultSerifFontName();
const auto mono = juce::Font::getDefaultMonospacedFontName();

// Only the program face and the three placeholders follow the language: "Arial" stays Liberation
// Sans in Japanese too. Japanese has a single face for all three placeholders, so its serif and
// monospaced rows also expect Noto Sans CJK JP.
INSTANTIATE_TEST_SUITE_P (
    Fonts,
    FaceMappingTest,
    testing::Values (
        FaceCase { "ProgramFaceEnglish", "Arial Unicode MS", 0, english, "Liberation Sans", "Regular" },
        FaceCase { "ProgramFaceEnglishBold", "Arial Unicode MS", 1, english, "Liberation Sans", "Bold" },
        FaceCase { "ProgramFaceJapanese", "Arial Unicode MS", 0, japanese, "Noto Sans CJK JP", "Regular" },
        FaceCase { "ProgramFaceJapaneseBold", "Arial Unicode MS", 1, japanese, "Noto Sans CJK JP", "Bold" },
        FaceCase { "ArialEnglish", "Arial", 1, english, "Liberation Sans", "Bold" },
        FaceCase { "ArialJapanese", "Arial", 1, japanese, "Liberation Sans", "Bold" },
        FaceCase { "LucidaGrande", "Lucida Grande", 0, english, "Liberation Sans", "Regular" },
        FaceCase { "TimesNewRoman", "Times New Roman", 0, english, "Liberation Serif", "Regular" },
        FaceCase { "Menlo", "Menlo", 0, english, "Liberation Mono", "Regular" },
        FaceCase { "DefaultSansEnglish", sans, 0, english, "Liberation Sans", "Regular" },
        FaceCase { "DefaultSerifEnglish", serif, 0, english, "Liberation Serif", "Regular" },
        FaceCase { "DefaultMonoEnglish", mono, 0, english, "Liberation Mono", "Regular" },
        FaceCase { "DefaultSansJapanese", sans, 0, japanese, "Noto Sans CJK JP", "Regular" },
        FaceCase { "DefaultSerifJapanese", serif, 1, japanese, "Noto Sans CJK JP", "Bold" },
        FaceCase { "DefaultMonoJapanese", mono, 0, japanese, "Noto Sans CJK JP", "Regular" },
        FaceCase { "OtherLanguageCountsAsEnglish", "Arial Unicode MS", 0, "fr", "Liberation Sans", "Regular" }),
    [] (const auto& param) { return std::string (param.param.label); });

//==============================================================================
/** Draws one line of text in white with the program's font, the way the panels do. */
class TextStrip : public juce::Component
{
public:
    TextStrip (juce::String textToDraw, int styleFlags)
        : text (std::move (textToDraw))
        , style (styleFlags)
    {
        // The size is set here because the strip has no parent to lay it out;
        // BothLanguagesSideBySide relies on the height of 40 to stack two strips.
        setSize (400, 40);
    }

    void paint (juce::Graphics& g) override
    {
        // No background is filled, so the opaque pixels that the tests count come from the text
        // alone.
        g.setColour (juce::Colours::white);
        // A size of 16 becomes a font 18 high, which fits the 24 pixels of the box.
        g.setFont (makeFont (style, 16.0f));
        g.drawText (text, juce::Rectangle<float> (10.0f, 8.0f, 380.0f, 24.0f), juce::Justification::topLeft, false);
    }

    // Must stay equal to the rectangle in paint(), since GlyphTest checks the ink against this
    // copy.
    const juce::Rectangle<int> textBox { 10, 8, 380, 24 };

private:
    juce::String text;
    int style;
};

struct GlyphCase
{
    const char* label;
    juce::String language;
    juce::String text;
    int styleFlags;
};

class GlyphTest : public testing::TestWithParam<GlyphCase>
{
};

TEST_P (GlyphTest, TextLeavesGlyphPixelsInsideItsBox)
{
    const auto& c = GetParam();
    ScopedTheme theme (c.language);

    TextStrip strip (c.text, c.styleFlags);
    const auto image = snapshotOf (strip);
    writeSnapshot (image, juce::String ("glyphs-") + c.label);

    // The low threshold of 64 takes in the soft edges of glyphs as well, while the 250 used
    // further down accepts almost solid pixels only.
    const auto inked = countOpaquePixels (image, image.getBounds(), 64);
    EXPECT_GT (inked, 150) << "too few glyph pixels: the text is not drawn";
    // Ink outside the box would mean that the text is placed wrongly or is too large for its line.
    EXPECT_TRUE (strip.textBox.contains (opaqueBounds (image, image.getBounds())));

    // Ink that is white, not a grey smear: some pixels are fully covered.
    EXPECT_GT (countOpaquePixels (image, image.getBounds(), 250), 20);
}

// Latin text is drawn in both languages, but Japanese text only with the Japanese faces, as the
// English ones have no glyphs for it.
INSTANTIATE_TEST_SUITE_P (
    Fonts,
    GlyphTest,
    testing::Values (
        GlyphCase { "LatinEnglish", english, "Let's Get Started!", juce::Font::bold },
        GlyphCase { "LatinJapanese", japanese, "Let's Get Started!", juce::Font::bold },
        GlyphCase { "JapaneseJapanese", japanese, juce::String::fromUTF8 ("はじめましょう"), 0 },
        GlyphCase { "JapaneseJapaneseBold", japanese, juce::String::fromUTF8 ("ファイルが見つかりません"), 1 }),
    [] (const auto& param) { return std::string (param.param.label); });

/** Whether each of the characters draws a glyph of its own: a face without them draws the same
    placeholder box for all. */
bool drawsDistinctGlyphs (const juce::String& language)
{
    // Stays installed until the function returns, so all the strips are drawn with the faces of
    // this one language.
    ScopedTheme theme (language);
    std::vector<juce::Image> images;

    for (const auto& character : kanji)
    {
        TextStrip strip (character, 0);
        images.push_back (snapshotOf (strip));
    }

    // Three characters make three pairs: 0 with 1, 0 with 2 and 1 with 2. One pair that looks
    // alike is enough for false. All strips have the same size, so the bounds of one image serve
    // for both.
    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j)
        {
            int differing = 0;

            for (int y = 0; y < images[i].getHeight(); ++y)
                for (int x = 0; x < images[i].getWidth(); ++x)
                    if (! isNear (images[i].getPixelAt (x, y), images[j].getPixelAt (x, y), 16))
                        ++differing;

            if (differing < 20)
                return false;
        }

    return true;
}

TEST (Glyphs, JapaneseCharactersDrawTheirOwnShapesInJapanese)
{
    EXPECT_TRUE (drawsDistinctGlyphs (japanese));
}

// The counterpart to the test above: without it, a comparison that always answered true would go
// unnoticed. It fails if an English face gains kanji or the framework starts to borrow them from
// another font.
TEST (Glyphs, TheEnglishFacesHaveNoJapaneseGlyphs)
{
    // The check above can tell: Liberation Sans draws one box for every kanji.
    EXPECT_FALSE (drawsDistinctGlyphs (english));
}

TEST (Glyphs, BothLanguagesSideBySide)
{
    const auto mixed = juce::String::fromUTF8 ("File Not Found / ファイルが見つかりません 1.");
    auto image = blankImage (400, 80);

    // Each strip is 40 high, so the tops 0 and 40 fill the 80 rows of the image without overlap.
    for (const auto& [language, top] : { std::pair<juce::String, int> { english, 0 }, { japanese, 40 } })
    {
        // Lives for one pass only, so the English theme is gone before the Japanese one is
        // installed.
        ScopedTheme theme (language);
        TextStrip strip (mixed, juce::Font::bold);
        juce::Graphics g (image);
        g.drawImageAt (snapshotOf (strip), 0, top);
    }

    writeSnapshot (image, "glyphs-both-languages");

    // The Japanese half of the line has glyphs only in the Japanese faces.
    const juce::Rectangle<int> latinHalf { 0, 0, 120, 40 };
    // Only the first 120 columns are measured, where the line begins with Latin text; moving the
    // area down by 40 gives the same part of the Japanese strip. The Japanese characters further
    // right are left to the written snapshot.
    EXPECT_GT (countOpaquePixels (image, latinHalf, 64), 100);
    EXPECT_GT (countOpaquePixels (image, latinHalf.translated (0, 40), 64), 100);
}
} // namespace
