/*
 * Drives the library panel through its list box, menu handler, button and window, and compares its
 * rows, selection and convert button with the library file on disk. A LibraryTestFolder comes
 * first in each test, because it points the library path setting at a test folder before the panel
 * is made and reads it. Counters for change messages and file writes are attached after the setup,
 * so that they see just the steps under test. Parameter structs feed the suites that repeat one
 * check over several formats or ways to remove a row. Tests that need a real window ask for a
 * display and run the message loop themselves.
 */
#include "AmbiFileBrowserComponentTestSupport.h"
#include "ToolbarComponentTestSupport.h"
#include "commands/Commands.h"

namespace
{
using namespace libraryPanelTest;

//==============================================================================
TEST (LibraryPanelStart, AnEmptyLibraryShowsNoRowsNoSelectionAndNoConvertButton)
{
    LibraryTestFolder folder;
    ASSERT_FALSE (folder.libraryFile().exists());

    const auto panel = makePanel();

    EXPECT_EQ (panel->getNumRows(), 0);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), -1);
    EXPECT_EQ (panel->getSelectedFile(), juce::File());
    EXPECT_FALSE (panel->convertButton.isVisible());
    EXPECT_TRUE (panel->addButton.isVisible());
    EXPECT_FALSE (panel->isSelectedFileConvertible());

    // The empty library was written: the root, no properties, no children.
    EXPECT_EQ (folder.libraryFile().getSize(), 15);
    // rowsOnDisk also gives an empty list when the file cannot be opened, so this shows an empty
    // library only together with the size check before it.
    EXPECT_TRUE (folder.rowsOnDisk().empty());
}

// One format for the row under test and whether it should offer conversion, shared by the
// first-row and row-menu suites. The label becomes part of the test name, so labels must differ
// within a suite.
struct FirstRowCase
{
    const char* label;
    juce::String format;
    bool convertible;
};

void PrintTo (const FirstRowCase& c, std::ostream* os)
{
    *os << c.label;
}

class LibraryPanelFirstRow : public testing::TestWithParam<FirstRowCase>
{
};

TEST_P (LibraryPanelFirstRow, SelectsRowZeroAndShowsTheConvertButtonOnlyForAFormat)
{
    LibraryTestFolder folder;
    // The format under test goes to row A at index 0. Row B is FuMa, so a button that followed the
    // wrong row would fail the convertible case.
    folder.writeLibrary (LibraryTestFolder::namedRows ({ GetParam().format, "FuMa" }));

    const auto panel = makePanel();
    // A juce::ChangeBroadcaster queues no message while it has no listener, so a counter attached
    // after construction must end at 0 although row 0 was selected.
    ChangeCounter changes (*panel);

    EXPECT_EQ (panel->getNumRows(), 2);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 0);
    EXPECT_EQ (panel->getSelectedFile(), juce::File ("/nowhere/A.wav"));
    EXPECT_EQ (panel->convertButton.isVisible(), GetParam().convertible);
    EXPECT_EQ (panel->isSelectedFileConvertible(), GetParam().convertible);

    // The selection at construction had nobody to tell: the owner sends the first message.
    EXPECT_EQ (changes.take(), 0);
}

// Variants that differ in case or by a trailing blank pin the comparison as exact, and an empty
// format counts as not convertible.
INSTANTIATE_TEST_SUITE_P (Formats,
                          LibraryPanelFirstRow,
                          testing::Values (FirstRowCase { "AmbisonicsA", aFormat, true },
                                           FirstRowCase { "FuMa", "FuMa", false },
                                           FirstRowCase { "Stereo", "Stereo", false },
                                           FirstRowCase { "LowerCaseAmbisonicsA", "ambisonics a", false },
                                           FirstRowCase { "AmbisonicsAWithABlank", "Ambisonics A ", false },
                                           FirstRowCase { "NoFormat", "", false }),
                          [] (const auto& param) { return std::string (param.param.label); });

