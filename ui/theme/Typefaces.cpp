#include "theme/Typefaces.h"

#include "Settings.h"
#include "theme/Fonts.h"

namespace
{
constexpr const char* japanese = "ja";

/** What "language" reads as when it is not stored; no real language has this name. */
constexpr const char* languageNotStored = "<nonexist>";

constexpr const char* arialFaceName = "Arial";
constexpr const char* lucidaGrandeFaceName = "Lucida Grande";
constexpr const char* timesNewRomanFaceName = "Times New Roman";
constexpr const char* menloFaceName = "Menlo";

// Debian's fonts-liberation2 (Arial, Times New Roman and Courier metrics) and fonts-noto-cjk.
constexpr const char* liberationSans = "Liberation Sans";
constexpr const char* liberationSerif = "Liberation Serif";
constexpr const char* liberationMono = "Liberation Mono";
constexpr const char* notoSansCjkJapanese = "Noto Sans CJK JP";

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
        return languageNotStored;

    if (auto* settings = properties.getUserSettings())
        return settings->getValue (SettingsKeys::language, languageNotStored);

    return languageNotStored;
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

/** The two styles of the Japanese face, read from their collections on first use and kept until the
    framework shuts down (each holds its whole file, about 20 MB, in memory). */
class JapaneseTypefaces : public juce::DeletedAtShutdown
{
public:
    ~JapaneseTypefaces() override { clearSingletonInstance(); }

    /** Null when the collection is not installed. [any thread] */
    juce::Typeface::Ptr get (bool bold)
    {
        const juce::ScopedLock sl (lock);
        auto& face = bold ? boldFace : regularFace;
        auto& tried = bold ? boldTried : regularTried;

        if (! tried)
        {
            tried = true;
            face = load (bold ? notoBoldCollection : notoRegularCollection);
        }

        return face;
    }

    JUCE_DECLARE_SINGLETON (JapaneseTypefaces, false)

private:
    static juce::Typeface::Ptr load (const juce::String& fileName)
    {
        const auto file = findFontFile (fileName);

        if (file == juce::File())
            return nullptr;

        juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly);

        if (mapped.getData() == nullptr)
            return nullptr;

        auto face = juce::Typeface::createSystemTypefaceFor (mapped.getData(), mapped.getSize());

        // The framework gives a typeface even for data that is not a font; it then has no name.
        if (face == nullptr || face->getName() != notoSansCjkJapanese)
            return nullptr;

        return face;
    }

    juce::CriticalSection lock;
    juce::Typeface::Ptr regularFace, boldFace; // guarded by lock
    bool regularTried = false, boldTried = false; // guarded by lock
};

JUCE_IMPLEMENT_SINGLETON (JapaneseTypefaces)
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

    if (isInstalled (mapped.getTypefaceName()))
        return juce::Typeface::createSystemTypefaceFor (mapped);

    if (mapped.getTypefaceName() == notoSansCjkJapanese)
        if (auto face = JapaneseTypefaces::getInstance()->get (font.isBold()))
            return face;

    // A machine without the face: the framework picks one of the installed faces, so that the text
    // is still drawn (in the wrong metrics, but drawn).
    juce::Font fallback (font);
    fallback.setTypefaceName (placeholder);
    return juce::Font::getDefaultTypefaceForFont (fallback);
}
