/*
 * Checks how the settings are read at start-up, completed with defaults and written back, by
 * running the real start-up and shutdown against a file in a temporary home folder. A test puts a
 * settings file on disk or leaves it out, calls initialiseSettings, looks at the returned values
 * or the live properties, then calls shutdownSettings and parses the file again. The order
 * matters: changes wait for a delayed save, so the file shows them only after shutdown. Two
 * parameterised suites take this same path, one with readable files and one with files that can't
 * be read as properties.
 */
#include "Settings.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace
{
using Entries = std::map<juce::String, juce::String>;

/** Runs each test with HOME in a temporary folder, so that the settings, the documents folder and
    the library never touch the real ones, and with the settings closed again at the end. */
class SettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The optional stays empty when HOME was not set, which lets TearDown tell "unset" from
        // "set to an empty string".
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        // HOME must change before a test touches the settings, since their path is derived from
        // it. The final 1 makes setenv replace an existing value. If the assertion fails, the test
        // body is skipped but TearDown still runs.
        ASSERT_EQ (setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1), 0);
    }

    void TearDown() override
    {
        // Comes first because it may still write a pending save, which has to land while HOME
        // points to the temporary folder.
        shutdownSettings();

        if (previousHome.has_value())
            setenv ("HOME", previousHome->c_str(), 1);
        else
            unsetenv ("HOME");
    }

    juce::File settingsFile() const { return home.file (".config/KEVA Sonarium/KEVA Sonarium.settings"); }

    /** Writes a settings file in the framework's XML properties format. */
    void writeSettings (const Entries& entries) const
    {
        juce::XmlElement root ("PROPERTIES");

        for (const auto& [key, value] : entries)
        {
            auto* e = root.createNewChildElement ("VALUE");
            e->setAttribute ("name", key);
            e->setAttribute ("val", value);
        }

        // These assertions leave only this helper: the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (root.writeTo (settingsFile()));
    }

    /** The entries of the settings file on disk; nothing when it is missing or not properties. */
    std::optional<Entries> readSettingsFile() const
    {
        // Gives null for a missing file, for XML that doesn't parse and for another root tag, so
        // the three look the same to the caller.
        const auto root = juce::parseXMLIfTagMatches (settingsFile(), "PROPERTIES");

        if (root == nullptr)
            return std::nullopt;

        Entries entries;

        // A name that occurs twice keeps its last value. The map also sorts by key, so comparisons
        // don't depend on the order in the file.
        for (auto* e : root->getChildWithTagNameIterator ("VALUE"))
            entries[e->getStringAttribute ("name")] = e->getStringAttribute ("val");

        return entries;
    }

    juce::String expectedDefaultLibraryPath() const
    {
        return home.file ("Documents").getFullPathName() + "/KEVA Sonarium/";
    }

    TemporaryFolder home;
    std::optional<std::string> previousHome;
};
} // namespace

TEST_F (SettingsTest, StorageOptions)
{
    const auto options = settingsStorageOptions();
    EXPECT_EQ (options.applicationName, "KEVA Sonarium");
    EXPECT_EQ (options.filenameSuffix, "settings");
    EXPECT_EQ (options.folderName, ".config/KEVA Sonarium");
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    // Other tests here rely on this delay: they check the disk right after a change and expect the
    // old state.
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, nullptr);

    initialiseSettings();
    // The single options above only matter together: this shows that they add up to the path the
    // other tests read and write.
    EXPECT_EQ (appProperties().getUserSettings()->getFile(), settingsFile());
}

