/*
 * Tests the library of recordings through its file on disk: the exact bytes written, what is read
 * back from intact, damaged or too deeply nested files, and what a failed save leaves behind.
 * Layout builds expected streams by hand, writeBytes and bytesOf move raw bytes in and out of
 * files, and expectRow checks a loaded row. A test that expects a save to succeed first loads from
 * a fresh temporary folder, because loading creates the library's folder and saving does not.
 */
#include "library/AssetLibrary.h"
#include "DeepNesting.h"
#include "WavFixture.h"
#include "recording/FormatNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// The result of the read is not checked: a missing file or a folder gives the same empty vector as
// a file of no length. Where that difference matters, the caller has to check what exists.
Bytes bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return Bytes (block.begin(), block.end());
}

// Returns void because the ASSERT macros need that. A failed ASSERT leaves only this function, and
// the calling test goes on.
void writeBytes (const juce::File& file, const Bytes& bytes)
{
    // replaceWithData deletes the file for no data.
    if (bytes.empty())
    {
        // Deleting first and creating again leaves a file that exists and holds nothing;
        // deleteFile also succeeds when there was no file.
        ASSERT_TRUE (file.deleteFile() && file.create().wasOk());
        ASSERT_EQ (file.getSize(), 0);
        return;
    }

    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

/** The stream layout of the library file, written out by hand so that the file can be checked
    against the layout itself rather than against the framework's writer. */
struct Layout
{
    // Grows with each call in a chain. The calls return a reference to the same object, so the
    // bytes of a temporary Layout must be copied within the statement, as "const auto x =
    // Layout()...bytes" does.
    Bytes bytes;

    // Type and property names carry no length, only a closing zero: "path" takes five bytes.
    Layout& name (const std::string& text)
    {
        bytes.insert (bytes.end(), text.begin(), text.end());
        bytes.push_back (0);
        return *this;
    }

    // The framework's compressed integer: one byte that tells how many value bytes follow, then
    // those bytes, lowest first. Zero is the single byte 0, 8 is 1, 8 and 300 is 2, 0x2c, 0x01.
    // Good for 0 to 65535, as no more than two value bytes are written.
    Layout& count (int n)
    {
        if (n == 0)
            return raw ({ 0 });

        if (n < 256)
            return raw ({ 1, (uint8_t) n });

        return raw ({ 2, (uint8_t) (n & 0xff), (uint8_t) (n >> 8) });
    }

    // A text value is its size, the type byte 5, the UTF-8 bytes and a closing zero. The size
    // covers the type byte and the zero, hence the + 2: "/a.wav" has six bytes, so its size is 8.
    Layout& text (const std::string& utf8)
    {
        count ((int) utf8.size() + 2);
        raw ({ 5 });
        return name (utf8);
    }

    // Type name, property count, the three properties, then a child count of zero. The order of
    // the properties must be the one in which the library holds them, because byte comparisons
    // depend on it.
    Layout& row (const std::string& path, const std::string& filename, const std::string& format)
    {
        name ("FileAsset").count (3);
        name ("path").text (path);
        name ("filename").text (filename);
        name ("format").text (format);
        return count (0);
    }

    // Appends the bytes as they are, with no size or type added. It serves for values that are not
    // text and for counts that are wrong on purpose.
    Layout& raw (std::initializer_list<uint8_t> values)
    {
        bytes.insert (bytes.end(), values);
        return *this;
    }
};

/** A library folder in a temporary folder, named as the setting would name it: with a trailing "/". */
juce::String libraryPathIn (const TemporaryFolder& folder, const juce::String& name = "KEVA Sonarium")
{
    // Only builds the path. A test that puts a file there before calling load has to create the
    // folder itself.
    return folder.file (name).getFullPathName() + "/";
}

// Gives no row when the file is not a usable recording. The printed metadata is captured and
// thrown away.
std::optional<AssetLibrary::Row> describe (const juce::File& file)
{
    // The recording prints its metadata while it is opened; keep the test output readable.
    testing::internal::CaptureStdout();
    // Nothing between the two capture calls may return early: the capture would stay on and
    // swallow later output, and googletest allows only one capture of stdout at a time.
    auto row = AssetLibrary::describeFile (file);
    testing::internal::GetCapturedStdout();
    return row;
}

// The recording mode goes into the coding history, and the rows test expects the same text back as
// the format of the row.
juce::File writeRecording (const juce::File& destination, const juce::String& recMode)
{
    WavFixture fixture;
    fixture.numFrames = 64;
    fixture.originator = "Field recorder";
    fixture.codingHistory = recorderCodingHistory (recMode, "Upright");
    return fixture.writeTo (destination);
}

// Checks the order of the properties as well as their values, since the stream holds them in that
// order. The ASSERTs end only this function, not the calling test.
void expectRow (const juce::ValueTree& row,
                const juce::String& path,
                const juce::String& filename,
                const juce::String& format)
{
    ASSERT_TRUE (row.hasType (AssetLibrary::assetType));
    // Checking the number first keeps an extra property from going unnoticed and makes the indices
    // 0 to 2 below valid.
    ASSERT_EQ (row.getNumProperties(), 3);
    EXPECT_EQ (row.getPropertyName (0), AssetLibrary::pathProperty);
    EXPECT_EQ (row.getPropertyName (1), AssetLibrary::filenameProperty);
    EXPECT_EQ (row.getPropertyName (2), AssetLibrary::formatProperty);
    EXPECT_EQ (row[AssetLibrary::pathProperty].toString(), path);
    EXPECT_EQ (row[AssetLibrary::filenameProperty].toString(), filename);
    EXPECT_EQ (row[AssetLibrary::formatProperty].toString(), format);
}

/** The files in the folder whose names start with this prefix. */
juce::Array<juce::File> filesStartingWith (const juce::File& folder, const juce::String& prefix)
{
    // Looks at the folder itself, not below it, and finds folders as well as files, since a folder
    // can be kept aside too. An empty prefix matches each entry, which is how one test counts what
    // a folder holds.
    juce::Array<juce::File> found;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().getFileName().startsWith (prefix))
            found.add (entry.getFile());

    return found;
}
} // namespace

