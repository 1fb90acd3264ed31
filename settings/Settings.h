#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The names of the three user settings. Every reader and writer of a setting uses these. */
namespace SettingsKeys
{
/** A number as text; non-zero means: look for a new version at start-up. Missing counts as on. */
inline constexpr const char* notifyNewApp = "notifyNewApp";

/** Full path of the library folder, which holds "Assets.db" and is the default export folder. */
inline constexpr const char* libraryPath = "libraryPath";

/** The interface language, "en" or "ja". */
inline constexpr const char* language = "language";

/** What "language" reads as when it is not stored; no real language has this name. */
inline constexpr const char* languageNotStored = "<nonexist>";
} // namespace SettingsKeys

/** The one settings object of the process. It exists from its first use on, with the framework's
    default options and no file opened, until the program ends; initialiseSettings() installs the
    storage options and shutdownSettings() closes the file. Everything reaches the settings as
    appProperties().getUserSettings(). [message thread] */
juce::ApplicationProperties& appProperties();

/** The storage options of the settings file: "KEVA Sonarium.settings" in ~/.config/KEVA Sonarium,
    per user, case-sensitive keys, XML, written 3000 ms after a change, no inter-process lock. */
juce::PropertiesFile::Options settingsStorageOptions();

/** Where the library folder is when the user has not chosen one: "KEVA Sonarium" in the documents
    folder, with a trailing "/". */
juce::String defaultLibraryPath();

/** What start-up needs from the settings once they are in place. */
struct StartupSettings
{
    juce::String language;
    bool notifyNewApp = true;
};

/** Installs the storage options, opens the user settings and fills in missing values: an absent or
    empty "libraryPath" becomes defaultLibraryPath(); "language" is stored back as read, "en" when
    absent; "notifyNewApp" is only read. A settings file that exists but cannot be read is renamed
    aside (its name followed by ".unreadable", or a free variant of that) before anything is
    written. Files opened earlier are closed first, so calling it again starts from the file on
    disk. [message thread] */
StartupSettings initialiseSettings();

/** Closes the settings file, writing a change that is still waiting for its delayed save. The
    object stays usable: asking for the user settings again reopens the file. [message thread] */
void shutdownSettings();
