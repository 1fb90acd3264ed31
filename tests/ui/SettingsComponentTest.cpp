/*
 * Drives the preferences panel as a user would and checks what reaches the settings, the screen
 * and the translation table. The fixture hands each test emptied settings and a count of the
 * panel's folder callbacks; a test then builds the panel on the stack or launches the real dialog.
 * A folder is expected in the settings only once the panel is destroyed, while the check box and
 * the language toggles write at the click, so the moment of each check matters. Message boxes run
 * asynchronously: ModalDriver answers them from a timer while the test pumps the message loop.
 */
#include "dialogs/SettingsComponent.h"
#include "GuiTestSupport.h"
#include "Settings.h"
#include "UiTestSupport.h"
#include "WavFixture.h"
#include "theme/Localisation.h"

#include "BinaryData.h"

#include <functional>
#include <memory>
#include <optional>

namespace
{
/** An Escape key press as the window's peer receives it from the system: it goes to the focused
    component and up to the window. */
void pressEscape (juce::Component& window)
{
    // A fatal assertion leaves only this helper, so the calling test runs on after a failure. A
    // window has a peer only while it is on the desktop.
    ASSERT_NE (window.getPeer(), nullptr);
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
}

const juce::Colour dialogBackground (0xff202428);

// Looks the file up at each call, because closeFiles() in TearDown destroys the object: don't keep
// the reference from one test to the next. Call it only after initialiseSettings().
juce::PropertiesFile& settings()
{
    return *appProperties().getUserSettings();
}

// Looks at top-level windows only. Alert windows and the folder chooser are not DialogWindows, so
// an open box does not add to the result.
std::vector<juce::DialogWindow*> openDialogs()
{
    std::vector<juce::DialogWindow*> dialogs;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            dialogs.push_back (dialog);

    return dialogs;
}

using gui_test::ShownBox;
using gui_test::shownBoxes;

// Cancelling only marks the modal components as finished. Their callbacks, and the deletion of the
// windows, follow from the message loop, hence the dispatch before returning.
void closeEverything()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    dispatchMessages (30);
}

// Depth-first search: a child is tested before its own children, and the first match wins. The
// parent itself is not tested, and nullptr means no match. It is needed for the folder chooser,
// whose browser is nested below its content component.
template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;

        if (auto* found = findChild<Type> (*child))
            return found;
    }

    return nullptr;
}

/** Stands in for the user while the panel's modal boxes run: every few milliseconds it hands the
    message box or folder chooser on top to the test's handler (never the dialog itself). */
class ModalDriver : public juce::Timer
{
public:
    // The handler runs later, from the timer, and the tests' handlers capture locals by reference.
    // Declare the driver after those locals, so that it is destroyed, and its timer stopped,
    // before they are.
    explicit ModalDriver (std::function<void (juce::Component&)> handler)
        : onModal (std::move (handler))
    {
        startTimer (10);
    }

    // Stops the timer while onModal and settled still exist; they are gone by the time the base
    // class destructor runs.
    ~ModalDriver() override { stopTimer(); }

    void timerCallback() override
    {
        // Index 0 is the topmost modal component. The type test below matters because the
        // preferences dialog is modal too and becomes the top one whenever no box is up.
        auto* manager = juce::ModalComponentManager::getInstance();

        if (manager->getNumModalComponents() > 0)
            if (auto* top = manager->getModalComponent (0))
                if (dynamic_cast<juce::AlertWindow*> (top) != nullptr
                    || dynamic_cast<juce::FileChooserDialogBox*> (top) != nullptr)
                {
                    // The handler has to end the box's modal state. A finished box no longer
                    // counts as modal, so the next tick passes it over; one left open would be
                    // handed over again 10 ms later and counted twice.
                    onModal (*top);

                    // Posted after the box's own exit: it arrives once the box's callback has run.
                    juce::MessageManager::callAsync ([settled = settled] { ++*settled; });
                }
    }

