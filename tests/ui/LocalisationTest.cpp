/*
 * Checks path joining, table loading and the language choice at start-up, from plain strings up to
 * a file chooser in Japanese. These tests share one process-wide state, JUCE's current mappings,
 * which installTranslationTable sets and removeTranslationTable clears; the fixtures that install
 * a table clear it again in TearDown, so no language leaks into the next test. Some tests write
 * small tables into a temporary folder, others load the table the build puts beside the executable
 * and so need it on disk.
 */
#include "theme/Localisation.h"
#include "GuiTestSupport.h"
#include "UiTestSupport.h"
#include "WavFixture.h"

namespace
{
// Taken from the executable and not from the working directory, so the expected paths hold
// wherever the tests are started.
const juce::File executableFolder =
    juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

//==============================================================================
struct JoinCase
{
    // Becomes part of the test's name, so it must be unique in the suite and hold only ASCII
    // letters, digits and underscores.
    const char* label;
    juce::String base;
    // The test body joins one or two parts; a case with three would need a branch of its own
    // there.
    std::vector<juce::String> parts;
    juce::String expected;
};

class JoinPathTest : public testing::TestWithParam<JoinCase>
{
};

// A slash or backslash that ends the base counts as the separator, so "dir/" and "a" give "dir/a".
// An empty base still gets one: "a" and "b" become "/a/b".
TEST_P (JoinPathTest, PutsOneSeparatorBetweenParts)
{
    const auto& c = GetParam();
    auto path = c.base;

    // The same rule applied part by part, through the variadic form for one and two parts.
    if (c.parts.size() == 1)
        path = joinPath (c.base, c.parts[0]);
    else if (c.parts.size() == 2)
        path = joinPath (c.base, c.parts[0], c.parts[1]);

    EXPECT_EQ (path, c.expected);
}

// In PartEndsInSlash, "/base" and "a/" make "/base/a/", whose last slash then serves for "b".
// Japanese literals need fromUTF8, since juce::String's plain char constructor expects ASCII.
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
    // The key is matched with its case: "installpath" gives an empty string just as an unknown or
    // empty key does.
    EXPECT_EQ (getInstallPath ("InstallPath"), executableFolder.getChildFile ("Resources").getFullPathName());
    EXPECT_TRUE (getInstallPath ("language").isEmpty());
    EXPECT_TRUE (getInstallPath ({}).isEmpty());
    EXPECT_TRUE (getInstallPath ("installpath").isEmpty());
}

TEST (InstallPath, TheBuildPutsTheTranslationTableThere)
{
    // Comparing the path before looking on the disk tells a wrong path from a build that did not
    // copy the table.
    const auto path = getLocalisationFile();
    EXPECT_EQ (path, executableFolder.getChildFile ("Resources/Localize/strings.trans").getFullPathName());
    EXPECT_TRUE (juce::File (path).existsAsFile()) << path;
}

//==============================================================================
/** Leaves no translation table installed after each test. */
class TranslationTableTest : public testing::Test
{
protected:
    // GoogleTest calls this after a failed ASSERT too, so a broken test cannot pass its table on.
    void TearDown() override { removeTranslationTable(); }

    /** A table file with one entry, in a folder whose name holds Japanese characters. */
    juce::File writeTable (const juce::String& contents)
    {
        auto file = folder.getChildFile (juce::String::fromUTF8 ("リソース/Localize/strings.trans"));
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        // With both flags false the text is written as UTF-8 without a byte-order mark; "\n"
        // replaces JUCE's default line ending of "\r\n".
        EXPECT_TRUE (file.replaceWithText (contents, false, false, "\n"));
        return file;
    }

    // Must stay above folder: members are initialised in order of declaration, and the lambda
    // below turns this unused name into a directory.
    juce::TemporaryFile temporary;
    const juce::File folder = [this]
    {
        temporary.getFile().createDirectory();
        return temporary.getFile();
    }();

