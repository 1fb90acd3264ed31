#include "AmbiFileBrowserComponentTestSupport.h"
#include "commands/Commands.h"

#include <memory>

namespace
{
const juce::Colour panelColour (0xff313840);
const juce::Colour listAreaColour (0xff202428);
const juce::Colour selectionColour (0xff5c7a91);

constexpr int panelWidth = 280;
constexpr int panelHeight = 512; // the main window's 600 less 88
constexpr int listTop = 32;
constexpr int rowHeight = AmbiFileBrowserComponent::rowHeight;

const juce::String aFormat ("Ambisonics A");

std::unique_ptr<AmbiFileBrowserComponent> makePanel()
{
    auto panel = std::make_unique<AmbiFileBrowserComponent>();
    panel->setSize (panelWidth, panelHeight);
    return panel;
}

juce::DragAndDropTarget::SourceDetails
    rowDrag (AmbiFileBrowserComponent& panel,
             juce::Point<int> position,
             const juce::var& description = AmbiFileBrowserComponent::rowDragDescription)
{
    return { description, &panel.listBox, position };
}

void waitForDragImageToFade()
{
    for (int wait = 0; wait < 100 && juce::Desktop::getInstance().getAnimator().isAnimating(); ++wait)
        dispatchMessages (20);

    dispatchMessages (50);
}

/** The centre of a row in the panel's coordinates, for a list that is not scrolled. */
juce::Point<int> rowCentre (int row)
{
    return { panelWidth / 2, listTop + row * rowHeight + rowHeight / 2 };
}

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
    EXPECT_TRUE (folder.rowsOnDisk().empty());
}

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
    folder.writeLibrary (LibraryTestFolder::namedRows ({ GetParam().format, "FuMa" }));

    const auto panel = makePanel();
    ChangeCounter changes (*panel);

    EXPECT_EQ (panel->getNumRows(), 2);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 0);
    EXPECT_EQ (panel->getSelectedFile(), juce::File ("/nowhere/A.wav"));
    EXPECT_EQ (panel->convertButton.isVisible(), GetParam().convertible);
    EXPECT_EQ (panel->isSelectedFileConvertible(), GetParam().convertible);

    // The selection at construction had nobody to tell: the owner sends the first message.
    EXPECT_EQ (changes.take(), 0);
}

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
    folder.writeLibrary ({ { "takes/one.wav", "one", "FuMa" }, { "", "empty", "FuMa" } });
    const auto panel = makePanel();

    EXPECT_EQ (panel->getSelectedFile(), juce::File::getCurrentWorkingDirectory().getChildFile ("takes/one.wav"));

    panel->listBox.selectRow (1);
    EXPECT_EQ (panel->getSelectedFile(), juce::File());
}

//==============================================================================
TEST (LibraryPanelAddFiles, ThreeFilesInOneConfirmationAreSavedOneByOneAndTheThirdIsSelected)
{
    LibraryTestFolder folder;
    const auto panel = makePanel();
    FileWriteCounter writes (folder.libraryFile());
    ChangeCounter changes (*panel);

    const juce::Array<juce::File> chosen { folder.writeRecording ("first.wav", aFormat),
                                           folder.writeRecording ("second.wav", "FuMa"),
                                           folder.writeRecording ("take.01.wav", "AmbiX") };
    int asked = 0;
    panel->askFilesToAdd = [&]
    {
        ++asked;
        return chosen;
    };

    panel->addButton.triggerClick();
    dispatchMessages();

    EXPECT_EQ (asked, 1);
    EXPECT_EQ (writes.take(), 3);
    EXPECT_EQ (changes.take(), 1); // three selections before the messages were delivered

    const auto rows = LibraryTestFolder::rowsOf (*panel);
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0].path, chosen[0].getFullPathName());
    EXPECT_EQ (rows[0].filename, "first");
    EXPECT_EQ (rows[0].format, aFormat);
    EXPECT_EQ (rows[1].format, "FuMa");
    EXPECT_EQ (rows[2].filename, "take.01");
    EXPECT_EQ (rows[2].format, "AmbiX");

    EXPECT_EQ (panel->listBox.getLastRowSelected(), 2);
    EXPECT_FALSE (panel->convertButton.isVisible());
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), "first second take.01");
}