//==============================================================================
TEST (AssetLibraryFileTest, FirstStartCreatesFolderAndEmptyLibrary)
{
    TemporaryFolder folder;
    // Neither "Documents" nor the folder inside it exists yet, so load has two levels to create.
    const auto libraryPath = folder.file ("Documents").getFullPathName() + "/KEVA Sonarium/";
    const auto file = AssetLibrary::locateFile (libraryPath);
    ASSERT_EQ (file, folder.file ("Documents/KEVA Sonarium/Assets.db"));

    AssetLibrary library;
    // No save follows: the file checked below is the one that load itself writes.
    library.load (libraryPath);

    EXPECT_TRUE (library.getTree().hasType (AssetLibrary::rootType));
    EXPECT_EQ (library.getNumRows(), 0);
    // Twelve letters and a zero for the type name, then one zero byte each for the property count
    // and the child count: 13 + 1 + 1 = 15.
    EXPECT_EQ (bytesOf (file), Layout().name ("AssetLibrary").count (0).count (0).bytes);
    EXPECT_EQ (bytesOf (file).size(), 15u);
}

TEST (AssetLibraryFileTest, OneRowLayoutByteForByte)
{
    TemporaryFolder folder;
    const auto libraryPath = libraryPathIn (folder);
    AssetLibrary library;
    library.load (libraryPath);

    library.addAsset ("/a.wav", "a", "FuMa");
    ASSERT_TRUE (library.save (libraryPath));

    // Spelled out without Layout, so a mistake in Layout cannot hide here. The compiler reads the
    // escapes before it joins the pieces, so an escape at the end of one piece cannot take in the
    // first characters of the next.
    static constexpr char expected[] = "AssetLibrary\0"
                                       "\0"
                                       "\1\1"
                                       "FileAsset\0"
                                       "\1\3"
                                       "path\0"
                                       "\1\x08"
                                       "\5"
                                       "/a.wav\0"
                                       "filename\0"
                                       "\1\3"
                                       "\5"
                                       "a\0"
                                       "format\0"
                                       "\1\6"
                                       "\5"
                                       "FuMa\0"
                                       "\0";
    // The - 1 leaves out the zero the compiler adds to the literal. The root takes 16 bytes, the
    // row's type and property count 12, path 15, filename 14, format 15 and the row's child count
    // 1, together 73.
    static_assert (sizeof (expected) - 1 == 73);
    EXPECT_EQ (bytesOf (AssetLibrary::locateFile (libraryPath)), Bytes (expected, expected + sizeof (expected) - 1));
}

TEST (AssetLibraryFileTest, NonAsciiPathIsStoredAsUtf8WithByteLength)
{
    TemporaryFolder folder;
    const auto libraryPath = libraryPathIn (folder);
    AssetLibrary library;
    library.load (libraryPath);

    // 12 characters, 17 bytes in UTF-8: the length field must count the bytes.
    const std::string path = "/Café/野鳥.wav";
    const auto pathText = juce::String::fromUTF8 (path.c_str());
    // Checks the test data itself. The é takes two bytes and 野 and 鳥 three each, so 9 + 2 + 6 =
    // 17; an é stored as a plain e with a combining accent would make 13 characters.
    ASSERT_EQ (pathText.length(), 12);
    ASSERT_EQ (path.size(), 17u);

    const auto filename = juce::String::fromUTF8 ("野鳥");
    library.addAsset (pathText, filename, "AmbiX");
    ASSERT_TRUE (library.save (libraryPath));

    // The size written for this path is 17 + 2 = 19. Counting characters would give 14, and a
    // reader would stop in the middle of the name.
    const auto expected = Layout().name ("AssetLibrary").count (0).count (1).row (path, "野鳥", "AmbiX").bytes;
    EXPECT_EQ (bytesOf (AssetLibrary::locateFile (libraryPath)), expected);

    AssetLibrary reloaded;
    reloaded.load (libraryPath);
    ASSERT_EQ (reloaded.getNumRows(), 1);
    expectRow (reloaded.getTree().getChild (0), pathText, filename, "AmbiX");
}

TEST (AssetLibraryFileTest, LocatesTheFileFromTheSetting)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    // The closing slash is optional, "~" stands for the home folder, and a relative path is taken
    // from the current working directory.
    EXPECT_EQ (AssetLibrary::locateFile ("/music/lib/"), juce::File ("/music/lib/Assets.db"));
    EXPECT_EQ (AssetLibrary::locateFile ("/music/lib"), juce::File ("/music/lib/Assets.db"));
    EXPECT_EQ (AssetLibrary::locateFile ("~/lib/"), home.getChildFile ("lib/Assets.db"));
    EXPECT_EQ (AssetLibrary::locateFile ("lib"), cwd.getChildFile ("lib/Assets.db"));

    // No setting names no file: nothing is ever written at the root of the file system.
    EXPECT_EQ (AssetLibrary::locateFile ({}), juce::File());

    // Without a setting the library still works in memory; only the save reports failure.
    AssetLibrary library;
    library.load ({});
    EXPECT_TRUE (library.getTree().hasType (AssetLibrary::rootType));
    library.addAsset ("/a.wav", "a", "FuMa");
    EXPECT_EQ (library.getNumRows(), 1);
    EXPECT_FALSE (library.save ({}));
}

