#include "recording/XmlText.h"

namespace
{
bool startsWithIgnoringCase (const char* text, juce::int64 available, const char* lowerCasePrefix)
{
    for (juce::int64 i = 0; lowerCasePrefix[i] != 0; ++i)
        if (i >= available || juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) text[i]) != lowerCasePrefix[i])
            return false;

    return true;
}
} // namespace

bool isTextTheXmlParserCanTake (const char* text, juce::int64 length)
{
    if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
        return false;

    // The parser recurses once for every element it finds inside another, and each element begins
    // with a "<" that is not the start of an end tag, so their number bounds its depth (also for
    // the text of an unknown entity, which it parses as elements once).
    int elementStarts = 0;

    for (juce::int64 i = 0; i < length; ++i)
    {
        if (text[i] != '<')
            continue;

        if (i + 1 < length && text[i + 1] != '/' && ++elementStarts > maxXmlElements)
            return false;

        if (startsWithIgnoringCase (text + i, length - i, "<!doctype"))
            return false;
    }

    return true;
}