TEST (LibraryPanelSelection, TheConvertButtonAndTheChangeMessagesFollowTheSelection)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ aFormat, "FuMa", aFormat }));
    const auto panel = makePanel();
    ChangeCounter changes (*panel);

    panel->listBox.selectRow (1);
    EXPECT_FALSE (panel->convertButton.isVisible());
    // take() runs the message loop and resets the count, so it is called after each step. Pending
    // messages are merged into one delivery, and a single take() at the end could not tell three
    // changes from one.
    EXPECT_EQ (changes.take(), 1);

    panel->listBox.selectRow (2);
    EXPECT_TRUE (panel->convertButton.isVisible());
    EXPECT_EQ (panel->getSelectedFile(), juce::File ("/nowhere/C.wav"));
    EXPECT_EQ (changes.take(), 1);

    panel->listBox.deselectAllRows();
    EXPECT_FALSE (panel->convertButton.isVisible());
    EXPECT_EQ (panel->getSelectedFile(), juce::File());
    EXPECT_EQ (changes.take(), 1);
}

TEST (LibraryPanelSelection, ARelativePathIsTakenFromTheWorkingFolder)
{
    LibraryTestFolder folder;
    // The second row has an empty path. It must give an empty File, not the working folder that an
    // empty relative path would resolve to.
    folder.writeLibrary ({ { "takes/one.wav", "one", "FuMa" }, { "", "empty", "FuMa" } });
    const auto panel = makePanel();

    EXPECT_EQ (panel->getSelectedFile(), juce::File::getCurrentWorkingDirectory().getChildFile ("takes/one.wav"));

    panel->listBox.selectRow (1);
    EXPECT_EQ (panel->getSelectedFile(), juce::File());
}

//==============================================================================
enum class RemoveBy
{
    deleteKey,
    backspaceKey,
    rowMenu,
};

struct RemovalCase
{
    std::string label;
    RemoveBy by;
    int rows;
    int removed;
    const char* rowsAfter;
    int selectedAfter;
};

void PrintTo (const RemovalCase& c, std::ostream* os)
{
    *os << c.label;
}

class LibraryPanelRemoval : public testing::TestWithParam<RemovalCase>
{
};

TEST_P (LibraryPanelRemoval, RemovesTheSelectedRowAndSelectsTheOneInItsPlaceOrTheNewLast)
{
    const auto& param = GetParam();
    LibraryTestFolder folder;
    // The formats differ so that the button has to follow the new row. With three rows and A
    // removed, B moves to index 0: the selected index is the same as before, yet the button must
    // go from hidden to shown.
    const std::vector<juce::String> formats { "FuMa", aFormat, "Stereo", aFormat };
    folder.writeLibrary (
        LibraryTestFolder::namedRows (std::vector<juce::String> (formats.begin(), formats.begin() + param.rows)));

    const auto panel = makePanel();
    panel->listBox.selectRow (param.removed);
    ChangeCounter changes (*panel);
    FileWriteCounter writes (folder.libraryFile());

    // juce::ListBox passes Delete and Backspace to its model's deleteKeyPressed when a row is
    // selected. The menu route skips the popup and hands the item id straight to the panel's
    // handler.
    switch (param.by)
    {
        case RemoveBy::deleteKey:
            EXPECT_TRUE (panel->listBox.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
            break;
        case RemoveBy::backspaceKey:
            EXPECT_TRUE (panel->listBox.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
            break;
        case RemoveBy::rowMenu:
            panel->rowMenuItemChosen (AmbiFileBrowserComponent::removeItemId);
            break;
    }

    EXPECT_EQ (LibraryTestFolder::namesOf (LibraryTestFolder::rowsOf (*panel)), param.rowsAfter);
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), param.rowsAfter);
    EXPECT_EQ (writes.take(), 1);
    EXPECT_EQ (changes.take(), 1);

    EXPECT_EQ (panel->listBox.getLastRowSelected(), param.selectedAfter);
    EXPECT_EQ (panel->convertButton.isVisible(),
               param.selectedAfter >= 0
                   && panel->library.propertyText (param.selectedAfter, AssetLibrary::formatProperty) == aFormat);
}

