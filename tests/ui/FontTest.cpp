/*
 * Checks that the program's text comes out in a real face, from the name a font asks for down to
 * the pixels it leaves. The early tests look at names and heights, the mapping tests at the
 * installed face a name resolves to, and the later ones at the glyphs drawn, by comparing either
 * snapshots or glyph outlines. A font finds its typeface through the current default theme, so
 * most tests install a ScopedTheme for one language first and keep it until the font has been
 * measured or drawn. The last fixture opens the settings storage and empties its parameters again,
 * because other tests here require that no storage is set up.
 */
#include "GuiTestSupport.h"
#include "Settings.h"
#include "UiTestSupport.h"
#include "dialogs/SettingsComponent.h"
#include "theme/Fonts.h"
#include "theme/Localisation.h"
#include "theme/Typefaces.h"

#include <optional>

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
    // The height the finished font must report, two above the size asked for: a size of 12 gives
    // 14, and 24 gives 26.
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

// Combine pairs both languages with each of the four cases, which makes eight tests.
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
        // Googletest needs a different name for each test, made of letters, digits and
        // underscores. Style and size both go in because bold occurs twice: bold at 14 ends in
        // "_style1_size14" and bold at 24 in "_style1_size24".
        const auto& c = std::get<1> (param.param);
        return testName (std::get<0> (param.param)) + "_style" + std::to_string (c.styleFlags) + "_size"
               + std::to_string ((int) c.size);
    });

// Sixteen is the final height here, not a size that still grows by two: makeFont reaches the same
// height from a size of 14.
TEST (MakeLabelFont, IsTheProgramFaceAtSixteen)
{
    const auto font = makeLabelFont (juce::Font::bold);
    EXPECT_EQ (font.getTypefaceName(), "Arial Unicode MS");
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

    // Whatever is not Japanese gets the same three names, including a language the program has no
    // texts for and the marker for a language that was not stored. They are names to ask for, not
    // installed faces: the mapping tests below show "Lucida Grande" ending up as Liberation Sans
    // and "Menlo" as Liberation Mono.
    for (const auto* other : { "en", "fr", "<nonexist>", "" })
    {
        const auto names = defaultFaceNamesFor (other);
        EXPECT_EQ (names.sansSerif, "Lucida Grande") << other;
        EXPECT_EQ (names.serif, "Times New Roman") << other;
        EXPECT_EQ (names.monospaced, "Menlo") << other;
    }
}

// Relies on the settings storage having no application name when it starts. RestartNoticeTest,
// which does set up the storage, puts empty parameters back in its TearDown, so the order of the
// tests does not matter.
TEST (DefaultFaceNames, WithoutSettingsStorageTheRunCountsAsLanguageNotStored)
{
    EXPECT_EQ (faceLanguageOfThisRun(), "<nonexist>");
    // Asked a second time because the first call must not change the answer, for instance by
    // setting up the storage on the way. The last check of this test looks for that directly.
    EXPECT_EQ (faceLanguageOfThisRun(), "<nonexist>");
    EXPECT_EQ (defaultFaceNames().sansSerif, "Lucida Grande");
    EXPECT_EQ (defaultFaceNames().monospaced, "Menlo");
    EXPECT_TRUE (appProperties().getStorageParameters().applicationName.isEmpty());
}

//==============================================================================
struct FaceCase
{
    const char* label;
    juce::String requestedFace;
    // The framework's style bits: 0 is plain and 1 is bold, which must show up as "Regular" or
    // "Bold" in expectedStyle.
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

    const auto typeface = theme.theme().getTypefaceForFont (juce::Font (c.requestedFace, 16.0f, c.styleFlags));
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), c.expectedFace);
    EXPECT_EQ (typeface->getStyle(), c.expectedStyle);

    // The face the framework resolves through the default theme is the same.
    juce::Font font (c.requestedFace, 16.0f, c.styleFlags);
    EXPECT_EQ (font.getTypefacePtr()->getName(), c.expectedFace);
}

// These are the framework's placeholder names for its default faces, not names of real fonts. The
// theme has to replace them by a face that suits its language.
const auto sans = juce::Font::getDefaultSansSerifFontName();
const auto serif = juce::Font::getDefaultSerifFontName();
const auto mono = juce::Font::getDefaultMonospacedFontName();

