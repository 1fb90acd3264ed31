#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

/** The key under which getInstallPath gives the application's resources folder. */
inline constexpr const char* installPathKey = "InstallPath";

/** For the key "InstallPath": the absolute path of the application's resources folder, the folder
    "Resources" beside the executable (the build puts the translation table there), whether or not
    it exists. For any other key: an empty text. [any thread] */
juce::String getInstallPath (const juce::String& key);

/** Joins a base path and parts: each part follows the text built so far directly when that text
    ends in a slash or a backslash, otherwise after a "/". An empty base therefore gives a path
    that starts with "/". [any thread] */
juce::String joinPath (const juce::String& base, std::initializer_list<juce::String> parts);

template <typename... Parts>
juce::String joinPath (const juce::String& base, const Parts&... parts)
{
    static_assert (sizeof...(Parts) > 0, "joinPath needs at least one part");
    return joinPath (base, { juce::String (parts)... });
}

/** The path of the translation table: the resources folder, "Localize", "strings.trans".
    [any thread] */
juce::String getLocalisationFile();

/** When the path names an existing file that is not a folder, loads the translation table from it
    (keys case-sensitive) and installs it as the framework's current table in place of any table
    before, and returns true; otherwise installs nothing and returns false. [message thread] */
bool installTranslationTable (const juce::String& path);

/** Removes the current translation table: every text shows as written. [message thread] */
void removeTranslationTable();

/** The start-up rule: for "ja" installs the table from getLocalisationFile() when that file exists
    (nothing otherwise); for any other language removes the current table. [message thread] */
void applyLanguageAtStartup (const juce::String& language);