    // Runs after TearDown but before the members are destroyed, so folder still names the tree to
    // delete.
    ~TranslationTableTest() override { folder.deleteRecursively(); }
};

TEST_F (TranslationTableTest, InstallsATableFromAPathWithJapaneseCharacters)
{
    const auto file = writeTable (juce::String::fromUTF8 ("language: Japanese\n\n\"Help \" = \"ヘルプ\"\n"));

    ASSERT_TRUE (installTranslationTable (file.getFullPathName()));
    // juce::translate returns its argument when the table has no such key, so a miss shows as
    // unchanged text.
    EXPECT_EQ (juce::translate ("Help "), juce::String::fromUTF8 ("ヘルプ"));

    // Keys are case-sensitive and include their blanks.
    EXPECT_EQ (juce::translate ("help "), "help ");
    EXPECT_EQ (juce::translate ("Help"), "Help");
}

TEST_F (TranslationTableTest, AMissingFileOrAFolderInstallsNothingAndKeepsTheTableBefore)
{
    // This table has no language line, and its entry is found all the same.
    const auto file = writeTable (juce::String::fromUTF8 ("\"About\" = \"バージョン情報\"\n"));
    ASSERT_TRUE (installTranslationTable (file.getFullPathName()));

    // In order: an absolute path to nothing, a folder, an empty string and a relative path. The
    // lookup after them would reveal a call that dropped the old table before it failed.
    EXPECT_FALSE (installTranslationTable (folder.getChildFile ("missing.trans").getFullPathName()));
    EXPECT_FALSE (installTranslationTable (file.getParentDirectory().getFullPathName()));
    EXPECT_FALSE (installTranslationTable ({}));
    EXPECT_FALSE (installTranslationTable ("Localize/strings.trans"));

    EXPECT_EQ (juce::translate ("About"), juce::String::fromUTF8 ("バージョン情報"));
}

TEST_F (TranslationTableTest, RemovingTheTableShowsTextsAsWritten)
{
    const auto file = writeTable (juce::String::fromUTF8 ("\"About\" = \"バージョン情報\"\n"));
    // Without this check a failed install would let the test pass, because the text would come
    // back unchanged anyway.
    ASSERT_TRUE (installTranslationTable (file.getFullPathName()));

    removeTranslationTable();
    EXPECT_EQ (juce::translate ("About"), "About");
    // Null mappings tell a removed table from an installed one that merely lacks "About".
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
    const auto& c = GetParam();

    // Whatever was installed before: the start-up rule replaces or removes it.
    installTranslationTable (getLocalisationFile());
    // Only "ja" may leave a table behind. "JA" counts as another language, so the table installed
    // just before must be gone.
    applyLanguageAtStartup (c.language);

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

//==============================================================================
/** Every text the component and its children show as labels and button texts, the insides of
    combo boxes (the folder path) and pictured buttons aside. */
juce::StringArray shownTexts (juce::Component& component)
{
    juce::StringArray texts;

    // Returning here skips the children as well, which keeps a combo box's inner label out of the
    // list.
    if (dynamic_cast<juce::ComboBox*> (&component) != nullptr || dynamic_cast<juce::DrawableButton*> (&component))
        return texts;

    if (auto* label = dynamic_cast<juce::Label*> (&component))
        texts.add (label->getText());
    else if (auto* button = dynamic_cast<juce::Button*> (&component))
        texts.add (button->getButtonText());

    for (auto* child : component.getChildren())
        texts.addArray (shownTexts (*child));

    // Labels and buttons without text added empty strings above; the caller's check for Japanese
    // must not see them.
    texts.removeEmptyStrings();
    return texts;
}

/** The first component of the type below the parent that passes the test, or null. */
template <typename Type, typename Test>
Type* findChild (juce::Component& parent, Test&& test)
{
    // Depth first: a child is tested before its own descendants, and those before its next
    // sibling. The parent itself is not tested.
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && test (*typed))
            return typed;

        // The test is passed on as an lvalue, not forwarded, because the loop calls it again for
        // later siblings.
        if (auto* found = findChild<Type> (*child, test))
            return found;
    }

    return nullptr;
}

