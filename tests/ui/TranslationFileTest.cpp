/*
 * Compares the translation table with the texts that the program and JUCE pass to translate () and
 * TRANS (). withoutComments strips a source, translatedLiterals scans the result and reads the
 * arguments with readLiteral, and the tests look the collected texts up in the table from
 * shippedTable. The first test runs the collector on a small sample, because the checks on real
 * sources rest on it. The others cover the program's own layers, the form of the table's entries,
 * keys with blanks and line breaks, and the framework's own texts. Both source trees are read from
 * disk when the tests run.
 */
#include "UiTestSupport.h"
#include "theme/Localisation.h"

#include <optional>

namespace
{
/** The C++ text with its comments blanked out; string and character literals are kept. */
juce::String withoutComments (const juce::String& source)
{
    juce::String out;
    auto p = source.getCharPointer();

    while (! p.isEmpty())
    {
        const auto c = *p;

        if (c == '"' || c == '\'')
        {
            out << juce::String::charToString (p.getAndAdvance());

            while (! p.isEmpty() && *p != c)
            {
                // A backslash is copied together with the character after it, so an escaped quote
                // doesn't close the literal.
                if (*p == '\\')
                    out << juce::String::charToString (p.getAndAdvance());
                if (! p.isEmpty())
                    out << juce::String::charToString (p.getAndAdvance());
            }

            if (! p.isEmpty())
                out << juce::String::charToString (p.getAndAdvance());
        }
        else if (c == '/' && p[1] == '/')
        {
            // Stops at the line break without consuming it, so the next pass copies it and the
            // lines stay apart.
            while (! p.isEmpty() && *p != '\n')
                ++p;
        }
        else if (c == '/' && p[1] == '*')
        {
            p += 2;
            while (! p.isEmpty() && ! (*p == '*' && p[1] == '/'))
                ++p;
            if (! p.isEmpty())
                p += 2;
            out << " ";
        }
        else
        {
            out << juce::String::charToString (p.getAndAdvance());
        }
    }

    return out;
}

/** Reads one string literal at p (after white space), escapes resolved, or nothing. */
std::optional<juce::String> readLiteral (juce::String::CharPointerType& p)
{
    // White space stays consumed even when no literal follows, which leaves p on the next token
    // for the caller to inspect.
    while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    // The tests run left to right and stop at the first mismatch, so nothing beyond the terminator
    // is read.
    if (*p == 'u' && p[1] == '8' && p[2] == '"')
        p += 2;

    if (*p != '"')
        return std::nullopt;

    ++p;
    juce::String text;

    while (! p.isEmpty() && *p != '"')
    {
        auto c = p.getAndAdvance();

        if (c == '\\' && ! p.isEmpty())
        {
            const auto e = p.getAndAdvance();
            // Backslash and n, two characters in the source, become one line break as in the
            // table's keys. For an escaped quote or backslash the second character stands for
            // itself.
            c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        }

        text << juce::String::charToString (c);
    }

    // The text ended before the closing quote. p is then at the end, so the caller's check for a
    // bracket or comma fails too.
    if (p.isEmpty())
        return std::nullopt;

    ++p;
    return text;
}

/** Every text that the source passes as literals (adjacent literals joined) to translate () or
    TRANS (); calls with any other argument are not collected. */
juce::StringArray translatedLiterals (const juce::String& source)
{
    juce::StringArray found;
    const auto code = withoutComments (source);

    for (const auto* name : { "translate", "TRANS" })
    {
        // The whole text is scanned once per name, so all translate () hits come before the TRANS
        // () hits, whatever their order in the source.
        const juce::String token (name);
        int index = 0;

        while ((index = code.indexOf (index, token)) >= 0)
        {
            // Rejects longer names such as untranslate and member calls through . or ->, while the
            // colon in juce::translate passes. A hit at index 0 is treated as if a blank came
            // before it.
            const auto before = (juce::juce_wchar) (index > 0 ? code[index - 1] : ' ');
            // Advanced before any continue, or the same hit would be found again without end.
            index += token.length();

            if (juce::CharacterFunctions::isLetterOrDigit (before) || before == '_' || before == '.' || before == '>')
                continue;

            // Both indexOf and the pointer's + count characters, not bytes, so they agree on text
            // outside ASCII. p points into code, which must stay unchanged meanwhile.
            auto p = code.getCharPointer() + index;
            while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
                ++p;
            if (*p != '(')
                continue;
            ++p;

            juce::String text;
            bool any = false;
            // Joins adjacent literals: "joined " followed by "literals" gives one text. The flag
            // tells an empty literal from no literal.
            while (auto literal = readLiteral (p))
            {
                text << *literal;
                any = true;
            }

            while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
                ++p;

            // Anything else after the literal, such as a + sign, means it isn't the whole
            // argument, so the text is dropped. A comma is accepted because further arguments may
            // follow.
            if (any && (*p == ')' || *p == ','))
                found.add (text);
        }
    }

    return found;
}

juce::StringPairArray shippedTable()
{
    const juce::File file (getLocalisationFile());
    // Returned by value, since the LocalisedStrings object that owns the mappings ends with this
    // statement. The false makes its key lookup case-sensitive.
    return juce::LocalisedStrings (file, false).getMappings();
}

//==============================================================================
TEST (TranslatableLiterals, TheCollectorFindsWhatTheSourcesTranslate)
{
    // In a raw string the backslashes reach the collector as they would from a source file.
    const auto source = juce::String::fromUTF8 (R"code(
        auto a = juce::translate ("Help ");
        auto b = TRANS("Two\nlines with \"quotes\"");
        auto c = translate ("joined "
                            "literals");
        // translate ("in a comment")
        /* TRANS ("in a block comment") */
        auto d = translate (variable);
        auto e = untranslate ("not ours");
        auto f = object.translate ("a member");
        auto g = juce::translate ("text", other);
        auto h = "translate (\"inside a string\")";
    )code");

    // TRANS () stands second in the sample but last in the result, as that name is scanned last.
    // The call inside the string of h is met too, but a backslash follows its bracket instead of a
    // quote, so nothing is read.
    const auto found = translatedLiterals (source);
    EXPECT_EQ (found, juce::StringArray ({ "Help ", "joined literals", "text", "Two\nlines with \"quotes\"" }))
        << found.joinIntoString (" | ");
}

TEST (TranslationFile, EveryTranslatedLiteralOfOurSourcesHasAnEntry)
{
    const auto table = shippedTable();
    const juce::File root (SONARIUM_SOURCE_DIR);
    juce::StringArray missing;
    int literals = 0;

    for (const auto* layer : { "engine", "ui", "app", "sphere" })
    {
        const auto folder = root.getChildFile (layer);
        // A layer without a folder is passed over and doesn't fail the test.
        if (! folder.isDirectory())
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.cpp;*.h", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            for (const auto& text : translatedLiterals (file.loadFileAsString()))
            {
                // Counts uses, not distinct texts: one used in three places adds three, and is
                // listed three times if it has no entry.
                ++literals;
                // Line breaks are written out as \n so that each missing text takes one line of
                // the report.
                if (! table.containsKey (text))
                    missing.add (file.getRelativePathFrom (root) + ": \"" + text.replace ("\n", "\\n") + "\"");
            }
        }
    }

