/*
 * Checks how the program finds, installs and removes its text translations. The path tests compare
 * results with paths built independently from the running executable's folder. The table tests
 * write small translation files, install them and look texts up through juce::translate. The
 * installed table is shared by the whole process, so the fixtures that install one remove it in
 * TearDown, and a test must install what it needs before it looks anything up.
 */
#include "theme/Localisation.h"
#include "UiTestSupport.h"

namespace
{
// Worked out once when the program loads. The expected paths start from here rather than from
// getInstallPath, so the function is not compared with itself.
const juce::File executableFolder =
    juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

//==============================================================================
struct JoinCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and hold just
    // letters, digits or underscores.
    const char* label;
    juce::String base;
    std::vector<juce::String> parts;
    juce::String expected;
};

class JoinPathTest : public testing::TestWithParam<JoinCase>
{
};

TEST_P (JoinPathTest, PutsOneSeparatorBetweenParts)
{
    // With no parts the base would be compared unchanged. A case with three or more parts would
    // need a further branch below.
    const auto& c = GetParam();
    auto path = c.base;

    // The same rule applied part by part, through the variadic form for one and two parts.
    if (c.parts.size() == 1)
        path = joinPath (c.base, c.parts[0]);
    else if (c.parts.size() == 2)
        path = joinPath (c.base, c.parts[0], c.parts[1]);

    EXPECT_EQ (path, c.expected);
}

// A separator is added just where the left side lacks one: "dir/" and "a" give "dir/a", and a
// closing backslash counts too, so "dir\" gives "dir\a". An empty base still gets its slash, which
// makes "/a/b".
INSTANTIATE_TEST_SUITE_P (
    Localisation,
    JoinPathTest,
    testing::Values (JoinCase { "Bundle",
                                "/Applications/X.app/Contents/Resources",
                                { "Localize", "strings.trans" },
                                "/Applications/X.app/Contents/Resources/Localize/strings.trans" },
                     JoinCase { "BaseEndsInSlash", "dir/", { "a" }, "dir/a" },
                     JoinCase { "BaseEndsInBackslash", "dir\\", { "a" }, "dir\\a" },
                     JoinCase { "EmptyBase", "", { "a", "b" }, "/a/b" },
                     JoinCase { "PartEndsInSlash", "/base", { "a/", "b" }, "/base/a/b" },
                     JoinCase { "JapaneseBase",
                                juce::String::fromUTF8 ("/音声/リソース"),
                                { "Localize", "strings.trans" },
                                juce::String::fromUTF8 ("/音声/リソース/Localize/strings.trans") }),
    [] (const testing::TestParamInfo<JoinCase>& param) { return std::string (param.param.label); });

//==============================================================================
TEST (InstallPath, IsTheResourcesFolderBesideTheExecutable)
{
    // The key is matched exactly: another key, an empty one or the same word in lower case gives
    // an empty string, not a default folder.
    EXPECT_EQ (getInstallPath ("InstallPath"), executableFolder.getChildFile ("Resources").getFullPathName());
    EXPECT_TRUE (getInstallPath ("language").isEmpty());
    EXPECT_TRUE (getInstallPath ({}).isEmpty());
    EXPECT_TRUE (getInstallPath ("installpath").isEmpty());
}

TEST (InstallPath, TheBuildPutsTheTranslationTableThere)
{
    // This one depends on the build's output as well as on the code: it fails if the table was not
    // copied beside the test executable.
    const auto path = getLocalisationFile();
    EXPECT_EQ (path, executableFolder.getChildFile ("Resources/Localize/strings.trans").getFullPathName());
    EXPECT_TRUE (juce::File (path).existsAsFile()) << path;
}

//==============================================================================
/** Leaves no translation table installed after each test. */
class TranslationTableTest : public testing::Test
{
protected:
    void TearDown() override { removeTranslationTable(); }