    /** Runs the message loop until this many boxes have been answered and their callbacks have
        run; fails the test when that takes longer than ten seconds. */
    void awaitAnswers (int answers) const
    {
        // The count runs from the driver's construction, not from this call, so the argument is a
        // running total: 2 stands for the notice and the chooser after it.
        EXPECT_TRUE (dispatchUntil ([this, answers] { return *settled >= answers; }))
            << *settled << " of " << answers << " boxes answered";
    }

private:
    std::function<void (juce::Component&)> onModal;
    // Shared with the posted lambdas, so one that is delivered after the driver has gone still has
    // a counter to write to.
    std::shared_ptr<int> settled = std::make_shared<int> (0);
};

class PreferencesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The settings need their storage set up before settings() is called. Clearing them
        // afterwards makes all keys absent, which the tests of default values rely on.
        SONARIUM_REQUIRE_DISPLAY();
        initialiseSettings();
        settings().clear();
    }

    void TearDown() override
    {
        // The dialogs go first: closing one can still commit a folder, and that write has to land
        // before the settings are cleared. The translation table is shared by the whole program,
        // so a language test would otherwise pass its Japanese on to later tests.
        closeEverything();
        removeTranslationTable();
        settings().clear();

        // Other tests of this program expect the settings as they are before start-up: no storage
        // installed, no file open.
        appProperties().closeFiles();
        appProperties().setStorageParameters (juce::PropertiesFile::Options());
    }

    /** Launches the dialog as the Preferences command does and returns its panel. */
    SettingsComponent* launch()
    {
        // The dialog keeps this callback after launch() returns. Capturing the fixture works
        // because TearDown closes the dialog while the fixture is still there.
        launchPreferencesDialog ([this] { ++folderChanges; });
        const auto dialogs = openDialogs();

        if (dialogs.size() != 1)
            return nullptr;

        // Reached only with exactly one dialog open, so close the first before launching a second.
        // The panel comes back as a plain pointer owned by the dialog and dangles once the dialog
        // is gone; it is nullptr if the content is of another type, so callers assert on it.
        dialog = dialogs[0];
        return dynamic_cast<SettingsComponent*> (dialog->getContentComponent());
    }

    void clickAndWait (juce::Button& button)
    {
        // triggerClick() only posts the click, and the button acts on it when messages are
        // dispatched. Tests that have boxes to answer call triggerClick() themselves and wait with
        // awaitAnswers() instead.
        button.triggerClick();
        dispatchMessages (30);
    }

    // As a member it lasts until after TearDown, so the theme is still there while the last
    // windows close.
    ScopedTheme theme;
    TemporaryFolder folder;
    int folderChanges = 0;
    // Turns null by itself when the dialog is deleted, which is how the tests wait for the close
    // and how they avoid a dangling pointer.
    juce::Component::SafePointer<juce::DialogWindow> dialog;
};

