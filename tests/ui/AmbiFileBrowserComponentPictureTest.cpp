/*
 * Paints the panel into images and checks single pixels, pixel counts in regions and the bounds of
 * its controls. The fixture supplies a panel with three rows, the first of them A-format; the
 * tests then change its selection or call its drag callbacks and take a fresh picture after a
 * change. Text is checked by counting pixels that differ from the background, while areas, lines
 * and outlines are checked at exact coordinates. Some pictures are also handed to writeSnapshot
 * under a name.
 */
#include "AmbiFileBrowserComponentTestSupport.h"

namespace
{
using namespace libraryPanelTest;

//==============================================================================
class LibraryPanelPicture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The library must be in place before the panel is built, as the panel loads it then. The
        // long first name tests the column's limit, and the formats provide one row with the
        // convert button and others without it.
        folder.writeLibrary ({ { "/nowhere/a.wav", "Morning chorus by the lake", aFormat },
                               { "/nowhere/b.wav", "Harbour", "FuMa" },
                               { "/nowhere/c.wav", "Rain on the roof", "Binaural" } });
        panel = makePanel();
    }

    // Declared before the panel, so it is destroyed after it.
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
    // These two points lie on either side of the dark area's lower edge at panelHeight - 64: 60
    // above the bottom is panel ground, 66 above it is still dark.
    EXPECT_TRUE (pixelIs (image, panelWidth - 4, panelHeight - 60, panelColour));
    EXPECT_TRUE (pixelIs (image, panelWidth - 4, panelHeight - 66, listAreaColour));
    EXPECT_TRUE (pixelIs (image, panelWidth - 4, listTop + 4 * rowHeight + 10, listAreaColour));

    // Row 0 is selected: filled across the whole width; row 1 is not.
    EXPECT_TRUE (pixelIs (image, 2, listTop + 2, selectionColour));
    // The last pixel line of row 0 still has the fill, and two lines further down, inside row 1,
    // it is gone.
    EXPECT_TRUE (pixelIs (image, panelWidth - 2, listTop + rowHeight - 1, selectionColour));
    EXPECT_TRUE (pixelIs (image, panelWidth - 2, listTop + rowHeight + 1, listAreaColour));

    // The header's words and each row's two columns hold text; a long name stops at its column.
    EXPECT_GT (countPixelsDifferentFrom (image, { 29, 0, 128, listTop }, panelColour), 20);
    EXPECT_GT (countPixelsDifferentFrom (image, { 158, 0, 100, listTop }, panelColour), 20);
    EXPECT_GT (countPixelsDifferentFrom (image, { 24, listTop + rowHeight, 128, rowHeight }, listAreaColour), 20);
    EXPECT_GT (countPixelsDifferentFrom (image, { 158, listTop + rowHeight, 100, rowHeight }, listAreaColour), 20);
    // The name column covers x from 24 to 151 and the format column starts at 158. The gap between
    // must hold nothing but the row's fill, although the first name is a long one.
    EXPECT_EQ (countPixelsDifferentFrom (image, { 152, listTop, 5, rowHeight }, selectionColour), 0);
    // Covers the left margin of rows 1 and 2 and of the empty space below them, where a third row
    // would be.
    EXPECT_EQ (countPixelsDifferentFrom (image, { 0, listTop + rowHeight, 22, 3 * rowHeight }, listAreaColour), 0);

    // The selected row's text is white, the others' grey.
    EXPECT_GT (countPixelsDifferentFrom (image, { 24, listTop, 128, rowHeight }, juce::Colours::white, 40), 0);
    // Counts nearly white pixels in the name column. The tolerance of 24 lets softened glyph edges
    // count but must stay small enough to leave out the grey of unselected rows, for which the
    // count has to be 0.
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
    // Row 1 is FuMa, so the button's whole rectangle must be back to plain ground, with no pixel
    // left of it.
    EXPECT_EQ (countPixelsDifferentFrom (withoutConvert, panel->convertButton.getBounds(), panelColour), 0);
    EXPECT_TRUE (pixelIs (withoutConvert, 2, listTop + rowHeight + 2, selectionColour));
}

TEST_F (LibraryPanelPicture, InsertionLineAtTheBoundaryOfTheDrag)
{
    // Returns the y positions that show the insertion line, probed in a column near the right edge
    // where no text is expected. The second condition keeps the background out should the
    // tolerance of isNear ever cover both colours.
    const auto lineRows = [&] (const juce::Image& image)
    {
        juce::Array<int> rows;
        for (int y = listTop; y < listTop + 4 * rowHeight; ++y)
            if (isNear (image.getPixelAt (panelWidth - 2, y), selectionColour)
                && ! isNear (image.getPixelAt (panelWidth - 2, y), listAreaColour))
                rows.add (y);
        return rows;
    };

    // The fill of a selected row reaches the probed column in the same colour and would be counted
    // as part of the line.
    panel->listBox.deselectAllRows();

    panel->itemDragEnter (rowDrag (*panel, { 10, listTop + 2 * rowHeight + 3 }));
    ASSERT_EQ (panel->insertIndex, 2);
    const auto atTwo = snapshotOf (*panel);
    writeSnapshot (atTwo, "library-panel-insertion-line");
    // The line is two pixels thick and sits just above its boundary, on the last lines but one of
    // row 1: offsets -3 and -2 from boundary 2.
    EXPECT_EQ (lineRows (atTwo), juce::Array<int> ({ listTop + 2 * rowHeight - 3, listTop + 2 * rowHeight - 2 }));

    panel->itemDragMove (rowDrag (*panel, { 10, listTop + 4 }));
    ASSERT_EQ (panel->insertIndex, 0);
    // Above boundary 0 there is no room inside the list, so the line moves down to its first two
    // pixel lines.
    EXPECT_EQ (lineRows (snapshotOf (*panel)), juce::Array<int> ({ listTop, listTop + 1 }));

    // One row height below the last of three rows, so the boundary is held at 3 and the line is
    // drawn at the foot of row 2.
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

    // Two points on each side, at depths 0 and 1, cover both pixels of the outline's thickness.
    for (const auto& edge : { juce::Point<int> (0, 200),
                              juce::Point<int> (1, 200),
                              juce::Point<int> (panelWidth - 1, 200),
                              juce::Point<int> (panelWidth - 2, 200),
                              juce::Point<int> (140, 0),
                              juce::Point<int> (140, 1),
                              juce::Point<int> (140, panelHeight - 1),
                              juce::Point<int> (140, panelHeight - 2) })
        EXPECT_TRUE (pixelIs (image, edge.x, edge.y, selectionColour));

    // One pixel further in, the normal ground must show again, so the outline is exactly two
    // pixels wide and fills nothing.
    EXPECT_TRUE (pixelIs (image, 2, 200, listAreaColour));
    EXPECT_TRUE (pixelIs (image, 140, panelHeight - 3, panelColour));

    panel->fileDragExit ({ "/x.wav" });
    EXPECT_TRUE (pixelIs (snapshotOf (*panel), 0, 200, listAreaColour));
}
} // namespace