    /** A table file with one entry, in a folder whose name holds Japanese characters. */
    juce::File writeTable (const juce::String& contents)
    {
        // The folder is created first, because the file cannot be written into a missing one. The
        // two false flags keep the text as UTF-8 without a byte order mark.
        auto file = folder.getChildFile (juce::String::fromUTF8 ("リソース/Localize/strings.trans"));
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithText (contents, false, false, "\n"));
        return file;
    }

    // Must stay declared before folder, whose initialiser uses it; members are initialised in the
    // order of declaration.
    juce::TemporaryFile temporary;
    // The temporary file is just an unused name at this point, so a directory can be created under
    // it.
    const juce::File folder = [this]
    {
        temporary.getFile().createDirectory();
        return temporary.getFile();
    }();

    // The body runs before the members are destroyed, so folder still holds its path when the tree
    // is deleted.
    ~TranslationTableTest() override { folder.deleteRecursively(); }
};

TEST_F (TranslationTableTest, InstallsATableFromAPathWithJapaneseCharacters)
{
    // The key ends in a blank on purpose, for the lookups without it below.
    const auto file = writeTable (juce::String::fromUTF8 ("language: Japanese\n\n\"Help \" = \"ヘルプ\"\n"));

    ASSERT_TRUE (installTranslationTable (file.getFullPathName()));
    EXPECT_EQ (juce::translate ("Help "), juce::String::fromUTF8 ("ヘルプ"));

    // Keys are case-sensitive and include their blanks.
    EXPECT_EQ (juce::translate ("help "), "help ");
    EXPECT_EQ (juce::translate ("Help"), "Help");
}

TEST_F (TranslationTableTest, AMissingFileOrAFolderInstallsNothingAndKeepsTheTableBefore)
{
    const auto file = writeTable (juce::String::fromUTF8 ("\"About\" = \"バージョン情報\"\n"));
    ASSERT_TRUE (installTranslationTable (file.getFullPathName()));

    // Each of these must report failure and leave the installed table alone: a missing file, a
    // directory, an empty path and a relative path.
    EXPECT_FALSE (installTranslationTable (folder.getChildFile ("missing.trans").getFullPathName()));
    EXPECT_FALSE (installTranslationTable (file.getParentDirectory().getFullPathName()));
    EXPECT_FALSE (installTranslationTable ({}));
    EXPECT_FALSE (installTranslationTable ("Localize/strings.trans"));

    EXPECT_EQ (juce::translate ("About"), juce::String::fromUTF8 ("バージョン情報"));
}

TEST_F (TranslationTableTest, RemovingTheTableShowsTextsAsWritten)
{
    const auto file = writeTable (juce::String::fromUTF8 ("\"About\" = \"バージョン情報\"\n"));
    ASSERT_TRUE (installTranslationTable (file.getFullPathName()));

    removeTranslationTable();
    EXPECT_EQ (juce::translate ("About"), "About");
    // Tells a removed table from an empty one, which would also return texts unchanged.
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings(), nullptr);
}

struct StartupCase
{
    const char* label;
    juce::String language;
    bool installed;
};

class StartupLanguageTest : public testing::TestWithParam<StartupCase>
{
protected:
    void TearDown() override { removeTranslationTable(); }
};

TEST_P (StartupLanguageTest, InstallsTheShippedTableOnlyForJapanese)
{
    // The cases fix the language match as exact and case-sensitive: "ja" installs the table, while
    // "JA" and an empty string leave none.
    const auto& c = GetParam();

    // Whatever was installed before: the start-up rule replaces or removes it.
    installTranslationTable (getLocalisationFile());
    // Starting with a table installed gives the false cases something to remove; otherwise they
    // would pass even if nothing happened.
    applyLanguageAtStartup (c.language);

    // The first check sees whether a table exists, the second whether it really translates a known
    // key.
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings() != nullptr, c.installed);
    EXPECT_EQ (juce::translate ("Help ") != "Help ", c.installed);
}

INSTANTIATE_TEST_SUITE_P (Localisation,
                          StartupLanguageTest,
                          testing::Values (StartupCase { "Japanese", "ja", true },
                                           StartupCase { "English", "en", false },
                                           StartupCase { "Other", "fr", false },
                                           StartupCase { "Empty", "", false },
                                           StartupCase { "UpperCase", "JA", false }),
                          [] (const testing::TestParamInfo<StartupCase>& param)
                          { return std::string (param.param.label); });
} // namespace