//==============================================================================
TEST (AssetLibraryRowsTest, AddedRecordingsBecomeRowsInOrder)
{
    TemporaryFolder folder;
    const auto libraryPath = libraryPathIn (folder);
    // Only the last extension is dropped, so "take.01.wav" becomes "take.01", and an extension in
    // capitals is accepted as well.
    const auto aFormat = writeRecording (folder.file ("take.01.wav"), "Ambisonics A");
    const auto fuMa = writeRecording (folder.file ("Dawn.WAV"), "FuMa");

    AssetLibrary library;
    library.load (libraryPath);

    // As a drop of three files would add them: the second file twice.
    for (const auto& file : { aFormat, fuMa, fuMa })
    {
        // Describing a file and adding it are separate steps: describeFile reads the recording,
        // and addAsset is given just the three texts.
        const auto row = describe (file);
        ASSERT_TRUE (row.has_value()) << file.getFullPathName();
        library.addAsset (row->path, row->filename, row->format);
    }

    ASSERT_TRUE (library.save (libraryPath));

    AssetLibrary reloaded;
    reloaded.load (libraryPath);
    // The recording added twice keeps two rows. A path therefore does not identify a row; its
    // index does.
    ASSERT_EQ (reloaded.getNumRows(), 3);
    expectRow (reloaded.getTree().getChild (0), aFormat.getFullPathName(), "take.01", "Ambisonics A");
    expectRow (reloaded.getTree().getChild (1), fuMa.getFullPathName(), "Dawn", "FuMa");
    expectRow (reloaded.getTree().getChild (2), fuMa.getFullPathName(), "Dawn", "FuMa");
}

TEST (AssetLibraryRowsTest, FilesThatAreNotRecordingsGiveNoRow)
{
    TemporaryFolder folder;
    // Together with "missing.wav", which is not created, this covers three failures: no file, a
    // folder with the name of a recording, and a file whose content is only text.
    folder.file ("folder.wav").createDirectory();
    folder.file ("notes.wav").replaceWithText ("not a recording\n");

    for (const auto& file : { folder.file ("missing.wav"), folder.file ("folder.wav"), folder.file ("notes.wav") })
        EXPECT_FALSE (describe (file).has_value()) << file.getFileName();

    // A default juce::File names no file at all and must give no row either.
    EXPECT_FALSE (describe (juce::File()).has_value());
}

TEST (AssetLibraryRowsTest, RemoveAndMoveByIndex)
{
    // Each change is applied to a new library with the rows A, B, C and D; expectedOrder is the
    // row names joined from first to last.
    struct Change
    {
        const char* name;
        std::function<void (AssetLibrary&)> apply;
        const char* expectedOrder;
    };

    // The second argument of moveAsset is the index the row has after the move, not a place to
    // insert before: in ABCD, moving 0 to 2 gives BCAD, with A at index 2. A target past the end
    // means last, while a source outside the rows changes nothing.
    const Change changes[] = {
        { "move first to before last", [] (AssetLibrary& l) { l.moveAsset (0, 2); }, "BCAD" },
        { "move last to second", [] (AssetLibrary& l) { l.moveAsset (3, 1); }, "ADBC" },
        { "move past the end puts last", [] (AssetLibrary& l) { l.moveAsset (1, 99); }, "ACDB" },
        { "move onto itself", [] (AssetLibrary& l) { l.moveAsset (2, 2); }, "ABCD" },
        { "move from outside the rows", [] (AssetLibrary& l) { l.moveAsset (4, 0); }, "ABCD" },
        { "move from -1", [] (AssetLibrary& l) { l.moveAsset (-1, 0); }, "ABCD" },
        { "remove second", [] (AssetLibrary& l) { l.removeAsset (1); }, "ACD" },
        { "remove last", [] (AssetLibrary& l) { l.removeAsset (3); }, "ABC" },
        { "remove past the end", [] (AssetLibrary& l) { l.removeAsset (4); }, "ABCD" },
        { "remove -1", [] (AssetLibrary& l) { l.removeAsset (-1); }, "ABCD" },
    };

    for (const auto& change : changes)
    {
        // Rows can be added without a load, so this test needs no folder and writes no file.
        AssetLibrary library;

        for (auto name : { "A", "B", "C", "D" })
            library.addAsset (juce::String ("/") + name + ".wav", name, "FuMa");

        change.apply (library);

        juce::String order;

        for (const auto& row : library.getTree())
            order << row[AssetLibrary::filenameProperty].toString();

        EXPECT_EQ (order, change.expectedOrder) << change.name;
    }
}

TEST (AssetLibraryRowsTest, OnlyAnAFormatRowIsConvertible)
{
    // The format must match exactly: the third row differs only in its capitals and the fourth
    // only in a space at the end.
    AssetLibrary library;
    library.addAsset ("/1.wav", "1", "Ambisonics A");
    library.addAsset ("/2.wav", "2", "FuMa");
    library.addAsset ("/3.wav", "3", "ambisonics a");
    library.addAsset ("/4.wav", "4", "Ambisonics A ");

    // The four rows have the indices 0 to 3. For -1, 4 and 100 the answer must be false, so a
    // caller may ask with an index that names no row.
    const std::pair<int, bool> cases[] = {
        { 0, true }, { 1, false }, { 2, false }, { 3, false }, { -1, false }, { 4, false }, { 100, false },
    };

    for (const auto& [row, convertible] : cases)
        EXPECT_EQ (library.isConvertible (row), convertible) << "row " << row;
}