std::vector<RemovalCase> removalCases()
{
    std::vector<RemovalCase> cases;

    for (const auto by : { RemoveBy::deleteKey, RemoveBy::backspaceKey, RemoveBy::rowMenu })
    {
        const auto key = by == RemoveBy::deleteKey ? "Delete" : by == RemoveBy::backspaceKey ? "Backspace" : "Menu";
        const auto add = [&] (const char* what, int rows, int removed, const char* after, int selected) {
            cases.push_back ({ std::string (key) + what, by, rows, removed, after, selected });
        };

        // The selection stays at the removed index, or falls back to the last row when that index
        // is gone. Removing 1 of A B C keeps 1, now C; removing 2 leaves A B, so 2 becomes 1;
        // removing the only row leaves -1.
        add ("FirstOfThree", 3, 0, "B C", 0);
        add ("MiddleOfThree", 3, 1, "A C", 1);
        add ("LastOfThree", 3, 2, "A B", 1);
        add ("LastOfFour", 4, 3, "A B C", 2);
        add ("OnlyRow", 1, 0, "", -1);
    }

    return cases;
}

INSTANTIATE_TEST_SUITE_P (Cases,
                          LibraryPanelRemoval,
                          testing::ValuesIn (removalCases()),
                          [] (const auto& param) { return param.param.label; });

TEST (LibraryPanelRemoval, WithoutASelectionNothingIsRemovedButTheLibraryIsSaved)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa", "FuMa" }));
    const auto panel = makePanel();
    panel->listBox.deselectAllRows();
    FileWriteCounter writes (folder.libraryFile());

    panel->rowMenuItemChosen (AmbiFileBrowserComponent::removeItemId);

    EXPECT_EQ (panel->getNumRows(), 2);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), -1);
    // The handler saves even when it had nothing to remove, so one write is expected here and not
    // none.
    EXPECT_EQ (writes.take(), 1);
}

//==============================================================================
struct CommandTarget : juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override { commands.add (CommandIDs::fileInfo); }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& result) override
    {
        result.setInfo ("File Info", {}, {}, 0);
    }
    bool perform (const InvocationInfo&) override { return true; }
};

struct MenuItemState
{
    bool present = false;
    bool enabled = false;
    juce::String text;
};

// Searches the top level of the menu, not its submenus. An absent id gives present == false, so a
// test can tell a missing item from a disabled one.
MenuItemState findItem (const juce::PopupMenu& menu, int itemId)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == itemId)
            return { true, it.getItem().isEnabled, it.getItem().text };

    return {};
}

class LibraryPanelRowMenu : public testing::TestWithParam<FirstRowCase>
{
};

TEST_P (LibraryPanelRowMenu, OffersRemovalFileInfoAndConversionOnlyForAFormat)
{
    LibraryTestFolder folder;
    // The row under test is at index 1 here, behind a Stereo row, so the menu has to follow the
    // selection and not the first row.
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "Stereo", GetParam().format }));
    const auto panel = makePanel();
    panel->listBox.selectRow (1);

    // A command item in a juce::PopupMenu takes its name and enabled state from the command
    // manager, so the command is registered and given a target before the menu is built.
    CommandTarget target;
    auto& commands = commandManagerInstance();
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);

    const auto menu = panel->createRowMenu();
    EXPECT_EQ (menu.getNumItems(), 3);

    const auto remove = findItem (menu, AmbiFileBrowserComponent::removeItemId);
    EXPECT_TRUE (remove.present && remove.enabled);
    EXPECT_EQ (remove.text, "Remove from list");

    const auto info = findItem (menu, CommandIDs::fileInfo);
    EXPECT_TRUE (info.present && info.enabled);
    EXPECT_EQ (info.text, "File Info");

    const auto convert = findItem (menu, AmbiFileBrowserComponent::convertItemId);
    EXPECT_TRUE (convert.present);
    EXPECT_EQ (convert.enabled, GetParam().convertible);
    EXPECT_EQ (convert.text, "Convert to Ambisonics B...");

    // The manager outlives this test while target is a local, so the pointer has to be taken back
    // before the scope ends. The checks above are EXPECTs, which carry on after a failure, so this
    // point is still reached.
    commands.setFirstCommandTarget (nullptr);
    commands.clearCommands();
}