    EXPECT_TRUE (missing.isEmpty()) << "no entry in strings.trans for:\n" << missing.joinIntoString ("\n");
    std::printf ("%d translated literals checked\n", literals);
}

TEST (TranslationFile, ParsesAndEveryEntryHasAJapaneseText)
{
    const juce::File file (getLocalisationFile());
    const auto contents = file.loadFileAsString();
    // Stops here for an unreadable or empty file, where the count comparison below would pass with
    // 0 entries on both sides.
    ASSERT_TRUE (contents.isNotEmpty()) << file.getFullPathName();

    // The framework drops entries with an empty translation and keeps the last of two equal keys:
    // count the entry lines of the file itself.
    int entryLines = 0;
    // Only lines that begin with a quote count, so the file's header lines are left out.
    for (const auto& line : juce::StringArray::fromLines (contents))
        if (line.trim().startsWithChar ('"'))
            ++entryLines;

    const juce::LocalisedStrings strings (file, false);
    const auto& mappings = strings.getMappings();
    EXPECT_EQ (strings.getLanguageName(), "Japanese");
    EXPECT_EQ (mappings.size(), entryLines);

    for (int i = 0; i < mappings.size(); ++i)
    {
        const auto key = mappings.getAllKeys()[i];
        const auto value = mappings.getAllValues()[i];
        EXPECT_TRUE (value.trim().isNotEmpty()) << key;

        // Names that stay as they are may be equal; every other text is really translated.
        const juce::StringArray unchanged { "OK", "AmbiX", "KEVA Sonarium" };
        if (! unchanged.contains (key))
        {
            EXPECT_NE (value, key);
            EXPECT_TRUE (hasJapanese (value)) << key << " = " << value;
        }

        // Line breaks of the key reappear in the translation.
        EXPECT_EQ (value.containsChar ('\n'), key.containsChar ('\n')) << key;
    }
}

TEST (TranslationFile, KeysKeepTheirBlanksAndLineBreaks)
{
    const auto table = shippedTable();
    EXPECT_TRUE (table.containsKey ("Help "));
    EXPECT_TRUE (table.containsKey ("Help"));
    // A lookup of an absent key gives an empty string, which would pass here as well; the
    // containsKey check above rules that out.
    EXPECT_NE (table["Help "], "Help ");
    EXPECT_TRUE (table.containsKey ("To add your Ambisonics-compatible files\n1. Click the Add Files... button in the "
                                    "File List on the left or\n2. Drag and drop your files into the App"));

    // The two-paragraph advice keeps its empty line.
    const auto advice = table["1. Did you recently change the Default Folder Location in Preferences? If so, you'll "
                              "need to add/re-add your files, or restore the previous location. The default path is: "
                              "username/my documents/KEVA Sonarium/\n\n2. Did you move all your files after adding "
                              "them to the App? If so, you'll need to re-add them to the list."];
    // Also fails when the key itself is absent, since the lookup then gives an empty text.
    EXPECT_TRUE (advice.contains ("\n\n2. "));
}