// The language decides only for some names. "Arial Unicode MS" and the three placeholders turn
// into Noto Sans CJK JP under Japanese, even the serif and the monospaced one, while plain "Arial"
// stays Liberation Sans in both languages.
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
    // The size of 16 becomes a font of height 18. makeFont runs while the strip is being built, so
    // the theme must be installed before that.
    TextStrip (juce::String textToDraw, int styleFlags)
        : TextStrip (std::move (textToDraw), makeFont (styleFlags, 16.0f))
    {
    }

    TextStrip (juce::String textToDraw, juce::Font fontToDrawWith)
        : text (std::move (textToDraw))
        , font (std::move (fontToDrawWith))
    {
        // A new component has no area, so without a size there would be nothing to take a snapshot
        // of. The fixed size also gives each strip's image the same dimensions, which the pixel by
        // pixel comparison in drawsDistinctGlyphs needs.
        setSize (400, 40);
    }

    // No background is filled, so pixels without ink stay transparent and the tests can find the
    // text by counting opaque ones.
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, juce::Rectangle<float> (10.0f, 8.0f, 380.0f, 24.0f), juce::Justification::topLeft, false);
    }

    // The same rectangle as the one in paint(), and the two must change together. It ends at 390
    // of 400 across and at 32 of 40 down, so ink that strays out of the box still lands on the
    // image, where GlyphTest can notice it.
    const juce::Rectangle<int> textBox { 10, 8, 380, 24 };

private:
    juce::String text;
    juce::Font font;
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

    // The low threshold of 64 lets the soft edges of the letters count as ink. The check with 250
    // further down leaves those out and asks for solid strokes.
    const auto inked = countOpaquePixels (image, image.getBounds(), 64);
    EXPECT_GT (inked, 150) << "too few glyph pixels: the text is not drawn";
    EXPECT_TRUE (strip.textBox.contains (opaqueBounds (image, image.getBounds())));

    // Ink that is white, not a grey smear: some pixels are fully covered.
    EXPECT_GT (countOpaquePixels (image, image.getBounds(), 250), 20);
}

INSTANTIATE_TEST_SUITE_P (
    Fonts,
    GlyphTest,
    testing::Values (
        GlyphCase { "LatinEnglish", english, "Let's Get Started!", juce::Font::bold },
        GlyphCase { "LatinJapanese", japanese, "Let's Get Started!", juce::Font::bold },
        GlyphCase { "JapaneseJapanese", japanese, juce::String::fromUTF8 ("はじめましょう"), 0 },
        GlyphCase { "JapaneseJapaneseBold", japanese, juce::String::fromUTF8 ("ファイルが見つかりません"), 1 }),
    [] (const auto& param) { return std::string (param.param.label); });

/** Whether each of the characters draws a glyph of its own in the font (the program's face by
    default): a face without them draws the same placeholder box for all. */
bool drawsDistinctGlyphs (const juce::String& language, std::optional<juce::Font> font = std::nullopt)
{
    // Has to outlive the loop below, since both makeFont and the drawing depend on the theme that
    // is current.
    ScopedTheme theme (language);
    std::vector<juce::Image> images;

    for (const auto& character : kanji)
    {
        // value_or evaluates its argument even when a font was passed in, so makeFont runs in
        // either case and its result is then dropped.
        TextStrip strip (character, font.value_or (makeFont (0, 16.0f)));
        images.push_back (snapshotOf (strip));
    }

    // Compares each pair once: for the three characters that is 0 with 1, 0 with 2 and 1 with 2.
    // One pair that looks alike is enough to answer false.
    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j)
        {
            int differing = 0;

            for (int y = 0; y < images[i].getHeight(); ++y)
                for (int x = 0; x < images[i].getWidth(); ++x)
                    if (! isNear (images[i].getPixelAt (x, y), images[j].getPixelAt (x, y), 16))
                        ++differing;

            // Fewer than 20 pixels that differ clearly count as the same drawing, so small
            // differences in the edges of two boxes do not pass for two glyphs.
            if (differing < 20)
                return false;
        }

    return true;
}

/** The Arial-metric face itself, as the framework reads it, without the theme's fallback faces. */
juce::Font liberationSansAlone (bool bold, float height)
{
    const juce::Font request ("Liberation Sans", bold ? "Bold" : "Regular", height);
    // createSystemTypefaceFor goes to the system's font directly and so bypasses the theme. A Font
    // made from a typeface starts at the framework's default height, hence withHeight.
    return juce::Font (juce::Typeface::createSystemTypefaceFor (request)).withHeight (height);
}

TEST (Glyphs, JapaneseCharactersDrawTheirOwnShapesInBothLanguages)
{
    EXPECT_TRUE (drawsDistinctGlyphs (japanese));
    // The face for English has no kanji of its own, as the next test shows, so this passes only if
    // the theme supplies them from a fallback face.
    EXPECT_TRUE (drawsDistinctGlyphs (english)) << "Japanese names in an English session";
}

