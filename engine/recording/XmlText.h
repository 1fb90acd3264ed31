#pragma once

#include <juce_core/juce_core.h>

/** The most elements a text may hold for the framework's XML parser to be given it: the parser
    recurses once per level, and a text nested a few tens of thousands of levels deep exhausts the
    stack. A recorder's iXML chunk holds a few hundred, the settings file a handful. */
inline constexpr int maxXmlElements = 4096;

/** True when the framework's XML parser can take these bytes safely: valid UTF-8 (it takes its
    text as UTF-8 unchecked, and reads past the end of a last character cut short), at most
    maxXmlElements elements (their number bounds its depth), and no document type declaration
    (whose entities could expand into elements more than once). [any thread] */
bool isTextTheXmlParserCanTake (const char* text, juce::int64 length);
