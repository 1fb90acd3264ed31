#include "theme/Typefaces.h"

#include "Settings.h"
#include "theme/Fonts.h"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
constexpr const char* japanese = "ja";

constexpr const char* arialFaceName = "Arial";
constexpr const char* lucidaGrandeFaceName = "Lucida Grande";
constexpr const char* timesNewRomanFaceName = "Times New Roman";
constexpr const char* menloFaceName = "Menlo";

// Debian's fonts-liberation2 (Arial, Times New Roman and Courier metrics) and fonts-noto-cjk.
constexpr const char* liberationSans = "Liberation Sans";
constexpr const char* liberationSerif = "Liberation Serif";
constexpr const char* liberationMono = "Liberation Mono";
constexpr const char* notoSansCjkJapanese = "Noto Sans CJK JP";

// Debian's fonts-dejavu-core, which most desktops have (fontconfig asks for it).
constexpr const char* dejaVuSans = "DejaVu Sans";

/** The faces that draw the characters a face has no glyph for, tried in this order: the Japanese
    face has Latin, Greek, Cyrillic, kana, kanji and hangul; Liberation Sans adds Hebrew and the Latin
    and Greek the Japanese face lacks; DejaVu Sans, where it is installed, adds Arabic, Armenian,
    Georgian and more. */
constexpr const char* fallbackFaceNames[] = { notoSansCjkJapanese, liberationSans, dejaVuSans };

/** A noncharacter, which no face maps: every face draws its missing-glyph box for it. */
constexpr juce::juce_wchar unmappedCharacter = 0x10ffff;

/** Below this, control characters: drawn by the first face, as they come. */
constexpr juce::juce_wchar firstPrintableCharacter = 0x20;

// Debian ships Noto Sans CJK as font collections, which the framework's font scan skips (it reads
// .ttf, .otf, .pfb and .pcf files only). The Japanese face is the first face of each collection,
// the one the framework reads from memory.
constexpr const char* notoRegularCollection = "NotoSansCJK-Regular.ttc";
constexpr const char* notoBoldCollection = "NotoSansCJK-Bold.ttc";
constexpr const char* fontFolders[] = { "/usr/share/fonts",
                                        "/usr/local/share/fonts",
                                        "~/.local/share/fonts",
                                        "~/.fonts" };

juce::String readLanguageSetting()
{
    auto& properties = appProperties();

    // Without storage options the framework would open a settings file without a name.
    if (properties.getStorageParameters().applicationName.isEmpty())
        return SettingsKeys::languageNotStored;

    if (auto* settings = properties.getUserSettings())
        return settings->getValue (SettingsKeys::language, SettingsKeys::languageNotStored);

    return SettingsKeys::languageNotStored;
}

bool isInstalled (const juce::String& faceName)
{
    return ! juce::Font::findAllTypefaceStyles (faceName).isEmpty();
}

juce::File findFontFile (const juce::String& fileName)
{
    for (const auto* folderName : fontFolders)
    {
        const juce::File folder (folderName); // absolute, or in the home folder

        if (! folder.isDirectory())
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, fileName, juce::File::findFiles))
            return entry.getFile();
    }

    return {};
}

/** The faces that are not made per font (the Japanese face, and the faces that draw missing
    glyphs), each read on first use and kept until the framework shuts down: the Japanese face holds
    its whole file, about 20 MB, in memory, and each face keeps the glyphs it has drawn. */
class SharedFaces : public juce::DeletedAtShutdown
{
public:
    ~SharedFaces() override { clearSingletonInstance(); }

    /** The regular or bold style of a face; null when the face is not installed. [any thread] */
    juce::Typeface::Ptr get (const juce::String& faceName, bool bold)
    {
        const juce::ScopedLock sl (lock);
        const auto key = faceName + (bold ? "\nbold" : "\nregular");
        const auto found = faces.find (key);

        if (found != faces.end())
            return found->second;

        auto face = load (faceName, bold);
        faces.emplace (key, face);
        return face;
    }

    JUCE_DECLARE_SINGLETON (SharedFaces, false)

private:
    static juce::Typeface::Ptr load (const juce::String& faceName, bool bold)
    {
        const auto styles = juce::Font::findAllTypefaceStyles (faceName);
        const juce::String wanted (bold ? "Bold" : "Regular");

        if (! styles.isEmpty())
            return juce::Typeface::createSystemTypefaceFor (
                juce::Font (faceName, styles.contains (wanted) ? wanted : styles[0], 1.0f));

        if (faceName == notoSansCjkJapanese)
            return loadCollection (bold ? notoBoldCollection : notoRegularCollection, faceName);

        return nullptr;
    }

    static juce::Typeface::Ptr loadCollection (const juce::String& fileName, const juce::String& faceName)
    {
        const auto file = findFontFile (fileName);

        if (file == juce::File())
            return nullptr;

        juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly);

        if (mapped.getData() == nullptr)
            return nullptr;

        auto face = juce::Typeface::createSystemTypefaceFor (mapped.getData(), mapped.getSize());

        // The framework gives a typeface even for data that is not a font; it then has no name.
        if (face == nullptr || face->getName() != faceName)
            return nullptr;