INSTANTIATE_TEST_SUITE_P (Formats,
                          LibraryPanelRowMenu,
                          testing::Values (FirstRowCase { "AmbisonicsA", aFormat, true },
                                           FirstRowCase { "AmbiX", "AmbiX", false },
                                           FirstRowCase { "Binaural", "Binaural", false },
                                           FirstRowCase { "UpperCaseAmbisonicsA", "AMBISONICS A", false }),
                          [] (const auto& param) { return std::string (param.param.label); });

/** Picks the first item of the open menu with the keyboard, as a user would. */
void chooseFirstMenuItem()
{
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr);
    ASSERT_NE (menu->getPeer(), nullptr);
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
}

TEST (LibraryPanelRowMenu, ARightClickSelectsTheRowAndOpensTheMenuWhoseAnswerOutlivesNoPanel)
{
    SONARIUM_REQUIRE_DISPLAY(); // the click comes through a window on the desktop
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa", aFormat, "FuMa", "FuMa" }));
    auto panel = makePanel();
    ChangeCounter changes (*panel);
    panel->addToDesktop (0);
    panel->setVisible (true);
    dispatchMessages();

    auto& modal = *juce::ModalComponentManager::getInstance();
    // chooseFirstMenuItem takes the front modal component, so one left open earlier would be
    // mistaken for the menu.
    ASSERT_EQ (modal.getNumModalComponents(), 0);

    // The menu opens during the click. (Checked before the message loop runs again: a menu
    // closes when another program on the display takes the focus.)
    clickThroughPeer (*panel, rowCentre (1), true);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 1);
    EXPECT_TRUE (panel->convertButton.isVisible());
    ASSERT_EQ (modal.getNumModalComponents(), 1) << "no menu opened";

    chooseFirstMenuItem();
    // The menu's answer arrives through the message queue. Its first item is removal, so once it
    // is delivered row B is gone and C has moved to index 1.
    deliverPostedMessages();
    EXPECT_EQ (modal.getNumModalComponents(), 0);
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), "A C D");
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 1);
    EXPECT_EQ (changes.take(), 2); // the click's selection, then the removal

    // A left click opens no menu.
    clickThroughPeer (*panel, rowCentre (2), false);
    EXPECT_EQ (modal.getNumModalComponents(), 0);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 2);

    // The menu's answer after the panel has gone does nothing.
    clickThroughPeer (*panel, rowCentre (0), true);
    ASSERT_EQ (modal.getNumModalComponents(), 1) << "no menu opened";
    // The panel goes while its menu is still open. If the answer were still carried out, A, the
    // row just clicked, would leave the file.
    panel.reset();
    chooseFirstMenuItem();
    deliverPostedMessages();
    EXPECT_EQ (modal.getNumModalComponents(), 0);
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), "A C D");
}

TEST (LibraryPanelRowMenu, TheConvertItemAndTheConvertButtonStartTheConversion)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ aFormat }));
    const auto panel = makePanel();

    int asked = 0;
    // The conversion asks for its target format through this function, so counting the calls shows
    // that both routes start it, with no dialog to answer.
    panel->conversion.askTargetFormat = [&]
    {
        ++asked;
        return 0;
    };

    panel->rowMenuItemChosen (AmbiFileBrowserComponent::convertItemId);
    EXPECT_EQ (asked, 1);

    // triggerClick only posts the click, so the message loop has to run before the count moves.
    panel->convertButton.triggerClick();
    dispatchMessages();
    EXPECT_EQ (asked, 2);

    // Dismissed, or the File Info item (the command manager carries that out): nothing.
    panel->rowMenuItemChosen (0);
    panel->rowMenuItemChosen (CommandIDs::fileInfo);
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (panel->getNumRows(), 1);
}

