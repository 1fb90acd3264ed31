#include "Settings.h"

#include "recording/XmlText.h"

namespace
{
constexpr const char* applicationName = "KEVA Sonarium";
constexpr const char* settingsFileSuffix = "settings";
constexpr const char* settingsFolderName = ".config/KEVA Sonarium";
constexpr const char* macLibrarySubFolder = "Application Support";
constexpr int millisecondsBeforeSaving = 3000;

constexpr const char* libraryFolderName = "/KEVA Sonarium/";
constexpr const char* defaultLanguage = "en";

constexpr const char* unreadableSuffix = ".unreadable";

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

StartupSettings initialiseSettings()
{
    auto& properties = appProperties();
    properties.closeFiles();
    properties.setStorageParameters (settingsStorageOptions());

    // The file holds a root and a handful of values. One the framework's recursive parser cannot
    // take safely (nested deep enough to exhaust its stack, or not UTF-8) is damaged, and is kept
    // aside before the parser sees it.
    const auto stored = settingsStorageOptions().getDefaultFile();
    juce::MemoryBlock content;
    if (stored.existsAsFile() && stored.loadFileAsData (content)
        && ! isTextTheXmlParserCanTake (static_cast<const char*> (content.getData()), (juce::int64) content.getSize()))
        putAside (stored);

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
    result.language = settings->getValue (SettingsKeys::language, SettingsKeys::languageNotStored);

    if (result.language == SettingsKeys::languageNotStored)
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