//==============================================================================
TEST (AssetLibraryLoadTest, NumbersThatAreNotFiniteReadAsText)
{
    // A damaged file can hold a NaN where the format's text should be; the framework's own
    // conversion of it to text is undefined behaviour.
    TemporaryFolder folder;
    const auto libraryPath = libraryPathIn (folder);
    const auto file = AssetLibrary::locateFile (libraryPath);
    // The damaged file has to be in place before load runs, so the folder is made by hand.
    file.getParentDirectory().createDirectory();

    // Each value has the size 9, for the type byte 4 and eight bytes of a double, lowest byte
    // first. Read from the high end they are 0x7ff8000000000000, a NaN, and 0xfff0000000000000,
    // minus infinity.
    const auto original = Layout()
                              .name ("AssetLibrary")
                              .count (0)
                              .count (2)
                              .name ("FileAsset")
                              .count (1)
                              .name ("format")
                              .raw ({ 1, 9, 4, 0, 0, 0, 0, 0, 0, 0xf8, 0x7f }) // a double: NaN
                              .count (0)
                              .name ("FileAsset")
                              .count (1)
                              .name ("format")
                              .raw ({ 1, 9, 4, 0, 0, 0, 0, 0, 0, 0xf0, 0xff }) // a double: -infinity
                              .count (0)
                              .bytes;
    writeBytes (file, original);

    AssetLibrary library;
    library.load (libraryPath);

    ASSERT_EQ (library.getNumRows(), 2);
    EXPECT_EQ (library.propertyText (0, AssetLibrary::formatProperty), "nan");
    EXPECT_EQ (library.propertyText (1, AssetLibrary::formatProperty), "-inf");
    EXPECT_FALSE (library.isConvertible (0));
    // There is no row 5, and asking for its text gives an empty string.
    EXPECT_EQ (library.propertyText (5, AssetLibrary::formatProperty), "");
}

TEST (AssetLibraryLoadTest, RootOfAnotherTypeIsKeptWithItsRows)
{
    TemporaryFolder folder;
    const auto libraryPath = libraryPathIn (folder);
    const auto file = AssetLibrary::locateFile (libraryPath);
    file.getParentDirectory().createDirectory();

    // A row without "format" and a child of another type, with a number, count as rows too.
    const auto original = Layout()
                              .name ("OldLibrary")
                              .count (0)
                              .count (3)
                              .row ("/x.wav", "x", "Ambisonics A")
                              .name ("FileAsset")
                              .count (1)
                              .name ("path")
                              .text ("/y.wav")
                              .count (0)
                              .name ("Other")
                              .count (1)
                              .name ("n")
                              .raw ({ 1, 5, 1, 7, 0, 0, 0 }) // the integer 7
                              .count (0)
                              .bytes;
    writeBytes (file, original);

    AssetLibrary library;
    library.load (libraryPath);

    ASSERT_EQ (library.getNumRows(), 3);
    EXPECT_TRUE (library.getTree().hasType ("OldLibrary"));
    // The root's type plays no part here: a row counts as convertible by its own format, even
    // under "OldLibrary".
    EXPECT_TRUE (library.isConvertible (0));
    EXPECT_FALSE (library.isConvertible (1));
    EXPECT_EQ (library.getTree().getChild (1)[AssetLibrary::formatProperty].toString(), juce::String());
    EXPECT_EQ (library.getTree().getChild (2)["n"].toString(), "7");
    EXPECT_EQ (bytesOf (file), original) << "an intact file is not rewritten at start-up";

    library.addAsset ("/z.wav", "z", "FuMa");
    ASSERT_TRUE (library.save (libraryPath));

    auto expected = original;
    // sizeof includes the closing zero, so it is 11. Index 11 holds the property count 0, index 12
    // the size byte 1 of the child count, and index 13 the count itself, which goes from 3 to 4.
    expected[sizeof ("OldLibrary") + 2] = 4; // the child count, after the name and the property count
    // The children come last in the stream, so a new last row is simply more bytes at the end;
    // what was there before must not change.
    const auto added = Layout().row ("/z.wav", "z", "FuMa").bytes;
    expected.insert (expected.end(), added.begin(), added.end());
    EXPECT_EQ (bytesOf (file), expected);
    // The prefix ends in a dot, so it matches copies kept aside and leftovers of a save, but not
    // "Assets.db" itself.
    EXPECT_TRUE (filesStartingWith (file.getParentDirectory(), "Assets.db.").isEmpty());
}

// One way to leave something unreadable in the library's place. The folder around it already
// exists when make is called.
struct UnreadableCase
{
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::function<void (const juce::File&)> make;
};

// Googletest uses this to show the parameter; without it, the output would be the raw bytes of the
// struct.
std::ostream& operator<< (std::ostream& out, const UnreadableCase& c)
{
    return out << c.name;
}

// Holds nothing of its own. It ties the parameter type to the TEST_P and to the list of cases,
// which refer to it by name.
class UnreadableLibraryTest : public testing::TestWithParam<UnreadableCase>
{
};

