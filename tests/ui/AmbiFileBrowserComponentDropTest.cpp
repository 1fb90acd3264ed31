/*
 * Checks how rows enter the library panel and change places: through the add button, by files
 * dragged in from outside and by dragging a row within the list. The tests call the panel's drag
 * methods in the framework's order, which is the question of interest, then enter, move and drop
 * or exit; some go through a real window instead. Results are read from the panel's rows and from
 * the library file, while counters show how often that file was written and the owner notified.
 * The counters are created after the library and the panel, so they see the tested action alone.
 */
#include "AmbiFileBrowserComponentTestSupport.h"

#include <algorithm>
#include <functional>

namespace
{
using namespace libraryPanelTest;

//==============================================================================
TEST (LibraryPanelAddFiles, ThreeFilesInOneConfirmationAreSavedOneByOneAndTheThirdIsSelected)
{
    LibraryTestFolder folder;
    const auto panel = makePanel();
    FileWriteCounter writes (folder.libraryFile());
    ChangeCounter changes (*panel);

    // Three formats in a fixed order, so that a mixed-up order or a format taken from the wrong
    // file shows in the rows.
    const juce::Array<juce::File> chosen { folder.writeRecording ("first.wav", aFormat),
                                           folder.writeRecording ("second.wav", "FuMa"),
                                           folder.writeRecording ("take.01.wav", "AmbiX") };
    int asked = 0;
    // Stands in for the file chooser; the test goes on to check that one click asks once.
    panel->askFilesToAdd = [&]
    {
        ++asked;
        return chosen;
    };

    panel->addButton.triggerClick();
    // The click is posted as a message, so nothing has been added until the messages are
    // dispatched.
    dispatchMessages();

    EXPECT_EQ (asked, 1);
    // One write for each file: the library is saved after every single addition. A drop behaves
    // differently and saves once for all its files.
    EXPECT_EQ (writes.take(), 3);
    EXPECT_EQ (changes.take(), 1); // three selections before the messages were delivered

    const auto rows = LibraryTestFolder::rowsOf (*panel);
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0].path, chosen[0].getFullPathName());
    EXPECT_EQ (rows[0].filename, "first");
    EXPECT_EQ (rows[0].format, aFormat);
    EXPECT_EQ (rows[1].format, "FuMa");
    // Only the last extension is dropped from the name, so take.01.wav becomes take.01 and not
    // take.
    EXPECT_EQ (rows[2].filename, "take.01");
    EXPECT_EQ (rows[2].format, "AmbiX");

    EXPECT_EQ (panel->listBox.getLastRowSelected(), 2);
    // The selected row is now the AmbiX one, for which the button is hidden; it shows for a
    // recording in A-format.
    EXPECT_FALSE (panel->convertButton.isVisible());
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), "first second take.01");
}

TEST (LibraryPanelAddFiles, SkipsWhatIsNotARecordingAndCancellingChangesNothing)
{
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa" }));
    const auto panel = makePanel();
    FileWriteCounter writes (folder.libraryFile());

    // A directory whose name ends in .wav: the extension alone must not be enough to add it.
    const auto folderNamedWav = folder.recordingsFolder().getChildFile ("folder.wav");
    folderNamedWav.createDirectory();
    const auto recording = folder.writeRecording ("kept.wav", aFormat);

    panel->askFilesToAdd = [&]
    {
        // Four picks, one recording: a file that is not there, a directory, a text file with the
        // right ending and finally the real one. The good file comes last, so stopping at the
        // first bad one would be noticed.
        return juce::Array<juce::File> { folder.recordingsFolder().getChildFile ("missing.wav"),
                                         folderNamedWav,
                                         folder.writeTextFile ("notes.wav"),
                                         recording };
    };
    panel->addFilesFromChooser();

    // The skipped picks cause no write of their own, so one added file gives one write.
    EXPECT_EQ (writes.take(), 1);
    EXPECT_EQ (LibraryTestFolder::namesOf (LibraryTestFolder::rowsOf (*panel)), "A kept");
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 1);
    EXPECT_TRUE (panel->convertButton.isVisible());

    // An empty array is what a cancelled chooser amounts to.
    panel->askFilesToAdd = [] { return juce::Array<juce::File>(); };
    panel->addFilesFromChooser();
    // The previous take() started the count again, so 0 covers the cancelled call alone.
    EXPECT_EQ (writes.take(), 0);
    EXPECT_EQ (panel->getNumRows(), 2);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 1);
}