//==============================================================================
struct CommitCase
{
    const char* label;
    std::optional<juce::String> stored; // none: the key is absent
    juce::String shown; // what the editor holds when the panel goes
    std::optional<juce::String> expected; // none: the key stays absent
    // True means exactly one callback, false means none.
    bool changed;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class FolderCommitTest
    : public PreferencesTest
    , public testing::WithParamInterface<CommitCase>
{
};

TEST_P (FolderCommitTest, CommitsTheFolderWhenThePanelGoes)
{
    const auto& c = GetParam();

    // Storing an empty string would create the key, so for std::nullopt nothing is stored at all.
    if (c.stored.has_value())
        settings().setValue (SettingsKeys::libraryPath, *c.stored);

    {
        // The inner scope is the point of the test: the panel's destruction at its end is what
        // triggers the commit.
        SettingsComponent panel ([this] { ++folderChanges; });
        EXPECT_EQ (panel.folderEditor.getText(), c.stored.value_or (juce::String()));
        // Passing false sends no text change message, so the commit has to come from what the
        // editor holds at the end, not from a listener.
        panel.folderEditor.setText (c.shown, false);

        EXPECT_EQ (settings().containsKey (SettingsKeys::libraryPath), c.stored.has_value()) << "written too early";
    }

    // getValue() gives an empty string both for an absent key and for an empty value, so only
    // containsKey() tells the two apart.
    EXPECT_EQ (settings().containsKey (SettingsKeys::libraryPath), c.expected.has_value());
    EXPECT_EQ (settings().getValue (SettingsKeys::libraryPath), c.expected.value_or (juce::String()));
    EXPECT_EQ (folderChanges, c.changed ? 1 : 0);
}

// The separator is added before the comparison: "/Users/a/Music" becomes "/Users/a/Music/", equals
// the stored value and causes no callback. "/Volumes/Disk" gains a "/", but a trailing "/" or "\"
// is left as it is. The tilde is stored unexpanded. An empty, relative or drive-letter path leaves
// both the setting and the callback count untouched.
INSTANTIATE_TEST_SUITE_P (
    Preferences,
    FolderCommitTest,
    testing::Values (
        CommitCase { "SameFolderWithoutItsSeparator", "/Users/a/Music/", "/Users/a/Music", "/Users/a/Music/", false },
        CommitCase { "Unchanged", "/Users/a/Music/", "/Users/a/Music/", "/Users/a/Music/", false },
        CommitCase { "NewFolderGetsASeparator", "/Users/a/Music/", "/Volumes/Disk", "/Volumes/Disk/", true },
        CommitCase { "NewFolderWithItsSeparator", "/Users/a/Music/", "/Volumes/Disk/", "/Volumes/Disk/", true },
        CommitCase { "BackslashCountsAsASeparator", "/Users/a/Music/", "/Volumes/Disk\\", "/Volumes/Disk\\", true },
        CommitCase { "TildeIsKept", "/Users/a/Music/", "~/Music", "~/Music/", true },
        CommitCase { "NoKeyBefore", std::nullopt, "/srv/recordings", "/srv/recordings/", true },
        CommitCase { "EmptyAndEmpty", juce::String(), "", juce::String(), false },
        CommitCase { "EmptyEditorLeavesTheSetting", "/Users/a/Music/", "", "/Users/a/Music/", false },
        CommitCase { "RelativeIgnored", "/Users/a/Music/", "Music/Sonarium", "/Users/a/Music/", false },
        CommitCase { "DriveLetterIgnored", "/Users/a/Music/", "C:\\Music", "/Users/a/Music/", false }),
    [] (const testing::TestParamInfo<CommitCase>& param) { return std::string (param.param.label); });

//==============================================================================
enum class CloseBy
{
    escapeKey,
    closeButton,
    quit,
};

class CloseTest
    : public PreferencesTest
    , public testing::WithParamInterface<CloseBy>
{
};

TEST_P (CloseTest, AFolderIsCommittedHoweverTheDialogCloses)
{
    settings().setValue (SettingsKeys::libraryPath, "/Users/a/Music/");
    auto* panel = launch();
    ASSERT_NE (panel, nullptr);
    panel->folderEditor.setText ("/Volumes/Disk", true);

    // The routes enter at different points: a key press through the window's peer, a click on the
    // title bar's button, and a cancel of all modal components as on quitting. All three must end
    // in the same single commit.
    switch (GetParam())
    {
        case CloseBy::escapeKey:
            pressEscape (*dialog);
            break;
        case CloseBy::closeButton:
            ASSERT_NE (dialog->getCloseButton(), nullptr);
            dialog->getCloseButton()->triggerClick();
            break;
        case CloseBy::quit:
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            break;
    }

    // The dialog goes while messages are dispatched, not within the calls above. The setting can
    // be read only after that, since the panel commits as it is destroyed.
    EXPECT_TRUE (dispatchUntil ([this] { return dialog.getComponent() == nullptr; }));
    EXPECT_EQ (settings().getValue (SettingsKeys::libraryPath), "/Volumes/Disk/");
    EXPECT_EQ (folderChanges, 1);
}

INSTANTIATE_TEST_SUITE_P (Preferences,
                          CloseTest,
                          testing::Values (CloseBy::escapeKey, CloseBy::closeButton, CloseBy::quit),
                          [] (const testing::TestParamInfo<CloseBy>& param)
                          {
                              // With no default case, a compiler can warn when an enumerator is
                              // added without a name here. The return after the switch covers
                              // values outside the enumeration.
                              switch (param.param)
                              {
                                  case CloseBy::escapeKey:
                                      return std::string ("EscapeKey");
                                  case CloseBy::closeButton:
                                      return std::string ("CloseButton");
                                  case CloseBy::quit:
                                      return std::string ("Quit");
                              }
                              return std::string();
                          });

//==============================================================================
TEST_F (PreferencesTest, AFolderChangeLeavesTheOldLibraryFileAlone)
{
    const auto oldFolder = folder.get().getChildFile ("old");
    const auto newFolder = folder.get().getChildFile ("new");
    ASSERT_TRUE (oldFolder.createDirectory());
    ASSERT_TRUE (newFolder.createDirectory());

    // Deliberately not a real database: the test asks only that the bytes stay the same, so
    // opening, converting or moving the file would show up.
    const juce::String library ("the old folder's library, byte for byte");
    ASSERT_TRUE (oldFolder.getChildFile ("Assets.db").replaceWithText (library));
    settings().setValue (SettingsKeys::libraryPath, oldFolder.getFullPathName() + "/");

    juce::String folderSeenByTheCallback;
    {
        // Reads the setting at the moment of the callback. Were the callback to run before the
        // write, it would see the old folder and the comparison below would fail.
        SettingsComponent panel ([&] { folderSeenByTheCallback = settings().getValue (SettingsKeys::libraryPath); });
        panel.folderEditor.setText (newFolder.getFullPathName(), true);
    }

    // The callback runs once the new folder is stored, so that what it reloads is the new library.
    EXPECT_EQ (folderSeenByTheCallback, newFolder.getFullPathName() + "/");
    EXPECT_EQ (oldFolder.getChildFile ("Assets.db").loadFileAsString(), library);
    // Together with the check above, this shows that the library is neither moved nor copied to
    // the new folder.
    EXPECT_FALSE (newFolder.getChildFile ("Assets.db").exists()) << "the library panel makes it, not the dialog";
}

TEST_F (PreferencesTest, TheDialogIsAFixedModalWindowWithTheThemesTitleBar)
{
    auto* panel = launch();
    ASSERT_NE (panel, nullptr);

    EXPECT_EQ (dialog->getName(), "Preferences");
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_FALSE (dialog->isResizable());
    EXPECT_FALSE (dialog->isUsingNativeTitleBar());
    EXPECT_EQ (dialog->getBackgroundColour(), dialogBackground);
    // The size of the content alone; the title bar comes on top of it.
    EXPECT_EQ (panel->getWidth(), 537);
    EXPECT_EQ (panel->getHeight(), 333);
}

TEST_F (PreferencesTest, ControlsStandWhereTheyBelong)
{
    settings().setValue (SettingsKeys::libraryPath, "/Users/a/Music/");
    SettingsComponent panel;

    EXPECT_EQ (panel.folderCaption.getBounds(), juce::Rectangle<int> (33, 35, 320, 20));
    EXPECT_EQ (panel.folderEditor.getBounds(), juce::Rectangle<int> (37, 68, 330, 30));
    EXPECT_EQ (panel.changeButton.getBounds(), juce::Rectangle<int> (400, 68, 92, 30));
    EXPECT_EQ (panel.optionsCaption.getBounds(), juce::Rectangle<int> (33, 150, 200, 20));
    EXPECT_EQ (panel.notifyToggle.getBounds(), juce::Rectangle<int> (37, 189, 18, 18));
    // 537 is the panel's width, so the label is 460 wide and runs from 61 to 521, which leaves 16
    // pixels at the right edge.
    EXPECT_EQ (panel.notifyLabel.getBounds(), juce::Rectangle<int> (61, 188, 537 - 77, 20));
    EXPECT_EQ (panel.englishToggle.getBounds(), juce::Rectangle<int> (37, 236, 100, 24));
    EXPECT_EQ (panel.japaneseToggle.getBounds(), juce::Rectangle<int> (168, 236, 100, 24));

    // Bounds are relative to the parent, so the numbers above mean panel coordinates only if each
    // control is a direct child of the panel.
    for (auto* control : std::initializer_list<juce::Component*> { &panel.folderCaption,
                                                                   &panel.folderEditor,
                                                                   &panel.changeButton,
                                                                   &panel.optionsCaption,
                                                                   &panel.notifyToggle,
                                                                   &panel.notifyLabel,
                                                                   &panel.englishToggle,
                                                                   &panel.japaneseToggle })
        EXPECT_TRUE (control->isVisible() && control->getParentComponent() == &panel) << control->getName();

    EXPECT_EQ (panel.folderEditor.getText(), "/Users/a/Music/");
    EXPECT_TRUE (panel.folderEditor.isReadOnly());
    EXPECT_EQ (panel.folderCaption.getText(), "DEFAULT EXPORT FOLDER");
    EXPECT_EQ (panel.optionsCaption.getText(), "OPTIONS");
    EXPECT_EQ (panel.changeButton.getButtonText(), "Change...");
    EXPECT_EQ (panel.notifyLabel.getText(), "Notify me when a new version of Sonarium is available");
    EXPECT_EQ (panel.folderCaption.getFont().getHeight(), 20.0f);
    EXPECT_EQ (panel.notifyLabel.getFont().getHeight(), 17.0f);
    // JUCE switches off the other buttons with the same non-zero group id under the same parent.
    // The shared id is what makes the two languages exclude each other.
    EXPECT_EQ (panel.englishToggle.getRadioGroupId(), 1234);
    EXPECT_EQ (panel.japaneseToggle.getRadioGroupId(), 1234);
}

//==============================================================================
TEST_F (PreferencesTest, TheCheckBoxWritesItsSettingAtEachClick)
{
    {
        SettingsComponent panel;
        EXPECT_TRUE (panel.notifyToggle.getToggleState()) << "an absent setting counts as on";
        // Showing the default must not store it: the key appears with the first click.
        EXPECT_FALSE (settings().containsKey (SettingsKeys::notifyNewApp));

        clickAndWait (panel.notifyToggle);
        EXPECT_FALSE (panel.notifyToggle.getToggleState());
        ASSERT_TRUE (settings().containsKey (SettingsKeys::notifyNewApp));
        // The fallback is the opposite of the expected value, here and after the second click, so
        // a missing key cannot pass for a written one.
        EXPECT_FALSE (settings().getBoolValue (SettingsKeys::notifyNewApp, true));

        clickAndWait (panel.notifyToggle);
        EXPECT_TRUE (settings().getBoolValue (SettingsKeys::notifyNewApp, false));
    }

    // The first panel has gone by now; a new one is built to show that the state is read from the
    // settings at construction.
    settings().setValue (SettingsKeys::notifyNewApp, "0");
    SettingsComponent panel;
    EXPECT_FALSE (panel.notifyToggle.getToggleState());
}

TEST_F (PreferencesTest, TheCheckBoxShowsItsTwoPictures)
{
    SettingsComponent panel;
    // Comparing juce::Image objects asks whether they share the same pixel data, not whether they
    // look alike. The checks hold because the image cache hands out one image for the same
    // embedded data; a picture decoded separately would fail them.
    const auto empty =
        juce::ImageCache::getFromMemory (BinaryData::checkBoxEmpty_png, BinaryData::checkBoxEmpty_pngSize);
    const auto ticked =
        juce::ImageCache::getFromMemory (BinaryData::checkBoxTicked_png, BinaryData::checkBoxTicked_pngSize);

    EXPECT_EQ (panel.notifyToggle.normalImage, empty);
    EXPECT_EQ (panel.notifyToggle.overImage, empty);
    // ImageButton draws its down picture while it is toggled on as well as while it is pressed, so
    // the tick belongs here.
    EXPECT_EQ (panel.notifyToggle.downImage, ticked);
    EXPECT_EQ (panel.notifyToggle.disabledImage, ticked);
    EXPECT_TRUE (panel.notifyToggle.getClickingTogglesState());
}

//==============================================================================
TEST_F (PreferencesTest, ChoosingAFolderShowsItAndCommitsItWhenTheDialogCloses)
{
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable())
        << "this test drives the framework's own folder chooser; zenity or kdialog would replace it";

