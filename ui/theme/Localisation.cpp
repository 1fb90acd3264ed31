/*
 * Finds the translation table in a folder beside the executable and swaps the framework's current
 * string table. At start-up the language text picks the route: "ja" goes through
 * getLocalisationFile into installTranslationTable, anything else into removeTranslationTable. The
 * framework's current mappings are the only state these functions change.
 */
#include "theme/Localisation.h"

namespace
{
constexpr const char* resourcesFolderName = "Resources";
constexpr const char* localisationFolderName = "Localize";
constexpr const char* translationFileName = "strings.trans";
constexpr const char* japanese = "ja";
constexpr bool ignoreCaseOfKeys = false;
} // namespace

juce::String getInstallPath (const juce::String& key)
{
    if (key != installPathKey)
        return {};

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile (resourcesFolderName)
        .getFullPathName();
}

juce::String joinPath (const juce::String& base, std::initializer_list<juce::String> parts)
{
    auto path = base;

    for (const auto& part : parts)
    {
        if (path.isNotEmpty() && (path.endsWithChar ('/') || path.endsWithChar ('\\')))
            path << part;
        else
            path << "/" << part;
    }

    return path;
}

juce::String getLocalisationFile()
{
    return joinPath (getInstallPath (installPathKey), localisationFolderName, translationFileName);
}

bool installTranslationTable (const juce::String& path)
{
    // A relative path is turned away before the File is built, because juce::File expects an
    // absolute one.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);

    if (! file.existsAsFile())
        return false;

    // setCurrentMappings takes ownership of the new table and deletes the one before it, so
    // nothing here frees either.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (file, ignoreCaseOfKeys));
    return true;
}

void removeTranslationTable()
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

void applyLanguageAtStartup (const juce::String& language)
{
    if (language == japanese)
        installTranslationTable (getLocalisationFile());
    else
        removeTranslationTable();
}