TEST (LibraryPanelAddFiles, TheSameFileTwiceGivesTwoRows)
{
    LibraryTestFolder folder;
    const auto panel = makePanel();
    const auto recording = folder.writeRecording ("twice.wav", "FuMa");

    // Rows are not matched by path: a file that is already listed gets another row, even within
    // one confirmation.
    panel->askFilesToAdd = [&] { return juce::Array<juce::File> { recording, recording }; };
    panel->addFilesFromChooser();

    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), "twice twice");
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 1);
}

//==============================================================================
enum class DropItem
{
    recording,
    recordingByLocalHostAddress, // "file://localhost/..." as the framework hands it over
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
    // The expected answer while the files are still being dragged. It depends on the names alone,
    // so a directory, a text file or an absent file ending in .wav still counts as interesting and
    // is sorted out at the drop.
    bool interested;
    // Empty when the drop adds nothing; the library then keeps its single row.
    const char* rowsAfter; // names of the rows, after the existing row "A"
    // At most 1, however many files are dropped, because the rows of one drop are saved together.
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

    // The files are created while the list is built, and the order of the paths is the order in
    // which the new rows must appear.
    for (const auto item : GetParam().items)
    {
        switch (item)
        {
            case DropItem::recording:
                paths.add (folder.writeRecording ("rec.wav", aFormat).getFullPathName());
                break;
            case DropItem::recordingByLocalHostAddress:
                // Gives localhost/.../rec.wav. The panel has to take off the host name to get back
                // to the absolute path, otherwise no file would be found there.
                paths.add ("localhost" + folder.writeRecording ("rec.wav", aFormat).getFullPathName());
                break;
            case DropItem::upperCaseRecording:
                paths.add (folder.writeRecording ("LOUD.WAV", "AmbiX").getFullPathName());
                break;
            case DropItem::secondRecording:
                // The mixed case of the ending is intended: upper and lower case must make no
                // difference to the panel.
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

    // A refused drag ends here, and the checks below then prove that asking alone changed neither
    // rows nor file.
    if (GetParam().interested)
    {
        panel->fileDragEnter (paths, 40, 40);
        EXPECT_TRUE (panel->fileDragOver);
        panel->fileDragMove (paths, 50, 50);
        panel->filesDropped (paths, 50, 50);
    }

    // The drop must clear the flag by itself, as no exit call follows it.
    EXPECT_FALSE (panel->fileDragOver);
    EXPECT_EQ (writes.take(), GetParam().writes);

    // With nothing added the text is the letter A and a blank, which trim() reduces to the single
    // existing name.
    const auto expected = juce::String ("A ") + GetParam().rowsAfter;
    EXPECT_EQ (LibraryTestFolder::namesOf (LibraryTestFolder::rowsOf (*panel)), expected.trim());
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), expected.trim());

    // Rows added: the last one is selected and the owner hears of it once.
    const bool added = juce::String (GetParam().rowsAfter).isNotEmpty();
    // The panel starts with row 0 selected, and a drop that adds nothing must leave it so. After a
    // drop of two files the list has three rows and row 2 is selected.
    EXPECT_EQ (panel->listBox.getLastRowSelected(), added ? panel->getNumRows() - 1 : 0);
    EXPECT_EQ (changes.take(), added ? 1 : 0);
}