TEST_P (UnreadableLibraryTest, IsKeptAsideAndTheLibraryStartsEmpty)
{
    TemporaryFolder folder;
    const auto libraryPath = libraryPathIn (folder);
    const auto file = AssetLibrary::locateFile (libraryPath);
    const auto libraryFolder = file.getParentDirectory();
    libraryFolder.createDirectory();

    // An earlier unreadable file that must survive too.
    const auto earlier = libraryFolder.getChildFile ("Assets.db.unreadable");
    earlier.replaceWithText ("kept from an earlier start");

    GetParam().make (file);
    // What was there is recorded before load, because load moves it away and puts a new file in
    // its place.
    const auto originalIsFolder = file.isDirectory();
    const auto originalBytes = originalIsFolder ? Bytes() : bytesOf (file);

    AssetLibrary library;
    library.load (libraryPath);

    EXPECT_TRUE (library.getTree().hasType (AssetLibrary::rootType));
    EXPECT_EQ (library.getNumRows(), 0);
    EXPECT_EQ (earlier.loadFileAsString(), "kept from an earlier start");

    // "Assets.db.unreadable" is already taken, so the new copy must get a name with a bracket
    // after it. The bracket in the prefix leaves the earlier file out of the count.
    const auto kept = filesStartingWith (libraryFolder, "Assets.db.unreadable(");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].isDirectory(), originalIsFolder);

    // A folder has no bytes of its own to compare, so the file inside it shows that it was moved
    // with its contents.
    if (originalIsFolder)
        EXPECT_EQ (kept[0].getChildFile ("inside.txt").loadFileAsString(), "inside");
    else
        EXPECT_EQ (bytesOf (kept[0]), originalBytes);

    // Usable: the file is a proper empty library again, and additions are saved.
    EXPECT_EQ (bytesOf (file), Layout().name ("AssetLibrary").count (0).count (0).bytes);
    library.addAsset ("/a.wav", "a", "FuMa");
    ASSERT_TRUE (library.save (libraryPath));
    EXPECT_EQ (bytesOf (file), Layout().name ("AssetLibrary").count (0).count (1).row ("/a.wav", "a", "FuMa").bytes);
}

INSTANTIATE_TEST_SUITE_P (
    Files,
    UnreadableLibraryTest,
    testing::Values (UnreadableCase { "zeroLength", [] (const juce::File& f) { writeBytes (f, {}); } },
                     UnreadableCase { "startsWithZeroByte",
                                      [] (const juce::File& f) {
                                          // The zero ends the type name at once, and with an empty
                                          // type name the framework's reader gives no valid tree.
                                          writeBytes (f, { 0, 'x', 0, 1, 2 });
                                      } },
                     UnreadableCase { "folder",
                                      [] (const juce::File& f)
                                      {
                                          // The library's own name is taken by a folder here, so
                                          // there is no file to open.
                                          f.createDirectory();
                                          f.getChildFile ("inside.txt").replaceWithText ("inside");
                                      } }),
    [] (const testing::TestParamInfo<UnreadableCase>& param) { return std::string (param.param.name); });

TEST (AssetLibraryLoadTest, PartlyReadableFileKeepsTheReadablePartAndTheOriginal)
{
    const auto threeRows = Layout()
                               .name ("AssetLibrary")
                               .count (0)
                               .count (3)
                               .row ("/one.wav", "one", "FuMa")
                               .row ("/two.wav", "two", "Ambisonics A")
                               .row ("/three.wav", "three", "AmbiX")
                               .bytes;
    // The length of the stream up to the end of the second row. The count still says three, so
    // cutting threeRows here gives a file that promises one row more than it holds.
    const auto twoRowsEnd = Layout()
                                .name ("AssetLibrary")
                                .count (0)
                                .count (3)
                                .row ("/one.wav", "one", "FuMa")
                                .row ("/two.wav", "two", "Ambisonics A")
                                .bytes.size();

    // With -1, the test leaves open whether a row that was only partly read is kept.
    struct DamageCase
    {
        const char* name;
        Bytes content;
        int expectedRows; // -1: at least the first two
    };

    // Taking off 9 bytes ends the file one byte into the third row's format. That value is 1, 7,
    // 5, "AmbiX" and a zero, nine bytes, and the row's child count adds a tenth.
    const DamageCase cases[] = {
        { "cut after the second row", Bytes (threeRows.begin(), threeRows.begin() + (long) twoRowsEnd), 2 },
        { "cut inside the third row", Bytes (threeRows.begin(), threeRows.end() - 9), -1 },
        { "trailing bytes",
          [&]
          {
              // All three rows can be read here. One byte left over after the tree is enough to
              // count as damage, so the original must still be kept.
              auto b = threeRows;
              b.push_back ('!');
              return b;
          }(),
          3 },
        // Would have the reader loop over two billion property names.
        { "impossible property count", Layout().name ("AssetLibrary").raw ({ 4, 0xff, 0xff, 0xff, 0x7f }).bytes, 0 },
        // Would have the reader reserve room for 1.4 billion rows.
        { "impossible row count",
          Layout().name ("AssetLibrary").count (0).raw ({ 4, 0x50, 0x55, 0x55, 0x55 }).row ("/a", "a", "FuMa").bytes,
          1 },
    };

    for (const auto& c : cases)
    {
        // Adds the name of the case to failures below, including those reported from inside
        // expectRow.
        SCOPED_TRACE (c.name);
        TemporaryFolder folder;
        const auto libraryPath = libraryPathIn (folder);
        const auto file = AssetLibrary::locateFile (libraryPath);
        file.getParentDirectory().createDirectory();
        writeBytes (file, c.content);

        AssetLibrary library;
        library.load (libraryPath);

        EXPECT_TRUE (library.getTree().hasType (AssetLibrary::rootType));

        if (c.expectedRows >= 0)
            EXPECT_EQ (library.getNumRows(), c.expectedRows);
        else
            EXPECT_GE (library.getNumRows(), 2);

        // Guards the two getChild calls, since the cases with impossible counts load fewer than
        // two rows.
        if (library.getNumRows() >= 2)
        {
            expectRow (library.getTree().getChild (0), "/one.wav", "one", "FuMa");
            expectRow (library.getTree().getChild (1), "/two.wav", "two", "Ambisonics A");
        }

        // The original stays as it was, beside the file that now holds what could be read.
        const auto kept = file.getSiblingFile ("Assets.db.damaged");
        EXPECT_EQ (bytesOf (kept), c.content);

        // Compares the file with the loaded tree as the framework writes it, not with fixed bytes,
        // because one case does not fix how many rows are read.
        juce::MemoryOutputStream written;
        library.getTree().writeToStream (written);
        const auto* writtenBytes = static_cast<const uint8_t*> (written.getData());
        EXPECT_EQ (bytesOf (file), Bytes (writtenBytes, writtenBytes + written.getDataSize()));
    }
}

