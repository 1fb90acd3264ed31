#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/** The user's library of recordings: one value tree in memory and the file "Assets.db" on disk.

    The tree has the root "AssetLibrary" with one "FileAsset" child per row, in list order. Each row
    carries "path", "filename" and "format" as text, written once when the row is added. The file is
    the tree exactly as ValueTree::writeToStream writes it.

    The library panel owns one of these and calls save() after every change of the rows. The folder
    of the file is passed in on every load and save, so that a folder changed in the preferences
    takes effect at the next save. Everything here runs on the message thread.
*/
class AssetLibrary
{
public:
    static constexpr const char* fileName = "Assets.db";

    /** Where a file that holds no readable tree is kept when the library starts afresh. */
    static constexpr const char* unreadableSuffix = ".unreadable";

    /** Where a file that could be read only in part is kept before the readable part replaces it. */
    static constexpr const char* damagedSuffix = ".damaged";

    /** The name beside the library file under which a save writes before it replaces the file. */
    static constexpr const char* savingSuffix = ".saving";

    static const juce::Identifier rootType; // "AssetLibrary"
    static const juce::Identifier assetType; // "FileAsset"
    static const juce::Identifier pathProperty; // "path"
    static const juce::Identifier filenameProperty; // "filename"
    static const juce::Identifier formatProperty; // "format"

    /** The three texts of a row, as they are stored. */
    struct Row
    {
        juce::String path;
        juce::String filename;
        juce::String format;
    };

    /** Starts as an empty "AssetLibrary" tree, not connected to any file. [message thread] */
    AssetLibrary();

    /** The library file for the text of the "libraryPath" setting: the folder made absolute (a
        leading "~" is the home folder, a relative path starts in the working folder), child
        "Assets.db". An empty text names no file at all, so that nothing is ever written at the root
        of the file system. [any thread] */
    static juce::File locateFile (const juce::String& libraryPath);

    /** The row for a file the user adds: nothing when the path is not an existing file or the WAV
        reader refuses it, otherwise its full path, its name without the last extension and the
        name of its channel format. The recording is opened only for this and closed again. A
        drop's test of the ".wav" extension is the caller's. [message thread] */
    static std::optional<Row> describeFile (const juce::File& file);

    /** Replaces the library with the one in the file of this folder.

        When nothing exists under the file's name, the folder is created as needed and the empty
        library is written into it. When the file holds no readable tree (empty, damaged at its
        start, a folder, unreadable), it is renamed aside with unreadableSuffix and the library
        starts empty. When only a part of it could be read (it would not come back unchanged from
        a save), it is renamed aside with damagedSuffix and the readable part is kept. In both
        cases the library is then written at once, so that the folder holds a proper file again.

        A file nested deeper than the program writes (a row with rows below it, or an array value
        inside another) counts as damaged where it first does so: however deep it goes, it cannot
        exhaust the stack of the framework's recursive reader. [message thread] */
    void load (const juce::String& libraryPath);

    /** Writes the whole tree into the library file of this folder. The tree is written under a
        temporary name beside the file and moved over it only once it is complete, so that a
        failed write keeps the previous library. Creates no folders. Returns false when nothing
        was written; the tree in memory is unchanged either way. [message thread] */
    bool save (const juce::String& libraryPath) const;

    /** Appends one row at the end; saves nothing. [message thread] */
    void addAsset (const juce::String& path, const juce::String& filename, const juce::String& format);

    /** Removes the row at this index; an index outside the rows changes nothing. [message thread] */
    void removeAsset (int index);

    /** Moves the row at index `from` to index `to`; a `to` outside the rows puts it last, a `from`
        outside them changes nothing. [message thread] */
    void moveAsset (int from, int to);

    /** True when the row's "format" is the A-format name; false for -1 or an index past the last
        row. [message thread] */
    bool isConvertible (int row) const;

    int getNumRows() const { return tree.getNumChildren(); }

    /** A row property as text, as the framework turns values into text, except that a number that
        is not finite (a damaged file can hold one) reads as "nan" or "inf": the framework's own
        conversion of those is undefined behaviour. An empty text for a missing row or property.
        [message thread] */
    juce::String propertyText (int row, const juce::Identifier& property) const;

    /** The tree the list shows: row i is child i. [message thread] */
    const juce::ValueTree& getTree() const { return tree; }

private:
    juce::ValueTree tree;

    static constexpr int writeBufferBytes = 16384;
};