// One name without the .wav ending is enough to refuse the whole drag, even if a recording is in
// it. Once a drag is accepted, unusable files are passed over one by one and do not hold back the
// others.
INSTANTIATE_TEST_SUITE_P (
    Drags,
    LibraryPanelDrop,
    testing::Values (
        DropCase { "OneRecording", { DropItem::recording }, true, "rec", 1 },
        DropCase { "ByLocalHostAddress", { DropItem::recordingByLocalHostAddress }, true, "rec", 1 },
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

    // No name in an empty list fails the test on endings, so the answer is yes. An empty drop can
    // therefore reach the panel and has to be handled.
    EXPECT_TRUE (panel->isInterestedInFileDrag ({}));

    // The file need not exist: the outline follows the drag and does not look at the disk.
    panel->fileDragEnter ({ "/x.wav" }, 10, 10);
    EXPECT_TRUE (panel->fileDragOver);
    panel->fileDragExit ({ "/x.wav" });
    EXPECT_FALSE (panel->fileDragOver);

    panel->fileDragEnter ({ "/x.wav" }, 10, 10);
    // With nothing to add there is still an outline to remove, so the flag must be cleared before
    // or regardless of any early return.
    panel->filesDropped ({}, 10, 10);
    EXPECT_FALSE (panel->fileDragOver);
    EXPECT_EQ (panel->getNumRows(), 0);
}

/** A window holding the panel that notes every area of it the window paints: what the panel
    asks to be repainted reaches the screen only through such paints. */
class PaintedAreas : public juce::Component
{
public:
    // The panel is held by reference, so it must outlive this window. It sits at the window's
    // origin, which makes window and panel coordinates the same.
    explicit PaintedAreas (AmbiFileBrowserComponent& panelToHold)
        : panel (panelToHold)
    {
        setBounds (0, 0, 280, 400);
        addAndMakeVisible (panel);
        panel.setBounds (getLocalBounds());
        addToDesktop (0);
        setVisible (true);
    }

    ~PaintedAreas() override { removeFromDesktop(); }

    // Called after the panel has been painted, with the clip set to the area being refreshed. The
    // areas add up until a test clears the list.
    void paintOverChildren (juce::Graphics& g) override { painted.add (g.getClipBounds()); }

    /** Runs the message loop until the window has painted every pixel of the panel's border. */
    bool waitForBorderPainted (int milliseconds)
    {
        const auto bounds = panel.getBounds();
        // Four strips one pixel wide, where the outline is drawn. For a panel of 280 by 400 they
        // are row 0, row 399, column 0 and column 279.
        const juce::Rectangle<int> edges[] = { bounds.withHeight (1),
                                               bounds.withTop (bounds.getBottom() - 1),
                                               bounds.withWidth (1),
                                               bounds.withLeft (bounds.getRight() - 1) };
        return dispatchUntil (
            [this, &edges]
            {
                // Each strip must be covered completely, though several paints may share in it.
                // Looking at the strips one at a time allows for a repaint of the border without
                // the middle.
                return std::all_of (std::begin (edges),
                                    std::end (edges),
                                    [this] (auto edge) { return painted.containsRectangle (edge); });
            },
            milliseconds);
    }

    AmbiFileBrowserComponent& panel;
    juce::RectangleList<int> painted;
};

TEST (LibraryPanelDropOutline, IsDrawnAndRepaintedAwayOnTheScreen)
{
    SONARIUM_REQUIRE_DISPLAY();
    LibraryTestFolder folder;
    const auto panel = makePanel();
    PaintedAreas window (*panel);
    // The first paint of a new window covers everything, so it has to be over before the steps;
    // otherwise it would count as the repaint of the first one.
    ASSERT_TRUE (window.waitForBorderPainted (5000)) << "the window never painted";

    // Each step that shows or hides the outline has the screen under it painted again.
    const std::pair<const char*, std::function<void()>> steps[] = {
        { "drag enters", [&] { panel->fileDragEnter ({ "/x.wav" }, 10, 10); } },
        { "drag leaves", [&] { panel->fileDragExit ({ "/x.wav" }); } },
        { "drag enters again", [&] { panel->fileDragEnter ({ "/x.wav" }, 10, 10); } },
        { "empty drop", [&] { panel->filesDropped ({}, 10, 10); } },
    };

    for (const auto& [name, step] : steps)
    {
        // Delivers what is still pending from the step before. The list is then emptied, so that
        // the border can be covered only by paints from here on.
        dispatchMessages();
        window.painted.clear();
        step();
        EXPECT_TRUE (window.waitForBorderPainted (2000)) << name << ": the outline's pixels were not painted again";
    }

    EXPECT_FALSE (panel->fileDragOver);
}

TEST (LibraryPanelDropThroughTheWindow, ADropAfterARefusedOneAtTheSamePlaceIsTaken)
{
    // The way the window's peer hands drags over: a mixed drag is refused and dropped, then a
    // recording alone is dragged to the same place and dropped.
    SONARIUM_REQUIRE_DISPLAY();
    LibraryTestFolder folder;
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa" }));
    const auto panel = makePanel();
    PaintedAreas window (*panel);
    // The peer belongs to the window that holds the panel, so drags given to it take the same way
    // as those from the desktop.
    auto* peer = panel->getPeer();
    ASSERT_NE (peer, nullptr);

    const auto recording = folder.writeRecording ("rec.wav", aFormat).getFullPathName();
    const auto text = folder.writeTextFile ("notes.txt").getFullPathName();
    const auto dragOf = [&] (juce::StringArray files)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = std::move (files);
        // The same position for both drags on purpose: the second must be offered to the panel
        // although the pointer has not moved since the refusal.
        info.position = { 60, 80 }; // over the list's first row
        return info;
    };

    const auto mixed = dragOf ({ recording, text });
    EXPECT_FALSE (peer->handleDragMove (mixed));
    // Dropping after a refusal must add nothing. The last check would otherwise find the recording
    // twice, as A rec rec.
    EXPECT_FALSE (peer->handleDragDrop (mixed));
    EXPECT_FALSE (panel->fileDragOver);

    const auto alone = dragOf ({ recording });
    EXPECT_TRUE (peer->handleDragMove (alone)) << "the second drag was never offered to the panel";
    EXPECT_TRUE (panel->fileDragOver);
    EXPECT_TRUE (peer->handleDragDrop (alone));
    dispatchMessages(); // the framework delivers the drop asynchronously
    EXPECT_EQ (LibraryTestFolder::namesOf (LibraryTestFolder::rowsOf (*panel)), "A rec");
}

