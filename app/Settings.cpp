#include "Settings.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr const char* applicationName = "KEVA Sonarium";
constexpr const char* settingsFileSuffix = "settings";
constexpr const char* settingsFolderName = ".config/KEVA Sonarium";
constexpr const char* macLibrarySubFolder = "Application Support";
constexpr int millisecondsBeforeSaving = 3000;

constexpr const char* libraryFolderName = "/KEVA Sonarium/";
constexpr const char* defaultLanguage = "en";

/** What "language" reads as when it is not stored; no real language has this name. */
constexpr const char* languageNotStored = "<nonexist>";

constexpr const char* unreadableSuffix = ".unreadable";

// Far deeper than the file is ever written (a root and its values), far shallower than what
// exhausts the stack of the framework's recursive XML parser.
constexpr int maxSettingsDepth = 64;

/** Renames the file (or folder) to a free name made of its own name and the suffix. */
void putAside (const juce::File& file)
{
    const auto keptName =
        file.getParentDirectory().getNonexistentChildFile (file.getFileName() + unreadableSuffix, {}, true);
    file.moveFileTo (keptName);
}
} // namespace

juce::ApplicationProperties& appProperties()
{
    // Created on first use, so it exists before anything asks for it; its files are closed by
    // shutdownSettings() while the message loop still exists, so the object left for the end of
    // the program holds nothing that needs it.
    static juce::ApplicationProperties properties;
    return properties;
}

juce::PropertiesFile::Options settingsStorageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = settingsFileSuffix;
    options.folderName = settingsFolderName;
    options.osxLibrarySubFolder = macLibrarySubFolder;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = millisecondsBeforeSaving;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::String defaultLibraryPath()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName() + libraryFolderName;
}

namespace
{
/** True when the XML text nests elements deeper than maxDepth at some point. A bounded walk of the
    bytes: the framework's XML parser recurses once per level and runs out of stack on a file nested
    some ten thousand levels deep, at every start. Comments, processing instructions, CDATA and
    quoted attribute values are stepped over; anything the walk cannot make out counts as no
    nesting, for the parser to judge. */
bool nestsDeeperThan (const juce::MemoryBlock& text, int maxDepth)
{
    const auto* bytes = static_cast<const char*> (text.getData());
    const auto size = text.getSize();
    auto startsWith = [&] (size_t at, const char* word)
    {
        const auto length = std::strlen (word);
        return at + length <= size && std::memcmp (bytes + at, word, length) == 0;
    };
    auto skipPast = [&] (size_t from, const char* end)
    {
        for (size_t at = from; at < size; ++at)
            if (startsWith (at, end))
                return at + std::strlen (end);
        return size;
    };

    int depth = 0;
    for (size_t at = 0; at < size;)
    {
        if (bytes[at] != '<')
        {
            ++at;
            continue;
        }
        if (startsWith (at, "<!--"))
            at = skipPast (at + 4, "-->");
        else if (startsWith (at, "<![CDATA["))
            at = skipPast (at + 9, "]]>");
        else if (startsWith (at, "<?") || startsWith (at, "<!"))
            at = skipPast (at + 2, ">");
        else if (startsWith (at, "</"))
        {
            depth = std::max (0, depth - 1);
            at = skipPast (at + 2, ">");
        }
        else
        {
            // An opening tag: to its end, stepping over quoted values; "/>" closes it at once.
            char quote = 0;
            size_t end = at + 1;
            for (; end < size; ++end)
            {
                if (quote != 0)
                    quote = bytes[end] == quote ? 0 : quote;
                else if (bytes[end] == '"' || bytes[end] == '\'')
                    quote = bytes[end];
                else if (bytes[end] == '>')
                    break;
            }
            const bool selfClosing = end < size && bytes[end - 1] == '/';
            if (! selfClosing && ++depth > maxDepth)
                return true;
            at = end + 1;
        }
    }
    return false;
}
} // namespace

StartupSettings initialiseSettings()
{
    auto& properties = appProperties();
    properties.closeFiles();
    properties.setStorageParameters (settingsStorageOptions());

    // The file holds a root and its values; one nested far deeper is damaged, and is kept aside
    // before the framework's parser sees it.
    const auto file = settingsStorageOptions().getDefaultFile();
    juce::MemoryBlock content;
    if (file.existsAsFile() && file.loadFileAsData (content) && nestsDeeperThan (content, maxSettingsDepth))
        putAside (file);

    auto* settings = properties.getUserSettings();

    // The framework starts with empty settings when it cannot read the file, and its first save
    // would replace the user's file with them. When the file cannot be renamed, that save cannot
    // replace it either: it also renames in this folder.
    if (! settings->isValidFile() && settings->getFile().exists())
    {
        const auto file = settings->getFile();
        properties.closeFiles();
        putAside (file);
        settings = properties.getUserSettings();
    }

    if (settings->getValue (SettingsKeys::libraryPath).isEmpty())
        settings->setValue (SettingsKeys::libraryPath, defaultLibraryPath());

    StartupSettings result;
    result.language = settings->getValue (SettingsKeys::language, languageNotStored);

    if (result.language == languageNotStored)
        result.language = defaultLanguage;

    // Stored on every start; an unchanged value does not mark the file as changed.
    settings->setValue (SettingsKeys::language, result.language);

    result.notifyNewApp = settings->getBoolValue (SettingsKeys::notifyNewApp, true);
    return result;
}

void shutdownSettings()
{
    appProperties().closeFiles();
}