TEST (LibraryPanelAddFiles, SkipsWhatIsNotARecordingAndCancellingChangesNothing)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa" }));
    const auto panel = makePanel();
    FileWriteCounter writes (folder.libraryFile());

    const auto folderNamedWav = folder.recordingsFolder().getChildFile ("folder.wav");
    folderNamedWav.createDirectory();
    const auto recording = folder.writeRecording ("kept.wav", aFormat);

    panel->askFilesToAdd = [&]
    {
        return juce::Array<juce::File> { folder.recordingsFolder().getChildFile ("missing.wav"),
                                         folderNamedWav,
                                         folder.writeTextFile ("notes.wav"),
                                         recording };
    };
    panel->addFilesFromChooser();

    EXPECT_EQ (writes.take(), 1);
    EXPECT_EQ (LibraryTestFolder::namesOf (LibraryTestFolder::rowsOf (*panel)), "A kept");
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 1);
    EXPECT_TRUE (panel->convertButton.isVisible());

    panel->askFilesToAdd = [] { return juce::Array<juce::File>(); };
    panel->addFilesFromChooser();
    EXPECT_EQ (writes.take(), 0);
    EXPECT_EQ (panel->getNumRows(), 2);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 1);
}

TEST (LibraryPanelAddFiles, TheSameFileTwiceGivesTwoRows)
{
    LibraryTestFolder folder;
    const auto panel = makePanel();
    const auto recording = folder.writeRecording ("twice.wav", "FuMa");

    panel->askFilesToAdd = [&] { return juce::Array<juce::File> { recording, recording }; };
    panel->addFilesFromChooser();

    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), "twice twice");
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 1);
}

//==============================================================================
enum class DropItem
{
    recording,
    upperCaseRecording,
    secondRecording,
    folderNamedWav,
    textNamedWav,
    missingWav,
    textFile,
};

struct DropCase
{
    const char* label;
    std::vector<DropItem> items;
    bool interested;
    const char* rowsAfter; // names of the rows, after the existing row "A"
    int writes;
};

void PrintTo (const DropCase& c, std::ostream* os)
{
    *os << c.label;
}

class LibraryPanelDrop : public testing::TestWithParam<DropCase>
{
};