TEST (Glyphs, TheArialMetricFaceAloneHasNoJapaneseGlyphs)
{
    // The check above can tell: Liberation Sans on its own draws one box for every kanji.
    EXPECT_FALSE (drawsDistinctGlyphs (english, liberationSansAlone (false, 18.0f)));
}

TEST (Glyphs, BothLanguagesSideBySide)
{
    const auto mixed = juce::String::fromUTF8 ("File Not Found / ファイルが見つかりません 1.");
    auto image = blankImage (400, 80);

    for (const auto& [language, top] : { std::pair<juce::String, int> { english, 0 }, { japanese, 40 } })
    {
        // Lives for one pass only. The strip is therefore drawn into the shared image before the
        // pass ends and the other language's theme takes over.
        ScopedTheme theme (language);
        TextStrip strip (mixed, juce::Font::bold);
        juce::Graphics g (image);
        g.drawImageAt (snapshotOf (strip), 0, top);
    }

    writeSnapshot (image, "glyphs-both-languages");

    // The Japanese half of the line has glyphs only in the Japanese faces.
    const juce::Rectangle<int> latinHalf { 0, 0, 120, 40 };
    EXPECT_GT (countOpaquePixels (image, latinHalf, 64), 100);
    EXPECT_GT (countOpaquePixels (image, latinHalf.translated (0, 40), 64), 100);
}

//==============================================================================
/** The outline the font draws for the character, at height 1. */
juce::Path outlineOf (const juce::Font& font, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    juce::Path outline;
    if (! glyphs.isEmpty())
        font.getTypefacePtr()->getOutlineForGlyph (glyphs.getFirst(), outline);
    // Stays empty when the font returns no glyph, which charactersDrawnAsBoxes reports as a check
    // that cannot tell.
    return outline;
}

/** The characters of the text, blanks aside, that the font draws as its missing-glyph box: the
    outline it draws for a noncharacter, which no face maps. */
juce::String charactersDrawnAsBoxes (const juce::Font& font, const juce::String& text)
{
    const auto box = outlineOf (font, 0x10ffff);
    EXPECT_FALSE (box.isEmpty()) << "the face draws no box, so the check cannot tell";

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);

    juce::String boxed;
    // Walks the glyphs in step with the characters, counting on one glyph for each character,
    // blanks included. It must move on for a blank too, or the characters after it would be
    // compared with their neighbours' outlines.
    int index = 0;

    for (const auto character : text)
    {
        juce::Path outline;
        font.getTypefacePtr()->getOutlineForGlyph (glyphs[index++], outline);

        if (! juce::CharacterFunctions::isWhitespace (character) && outline == box)
            boxed << juce::String::charToString (character);
    }

    return boxed;
}

struct ScriptCase
{
    const char* label;
    juce::String language;
    juce::String face; // the program's face, or a framework placeholder (lists, combo boxes)
    juce::String text;
    int styleFlags;
    const char* faceNeeded; // a face the case relies on that a machine may lack, or nullptr
};

// Googletest finds this through the type of its argument, so it has to stay in the namespace of
// ScriptCase. Without it a failure would print the bytes of the struct instead of the label.
void PrintTo (const ScriptCase& c, std::ostream* os)
{
    *os << c.label;
}

class ScriptTest : public testing::TestWithParam<ScriptCase>
{
};

TEST_P (ScriptTest, NamesDrawTheirOwnGlyphsNotTheMissingGlyphBox)
{
    const auto& c = GetParam();

    if (c.faceNeeded != nullptr && juce::Font::findAllTypefaceStyles (c.faceNeeded).isEmpty())
        GTEST_SKIP() << c.faceNeeded << " is not installed";

    ScopedTheme theme (c.language);
    const juce::Font font (c.face, 16.0f, c.styleFlags);

    // The check itself: a character no face has is a box.
    EXPECT_EQ (charactersDrawnAsBoxes (font, juce::String::charToString (0x10fffd)).length(), 1);
    // An empty result means that no character fell back to the box. Otherwise the failure shows
    // exactly the characters that did.
    EXPECT_EQ (charactersDrawnAsBoxes (font, c.text), juce::String()) << c.text;

    TextStrip strip (c.text, font);
    writeSnapshot (snapshotOf (strip), juce::String ("script-") + c.label);
}

const auto programFace = juce::String (programFaceName);