    settings().setValue (SettingsKeys::libraryPath, "/Users/a/Music/");
    auto* panel = launch();
    ASSERT_NE (panel, nullptr);

    std::vector<ShownBox> notices;
    juce::String chooserTitle;
    const auto picked = folder.get().getChildFile ("picked");
    ASSERT_TRUE (picked.createDirectory());

    ModalDriver user (
        [&] (juce::Component& top)
        {
            if (auto* box = dynamic_cast<juce::AlertWindow*> (&top))
            {
                // The notice is recorded while it is still up, because it will have gone by the
                // time the test body gets to check it.
                notices = shownBoxes();
                EXPECT_EQ (settings().getValue (SettingsKeys::libraryPath), "/Users/a/Music/");
                box->exitModalState (0);
            }
            else if (auto* chooser = dynamic_cast<juce::FileChooserDialogBox*> (&top))
            {
                chooserTitle = chooser->getName();
                // With no name typed, the chooser's result is the browser's root, so setting the
                // root is enough to pick the folder. Exit code 1 accepts it; 0 would cancel.
                findChild<juce::FileBrowserComponent> (*chooser)->setRoot (picked);
                chooser->exitModalState (1);
            }
        });

    panel->changeButton.triggerClick();
    user.awaitAnswers (2);

    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0].title, "Default path");
    EXPECT_EQ (notices[0].message,
               "If you change the Default Folder Location, the files currently in Sonarium's Library will no longer be "
               "visible until you add them again.");
    EXPECT_EQ (chooserTitle, "Select a folder");
    ASSERT_NE (dialog.getComponent(), nullptr);
    // The editor shows the path as picked, without a trailing separator. The "/" is added only at
    // the commit, as the check after the close shows.
    EXPECT_EQ (panel->folderEditor.getText(), picked.getFullPathName());
    EXPECT_EQ (settings().getValue (SettingsKeys::libraryPath), "/Users/a/Music/") << "written only on closing";
    EXPECT_EQ (folderChanges, 0);

    pressEscape (*dialog);
    EXPECT_TRUE (dispatchUntil ([this] { return dialog.getComponent() == nullptr; }));
    EXPECT_EQ (settings().getValue (SettingsKeys::libraryPath), picked.getFullPathName() + "/");
    EXPECT_EQ (folderChanges, 1);
}