//==============================================================================
struct InsertCase
{
    const char* label;
    juce::Point<int> position;
    // Index in front of which a dragged row would be put, from 0 to the number of rows, or -1 when
    // the pointer is to the left or right of the list.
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
    // Rows are named A, B, C and D, which gives five boundaries, 0 to 4.
    folder.writeLibrary (LibraryTestFolder::namedRows ({ "FuMa", "FuMa", "FuMa", "FuMa" }));
    const auto panel = makePanel();

    EXPECT_EQ (panel->insertIndexAt (GetParam().position), GetParam().expected);

    // Entering must store the same index that insertIndexAt returns, since the stored one is what
    // the drag goes on to use.
    panel->itemDragEnter (rowDrag (*panel, GetParam().position));
    // Holds at the positions beside the list too: there the drag is over the panel, yet the index
    // is -1.
    EXPECT_TRUE (panel->itemDragOver);
    EXPECT_EQ (panel->insertIndex, GetParam().expected);

    panel->itemDragExit (rowDrag (*panel, GetParam().position));
    EXPECT_FALSE (panel->itemDragOver);
    EXPECT_EQ (panel->insertIndex, -1);
}

// The change comes in the middle of a row: offset 13 in row 0 still belongs to boundary 0, offset
// 14 to boundary 1. Above and below the rows the index is limited to 0 and 4, while panelWidth is
// the first column outside and gives -1.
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

    // Scrolled by five rows, the list shows row 5 at its top. Offset 14 is in that row's lower
    // half, so the boundary is 6 and not 1.
    panel->listBox.getViewport()->setViewPosition (0, 5 * rowHeight);
    ASSERT_EQ (panel->listBox.getViewport()->getViewPositionY(), 5 * rowHeight);
    EXPECT_EQ (panel->insertIndexAt ({ 10, listTop + 14 }), 6);

    panel->listBox.scrollToEnsureRowIsOnscreen (25);
    // Near the lower end of the panel the index stays at 26, the number of rows.
    EXPECT_EQ (panel->insertIndexAt ({ 10, panelHeight - 20 }), 26);
}