// Only the Arabic case names a face that may be missing and is skipped then. The others fail on a
// machine that has no face for their script.
INSTANTIATE_TEST_SUITE_P (
    Fonts,
    ScriptTest,
    testing::Values (
        ScriptCase { "JapaneseFileInEnglish",
                     english,
                     programFace,
                     juce::String::fromUTF8 ("録音_渋谷駅前_ステレオ.wav"),
                     0,
                     nullptr },
        ScriptCase { "JapaneseFileInEnglishBold",
                     english,
                     programFace,
                     juce::String::fromUTF8 ("フィールド録音 第2回.wav"),
                     juce::Font::bold,
                     nullptr },
        ScriptCase { "JapaneseDeviceInEnglishDefaultFace",
                     english,
                     sans,
                     juce::String::fromUTF8 ("オーディオインターフェース (内蔵)"),
                     0,
                     nullptr },
        ScriptCase { "JapaneseFolderInEnglishMonospaced",
                     english,
                     mono,
                     juce::String::fromUTF8 ("/home/listener/ドキュメント/録音"),
                     0,
                     nullptr },
        ScriptCase { "KoreanAndChineseInEnglish",
                     english,
                     programFace,
                     juce::String::fromUTF8 ("녹음 폴더 / 麦克风阵列"),
                     0,
                     nullptr },
        ScriptCase { "GreekAndCyrillicInEnglish",
                     english,
                     programFace,
                     juce::String::fromUTF8 ("Ηχογράφηση Запись"),
                     0,
                     nullptr },
        ScriptCase { "JapaneseFileInJapanese",
                     japanese,
                     programFace,
                     juce::String::fromUTF8 ("録音_渋谷駅前_ステレオ.wav"),
                     0,
                     nullptr },
        ScriptCase { "HebrewInJapanese",
                     japanese,
                     programFace,
                     juce::String::fromUTF8 ("הקלטה חדשה"),
                     juce::Font::bold,
                     nullptr },
        ScriptCase { "ArabicInEnglish", english, programFace, juce::String::fromUTF8 ("تسجيل"), 0, "DejaVu Sans" }),
    [] (const auto& param) { return std::string (param.param.label); });

/** The glyph positions of the text, at the font's height. */
std::vector<float> positionsOf (const juce::Font& font, const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, glyphs, offsets);
    // There is one more position than there are glyphs, the last being the end of the text, so an
    // advance is the difference of two neighbours.
    return { offsets.begin(), offsets.end() };
}

TEST (Glyphs, LatinKeepsTheArialMetricsAndJapaneseTakesTheJapaneseFacesAdvances)
{
    constexpr float height = 18.0f; // makeFont (style, 16)

    // Advances are differences of float positions a hundred pixels along: a few ulps apart.
    constexpr float advanceTolerance = 1.0e-4f;
    const auto latin = juce::String ("Let's Get Started! AVATAR 0123 Wy.");
    const auto mixed = juce::String::fromUTF8 ("Take 01 録音.wav");
    const auto latinPart = juce::String ("Take 01 ");
    const auto japanesePart = juce::String::fromUTF8 ("録音");

    for (const bool bold : { false, true })
    {
        SCOPED_TRACE (bold ? "bold" : "regular");
        const auto style = bold ? juce::Font::bold : juce::Font::plain;

        juce::Font japaneseFace;
        {
            ScopedTheme theme (japanese);
            // Built from the typeface already resolved, not from a name, so it remains the
            // Japanese face after this block has ended the Japanese theme and the English one is
            // installed.
            japaneseFace = juce::Font (makeFont (style, 16.0f).getTypefacePtr()).withHeight (height);
        }

        ScopedTheme theme (english);
        const auto font = makeFont (style, 16.0f);
        const auto alone = liberationSansAlone (bold, height);

        EXPECT_EQ (positionsOf (font, latin), positionsOf (alone, latin));
        EXPECT_FLOAT_EQ (font.getStringWidthFloat (latin), alone.getStringWidthFloat (latin));
        EXPECT_FLOAT_EQ (font.getAscent(), alone.getAscent());
        EXPECT_FLOAT_EQ (font.getDescent(), alone.getDescent());
        EXPECT_FLOAT_EQ (font.getHeightInPoints(), alone.getHeightInPoints());

        // In a mixed line the Latin keeps its own positions, and each Japanese character advances as
        // the Japanese face advances it at the same height.
        const auto positions = positionsOf (font, mixed);
        const auto latinPositions = positionsOf (alone, latinPart);
        const auto japanesePositions = positionsOf (japaneseFace, japanesePart);
        // Guards the indexing below. The mixed text has 8 + 2 + 4 = 14 characters and so 15
        // positions.
        ASSERT_EQ (positions.size(), (size_t) mixed.length() + 1);

        for (size_t i = 0; i < latinPositions.size(); ++i)
            EXPECT_FLOAT_EQ (positions[i], latinPositions[i]) << i;

        // Here 8, the index of the first Japanese character. Its advance is positions[9] -
        // positions[8], compared with japanesePositions[1] - japanesePositions[0]. Only
        // differences can be compared, because the Japanese text measured alone starts at zero.
        const auto start = (size_t) latinPart.length();
        for (size_t i = 1; i < japanesePositions.size(); ++i)
            EXPECT_NEAR (positions[start + i] - positions[start + i - 1],
                         japanesePositions[i] - japanesePositions[i - 1],
                         advanceTolerance)
                << i;
    }
}

