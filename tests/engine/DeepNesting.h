#pragma once

// Inputs nested deep enough to exhaust the stack of a recursive reader, for the tests and the fuzz
// targets' seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace DeepNesting
{
inline void appendName (std::vector<uint8_t>& bytes, const std::string& name)
{
    for (const char c : name)
        bytes.push_back ((uint8_t) c);

    bytes.push_back (0);
}

/** A text value of a library file: its length plus 2, the text marker, the text, a zero byte. */
inline void appendText (std::vector<uint8_t>& bytes, const std::string& text)
{
    bytes.insert (bytes.end(), { 1, (uint8_t) (text.size() + 2), 5 });
    appendName (bytes, text);
}

/** The start of a library file with one row ("/one.wav", "one", and "format" unless the caller
    writes that property itself), before the row's child count. */
inline std::vector<uint8_t> libraryWithOneRow (bool withFormat)
{
    std::vector<uint8_t> bytes;
    appendName (bytes, "AssetLibrary");
    bytes.insert (bytes.end(), { 0, 1, 1 }); // no properties, one row
    appendName (bytes, "FileAsset");
    bytes.insert (bytes.end(), { 1, 3 });
    appendName (bytes, "path");
    appendText (bytes, "/one.wav");
    appendName (bytes, "filename");
    appendText (bytes, "one");
    appendName (bytes, "format");

    if (withFormat)
        appendText (bytes, "FuMa");

    return bytes;
}

/** A library file whose one row holds a chain of rows nested `levels` deep below it. */
inline std::vector<uint8_t> libraryRowsNested (int levels)
{
    auto bytes = libraryWithOneRow (true);
    bytes.insert (bytes.end(), { 1, 1 });
    bytes.reserve (bytes.size() + (size_t) levels * 13 + 16);

    for (int i = 1; i < levels; ++i)
    {
        appendName (bytes, "FileAsset");
        bytes.insert (bytes.end(), { 0, 1, 1 }); // no properties, one child
    }

    appendName (bytes, "FileAsset");
    bytes.insert (bytes.end(), { 0, 0 });
    return bytes;
}

/** A library file whose one row has a "format" that is an array nested `levels` deep. */
inline std::vector<uint8_t> libraryArraysNested (int levels)
{
    auto bytes = libraryWithOneRow (false);
    bytes.reserve (bytes.size() + (size_t) levels * 5 + 8);

    // Each level: a value of (at least) two bytes, the array marker, one element.
    for (int i = 0; i < levels; ++i)
        bytes.insert (bytes.end(), { 1, 2, 7, 1, 1 });

    bytes.insert (bytes.end(), { 0, 0 }); // the innermost element (nothing), no children
    return bytes;
}

/** iXML that names the first channel index 1 (a dual-format recording then counts as its second
    format) and an ASWG project, with `levels` empty elements nested inside one another after them. */
inline std::string ixmlNested (int levels)
{
    std::string text = "<BWFXML><ASWG><project>owls</project></ASWG>"
                       "<TRACK_LIST><TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX></TRACK></TRACK_LIST>";
    text.reserve (text.size() + (size_t) levels * 7 + 16);

    for (int i = 0; i < levels; ++i)
        text += "<a>";

    for (int i = 0; i < levels; ++i)
        text += "</a>";

    return text + "</BWFXML>";
}

/** axml with an ISRC, and `levels` empty elements nested inside one another after it. */
inline std::string axmlNested (int levels)
{
    std::string text = "<ebucore:ebuCoreMain><ebucore:coreMetadata><ebucore:identifier>"
                       "<dc:identifier>ISRC:QZAB12600042</dc:identifier></ebucore:identifier>";
    text.reserve (text.size() + (size_t) levels * 7 + 64);

    for (int i = 0; i < levels; ++i)
        text += "<b>";

    for (int i = 0; i < levels; ++i)
        text += "</b>";

    return text + "</ebucore:coreMetadata></ebucore:ebuCoreMain>";
}
} // namespace DeepNesting