TEST_P (LibraryPanelDrop, AcceptsOnlyDragsOfWavNamesAndAddsOnlyRecordings)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa" }));
    const auto panel = makePanel();
    FileWriteCounter writes (folder.libraryFile());
    ChangeCounter changes (*panel);

    juce::StringArray paths;

    for (const auto item : GetParam().items)
    {
        switch (item)
        {
            case DropItem::recording:
                paths.add (folder.writeRecording ("rec.wav", aFormat).getFullPathName());
                break;
            case DropItem::upperCaseRecording:
                paths.add (folder.writeRecording ("LOUD.WAV", "AmbiX").getFullPathName());
                break;
            case DropItem::secondRecording:
                paths.add (folder.writeRecording ("other.Wav", "Stereo").getFullPathName());
                break;
            case DropItem::folderNamedWav:
                folder.recordingsFolder().getChildFile ("folder.wav").createDirectory();
                paths.add (folder.recordingsFolder().getChildFile ("folder.wav").getFullPathName());
                break;
            case DropItem::textNamedWav:
                paths.add (folder.writeTextFile ("notes.wav").getFullPathName());
                break;
            case DropItem::missingWav:
                paths.add (folder.recordingsFolder().getChildFile ("gone.wav").getFullPathName());
                break;
            case DropItem::textFile:
                paths.add (folder.writeTextFile ("notes.txt").getFullPathName());
                break;
        }
    }

    // As the framework does it: the other calls follow only a positive answer.
    ASSERT_EQ (panel->isInterestedInFileDrag (paths), GetParam().interested);

    if (GetParam().interested)
    {
        panel->fileDragEnter (paths, 40, 40);
        EXPECT_TRUE (panel->fileDragOver);
        panel->fileDragMove (paths, 50, 50);
        panel->filesDropped (paths, 50, 50);
    }

    EXPECT_FALSE (panel->fileDragOver);
    EXPECT_EQ (writes.take(), GetParam().writes);

    const auto expected = juce::String ("A ") + GetParam().rowsAfter;
    EXPECT_EQ (LibraryTestFolder::namesOf (LibraryTestFolder::rowsOf (*panel)), expected.trim());
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), expected.trim());

    // Rows added: the last one is selected and the owner hears of it once.
    const bool added = juce::String (GetParam().rowsAfter).isNotEmpty();
    EXPECT_EQ (panel->listBox.getLastRowSelected(), added ? panel->getNumRows() - 1 : 0);
    EXPECT_EQ (changes.take(), added ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (
    Drags,
    LibraryPanelDrop,
    testing::Values (
        DropCase { "OneRecording", { DropItem::recording }, true, "rec", 1 },
        DropCase { "UpperCaseExtension", { DropItem::upperCaseRecording }, true, "LOUD", 1 },
        DropCase { "TwoRecordingsInTheirOrder",
                   { DropItem::secondRecording, DropItem::recording },
                   true,
                   "other rec",
                   1 },
        DropCase { "FolderNamedWavWithARecording", { DropItem::folderNamedWav, DropItem::recording }, true, "rec", 1 },
        DropCase { "TextFileNamedWav", { DropItem::textNamedWav }, true, "", 0 },
        DropCase { "RecordingThenTextFileNamedWav", { DropItem::recording, DropItem::textNamedWav }, true, "rec", 1 },
        DropCase { "MissingFile", { DropItem::missingWav }, true, "", 0 },
        DropCase { "MixedDragIsRefused", { DropItem::recording, DropItem::textFile }, false, "", 0 },
        DropCase { "OnlyATextFile", { DropItem::textFile }, false, "", 0 }),
    [] (const auto& param) { return std::string (param.param.label); });

TEST (LibraryPanelDropOutline, FollowsTheDragAndAnEmptyDropClearsIt)
{
    LibraryTestFolder folder;
    const auto panel = makePanel();

    EXPECT_TRUE (panel->isInterestedInFileDrag ({}));

    panel->fileDragEnter ({ "/x.wav" }, 10, 10);
    EXPECT_TRUE (panel->fileDragOver);
    panel->fileDragExit ({ "/x.wav" });
    EXPECT_FALSE (panel->fileDragOver);

    panel->fileDragEnter ({ "/x.wav" }, 10, 10);
    panel->filesDropped ({}, 10, 10);
    EXPECT_FALSE (panel->fileDragOver);
    EXPECT_EQ (panel->getNumRows(), 0);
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
    const std::vector<juce::String> formats { "FuMa", aFormat, "Stereo", aFormat };
    folder.writeLibrary (
        LibraryTestFolder::namedRows (std::vector<juce::String> (formats.begin(), formats.begin() + param.rows)));

    const auto panel = makePanel();
    panel->listBox.selectRow (param.removed);
    ChangeCounter changes (*panel);
    FileWriteCounter writes (folder.libraryFile());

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
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "Stereo", GetParam().format }));
    const auto panel = makePanel();
    panel->listBox.selectRow (1);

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
    ASSERT_EQ (modal.getNumModalComponents(), 0);

    // The menu opens during the click. (Checked before the message loop runs again: a menu
    // closes when another program on the display takes the focus.)
    clickThroughPeer (*panel, rowCentre (1), true);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 1);
    EXPECT_TRUE (panel->convertButton.isVisible());
    ASSERT_EQ (modal.getNumModalComponents(), 1) << "no menu opened";

    chooseFirstMenuItem();
    dispatchMessages (50);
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
    panel.reset();
    chooseFirstMenuItem();
    dispatchMessages (50);
    EXPECT_EQ (modal.getNumModalComponents(), 0);
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), "A C D");
}

