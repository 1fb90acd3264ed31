#include "library/AssetLibrary.h"

#include "recording/FormatNames.h"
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
/** The bytes of a library file, read through the framework's own tree reader, but with every count
    in the data limited to the bytes still unread. No count in an intact file can exceed that, and
    a damaged one would otherwise have the reader loop for billions of entries or reserve memory
    for them before it notices that the data has run out. */
class BoundedTreeInput : public juce::MemoryInputStream
{
public:
    explicit BoundedTreeInput (const juce::MemoryBlock& bytes)
        : juce::MemoryInputStream (bytes, false)
    {
    }

    int readCompressedInt() override
    {
        const auto value = juce::MemoryInputStream::readCompressedInt();
        return (int) std::min ((juce::int64) value, getNumBytesRemaining());
    }
};

/** The whole content of a file; false when it is a folder, cannot be opened, or reads short. */
bool readWholeFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (file.isDirectory())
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
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return std::nullopt;

    try
    {
        const SRFile recording (file);

        if (recording.reader == nullptr)
            return std::nullopt;

        return Row { file.getFullPathName(), file.getFileNameWithoutExtension(), formatNames[recording.info.format] };
    }
    catch (const std::runtime_error&)
    {
        // The file went away between the check above and the opening: the same as a missing one.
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
        BoundedTreeInput in (bytes);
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
