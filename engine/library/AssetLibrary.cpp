#include "library/AssetLibrary.h"

#include "recording/FormatNames.h"
#include "recording/RegularFile.h"
#include "recording/SRFile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

const juce::Identifier AssetLibrary::rootType ("AssetLibrary");
const juce::Identifier AssetLibrary::assetType ("FileAsset");
const juce::Identifier AssetLibrary::pathProperty ("path");
const juce::Identifier AssetLibrary::filenameProperty ("filename");
const juce::Identifier AssetLibrary::formatProperty ("format");

namespace
{
/** How deep a library file may nest: the root and its rows, as the program writes it. */
constexpr int maxTreeLevels = 2;

/** The program writes text values only. An array of values is read as the framework reads any
    other value; an array inside one is where a file is damaged. */
constexpr int maxArrayLevels = 1;

/** The bytes of a library file up to `readable`, read through the framework's own tree reader, but
    with every count in the data limited to the bytes still unread in the whole file. No count in
    an intact file can exceed that, and a damaged one would otherwise have the reader loop for
    billions of entries or reserve memory for them before it notices that the data has run out.
    The bytes after `readable` count for the limit (as they do for NestingScan) but are not read. */
class BoundedTreeInput : public juce::MemoryInputStream
{
public:
    BoundedTreeInput (const juce::MemoryBlock& bytes, size_t readable)
        : juce::MemoryInputStream (bytes.getData(), readable, false)
        , unreadTail ((juce::int64) (bytes.getSize() - readable))
    {
    }

    int readCompressedInt() override
    {
        const auto value = juce::MemoryInputStream::readCompressedInt();
        return (int) std::min ((juce::int64) value, getNumBytesRemaining() + unreadTail);
    }

private:
    juce::int64 unreadTail;
};

/** Finds where a library file first nests deeper than maxTreeLevels trees or maxArrayLevels
    arrays, walking its bytes exactly as ValueTree::readFromStream and var::readFromStream read
    them through a BoundedTreeInput. The framework's reader recurses once per level, so a file
    nested a few hundred thousand levels deep would exhaust the stack of the thread that loads it;
    handed only the bytes before that point, it reads the file as far as it is sound and stops
    there, as at any damage. The walk itself recurses no deeper than the limits. */
class NestingScan
{
public:
    explicit NestingScan (const juce::MemoryBlock& bytesToScan)
        : data (static_cast<const uint8_t*> (bytesToScan.getData()))
        , size (bytesToScan.getSize())
    {
        tree (1);
    }

    /** The length of the part of the file that nests no deeper than allowed. */
    size_t readableLength() const { return cut; }

private:
    /** False when the tree is invalid (the framework's reader stops at it) or the walk has cut. */
    bool tree (int level)
    {
        if (level > maxTreeLevels)
            return cutHere();

        if (! string())
            return false;

        const auto properties = count();

        if (properties < 0)
            return true; // the framework's reader takes the tree as it is and reads no further

        for (juce::int64 i = 0; i < properties && ! cutDone(); ++i)
            if (string())
                value (0);

        if (cutDone())
            return false;

        const auto children = count();

        for (juce::int64 i = 0; i < children; ++i)
            if (! tree (level + 1))
                break; // an invalid child ends the list; a cut ends everything

        return ! cutDone();
    }

    void value (int arrayLevel)
    {
        const auto start = position;
        const auto bytes = count();

        if (bytes <= 0)
            return;

        switch (byte())
        {
            case 1: // int
                skip (4);
                break;
            case 2: // true
            case 3: // false
                break;
            case 4: // double
            case 6: // int64
                skip (8);
                break;
            case 7: // array
            {
                if (arrayLevel + 1 > maxArrayLevels)
                {
                    position = start;
                    cutHere();
                    return;
                }

                for (auto i = count(); --i >= 0 && ! cutDone();)
                    value (arrayLevel + 1);

                break;
            }
            default: // text, binary and anything else: the rest of the value's bytes
                skip (bytes - 1);
                break;
        }
    }

    uint8_t byte() { return position < size ? data[position++] : 0; }

    void skip (juce::int64 n) { position = (size_t) std::min ((juce::int64) size, (juce::int64) position + n); }

    /** InputStream::readString: up to and with a zero byte; true when the text is not empty. */
    bool string()
    {
        const auto first = byte();

        for (auto c = first; c != 0;)
            c = byte();

        return first != 0;
    }

    /** InputStream::readCompressedInt, limited as BoundedTreeInput limits it. */
    juce::int64 count()
    {
        const auto sizeByte = byte();
        juce::int64 value = 0;

        if (sizeByte != 0 && (sizeByte & 0x7f) <= 4)
        {
            const auto n = (size_t) (sizeByte & 0x7f);
            uint32_t magnitude = 0;

            if (size - position >= n)
            {
                for (size_t i = 0; i < n; ++i)
                    magnitude |= (uint32_t) data[position + i] << (8 * i);

                // As the framework computes it: a 32-bit int, negated in 32 bits.
                value = (int32_t) ((sizeByte & 0x80) != 0 ? 0u - magnitude : magnitude);
            }

            skip ((juce::int64) n);
        }

        return std::min (value, (juce::int64) (size - position));
    }