TEST (LibraryPanelRowMenu, TheConvertItemAndTheConvertButtonStartTheConversion)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ aFormat }));
    const auto panel = makePanel();

    int asked = 0;
    panel->askTargetFormat = [&]
    {
        ++asked;
        return 0;
    };

    panel->rowMenuItemChosen (AmbiFileBrowserComponent::convertItemId);
    EXPECT_EQ (asked, 1);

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
struct InsertCase
{
    const char* label;
    juce::Point<int> position;
    int expected;
};

void PrintTo (const InsertCase& c, std::ostream* os)
{
    *os << c.label;
}

class LibraryPanelInsertIndex : public testing::TestWithParam<InsertCase>
{
};

TEST_P (LibraryPanelInsertIndex, IsTheRowBoundaryNearestThePointer)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa", "FuMa", "FuMa", "FuMa" }));
    const auto panel = makePanel();

    EXPECT_EQ (panel->insertIndexAt (GetParam().position), GetParam().expected);

    panel->itemDragEnter (rowDrag (*panel, GetParam().position));
    EXPECT_TRUE (panel->itemDragOver);
    EXPECT_EQ (panel->insertIndex, GetParam().expected);

    panel->itemDragExit (rowDrag (*panel, GetParam().position));
    EXPECT_FALSE (panel->itemDragOver);
    EXPECT_EQ (panel->insertIndex, -1);
}

INSTANTIATE_TEST_SUITE_P (Positions,
                          LibraryPanelInsertIndex,
                          testing::Values (InsertCase { "TopOfTheList", { 10, listTop }, 0 },
                                           InsertCase { "UpperHalfOfRow0", { 10, listTop + 13 }, 0 },
                                           InsertCase { "LowerHalfOfRow0", { 10, listTop + 14 }, 1 },
                                           InsertCase { "LowerHalfOfRow1", { 10, listTop + rowHeight + 20 }, 2 },
                                           InsertCase { "UpperHalfOfRow3", { 10, listTop + 3 * rowHeight + 2 }, 3 },
                                           InsertCase { "BelowTheLastRow", { 10, listTop + 4 * rowHeight + 20 }, 4 },
                                           InsertCase { "OverTheAddButton", { 40, panelHeight - 100 }, 4 },
                                           InsertCase { "OverTheHeader", { 10, 2 }, 0 },
                                           InsertCase { "LastColumnOfTheList", { panelWidth - 1, listTop + 14 }, 1 },
                                           InsertCase { "RightOfTheList", { panelWidth, listTop + 14 }, -1 },
                                           InsertCase { "LeftOfTheList", { -1, listTop + 14 }, -1 }),
                          [] (const auto& param) { return std::string (param.param.label); });

TEST (LibraryPanelInsertIndex, CountsTheRowsScrolledOutOfView)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows (std::vector<juce::String> (26, "FuMa")));
    const auto panel = makePanel();

    panel->listBox.getViewport()->setViewPosition (0, 5 * rowHeight);
    ASSERT_EQ (panel->listBox.getViewport()->getViewPositionY(), 5 * rowHeight);
    EXPECT_EQ (panel->insertIndexAt ({ 10, listTop + 14 }), 6);

    panel->listBox.scrollToEnsureRowIsOnscreen (25);
    EXPECT_EQ (panel->insertIndexAt ({ 10, panelHeight - 20 }), 26);
}

struct ReorderCase
{
    const char* label;
    int dragged;
    juce::Point<int> dropAt;
    const char* orderAfter;
    int selectedAfter;
};

void PrintTo (const ReorderCase& c, std::ostream* os)
{
    *os << c.label;
}

class LibraryPanelReorder : public testing::TestWithParam<ReorderCase>
{
};

TEST_P (LibraryPanelReorder, MovesTheDraggedRowToTheBoundaryAndSavesAlways)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa", "FuMa", "FuMa", "FuMa" }));
    const auto panel = makePanel();
    panel->listBox.selectRow (GetParam().dragged);
    FileWriteCounter writes (folder.libraryFile());

    const auto start = rowCentre (GetParam().dragged);
    ASSERT_TRUE (panel->isInterestedInDragSource (rowDrag (*panel, start)));
    panel->itemDragEnter (rowDrag (*panel, start));
    panel->itemDragMove (rowDrag (*panel, GetParam().dropAt));
    panel->itemDropped (rowDrag (*panel, GetParam().dropAt));

    EXPECT_FALSE (panel->itemDragOver);
    EXPECT_EQ (panel->insertIndex, -1);
    EXPECT_EQ (LibraryTestFolder::namesOf (LibraryTestFolder::rowsOf (*panel)), GetParam().orderAfter);
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), GetParam().orderAfter);
    EXPECT_EQ (writes.take(), 1);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), GetParam().selectedAfter);
}

