#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The name a recording is saved under: the chosen one when it ends in ".wav" (in any case),
    otherwise that name with ".wav" after it. The platform the program was designed on appends the
    pattern's extension in its own save panel; the framework's chooser here writes the name as
    typed, which file managers and the library would then not take for a recording. [any thread] */
juce::File withRecordingExtension (const juce::File& chosen);

/** A modal save chooser for a recording, starting at the proposed file: the name the user
    confirmed, ending in ".wav", or nothing when the user cancelled. When a file of that final name
    exists, the framework's own overwrite question is asked of it (its texts, so that they pass
    through the translation table); declined, the chooser opens again at that name. The chooser is
    the platform's (zenity or kdialog where one is installed) unless the caller asks for the
    framework's own. [message thread; waits for the user] */
std::optional<juce::File> chooseRecordingToSave (const juce::String& title,
                                                 const juce::File& proposed,
                                                 const juce::String& filePattern,
                                                 bool useNativeChooser = true);