/** The framework's own file chooser, as the program gets it when neither zenity nor kdialog is
    installed, in a Japanese session. */
class FrameworkChooserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SONARIUM_REQUIRE_DISPLAY();
        ASSERT_TRUE (installTranslationTable (getLocalisationFile()));
        // The content does not matter: the file only has to exist for the overwrite question to
        // appear.
        ASSERT_TRUE (existing.replaceWithText ("not a recording"));
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        // Cancelled windows are dealt with in the message loop, so it runs before the table goes.
        dispatchMessages (30);
        removeTranslationTable();
    }

    ScopedTheme theme { "ja" };
    TemporaryFolder folder;
    const juce::File existing = folder.file (juce::String::fromUTF8 ("録音.wav"));
};

TEST_F (FrameworkChooserTest, ItsOwnTextsAndItsOverwriteQuestionAreJapanese)
{
    constexpr int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::warnAboutOverwriting;
    // The box refers to the browser, so the browser is declared first and destroyed last.
    juce::FileBrowserComponent browser (flags, existing, nullptr, nullptr);
    juce::FileChooserDialogBox box (juce::translate ("Select a file"), {}, browser, true, juce::Colours::black);

    const auto texts = shownTexts (box);
    const auto chooserName = juce::String::fromUTF8 ("名前:");
    EXPECT_TRUE (texts.contains (chooserName)) << texts.joinIntoString (" | ");
    EXPECT_TRUE (texts.contains (juce::String::fromUTF8 ("保存"))) << texts.joinIntoString (" | ");
    EXPECT_TRUE (texts.contains (juce::String::fromUTF8 ("新規フォルダ"))) << texts.joinIntoString (" | ");

    for (const auto& text : texts)
        EXPECT_TRUE (hasJapanese (text)) << "shown in English: " << text;

    // The name field's label has the room the framework leaves left of the field: the translation
    // fits it whole.
    auto* nameLabel = findChild<juce::Label> (box, [&] (auto& label) { return label.getText() == chooserName; });
    ASSERT_NE (nameLabel, nullptr);
    // The label's border takes part of its width; only the rest is there for the text.
    const auto room = nameLabel->getBorderSize().subtractedFrom (nameLabel->getLocalBounds()).getWidth();
    EXPECT_LE (nameLabel->getFont().getStringWidthFloat (chooserName), (float) room);

    // Saving over the existing file asks first, in Japanese, naming the file.
    auto* saveButton = findChild<juce::TextButton> (
        box,
        [] (auto& button) { return button.getButtonText() == juce::String::fromUTF8 ("保存"); });
    ASSERT_NE (saveButton, nullptr);
    // The browser starts with the file given to its constructor selected, so Save is enabled
    // without typing a name.
    ASSERT_EQ (browser.getSelectedFile (0), existing);
    ASSERT_TRUE (saveButton->isEnabled());

    // triggerClick posts the click as a message; nothing happens until the loop below dispatches
    // it.
    saveButton->triggerClick();

    std::vector<gui_test::ShownBox> boxes;
    dispatchUntil (
        [&boxes]
        {
            boxes = gui_test::shownBoxes();
            return ! boxes.empty();
        },
        5000);

    ASSERT_EQ (boxes.size(), 1u) << "no overwrite question";
    EXPECT_EQ (boxes[0].title, juce::String::fromUTF8 ("同じ名前のファイルがあります"));
    EXPECT_EQ (boxes[0].message,
               juce::String::fromUTF8 ("次の名前のファイルが既にあります：") + existing.getFullPathName()
                   + juce::String::fromUTF8 ("\n\n上書きしてもよろしいですか？"));
}
} // namespace