INSTANTIATE_TEST_SUITE_P (
    Drags,
    LibraryPanelReorder,
    testing::Values (
        // Boundary 3 lies between C and D; boundary 1 between A and B.
        ReorderCase { "FirstToBetweenCAndD", 0, { 10, listTop + 3 * rowHeight }, "B C A D", 2 },
        ReorderCase { "LastToBeforeB", 3, { 10, listTop + rowHeight }, "A D B C", 1 },
        ReorderCase { "Row0OntoTheLowerHalfOfRow1", 0, { 10, listTop + rowHeight + 20 }, "B A C D", 1 },
        ReorderCase { "OntoItsOwnUpperBoundary", 1, { 10, listTop + rowHeight + 2 }, "A B C D", 1 },
        ReorderCase { "OntoItsOwnLowerBoundary", 1, { 10, listTop + 2 * rowHeight - 2 }, "A B C D", 1 },
        ReorderCase { "BelowTheLastRowOverTheButtons", 0, { 40, panelHeight - 100 }, "B C D A", 3 },
        ReorderCase { "ToTheTop", 2, { 10, listTop + 3 }, "C A B D", 0 },
        ReorderCase { "OutsideTheListPutsItLast", 1, { panelWidth + 5, listTop + 3 }, "A C D B", 3 }),
    [] (const auto& param) { return std::string (param.param.label); });

TEST (LibraryPanelReorder, AMouseDragOfTheSelectedRowMovesIt)
{
    SONARIUM_REQUIRE_DISPLAY(); // the drag comes through a window on the desktop
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa", "FuMa", "FuMa", "FuMa" }));
    const auto panel = makePanel();
    panel->addToDesktop (0);
    panel->setVisible (true);
    dispatchMessages();

    // A onto the boundary between C and D.
    dragThroughPeer (*panel, rowCentre (0), { panelWidth / 2, listTop + 3 * rowHeight + 3 });

    EXPECT_FALSE (panel->itemDragOver);
    EXPECT_EQ (panel->insertIndex, -1);
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), "B C A D");
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 2);

    // D, now last, onto the boundary before B, once the first drag's image has faded out (the
    // framework starts no drag while the last one's image is still there).
    waitForDragImageToFade();
    panel->listBox.selectRow (3);
    dragThroughPeer (*panel, rowCentre (3), { panelWidth / 2, listTop + rowHeight - 4 });
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), "B D C A");
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 1);

    // The fading image is a window of its own, which must go while the display is still open.
    waitForDragImageToFade();
}

TEST (LibraryPanelReorder, AcceptsOnlyItsOwnRows)
{
    LibraryTestFolder folder;
    const auto panel = makePanel();

    EXPECT_TRUE (panel->isInterestedInDragSource (rowDrag (*panel, {}, "AmbisonicsBrowserItem")));
    EXPECT_FALSE (panel->isInterestedInDragSource (rowDrag (*panel, {}, "AmbisonicsBrowserItems")));
    EXPECT_FALSE (panel->isInterestedInDragSource (rowDrag (*panel, {}, juce::var())));
    EXPECT_FALSE (panel->isInterestedInDragSource (rowDrag (*panel, {}, 42)));
    EXPECT_EQ (panel->getDragSourceDescription ({}).toString(), "AmbisonicsBrowserItem");
}