struct TypedNameCase
{
    const char* label;
    const char* typed; // typed into the chooser's name field, in a folder holding "notes.txt" and "takes/"
    bool taken; // the folder shown and committed is the chosen one
};

// GoogleTest finds this overload through the argument's namespace and prints the label where it
// would otherwise dump the struct's bytes.
void PrintTo (const TypedNameCase& c, std::ostream* os)
{
    *os << c.label;
}

const TypedNameCase typedNameCases[] = {
    { "AFolder", "takes", true },
    { "NothingTyped", "", true }, // the folder the chooser shows
    { "ARegularFile", "notes.txt", false },
    { "ANameThatDoesNotExist", "later", false },
};

class TypedNameTest
    : public PreferencesTest
    , public testing::WithParamInterface<TypedNameCase>
{
};

TEST_P (TypedNameTest, OnlyAnExistingFolderIsTaken)
{
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable())
        << "this test drives the framework's own folder chooser; zenity or kdialog would replace it";

    const auto& c = GetParam();
    const auto shown = folder.get().getChildFile ("shown");
    ASSERT_TRUE (shown.getChildFile ("takes").createDirectory());
    ASSERT_TRUE (shown.getChildFile ("notes.txt").replaceWithText ("a regular file"));
    // An empty name stands for the folder the chooser shows. For the rejected rows the value is
    // worked out but not used.
    const auto chosen = c.typed[0] == 0 ? shown : shown.getChildFile (c.typed);

    settings().setValue (SettingsKeys::libraryPath, "/Users/a/Music/");
    auto* panel = launch();
    ASSERT_NE (panel, nullptr);

    ModalDriver user (
        [&] (juce::Component& top)
        {
            if (auto* chooser = dynamic_cast<juce::FileChooserDialogBox*> (&top))
            {
                auto* browser = findChild<juce::FileBrowserComponent> (*chooser);
                browser->setRoot (shown);
                // The name is resolved under the root set just before: "takes" gives the existing
                // folder inside "shown", "later" a path that does not exist.
                browser->setFileName (c.typed);
                chooser->exitModalState (1);
            }
            else
            {
                // This is the notice. It only informs: ending it with 0 still leads on to the
                // chooser, which is why two answers are awaited.
                top.exitModalState (0);
            }
        });

    panel->changeButton.triggerClick();
    user.awaitAnswers (2);
    // A rejected choice must leave the old text in the editor, since whatever stands there is
    // committed when the dialog closes below.
    EXPECT_EQ (panel->folderEditor.getText(), c.taken ? chosen.getFullPathName() : "/Users/a/Music/");

    closeEverything();
    EXPECT_EQ (settings().getValue (SettingsKeys::libraryPath),
               c.taken ? chosen.getFullPathName() + "/" : "/Users/a/Music/");
}