    bool cutHere()
    {
        cut = position;
        cutFound = true;
        return false;
    }

    bool cutDone() const { return cutFound; }

    const uint8_t* data;
    size_t size;
    size_t position = 0;
    size_t cut = size;
    bool cutFound = false;
};

/** The whole content of a file; false when it is not a regular file (a folder, or a pipe that would
    block the opening), cannot be opened, or reads short. */
bool readWholeFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (! isRegularFile (file))
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    const auto expected = in.getTotalLength();
    const auto numRead = in.readIntoMemoryBlock (bytes);
    return in.getStatus().wasOk() && expected >= 0 && (juce::int64) numRead == expected;
}

bool writesBackUnchanged (const juce::ValueTree& tree, const juce::MemoryBlock& bytes)
{
    juce::MemoryOutputStream rewritten;
    tree.writeToStream (rewritten);
    return rewritten.getDataSize() == bytes.getSize()
           && std::equal (bytes.begin(), bytes.end(), static_cast<const char*> (rewritten.getData()));
}

/** Renames the file (or folder) to a free name made of its own name and the suffix. */
bool putAside (const juce::File& file, const char* suffix)
{
    const auto keptName = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + suffix, {}, true);
    return file.moveFileTo (keptName);
}
} // namespace

AssetLibrary::AssetLibrary()
    : tree (rootType)
{
}

juce::File AssetLibrary::locateFile (const juce::String& libraryPath)
{
    if (libraryPath.isEmpty())
        return {};

    return juce::File::getCurrentWorkingDirectory().getChildFile (libraryPath).getChildFile (fileName);
}

std::optional<AssetLibrary::Row> AssetLibrary::describeFile (const juce::File& file)
{
    try
    {
        const SRFile recording (file);

        if (recording.reader == nullptr)
            return std::nullopt;

        return Row { file.getFullPathName(), file.getFileNameWithoutExtension(), formatNames[recording.info.format] };
    }
    catch (const std::runtime_error&)
    {
        // Not there, or not a regular file (a pipe, a device, a folder): not a recording.
        return std::nullopt;
    }
}

void AssetLibrary::load (const juce::String& libraryPath)
{
    tree = juce::ValueTree (rootType);

    const auto file = locateFile (libraryPath);

    if (file == juce::File())
        return;

    if (! file.exists())
    {
        // Only the folder is made here: the save creates the file, so a save that fails leaves no
        // empty file behind. The library then lives in memory only.
        file.getParentDirectory().createDirectory();
        save (libraryPath);
        return;
    }

    juce::MemoryBlock bytes;
    juce::ValueTree readTree;

    if (readWholeFile (file, bytes))
    {
        BoundedTreeInput in (bytes, NestingScan (bytes).readableLength());
        readTree = juce::ValueTree::readFromStream (in);
    }

    if (readTree.isValid() && writesBackUnchanged (readTree, bytes))
    {
        tree = readTree;
        return;
    }

    // What is not written back unchanged would be lost at the next save: keep the original under
    // another name first. When it cannot be renamed, a save cannot replace it either, as a save
    // also renames in this folder.
    if (readTree.isValid())
        tree = readTree;

    if (putAside (file, readTree.isValid() ? damagedSuffix : unreadableSuffix))
        save (libraryPath);
}

bool AssetLibrary::save (const juce::String& libraryPath) const
{
    const auto file = locateFile (libraryPath);

    if (file == juce::File() || file.isDirectory())
        return false;

    const auto temporary = file.getSiblingFile (file.getFileName() + savingSuffix);

    // A leftover of an interrupted save; the output stream would append to it.
    if (temporary.existsAsFile() && ! temporary.deleteFile())
        return false;

    bool written = false;

    {
        juce::FileOutputStream out (temporary, writeBufferBytes);

        if (! out.openedOk())
            return false;

        tree.writeToStream (out);
        out.flush();
        written = out.getStatus().wasOk();
    }

    if (written && temporary.replaceFileIn (file))
        return true;

    temporary.deleteFile();
    return false;
}

void AssetLibrary::addAsset (const juce::String& path, const juce::String& filename, const juce::String& format)
{
    juce::ValueTree row (assetType);
    row.setProperty (pathProperty, path, nullptr);
    row.setProperty (filenameProperty, filename, nullptr);
    row.setProperty (formatProperty, format, nullptr);
    tree.appendChild (row, nullptr);
}

void AssetLibrary::removeAsset (int index)
{
    tree.removeChild (index, nullptr);
}

void AssetLibrary::moveAsset (int from, int to)
{
    if (! juce::isPositiveAndBelow (from, tree.getNumChildren()))
        return;

    tree.moveChild (from, to, nullptr);
}

bool AssetLibrary::isConvertible (int row) const
{
    return propertyText (row, formatProperty) == formatNames[SourceFormat::ambisonicsA];
}

juce::String AssetLibrary::propertyText (int row, const juce::Identifier& property) const
{
    const auto& value = tree.getChild (row).getProperty (property);

    if (value.isDouble() && ! std::isfinite ((double) value))
        return std::isnan ((double) value) ? "nan" : ((double) value < 0 ? "-inf" : "inf");

    return value.toString();
}