//==============================================================================
TEST (LibraryPanelReload, TakesTheLibraryOfTheNewFolderAndNeverWritesTheOldOne)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa", "Stereo" }));
    const auto panel = makePanel();
    panel->listBox.selectRow (1);
    ChangeCounter changes (*panel);
    const auto oldBytes = folder.libraryFile().loadFileAsString();
    FileWriteCounter oldWrites (folder.libraryFile());

    // A folder that does not exist yet: the library starts empty there.
    const auto newFolder = folder.recordingsFolder().getChildFile ("moved/library");
    folder.useLibraryFolder (newFolder);
    panel->reloadLibrary();

    EXPECT_EQ (panel->getNumRows(), 0);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), -1);
    EXPECT_FALSE (panel->convertButton.isVisible());
    EXPECT_EQ (newFolder.getChildFile ("Assets.db").getSize(), 15);
    EXPECT_EQ (changes.take(), 1);

    const auto recording = folder.writeRecording ("new.wav", aFormat);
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
    EXPECT_EQ (changes.take(), 1);
}

//==============================================================================
class LibraryPanelPicture : public testing::Test
{
protected:
    void SetUp() override
    {
        folder.writeLibrary ({ { "/nowhere/a.wav", "Morning chorus by the lake", aFormat },
                               { "/nowhere/b.wav", "Harbour", "FuMa" },
                               { "/nowhere/c.wav", "Rain on the roof", "Binaural" } });
        panel = makePanel();
    }

    LibraryTestFolder folder;
    std::unique_ptr<AmbiFileBrowserComponent> panel;
};

TEST_F (LibraryPanelPicture, AreasRowsAndButtons)
{
    const auto image = snapshotOf (*panel);
    writeSnapshot (image, "library-panel");

    // Panel ground in the header and below the dark area, the dark area from the list's top to
    // 64 pixels above the bottom (the list ends 112 above it).
    EXPECT_TRUE (pixelIs (image, panelWidth - 4, 4, panelColour));
    EXPECT_TRUE (pixelIs (image, panelWidth - 4, panelHeight - 60, panelColour));
    EXPECT_TRUE (pixelIs (image, panelWidth - 4, panelHeight - 66, listAreaColour));
    EXPECT_TRUE (pixelIs (image, panelWidth - 4, listTop + 4 * rowHeight + 10, listAreaColour));

    // Row 0 is selected: filled across the whole width; row 1 is not.
    EXPECT_TRUE (pixelIs (image, 2, listTop + 2, selectionColour));
    EXPECT_TRUE (pixelIs (image, panelWidth - 2, listTop + rowHeight - 1, selectionColour));
    EXPECT_TRUE (pixelIs (image, panelWidth - 2, listTop + rowHeight + 1, listAreaColour));

    // The header's words and each row's two columns hold text; a long name stops at its column.
    EXPECT_GT (countPixelsDifferentFrom (image, { 29, 0, 128, listTop }, panelColour), 20);
    EXPECT_GT (countPixelsDifferentFrom (image, { 158, 0, 100, listTop }, panelColour), 20);
    EXPECT_GT (countPixelsDifferentFrom (image, { 24, listTop + rowHeight, 128, rowHeight }, listAreaColour), 20);
    EXPECT_GT (countPixelsDifferentFrom (image, { 158, listTop + rowHeight, 100, rowHeight }, listAreaColour), 20);
    EXPECT_EQ (countPixelsDifferentFrom (image, { 152, listTop, 5, rowHeight }, selectionColour), 0);
    EXPECT_EQ (countPixelsDifferentFrom (image, { 0, listTop + rowHeight, 22, 3 * rowHeight }, listAreaColour), 0);

    // The selected row's text is white, the others' grey.
    EXPECT_GT (countPixelsDifferentFrom (image, { 24, listTop, 128, rowHeight }, juce::Colours::white, 40), 0);
    const auto whiteInRow = [&] (int row)
    {
        int count = 0;
        for (int y = listTop + row * rowHeight; y < listTop + (row + 1) * rowHeight; ++y)
            for (int x = 24; x < 152; ++x)
                count += isNear (image.getPixelAt (x, y), juce::Colours::white, 24) ? 1 : 0;
        return count;
    };
    EXPECT_GT (whiteInRow (0), 10);
    EXPECT_EQ (whiteInRow (1), 0);

    // The buttons: add in the dark area, convert (shown for the A-format row) below it.
    EXPECT_EQ (panel->listBox.getBounds(), juce::Rectangle<int> (0, listTop, panelWidth, panelHeight - 144));
    EXPECT_EQ (panel->addButton.getBounds(), juce::Rectangle<int> (16, panelHeight - 104, 108, 28));
    EXPECT_EQ (panel->convertButton.getBounds(), juce::Rectangle<int> (16, panelHeight - 44, 210, 28));
    EXPECT_GT (countPixelsDifferentFrom (image, panel->addButton.getBounds(), listAreaColour), 100);
    EXPECT_GT (countPixelsDifferentFrom (image, panel->convertButton.getBounds(), panelColour), 100);

    panel->listBox.selectRow (1);
    const auto withoutConvert = snapshotOf (*panel);
    writeSnapshot (withoutConvert, "library-panel-fuma-selected");
    EXPECT_EQ (countPixelsDifferentFrom (withoutConvert, panel->convertButton.getBounds(), panelColour), 0);
    EXPECT_TRUE (pixelIs (withoutConvert, 2, listTop + rowHeight + 2, selectionColour));
}