INSTANTIATE_TEST_SUITE_P (Preferences,
                          TypedNameTest,
                          testing::ValuesIn (typedNameCases),
                          [] (const testing::TestParamInfo<TypedNameCase>& param)
                          { return std::string (param.param.label); });

TEST_F (PreferencesTest, CancellingTheChooserChangesNothing)
{
    settings().setValue (SettingsKeys::libraryPath, "/Users/a/Music/");
    auto* panel = launch();
    ASSERT_NE (panel, nullptr);

    bool chooserShown = false;
    ModalDriver user (
        [&] (juce::Component& top)
        {
            // The handler runs for the notice and then for the chooser, so the flag has to keep a
            // true it already holds.
            chooserShown = chooserShown || dynamic_cast<juce::FileChooserDialogBox*> (&top) != nullptr;
            top.exitModalState (0);
        });

    panel->changeButton.triggerClick();
    user.awaitAnswers (2);
    // Without this check the test would also pass if no chooser had come up, as nothing would have
    // changed then either.
    EXPECT_TRUE (chooserShown);
    EXPECT_EQ (panel->folderEditor.getText(), "/Users/a/Music/");

    closeEverything();
    EXPECT_EQ (settings().getValue (SettingsKeys::libraryPath), "/Users/a/Music/");
    EXPECT_EQ (folderChanges, 0);
}