        return face;
    }

    juce::CriticalSection lock;
    std::map<juce::String, juce::Typeface::Ptr> faces; // guarded by lock; null: not installed
};

JUCE_IMPLEMENT_SINGLETON (SharedFaces)

/** How deep this thread is in the calls of fallback typefaces. A face asked for a glyph it cannot
    load at all turns to the framework's fallback typeface, which the theme makes, so one of ours:
    a call that arrives while another runs on the same thread answers nothing instead of going
    round in a circle. */
thread_local int fallbackCallDepth = 0;

class FallbackCallScope
{
public:
    FallbackCallScope() { ++fallbackCallDepth; }
    ~FallbackCallScope() { --fallbackCallDepth; }

    bool isNested() const { return fallbackCallDepth > 1; }

    JUCE_DECLARE_NON_COPYABLE (FallbackCallScope)
};

/** A face that draws each character with the first of its faces that has a glyph for it: its own
    face first, then the fallback faces in order. A character that none has is drawn as the first
    face's missing-glyph box.

    The text keeps the first face's metrics: its ascent, descent and point size, and the glyphs and
    positions of every stretch of characters it draws, kerning included, so Latin text measures and
    draws exactly as in that face alone. Fallback glyphs are drawn at the font's height, as the
    framework's own fallback does: the faces here all put about four fifths of their height above
    the baseline, so the glyphs fit the first face's line.

    Glyph numbers: those of the first face stand as they are, those of the fallback face i (1, 2, ...)
    are offset by i * glyphNumbersPerFace. The faces here number their glyphs by character code, so
    the ranges never meet.

    Threads: [any thread]; the faces are the framework's, as safe as they are when shared through
    its typeface cache. */
class FallbackTypeface : public juce::Typeface
{
public:
    FallbackTypeface (juce::Typeface::Ptr firstFace, bool boldFallbacks)
        : juce::Typeface (firstFace->getName(), firstFace->getStyle())
        , bold (boldFallbacks)
    {
        faces.push_back (Face { firstFace->getName(), firstFace });

        for (const auto* fallbackName : fallbackFaceNames)
            if (firstFace->getName() != fallbackName)
                faces.push_back (Face { fallbackName, nullptr });
    }

    float getAscent() const override { return first()->getAscent(); }
    float getDescent() const override { return first()->getDescent(); }
    float getHeightToPointsFactor() const override { return first()->getHeightToPointsFactor(); }
    bool isHinted() const override { return first()->isHinted(); }

    float getStringWidth (const juce::String& text) override
    {
        const FallbackCallScope scope;

        if (scope.isNested())
            return 0.0f;

        float width = 0.0f;

        for (const auto& run : runsOf (text))
            width += run.face->getStringWidth (run.text);

        return width;
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        xOffsets.add (0.0f);
        const FallbackCallScope scope;

        if (scope.isNested())
            return;

        float x = 0.0f;

        for (const auto& run : runsOf (text))
        {
            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            run.face->getGlyphPositions (run.text, runGlyphs, runOffsets);

            for (int i = 0; i < runGlyphs.size(); ++i)
            {
                glyphs.add (runGlyphs[i] + run.glyphNumberOffset);
                xOffsets.add (x + runOffsets[i + 1]);
            }

            x += runOffsets.getLast();
        }
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        const FallbackCallScope scope;
        const auto [face, glyph] = faceOfGlyph (glyphNumber);
        return ! scope.isNested() && face != nullptr && face->getOutlineForGlyph (glyph, path);
    }

    juce::EdgeTable*
        getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override
    {
        const FallbackCallScope scope;
        const auto [face, glyph] = faceOfGlyph (glyphNumber);

        if (scope.isNested() || face == nullptr)
            return nullptr;

        return face->getEdgeTableForGlyph (glyph, transform, fontHeight);
    }

private:
    static constexpr int glyphNumbersPerFace = 0x200000; // above every character code

    struct Face
    {
        Face (juce::String faceName, juce::Typeface::Ptr faceTypeface)
            : name (std::move (faceName))
            , typeface (std::move (faceTypeface))
        {
        }

        juce::String name;
        juce::Typeface::Ptr typeface; // guarded by lock, except the first face, set at construction
        bool looked = false; // guarded by lock: whether the face was looked for
        juce::Path missingGlyph; // guarded by lock: its box, for a character it has no glyph for
    };

    struct Run
    {
        juce::Typeface::Ptr face;
        int glyphNumberOffset;
        juce::String text;
    };

    juce::Typeface* first() const { return faces.front().typeface.get(); }

    /** The text cut where the face that draws it changes. */
    std::vector<Run> runsOf (const juce::String& text)
    {
        std::vector<Run> runs;
        const juce::ScopedLock sl (lock);

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto start = p;
            const auto index = faceIndexFor (*p);

            do
                ++p;
            while (! p.isEmpty() && faceIndexFor (*p) == index);

            // Most texts are one run: those keep their own string rather than a copy of it.
            const auto whole = start == text.getCharPointer() && p.isEmpty();
            runs.push_back (
                { faces[index].typeface, (int) index * glyphNumbersPerFace, whole ? text : juce::String (start, p) });
        }