//==============================================================================
namespace
{
// One library file that nests too deeply. The test expects the same from each case: one row
// without children, and the original kept aside.
struct NestingCase
{
    const char* name;
    // A function rather than the bytes, so that a large stream is built only when its test runs,
    // not when the cases are registered.
    std::function<Bytes()> content;
    // When false, as in the array cases, the format of the row is not checked.
    bool rowFormatIsText;
};

// Googletest finds this through the type of its argument, so it has to stay in the same namespace
// as NestingCase.
void PrintTo (const NestingCase& c, std::ostream* out)
{
    *out << c.name;
}

class DeeplyNestedLibraryTest : public testing::TestWithParam<NestingCase>
{
};
} // namespace

TEST_P (DeeplyNestedLibraryTest, ReadsWhatIsNotTooDeepAndKeepsTheOriginalAside)
{
    // The framework's reader recurses once per level: this deep, it would exhaust the stack and
    // crash the program at every start. The program writes a root and its rows, nothing deeper.
    TemporaryFolder folder;
    const auto libraryPath = libraryPathIn (folder);
    const auto file = AssetLibrary::locateFile (libraryPath);
    file.getParentDirectory().createDirectory();
    // Built once and used twice: as the content of the file and, at the end, to check the copy
    // kept aside.
    const auto content = GetParam().content();
    writeBytes (file, content);

    AssetLibrary library;
    library.load (libraryPath);

    ASSERT_TRUE (library.getTree().hasType (AssetLibrary::rootType));
    ASSERT_EQ (library.getNumRows(), 1);
    const auto row = library.getTree().getChild (0);
    // The root and its rows are the two levels allowed, so whatever lay below the row is dropped
    // while the row's own texts stay.
    EXPECT_EQ (row.getNumChildren(), 0);
    EXPECT_EQ (library.propertyText (0, AssetLibrary::pathProperty), "/one.wav");
    EXPECT_EQ (library.propertyText (0, AssetLibrary::filenameProperty), "one");

    if (GetParam().rowFormatIsText)
    {
        EXPECT_EQ (library.propertyText (0, AssetLibrary::formatProperty), "FuMa");
    }

    // Damaged at that point: the original is kept aside, the readable part saved in its place.
    EXPECT_TRUE (bytesOf (file.getSiblingFile ("Assets.db.damaged")) == content);
    juce::MemoryOutputStream written;
    library.getTree().writeToStream (written);
    const auto* writtenBytes = static_cast<const uint8_t*> (written.getData());
    EXPECT_EQ (bytesOf (file), Bytes (writtenBytes, writtenBytes + written.getDataSize()));
}

// Even the case with the argument 1 has to be treated as damaged; the large ones show that depth
// does not bring the reader down.
INSTANTIATE_TEST_SUITE_P (
    Files,
    DeeplyNestedLibraryTest,
    testing::Values (
        NestingCase { "rowWithAChild", [] { return DeepNesting::libraryRowsNested (1); }, true },
        NestingCase { "rows200000Deep", [] { return DeepNesting::libraryRowsNested (200000); }, true },
        NestingCase { "rows2000000Deep", [] { return DeepNesting::libraryRowsNested (2000000); }, true },
        NestingCase { "arrays200000Deep", [] { return DeepNesting::libraryArraysNested (200000); }, false },
        NestingCase { "arrays2000000Deep", [] { return DeepNesting::libraryArraysNested (2000000); }, false }),
    [] (const testing::TestParamInfo<NestingCase>& param) { return std::string (param.param.name); });

namespace
{
/** The framework's reader as the library used it before nesting was limited: every count limited
    to the bytes left, nothing else. Only for inputs too small to nest dangerously deep. */
class WholeFileInput : public juce::MemoryInputStream
{
public:
    // The false tells the stream not to copy the data, so the vector must outlive this object and
    // stay unchanged while it is read.
    explicit WholeFileInput (const Bytes& bytes)
        : juce::MemoryInputStream (bytes.data(), bytes.size(), false)
    {
    }