TEST_F (PreferencesTest, AQuitDuringTheNoticeOpensNoChooser)
{
    auto* panel = launch();
    ASSERT_NE (panel, nullptr);

    bool chooserShown = false;
    ModalDriver user (
        [&] (juce::Component& top)
        {
            if (dynamic_cast<juce::AlertWindow*> (&top) != nullptr)
            {
                // The program quits: the dialog and its panel go while the notice is up.
                delete dialog.getComponent();
                // The notice is a window of its own, so it outlives the dialog deleted above. Its
                // callback now runs with no panel behind it and has to notice that.
                top.exitModalState (0);
            }
            else
            {
                chooserShown = true;
                top.exitModalState (0);
            }
        });

    panel->changeButton.triggerClick();
    // Only the notice is counted here; waiting for two answers would run into the time limit,
    // because no chooser may follow.
    user.awaitAnswers (1);
    dispatchMessages (100); // a chooser opened now would be answered within it

    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_FALSE (chooserShown);
}

TEST_F (PreferencesTest, AQuitDuringTheChooserLeavesTheGonePanelAlone)
{
    settings().setValue (SettingsKeys::libraryPath, "/Users/a/Music/");
    auto* panel = launch();
    ASSERT_NE (panel, nullptr);

    const auto picked = folder.get().getChildFile ("picked");
    ASSERT_TRUE (picked.createDirectory());

    ModalDriver user (
        [&] (juce::Component& top)
        {
            if (auto* chooser = dynamic_cast<juce::FileChooserDialogBox*> (&top))
            {
                // Deleted before the choice is accepted, so the chooser's result arrives when the
                // panel it was meant for no longer exists.
                delete dialog.getComponent();
                findChild<juce::FileBrowserComponent> (*chooser)->setRoot (picked);
                chooser->exitModalState (1);
            }
            else
            {
                top.exitModalState (0);
            }
        });

    panel->changeButton.triggerClick();
    user.awaitAnswers (2);

    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_EQ (settings().getValue (SettingsKeys::libraryPath), "/Users/a/Music/");
    // The panel was destroyed here too, but its editor still held the stored folder, so there was
    // nothing to commit.
    EXPECT_EQ (folderChanges, 0);
}