//==============================================================================
/** A text the framework draws itself and passes through the translation table, and the file of
    the framework's modules that does so. */
struct FrameworkText
{
    // Relative to the modules folder. The same key may stand under two files, as "Cancel" does,
    // because each pair is checked by itself.
    const char* source;
    const char* key;
};

constexpr const char* application = "juce_gui_basics/application/juce_Application.cpp";
constexpr const char* fileBrowser = "juce_gui_basics/filebrowser/juce_FileBrowserComponent.cpp";
constexpr const char* fileChooserBox = "juce_gui_basics/filebrowser/juce_FileChooserDialogBox.cpp";
constexpr const char* alertWindow = "juce_gui_basics/windows/juce_AlertWindow.cpp";
constexpr const char* textEditor = "juce_gui_basics/widgets/juce_TextEditor.cpp";

// What the program can show on Linux: the application menu's command, the framework's own file
// chooser (used when neither zenity nor kdialog is installed) with its overwrite question and its
// new-folder box, the message boxes' buttons, and a text field's menu.
const FrameworkText frameworkTexts[] = {
    { application, "Quit" },
    { application, "Quits the application" },
    { fileBrowser, "file:" },
    { fileBrowser, "Open" },
    { fileBrowser, "Save" },
    { fileBrowser, "Choose" },
    { fileBrowser, "Go up to parent directory" },
    { fileBrowser, "Home folder" },
    { fileBrowser, "Desktop" },
    { fileBrowser, "Hard Drive" },
    { fileBrowser, "CD/DVD drive" },
    { fileChooserBox, "Cancel" },
    { fileChooserBox, "New Folder" },
    { fileChooserBox, "Please enter the name for the folder" },
    { fileChooserBox, "Create Folder" },
    { fileChooserBox, "Couldn't create the folder!" },
    { fileChooserBox, "File already exists" },
    { fileChooserBox, "There's already a file called: FLNM" },
    { fileChooserBox, "Are you sure you want to overwrite it?" },
    { fileChooserBox, "Overwrite" },
    { alertWindow, "OK" },
    { alertWindow, "Cancel" },
    { alertWindow, "Yes" },
    { alertWindow, "No" },
    { textEditor, "Cut" },
    { textEditor, "Copy" },
    { textEditor, "Paste" },
    { textEditor, "Delete" },
    { textEditor, "Select All" },
    { textEditor, "Undo" },
    { textEditor, "Redo" },
};

/** The words the framework replaces in a translated text; they must reappear in the translation. */
const juce::StringArray frameworkPlaceholders { "FLNM" };

TEST (TranslationFile, TheFrameworksOwnTextsHaveJapaneseEntries)
{
    const auto table = shippedTable();
    const juce::File modules (SONARIUM_JUCE_MODULES_DIR);
    // Two separate lists: keys that the named framework file doesn't translate, and keys without
    // an entry in the table.
    juce::StringArray notTheFrameworks, missing;

    for (const auto& text : frameworkTexts)
    {
        // The key is the framework's own, letter for letter: read from the file that translates it.
        const auto file = modules.getChildFile (text.source);
        // Ends the whole test at the first file that isn't there, so the lists gathered up to then
        // go unreported.
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

        // Uses the same collector as for our own sources, so keys are compared with escapes
        // resolved and adjacent literals joined.
        if (! translatedLiterals (file.loadFileAsString()).contains (text.key))
            notTheFrameworks.add (juce::String (text.source) + ": \"" + text.key + "\"");

        // Without an entry the value would be empty and the checks below would only repeat the
        // failure.
        if (! table.containsKey (text.key))
        {
            missing.add (text.key);
            continue;
        }

        // The value may equal its key, as "OK" can. Placeholders are compared both ways: FLNM must
        // be kept where the key has it and must not turn up where the key lacks it.
        const auto value = table[text.key];
        EXPECT_TRUE (hasJapanese (value) || value == text.key) << text.key << " = " << value;

        for (const auto& placeholder : frameworkPlaceholders)
            EXPECT_EQ (value.contains (placeholder), juce::String (text.key).contains (placeholder))
                << text.key << " = " << value;
    }

    EXPECT_TRUE (notTheFrameworks.isEmpty()) << "not translated there:\n" << notTheFrameworks.joinIntoString ("\n");
    EXPECT_TRUE (missing.isEmpty()) << "no entry in strings.trans for:\n" << missing.joinIntoString ("\n");
}
} // namespace