//==============================================================================
struct NoticeCase
{
    const char* label;
    juce::String sessionLanguage; // the faces and the table the session started with
    juce::String chosenLanguage;
    // Title and message are expected in the chosen language, not in that of the session, so the
    // session's faces must draw a text of the other language.
    juce::String title;
    juce::String message;
};

void PrintTo (const NoticeCase& c, std::ostream* os)
{
    *os << c.label;
}

/** A change of language in Preferences, in a session of the other language. */
class RestartNoticeTest : public testing::TestWithParam<NoticeCase>
{
protected:
    void SetUp() override
    {
        SONARIUM_REQUIRE_DISPLAY();
        initialiseSettings();
        // Drops whatever an earlier run stored, so the test's own language is the only one
        // present.
        appProperties().getUserSettings()->clear();
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        // Gives the cancelled boxes time to close while the theme's fixtures are gone but the
        // settings are still open.
        dispatchMessages (30);
        removeTranslationTable();
        // The files are closed while their parameters are still valid. The empty parameters
        // afterwards restore the state the DefaultFaceNames tests expect.
        appProperties().closeFiles();
        appProperties().setStorageParameters (juce::PropertiesFile::Options());
    }

    /** The message box that shows within a few seconds, or none. */
    static juce::AlertWindow* waitForBox()
    {
        juce::AlertWindow* box = nullptr;
        // A triggered click is delivered as a message, so the box can appear only while messages
        // are being dispatched. After five seconds without one the result stays null, which the
        // caller must check.
        dispatchUntil (
            [&box]
            {
                auto& desktop = juce::Desktop::getInstance();

                for (int i = 0; i < desktop.getNumComponents() && box == nullptr; ++i)
                    box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));

                return box != nullptr;
            },
            5000);
        return box;
    }
};

TEST_P (RestartNoticeTest, TheNoticeInTheChosenLanguageIsDrawnInItsOwnGlyphs)
{
    const auto& c = GetParam();
    ScopedTheme theme (c.sessionLanguage);
    appProperties().getUserSettings()->setValue (SettingsKeys::language, c.sessionLanguage);
    // The session's language is stored and applied before the panel is built, so the click below
    // is a real change of language.
    applyLanguageAtStartup (c.sessionLanguage);

    SettingsComponent panel;
    (c.chosenLanguage == japanese ? panel.japaneseToggle : panel.englishToggle).triggerClick();

    auto* box = waitForBox();
    ASSERT_NE (box, nullptr) << "no notice";
    const auto shown = gui_test::shownBoxes();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, c.title);
    EXPECT_EQ (shown[0].message, c.message);

    // The box lays its title and message out in the theme's alert fonts.
    auto& lookAndFeel = box->getLookAndFeel();
    EXPECT_EQ (charactersDrawnAsBoxes (lookAndFeel.getAlertWindowTitleFont(), c.title), juce::String());
    EXPECT_EQ (charactersDrawnAsBoxes (lookAndFeel.getAlertWindowMessageFont(), c.message), juce::String());

    const auto image = snapshotOf (*box);
    writeSnapshot (image, juce::String ("restart-notice-") + c.label);
    EXPECT_GT (
        countPixelsDifferentFrom (image, image.getBounds(), box->findColour (juce::AlertWindow::backgroundColourId)),
        200);
}

INSTANTIATE_TEST_SUITE_P (
    Fonts,
    RestartNoticeTest,
    testing::Values (
        NoticeCase { "EnglishSessionChoosesJapanese",
                     english,
                     japanese,
                     juce::String::fromUTF8 ("言語"),
                     juce::String::fromUTF8 ("言語の変更を反映するには、アプリケーションを再起動してください") },
        NoticeCase { "JapaneseSessionChoosesEnglish",
                     japanese,
                     english,
                     "Language",
                     "Changing language requires application restart to take affect" }),
    [] (const auto& param) { return std::string (param.param.label); });
} // namespace