//==============================================================================
TEST_F (PreferencesTest, ALanguageToggleSwitchesTheTableAndTellsAboutTheRestart)
{
    SettingsComponent panel;
    EXPECT_TRUE (panel.englishToggle.getToggleState()) << "an absent language counts as English";
    EXPECT_FALSE (panel.japaneseToggle.getToggleState());
    EXPECT_EQ (panel.englishToggle.getButtonText(), "English");
    EXPECT_EQ (panel.japaneseToggle.getButtonText(), "Japanese");

    clickAndWait (panel.japaneseToggle);
    EXPECT_EQ (settings().getValue (SettingsKeys::language), "ja");
    EXPECT_FALSE (panel.englishToggle.getToggleState());
    // translate() returns its argument when it finds no translation, so getting the Japanese text
    // proves that a table is in use.
    EXPECT_EQ (juce::translate ("Preferences"), juce::String::fromUTF8 ("環境設定")) << "the table is installed";

    auto boxes = shownBoxes();
    ASSERT_EQ (boxes.size(), 1u);
    // The notice about the switch is itself in the new language, so the table must be installed
    // before the box is put together.
    EXPECT_EQ (boxes[0].title, juce::String::fromUTF8 ("言語"));
    EXPECT_EQ (boxes[0].message,
               juce::String::fromUTF8 ("言語の変更を反映するには、アプリケーションを再起動してください"));
    // Takes the notice down, so that the next look at the shown boxes finds only what the next
    // click opens.
    closeEverything();

    // A click on the toggle that is on changes nothing and tells nothing.
    clickAndWait (panel.japaneseToggle);
    EXPECT_TRUE (panel.japaneseToggle.getToggleState());
    EXPECT_TRUE (shownBoxes().empty());

    clickAndWait (panel.englishToggle);
    EXPECT_EQ (settings().getValue (SettingsKeys::language), "en");
    // The keys are the English texts themselves, so English needs no table: with none installed
    // the key comes back unchanged.
    EXPECT_EQ (juce::translate ("Preferences"), "Preferences") << "the table is removed";

    boxes = shownBoxes();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Language");
    EXPECT_EQ (boxes[0].message, "Changing language requires application restart to take affect");
}

TEST_F (PreferencesTest, AStoredJapaneseShowsTheJapaneseToggleOn)
{
    settings().setValue (SettingsKeys::language, "ja");
    SettingsComponent panel;
    EXPECT_TRUE (panel.japaneseToggle.getToggleState());
    EXPECT_FALSE (panel.englishToggle.getToggleState());
    EXPECT_TRUE (shownBoxes().empty()) << "set without a notification";
}

//==============================================================================
TEST_F (PreferencesTest, Snapshots)
{
    settings().setValue (SettingsKeys::libraryPath, "/home/listener/Documents/KEVA Sonarium/");
    auto* panel = launch();
    ASSERT_NE (panel, nullptr);

    const auto english = snapshotOf (*dialog);
    writeSnapshot (english, "PreferencesDialogEnglish");
    EXPECT_TRUE (pixelIs (english, 3, 3, juce::Colour (0xff313840))) << "the theme's title bar";

    // The snapshot covers the whole window, so the panel's offset is added to get below the title
    // bar. The point sampled is 320 down in a panel 333 high, clear of the toggles, which end at
    // 260.
    const auto top = panel->getY();
    EXPECT_TRUE (pixelIs (english, 520, top + 320, dialogBackground));
    // launch() gives nullptr while two dialogs are open, so the English one has to go before the
    // second launch.
    closeEverything();

    settings().setValue (SettingsKeys::language, "ja");
    ScopedTheme japaneseFaces ("ja");
    // Storing the language does not install its table in this test. The table has to be in place
    // before the launch for the title and the labels to come out in Japanese.
    ASSERT_TRUE (installTranslationTable (getLocalisationFile()));
    panel = launch();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (dialog->getName(), juce::String::fromUTF8 ("環境設定"));
    EXPECT_EQ (panel->notifyLabel.getText(),
               juce::String::fromUTF8 ("Sonariumの新しいバージョンが公開されたら通知する"));
    writeSnapshot (snapshotOf (*dialog), "PreferencesDialogJapanese");
}
} // namespace