        return runs;
    }

    /** The face that draws the character. [lock held] */
    size_t faceIndexFor (juce::juce_wchar character)
    {
        if (character < firstPrintableCharacter || juce::CharacterFunctions::isWhitespace (character))
            return 0;

        const auto known = chosenFaces.find (character);

        if (known != chosenFaces.end())
            return known->second;

        size_t chosen = 0;

        for (size_t i = 0; i < faces.size(); ++i)
        {
            if (hasGlyph (i, character))
            {
                chosen = i;
                break;
            }
        }

        chosenFaces.emplace (character, chosen);
        return chosen;
    }

    /** Whether the face draws a glyph of its own for the character, not its box. [lock held] */
    bool hasGlyph (size_t index, juce::juce_wchar character)
    {
        auto& face = faces[index];

        if (! face.looked)
        {
            face.looked = true;

            if (face.typeface == nullptr)
                face.typeface = SharedFaces::getInstance()->get (face.name, bold);

            if (face.typeface != nullptr)
                face.missingGlyph = outlineOf (*face.typeface, unmappedCharacter);
        }

        return face.typeface != nullptr && outlineOf (*face.typeface, character) != face.missingGlyph;
    }

    static juce::Path outlineOf (juce::Typeface& face, juce::juce_wchar character)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

        juce::Path outline;

        if (! glyphs.isEmpty())
            face.getOutlineForGlyph (glyphs.getFirst(), outline);

        return outline;
    }

    std::pair<juce::Typeface::Ptr, int> faceOfGlyph (int glyphNumber)
    {
        if (glyphNumber < glyphNumbersPerFace)
            return { faces.front().typeface, glyphNumber };

        const auto index = (size_t) (glyphNumber / glyphNumbersPerFace);
        const juce::ScopedLock sl (lock);

        if (index >= faces.size())
            return { nullptr, 0 };

        return { faces[index].typeface, glyphNumber % glyphNumbersPerFace };
    }

    const bool bold;
    juce::CriticalSection lock;
    std::vector<Face> faces; // the vector itself is fixed at construction
    std::unordered_map<juce::juce_wchar, size_t> chosenFaces; // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (FallbackTypeface)
};

/** The typeface of the font's own face, before any fallback: the installed face, the Japanese face
    read from its collection, or the framework's choice among the installed faces for the same kind
    of placeholder. */
juce::Typeface::Ptr ownTypefaceFor (const juce::Font& mapped, const juce::String& placeholder)
{
    if (isInstalled (mapped.getTypefaceName()))
        return juce::Typeface::createSystemTypefaceFor (mapped);

    if (mapped.getTypefaceName() == notoSansCjkJapanese)
        if (auto face = SharedFaces::getInstance()->get (notoSansCjkJapanese, mapped.isBold()))
            return face;

    // A machine without the face: the framework picks one of the installed faces, so that the text
    // is still drawn (in the wrong metrics, but drawn).
    juce::Font fallback (mapped);
    fallback.setTypefaceName (placeholder);
    return juce::Font::getDefaultTypefaceForFont (fallback);
}
} // namespace

DefaultFaceNames defaultFaceNamesFor (const juce::String& language)
{
    if (language == japanese)
        return { programFaceName, programFaceName, programFaceName };

    return { lucidaGrandeFaceName, timesNewRomanFaceName, menloFaceName };
}

juce::String faceLanguageOfThisRun()
{
    static const juce::String language = readLanguageSetting();
    return language;
}

DefaultFaceNames defaultFaceNames()
{
    return defaultFaceNamesFor (faceLanguageOfThisRun());
}

juce::String japaneseFaceName()
{
    return notoSansCjkJapanese;
}

juce::String installedFaceName (const juce::String& requestedName, const juce::String& language)
{
    if (requestedName == programFaceName)
        return language == japanese ? japaneseFaceName() : juce::String (liberationSans);

    if (requestedName == arialFaceName || requestedName == lucidaGrandeFaceName)
        return liberationSans;

    if (requestedName == timesNewRomanFaceName)
        return liberationSerif;

    if (requestedName == menloFaceName)
        return liberationMono;

    return requestedName;
}

juce::Typeface::Ptr createTypefaceFor (const juce::Font& font, const juce::String& language)
{
    const auto defaults = defaultFaceNamesFor (language);
    const auto requested = font.getTypefaceName();

    auto name = requested;
    auto placeholder = juce::Font::getDefaultSansSerifFontName();

    if (requested == juce::Font::getDefaultSansSerifFontName())
    {
        name = defaults.sansSerif;
    }
    else if (requested == juce::Font::getDefaultSerifFontName())
    {
        name = defaults.serif;
        placeholder = requested;
    }
    else if (requested == juce::Font::getDefaultMonospacedFontName())
    {
        name = defaults.monospaced;
        placeholder = requested;
    }

    juce::Font mapped (font);
    mapped.setTypefaceName (installedFaceName (name, language));

    const auto own = ownTypefaceFor (mapped, placeholder);

    if (own == nullptr)
        return nullptr;

    return new FallbackTypeface (own, font.isBold());
}