TEST_F (LibraryPanelPicture, InsertionLineAtTheBoundaryOfTheDrag)
{
    const auto lineRows = [&] (const juce::Image& image)
    {
        juce::Array<int> rows;
        for (int y = listTop; y < listTop + 4 * rowHeight; ++y)
            if (isNear (image.getPixelAt (panelWidth - 2, y), selectionColour)
                && ! isNear (image.getPixelAt (panelWidth - 2, y), listAreaColour))
                rows.add (y);
        return rows;
    };

    panel->listBox.deselectAllRows();

    panel->itemDragEnter (rowDrag (*panel, { 10, listTop + 2 * rowHeight + 3 }));
    ASSERT_EQ (panel->insertIndex, 2);
    const auto atTwo = snapshotOf (*panel);
    writeSnapshot (atTwo, "library-panel-insertion-line");
    EXPECT_EQ (lineRows (atTwo), juce::Array<int> ({ listTop + 2 * rowHeight - 3, listTop + 2 * rowHeight - 2 }));

    panel->itemDragMove (rowDrag (*panel, { 10, listTop + 4 }));
    ASSERT_EQ (panel->insertIndex, 0);
    EXPECT_EQ (lineRows (snapshotOf (*panel)), juce::Array<int> ({ listTop, listTop + 1 }));

    panel->itemDragMove (rowDrag (*panel, { 10, listTop + 4 * rowHeight }));
    ASSERT_EQ (panel->insertIndex, 3);
    EXPECT_EQ (lineRows (snapshotOf (*panel)),
               juce::Array<int> ({ listTop + 3 * rowHeight - 3, listTop + 3 * rowHeight - 2 }));

    panel->itemDragExit (rowDrag (*panel, {}));
    EXPECT_TRUE (lineRows (snapshotOf (*panel)).isEmpty());
}

TEST_F (LibraryPanelPicture, OutlineWhileFilesAreDraggedOver)
{
    panel->fileDragEnter ({ "/x.wav" }, 20, 20);
    const auto image = snapshotOf (*panel);
    writeSnapshot (image, "library-panel-drop-outline");

    for (const auto& edge : { juce::Point<int> (0, 200),
                              juce::Point<int> (1, 200),
                              juce::Point<int> (panelWidth - 1, 200),
                              juce::Point<int> (panelWidth - 2, 200),
                              juce::Point<int> (140, 0),
                              juce::Point<int> (140, 1),
                              juce::Point<int> (140, panelHeight - 1),
                              juce::Point<int> (140, panelHeight - 2) })
        EXPECT_TRUE (pixelIs (image, edge.x, edge.y, selectionColour));

    EXPECT_TRUE (pixelIs (image, 2, 200, listAreaColour));
    EXPECT_TRUE (pixelIs (image, 140, panelHeight - 3, panelColour));

    panel->fileDragExit ({ "/x.wav" });
    EXPECT_TRUE (pixelIs (snapshotOf (*panel), 0, 200, listAreaColour));
}
} // namespace