//==============================================================================
TEST (LibraryPanelReload, TakesTheLibraryOfTheNewFolderAndNeverWritesTheOldOne)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa", "Stereo" }));
    const auto panel = makePanel();
    panel->listBox.selectRow (1);
    ChangeCounter changes (*panel);
    // Both the bytes and the number of writes are kept, because a rewrite with the same content
    // would leave the bytes equal.
    const auto oldBytes = folder.libraryFile().loadFileAsString();
    FileWriteCounter oldWrites (folder.libraryFile());

    // A folder that does not exist yet: the library starts empty there.
    const auto newFolder = folder.recordingsFolder().getChildFile ("moved/library");
    // The setting has to change first, since reloadLibrary takes the folder from it.
    folder.useLibraryFolder (newFolder);
    panel->reloadLibrary();

    EXPECT_EQ (panel->getNumRows(), 0);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), -1);
    EXPECT_FALSE (panel->convertButton.isVisible());
    // A ValueTree without properties or children is stored as its type name, a zero byte and one
    // byte for each of the two counts. The 15 bytes are therefore a 12-byte name plus 3.
    EXPECT_EQ (newFolder.getChildFile ("Assets.db").getSize(), 15);
    EXPECT_EQ (changes.take(), 1);

    const auto recording = folder.writeRecording ("new.wav", aFormat);
    // Add, remove and add again: a panel that still remembered the old path would show up as
    // writes to the old file. One row remains at the end.
    panel->filesDropped ({ recording.getFullPathName() }, 10, 10);
    panel->deleteKeyPressed (0);
    panel->filesDropped ({ recording.getFullPathName() }, 10, 10);

    EXPECT_EQ (oldWrites.take(), 0);
    EXPECT_EQ (folder.libraryFile().loadFileAsString(), oldBytes);
    EXPECT_EQ (panel->getNumRows(), 1);
}

TEST (LibraryPanelReload, SelectsTheFirstRowOfTheNewLibrary)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa", "FuMa", "FuMa" }));
    const auto panel = makePanel();
    ChangeCounter changes (*panel);

    // Row 0 stays the selected index; what changes is the row's recording and format.
    const auto newFolder = folder.recordingsFolder().getChildFile ("other");
    newFolder.createDirectory();
    AssetLibrary other;
    other.addAsset ("/elsewhere/P.wav", "P", aFormat);
    other.addAsset ("/elsewhere/Q.wav", "Q", "FuMa");
    ASSERT_TRUE (other.save (newFolder.getFullPathName()));

    folder.useLibraryFolder (newFolder);
    panel->reloadLibrary();

    EXPECT_EQ (LibraryTestFolder::namesOf (LibraryTestFolder::rowsOf (*panel)), "P Q");
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 0);
    EXPECT_EQ (panel->getSelectedFile(), juce::File ("/elsewhere/P.wav"));
    EXPECT_TRUE (panel->convertButton.isVisible());
    // The index stays 0, so a listener could not tell from it that A.wav has given way to P.wav;
    // the panel must still send one message.
    EXPECT_EQ (changes.take(), 1);
}
//==============================================================================
TEST (LibraryPanelKeys, ReturnOnARowMovesThePlayerViewToTheStart)
{
    // The window as the program has it: the library panel and the player view side by side,
    // the keyboard focus on a library row. Return goes to the start wherever the focus is.
    SONARIUM_REQUIRE_DISPLAY();
    LibraryTestFolder folder;
    const auto recording = folder.writeRecording ("rec.wav", "Stereo", "Upright", 48000);
    folder.writeLibrary ({ { recording.getFullPathName(), "rec", "Stereo" } });
    const auto panel = makePanel();

    RecordingPlayer player;
    ASSERT_TRUE (player.loadFile (recording));
    ToolbarComponent view;
    view.showOpenedRecording (player);

    // Declared last, so it is destroyed first, while the panel and the view it holds as children
    // still exist.
    juce::Component window;
    window.setBounds (0, 0, 1000, 560);
    window.addAndMakeVisible (*panel);
    panel->setBounds (0, 0, 280, 560);
    window.addAndMakeVisible (view);
    view.setBounds (296, 0, 700, 560);
    window.addToDesktop (0);
    window.setVisible (true);
    dispatchMessages();

    // A key press goes to the focused component and then up through its parents. The view is the
    // panel's sibling and not on that path, so the focus must be in the list for this test to
    // prove that Return still reaches the view.
    ASSERT_TRUE (takeKeyboardFocus (panel->listBox)) << "the list did not take the focus";

    player.positions.clear();
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_FALSE (player.positions.empty()) << "Return did not reach the player view";
    EXPECT_EQ (player.positions.back(), 0.0);
    window.removeFromDesktop();
}
} // namespace