    int readCompressedInt() override
    {
        // What remains is asked for after the number itself has been read. With 20 bytes left, a
        // count of 0x7fffffff becomes 20. A property or a child takes at least one byte, so a
        // count that is true is not lowered. Negative numbers pass through as they are.
        const auto value = juce::MemoryInputStream::readCompressedInt();
        return (int) std::min ((juce::int64) value, getNumBytesRemaining());
    }
};

// 0 for a value that is no array, 1 for a flat one, and one more for each array inside another. {
// 3.5, { 1, "two" } } gives 2: the inner array has depth 1, and the outer adds one.
int arrayDepth (const juce::var& value)
{
    int deepest = 0;

    if (const auto* elements = value.getArray())
        for (const auto& element : *elements)
            deepest = std::max (deepest, 1 + arrayDepth (element));

    // The loop finds nothing in an empty array, but it is still one level; max lifts its 0 to 1.
    return value.isArray() ? std::max (deepest, 1) : 0;
}

/** The deepest tree level and array level in a tree (the root is level 1). */
std::pair<int, int> nestingOf (const juce::ValueTree& tree)
{
    // The first number is tree levels, the second array levels. A tree with neither children nor
    // arrays gives { 1, 0 }.
    std::pair<int, int> deepest { 1, 0 };

    for (int i = 0; i < tree.getNumProperties(); ++i)
        deepest.second = std::max (deepest.second, arrayDepth (tree.getProperty (tree.getPropertyName (i))));

    for (const auto& child : tree)
    {
        const auto [levels, arrays] = nestingOf (child);
        // Seen from here, a child's tree levels are one more. Its array levels are not raised, as
        // they are counted within a single property wherever it stands in the tree.
        deepest = { std::max (deepest.first, levels + 1), std::max (deepest.second, arrays) };
    }

    return deepest;
}

// Comparing two such streams compares types, names, values, their order and the children in one
// step.
Bytes streamOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    const auto* data = static_cast<const uint8_t*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}
} // namespace

TEST (AssetLibraryLoadTest, NestingLimitAgreesWithTheFrameworksReading)
{
    // Damaged variants of small libraries, some nested a level or two too deep: whatever the
    // framework's reader makes of a file that nests no deeper than the program writes is what the
    // library loads; a deeper one loads only what lies within the limit.
    juce::ValueTree deep (AssetLibrary::rootType);
    // Root, row and child make three levels, and the child's format holds an array within an
    // array. Unchanged, this tree measures { 3, 2 } and so lies past both limits.
    juce::ValueTree row (AssetLibrary::assetType), child (AssetLibrary::assetType);
    row.setProperty (AssetLibrary::pathProperty, "/a.wav", nullptr);
    juce::Array<juce::var> inner { 1, "two" }, outer { 3.5, juce::var (inner) };
    child.setProperty (AssetLibrary::formatProperty, outer, nullptr);
    row.appendChild (child, nullptr);
    deep.appendChild (row, nullptr);
    // A flat array on the root is within the limit, so it is no reason to cut the file short.
    deep.setProperty ("list", inner, nullptr);

    // The first library lies within the limits and the second beyond them, so damage is tried from
    // both sides.
    const Bytes originals[] = {
        Layout()
            .name ("AssetLibrary")
            .count (0)
            .count (2)
            .row ("/one.wav", "one", "FuMa")
            .row ("/b", "b", "AmbiX")
            .bytes,
        streamOf (deep),
    };

    // The fixed seed gives the same variants on each run, so the number in a failure message is
    // enough to find one again. Adding or removing a random draw changes the variants that follow.
    juce::Random random (1208);
    TemporaryFolder folder;
    const auto libraryPath = libraryPathIn (folder);
    const auto file = AssetLibrary::locateFile (libraryPath);
    int withinLimits = 0, beyond = 0;

    for (int i = 0; i < 1000; ++i)
    {
        // A copy, so the originals stay whole. Even variants start from the first library and odd
        // ones from the second.
        auto bytes = originals[(size_t) i % std::size (originals)];

        // Makes 0 to 3 changes, so some variants are tested undamaged.
        for (int m = random.nextInt (4); --m >= 0;)
        {
            // nextInt needs a bound above zero. It has one, as both originals are far longer than
            // the three bytes this loop can take away.
            const auto at = (size_t) random.nextInt ((int) bytes.size());

            // Overwriting keeps later bytes in place; inserting or erasing shifts them, so that
            // they are read as other fields.
            switch (random.nextInt (3))
            {
                case 0:
                    bytes[at] = (uint8_t) random.nextInt (256);
                    break;
                case 1:
                    bytes.insert (bytes.begin() + (long) at, (uint8_t) random.nextInt (10));
                    break;
                default:
                    bytes.erase (bytes.begin() + (long) at);
                    break;
            }
        }

        if (bytes.empty())
            continue;

        // Reads straight from bytes, which is not changed again before the end of this round.
        WholeFileInput in (bytes);
        const auto framework = juce::ValueTree::readFromStream (in);
        // When the framework finds no tree at all, { 0, 0 } sends the variant into the first
        // branch below. There it is counted, but nothing is compared.
        const auto [levels, arrays] = framework.isValid() ? nestingOf (framework) : std::pair<int, int> { 0, 0 };

        // Clears away copies kept aside in earlier rounds, so that each load finds only the file
        // of its own variant. createDirectory then makes the missing levels again.
        folder.get().deleteRecursively();
        file.getParentDirectory().createDirectory();
        writeBytes (file, bytes);
        AssetLibrary library;
        library.load (libraryPath);

        // Two tree levels, the root and its rows, and one level of array are the limits this test
        // holds the library to.
        if (levels <= 2 && arrays <= 1)
        {
            ++withinLimits;

            if (framework.isValid())
            {
                // Compared as bytes, so a tree that merely looks alike, with a number where the
                // framework read text, would fail.
                ASSERT_EQ (streamOf (library.getTree()), streamOf (framework)) << "variant " << i;
            }
        }
        else
        {
            ++beyond;
            // Which part of a deeper file is kept is not checked here, only that the result stays
            // within both limits.
            const auto [loadedLevels, loadedArrays] = nestingOf (library.getTree());
            ASSERT_LE (loadedLevels, 2) << "variant " << i;
            ASSERT_LE (loadedArrays, 1) << "variant " << i;
        }
    }

    // Keeps the test from passing without testing much: if a change to the originals or the seed
    // put nearly all variants on one side, one of these would fail.
    EXPECT_GT (withinLimits, 100);
    EXPECT_GT (beyond, 100);
}