TEST_F (SettingsTest, FirstStartFillsInDefaultsAndWritesThemAtShutdown)
{
    // An assertion, because the rest of the test compares against this same path.
    ASSERT_EQ (defaultLibraryPath(), expectedDefaultLibraryPath());

    const auto startup = initialiseSettings();
    EXPECT_EQ (startup.language, "en");
    EXPECT_TRUE (startup.notifyNewApp);

    auto* settings = appProperties().getUserSettings();
    EXPECT_EQ (settings->getValue (SettingsKeys::libraryPath), expectedDefaultLibraryPath());
    EXPECT_EQ (settings->getValue (SettingsKeys::language), "en");
    // The flag is reported as true above although it isn't stored: a missing key counts as true
    // and is not filled in, unlike the other two.
    EXPECT_FALSE (settings->containsKey (SettingsKeys::notifyNewApp));

    // Written after the delay, or at shutdown when that comes first.
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_TRUE (settings->needsToBeSaved());
    shutdownSettings();

    const Entries expected { { SettingsKeys::libraryPath, expectedDefaultLibraryPath() },
                             { SettingsKeys::language, "en" } };
    // A missing or unreadable file yields nullopt, which never equals a map, so this also proves
    // that the file was written.
    EXPECT_EQ (readSettingsFile(), expected);

    // The next start reads them back and has nothing to write.
    initialiseSettings();
    // If filling in defaults also set values that are already there, the file could be rewritten
    // at every start.
    EXPECT_FALSE (appProperties().getUserSettings()->needsToBeSaved());
    EXPECT_EQ (appProperties().getUserSettings()->getValue (SettingsKeys::libraryPath), expectedDefaultLibraryPath());
}

TEST_F (SettingsTest, ChangeWhileRunningIsWrittenAtShutdown)
{
    writeSettings ({ { SettingsKeys::libraryPath, "/music/" }, { SettingsKeys::language, "en" } });
    initialiseSettings();

    auto* settings = appProperties().getUserSettings();
    // Both values that start-up would fill in are stored, so the change made next is the only
    // reason for a save.
    EXPECT_FALSE (settings->needsToBeSaved());
    settings->setValue (SettingsKeys::libraryPath, "/elsewhere/");
    EXPECT_TRUE (settings->needsToBeSaved());
    EXPECT_EQ (readSettingsFile().value()[SettingsKeys::libraryPath], "/music/") << "not before the delay";

    shutdownSettings();
    EXPECT_EQ (readSettingsFile().value()[SettingsKeys::libraryPath], "/elsewhere/");
}

// One readable settings file and what start-up should make of it. The expected values double as
// the expected file content, except for the notify flag, which is checked only in the start-up
// result.
struct StoredCase
{
    const char* name;
    Entries stored;
    const char* expectedLibraryPath; // nullptr: the default
    const char* expectedLanguage;
    bool expectedNotify;
};

// GoogleTest prints the parameter with this in its messages, so a case shows up by name.
std::ostream& operator<< (std::ostream& out, const StoredCase& c)
{
    return out << c.name;
}

class StoredSettingsTest
    : public SettingsTest
    , public testing::WithParamInterface<StoredCase>
{
};

TEST_P (StoredSettingsTest, StartUpReadsAndFillsIn)
{
    const auto& c = GetParam();
    writeSettings (c.stored);

    const auto startup = initialiseSettings();
    EXPECT_EQ (startup.language, c.expectedLanguage);
    EXPECT_EQ (startup.notifyNewApp, c.expectedNotify);

    // The default path depends on the temporary HOME, which doesn't exist yet when the case table
    // is built. The table therefore holds nullptr and the path is worked out here.
    const auto expectedLibraryPath =
        c.expectedLibraryPath != nullptr ? juce::String (c.expectedLibraryPath) : expectedDefaultLibraryPath();
    shutdownSettings();

    // What start-up leaves on disk: the filled-in values, everything else as it was.
    auto expected = c.stored;
    // Adds or replaces just these two keys. For "japanese", the stored { language: ja } becomes {
    // language: ja, libraryPath: default }, with no notifyNewApp, since start-up must not add one.
    expected[SettingsKeys::libraryPath] = expectedLibraryPath;
    expected[SettingsKeys::language] = c.expectedLanguage;
    EXPECT_EQ (readSettingsFile(), expected);
}