struct ReorderCase
{
    const char* label;
    int dragged;
    juce::Point<int> dropAt;
    // Row names from top to bottom after the drop, expected in the panel and in the library file
    // alike.
    const char* orderAfter;
    // The moved row stays selected, so this is its new index and not the boundary it was dropped
    // on.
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
    // The dragged row is selected first, as it is when a drag starts with a press of the mouse.
    panel->listBox.selectRow (GetParam().dragged);
    FileWriteCounter writes (folder.libraryFile());

    const auto start = rowCentre (GetParam().dragged);
    ASSERT_TRUE (panel->isInterestedInDragSource (rowDrag (*panel, start)));
    panel->itemDragEnter (rowDrag (*panel, start));
    // The move goes straight to the target, so the index stored on entering has to be updated and
    // must not decide the drop.
    panel->itemDragMove (rowDrag (*panel, GetParam().dropAt));
    panel->itemDropped (rowDrag (*panel, GetParam().dropAt));

    EXPECT_FALSE (panel->itemDragOver);
    EXPECT_EQ (panel->insertIndex, -1);
    EXPECT_EQ (LibraryTestFolder::namesOf (LibraryTestFolder::rowsOf (*panel)), GetParam().orderAfter);
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), GetParam().orderAfter);
    // One write even when the row lands where it was and the order stays the same.
    EXPECT_EQ (writes.take(), 1);
    EXPECT_EQ (panel->listBox.getLastRowSelected(), GetParam().selectedAfter);
}

// Taking out the dragged row shifts the boundaries below it up by one. Row 0 dropped on boundary 3
// therefore ends at index 2, while row 3 dropped on boundary 1 ends at index 1. Row 1 dropped on
// boundary 1 or 2 stays where it is. Beside the list, where the index is -1, the row goes to the
// end.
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
    // Real mouse events need a peer, which the panel gets by going onto the desktop as its own
    // window.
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
    waitForDragImageToFade (*panel);
    panel->listBox.selectRow (3);
    // The order is now B C A D. Four pixels above the end of row 0 is its lower half, so the index
    // is 1 and D lands between B and C.
    dragThroughPeer (*panel, rowCentre (3), { panelWidth / 2, listTop + rowHeight - 4 });
    EXPECT_EQ (LibraryTestFolder::namesOf (folder.rowsOnDisk()), "B D C A");
    EXPECT_EQ (panel->listBox.getLastRowSelected(), 1);

    // The fading image is a window of its own, which must go while the display is still open.
    waitForDragImageToFade (*panel);
}

TEST (LibraryPanelReorder, AcceptsOnlyItsOwnRows)
{
    LibraryTestFolder folder;
    const auto panel = makePanel();

    // The description is compared as a whole: one letter more, an empty value or a number is
    // refused.
    EXPECT_TRUE (panel->isInterestedInDragSource (rowDrag (*panel, {}, "AmbisonicsBrowserItem")));
    EXPECT_FALSE (panel->isInterestedInDragSource (rowDrag (*panel, {}, "AmbisonicsBrowserItems")));
    EXPECT_FALSE (panel->isInterestedInDragSource (rowDrag (*panel, {}, juce::var())));
    EXPECT_FALSE (panel->isInterestedInDragSource (rowDrag (*panel, {}, 42)));
    // The panel must hand out the very text it accepts; if the two differed, its own rows could no
    // longer be dropped.
    EXPECT_EQ (panel->getDragSourceDescription ({}).toString(), "AmbisonicsBrowserItem");
}
} // namespace