//==============================================================================
TEST (AssetLibrarySaveTest, FolderThatDoesNotExistGetsNothing)
{
    TemporaryFolder folder;
    const auto oldPath = libraryPathIn (folder, "old");
    const auto newPath = libraryPathIn (folder, "new");
    const auto missingPath = libraryPathIn (folder, "missing");

    AssetLibrary library;
    library.load (oldPath);
    library.addAsset ("/a.wav", "a", "FuMa");
    ASSERT_TRUE (library.save (oldPath));
    // Taken while the library holds one row, to show later that saving two rows elsewhere left
    // this file alone.
    const auto oldBytes = bytesOf (AssetLibrary::locateFile (oldPath));

    library.addAsset ("/b.wav", "b", "AmbiX");

    // A failed save must cost nothing in memory: both rows are still there for the next attempt.
    EXPECT_FALSE (library.save (missingPath));
    EXPECT_FALSE (folder.file ("missing").exists()) << "a save creates no folders";
    EXPECT_EQ (library.getNumRows(), 2);

    // The preferences moved the library: the whole library goes to the new folder, the old file stays.
    folder.file ("new").createDirectory();
    // The path is given with each save, so a library is not tied to the place it was loaded from.
    ASSERT_TRUE (library.save (newPath));
    EXPECT_EQ (bytesOf (AssetLibrary::locateFile (oldPath)), oldBytes);

    AssetLibrary reloaded;
    reloaded.load (newPath);
    EXPECT_EQ (reloaded.getNumRows(), 2);
}

TEST (AssetLibrarySaveTest, FolderThatCannotBeMadeLeavesTheLibraryInMemory)
{
    TemporaryFolder folder;
    ASSERT_TRUE (folder.file ("blocker").replaceWithText ("a file where the folder would go"));
    const auto libraryPath = folder.file ("blocker").getFullPathName() + "/KEVA Sonarium/";

    AssetLibrary library;
    // Loading cannot make a folder below a plain file, yet it must still leave an empty library
    // that accepts rows.
    library.load (libraryPath);
    library.addAsset ("/a.wav", "a", "FuMa");

    EXPECT_EQ (library.getNumRows(), 1);
    EXPECT_FALSE (library.save (libraryPath));
    EXPECT_TRUE (folder.file ("blocker").existsAsFile());
    // The empty prefix counts all entries, and the one found is "blocker", so nothing was written
    // beside it.
    EXPECT_EQ (filesStartingWith (folder.get(), "").size(), 1);
}

TEST (AssetLibrarySaveTest, FailedWriteKeepsThePreviousLibrary)
{
    TemporaryFolder folder;
    const auto libraryPath = libraryPathIn (folder);
    const auto file = AssetLibrary::locateFile (libraryPath);
    // Uses the library's own suffix, so that the test blocks the very name a save writes to before
    // it replaces the file.
    const auto temporary = file.getSiblingFile (juce::String ("Assets.db") + AssetLibrary::savingSuffix);

    AssetLibrary library;
    library.load (libraryPath);
    library.addAsset ("/a.wav", "a", "FuMa");
    ASSERT_TRUE (library.save (libraryPath));
    const auto saved = bytesOf (file);

    // Nothing can be written under the temporary name.
    ASSERT_TRUE (temporary.createDirectory().wasOk());
    // This row stays in memory when the save fails, and the save that succeeds further down writes
    // it.
    library.addAsset ("/b.wav", "b", "FuMa");
    EXPECT_FALSE (library.save (libraryPath));
    EXPECT_EQ (bytesOf (file), saved);

    // A stale temporary file from an interrupted save is replaced, not appended to.
    ASSERT_TRUE (temporary.deleteRecursively());
    temporary.replaceWithText ("left over");
    ASSERT_TRUE (library.save (libraryPath));
    // A successful save leaves nothing under the temporary name.
    EXPECT_FALSE (temporary.exists());

    AssetLibrary reloaded;
    reloaded.load (libraryPath);
    // Both rows are there: the failed save lost neither the one already stored nor the one added
    // since.
    ASSERT_EQ (reloaded.getNumRows(), 2);
    expectRow (reloaded.getTree().getChild (1), "/b.wav", "b", "FuMa");
}

TEST (AssetLibrarySaveTest, FolderNamedLikeTheFileIsLeftAlone)
{
    TemporaryFolder folder;
    const auto libraryPath = libraryPathIn (folder);
    AssetLibrary library;
    library.load (libraryPath);

    const auto file = AssetLibrary::locateFile (libraryPath);
    // Swaps the file that load created for an empty folder of the same name. Even an empty folder
    // must not be removed to make room.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory().wasOk());

    // Unlike load, which moves such a folder aside, a save reports failure and leaves it where it
    // is.
    EXPECT_FALSE (library.save (libraryPath));
    EXPECT_TRUE (file.isDirectory());
}