// The cases pin down where "missing" and "empty" differ. An empty library path is replaced by the
// default, but an empty language stays empty. A missing notify flag means true, while "" and "x"
// mean false and "2" means true. Keys that differ in case count as other entries: they are ignored
// but must survive in the file. The case names become part of the test names, so they have to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P (
    Files,
    StoredSettingsTest,
    testing::Values (
        StoredCase { "allStored",
                     { { "libraryPath", "/music/lib/" }, { "language", "fr" }, { "notifyNewApp", "1" } },
                     "/music/lib/",
                     "fr",
                     true },
        StoredCase { "japanese", { { "language", "ja" } }, nullptr, "ja", true },
        StoredCase { "emptyLibraryPath", { { "libraryPath", "" }, { "notifyNewApp", "0" } }, nullptr, "en", false },
        StoredCase { "notifyEmpty", { { "notifyNewApp", "" } }, nullptr, "en", false },
        StoredCase { "notifyNotANumber", { { "notifyNewApp", "x" } }, nullptr, "en", false },
        StoredCase { "notifyOtherNumber", { { "notifyNewApp", "2" } }, nullptr, "en", true },
        StoredCase { "emptyLanguageStays", { { "language", "" } }, nullptr, "", true },
        StoredCase { "keysAreCaseSensitive",
                     { { "LibraryPath", "/other/" }, { "Language", "ja" }, { "NotifyNewApp", "0" } },
                     nullptr,
                     "en",
                     true }),
    [] (const testing::TestParamInfo<StoredCase>& param) { return std::string (param.param.name); });

struct UnreadableSettingsCase
{
    const char* name;
    // Owns its text, because the nested case is built at run time instead of coming from a
    // literal.
    std::string content;
};

/** A settings file whose values lie inside elements nested this deep. */
std::string nestedSettings (int depth)
{
    // The result is well-formed and has the right root tag, so depth is the only thing wrong with
    // it. Each level adds 40 characters, which makes about 8 MB for a depth of 200000.
    std::string text = "<?xml version=\"1.0\"?>\n<PROPERTIES>";
    for (int i = 0; i < depth; ++i)
        text += "<VALUE name=\"language\" val=\"ja\">";
    for (int i = 0; i < depth; ++i)
        text += "</VALUE>";
    return text + "</PROPERTIES>\n";
}

// Prints the name alone, which keeps the megabytes of the nested case out of the test output.
std::ostream& operator<< (std::ostream& out, const UnreadableSettingsCase& c)
{
    return out << c.name;
}

class UnreadableSettingsTest
    : public SettingsTest
    , public testing::WithParamInterface<UnreadableSettingsCase>
{
};

TEST_P (UnreadableSettingsTest, FileIsKeptAsideNotOverwritten)
{
    const auto content = juce::String::fromUTF8 (GetParam().content.data(), (int) GetParam().content.size());
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
    // The null line ending keeps the text's own line breaks. The default would turn each \n into
    // \r\n, and the comparison with the kept file would fail.
    ASSERT_TRUE (settingsFile().replaceWithText (content, false, false, nullptr));

    // One kept from an earlier start must survive as well.
    const auto earlier = settingsFile().getSiblingFile ("KEVA Sonarium.settings.unreadable");
    // Occupies the first name for a kept file, so the new one has to move on to "(2)".
    ASSERT_TRUE (earlier.replaceWithText ("earlier"));

    const auto startup = initialiseSettings();
    EXPECT_EQ (startup.language, "en");
    EXPECT_TRUE (startup.notifyNewApp);
    shutdownSettings();

    EXPECT_EQ (earlier.loadFileAsString(), "earlier");
    const auto kept = settingsFile().getSiblingFile ("KEVA Sonarium.settings.unreadable(2)");
    EXPECT_EQ (kept.loadFileAsString(), content);

    const Entries expected { { SettingsKeys::libraryPath, expectedDefaultLibraryPath() },
                             { SettingsKeys::language, "en" } };
    // Nothing is salvaged from the unreadable file: even where its text names a language or a
    // path, the new file holds only defaults.
    EXPECT_EQ (readSettingsFile(), expected);
}

// Each case fails in its own way: no XML at all, XML that ends inside an attribute, sound XML with
// another root tag, and sound XML nested too deep.
INSTANTIATE_TEST_SUITE_P (
    Files,
    UnreadableSettingsTest,
    testing::Values (UnreadableSettingsCase { "notXml", "libraryPath=/music/\nlanguage=ja\n" },
                     UnreadableSettingsCase {
                         "cutShort",
                         "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"libraryPath\" val=\"/mu" },
                     UnreadableSettingsCase {
                         "otherXml",
                         "<?xml version=\"1.0\"?>\n<SETTINGS><VALUE name=\"language\" val=\"ja\"/></SETTINGS>" },
                     // The framework's recursive parser would run out of stack at every start.
                     UnreadableSettingsCase { "nested200000Deep", nestedSettings (200000) }),
    [] (const testing::TestParamInfo<UnreadableSettingsCase>& param) { return std::string (param.param.name); });
