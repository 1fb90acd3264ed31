#include "panels/AmbiFileBrowserComponent.h"

#include "BinaryData.h"
#include "Settings.h"
#include "commands/Commands.h"
#include "dialogs/ConversionFlow.h"
#include "theme/Fonts.h"
#include "theme/ThemeColours.h"

#include <cstring>

namespace
{
const juce::Colour panelColour = ThemeColours::panel;
const juce::Colour listAreaColour = ThemeColours::field;
const juce::Colour textColour = ThemeColours::panelText;
const juce::Colour selectionColour = ThemeColours::accent;
const juce::Colour selectedTextColour = ThemeColours::text;

// The header above the list, and the dark area that holds the list and the add button.
constexpr int headerHeight = 32;
constexpr int listAreaBelowHeader = 96; // the dark area ends this far above the panel's bottom
constexpr int listBelowHeader = 144; // the list ends 112 pixels above the panel's bottom
constexpr float headerFontSize = 14.0f;
const juce::Rectangle<int> nameHeaderArea (29, 0, 128, headerHeight);
const juce::Rectangle<int> formatHeaderArea (158, 0, 100, headerHeight);

// The two columns of a row.
const juce::Rectangle<int> nameColumn (24, 0, 128, AmbiFileBrowserComponent::rowHeight);
const juce::Rectangle<int> formatColumn (158, 0, 100, AmbiFileBrowserComponent::rowHeight);

// The insertion line while a row is dragged, and the outline while files are dragged.
constexpr int insertionLineThickness = 2;
constexpr int insertionLineAboveBottom = 3;
constexpr float dropOutlineThickness = 2.0f;

// The buttons below the list.
constexpr int buttonLeft = 16;
constexpr int addButtonGap = 8;
constexpr int addButtonWidth = 108;
constexpr int convertButtonGap = 32;
constexpr int convertButtonWidth = 210;
constexpr int buttonHeight = 28;

constexpr const char* recordingPattern = "*.wav;";
constexpr const char* recordingExtension = "wav";

juce::Image picture (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

/** A path as the file manager or a library row gives it, made absolute; empty stays empty. */
juce::File absoluteFile (const juce::String& path)
{
    // Without this test an empty path would name the working directory itself. A path that is
    // already absolute passes through getChildFile unchanged.
    if (path.isEmpty())
        return {};

    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** A dropped file. The framework takes "file://" off a dropped address, so an address with the
    host named, "file://localhost/path" (RFC 8089, as some file managers send it), arrives as
    "localhost/path": that is the absolute path "/path". */
juce::File droppedFile (const juce::String& path)
{
    constexpr const char* localHost = "localhost/";

    if (path.startsWithIgnoreCase (localHost))
        return juce::File ("/" + path.substring ((int) std::strlen (localHost)));

    return absoluteFile (path);
}

juce::Array<juce::File> chooseRecordingsToAdd()
{
    juce::FileChooser chooser (juce::translate ("Select a file"), juce::File(), recordingPattern, true);

    if (chooser.browseForMultipleFilesToOpen())
        return chooser.getResults();

    // Cancelling gives an empty list, so the caller's loop has nothing to add.
    return {};
}

} // namespace

//==============================================================================
AmbiFileBrowserComponent::AmbiFileBrowserComponent()
    : askFilesToAdd (chooseRecordingsToAdd)
{
    library.load (libraryFolder());

    addButton.setImages (picture (BinaryData::addFilesNormal_png, BinaryData::addFilesNormal_pngSize),
                         picture (BinaryData::addFilesOver_png, BinaryData::addFilesOver_pngSize),
                         picture (BinaryData::addFilesDown_png, BinaryData::addFilesDown_pngSize),
                         picture (BinaryData::addFilesDisabled_png, BinaryData::addFilesDisabled_pngSize));
    addButton.onClick = [this] { addFilesFromChooser(); };
    addAndMakeVisible (addButton);

    // The convert button has no picture of its own for the disabled state.
    const auto convertNormal = picture (BinaryData::convertNormal_png, BinaryData::convertNormal_pngSize);
    convertButton.setImages (convertNormal,
                             picture (BinaryData::convertOver_png, BinaryData::convertOver_pngSize),
                             picture (BinaryData::convertDown_png, BinaryData::convertDown_pngSize),
                             convertNormal);
    convertButton.onClick = [this] { convertToBFormat(); };
    addChildComponent (convertButton);

    listBox.setRowHeight (rowHeight);
    listBox.updateContent();
    listBox.setModel (this);
    listBox.selectRow (0);
    addAndMakeVisible (listBox);
}

AmbiFileBrowserComponent::~AmbiFileBrowserComponent()
{
    // The list goes after the library: it must not ask a half-destroyed panel for its rows.
    listBox.setModel (nullptr);
}

//==============================================================================
void AmbiFileBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);

    g.setColour (listAreaColour);
    // The area starts 32 pixels down and is 96 less than the panel's height. In a panel 600 high
    // it runs from 32 to 536, which leaves 64 pixels below it for the convert button.
    g.fillRect (0, headerHeight, getWidth(), getHeight() - listAreaBelowHeader);

    g.setFont (makeFont (juce::Font::bold, headerFontSize));
    g.setColour (textColour);
    g.drawText (juce::translate ("NAME"), nameHeaderArea, juce::Justification::centredLeft, false);
    g.drawText (juce::translate ("FORMAT"), formatHeaderArea, juce::Justification::centredLeft, false);
}

// The list covers most of the panel, so an outline drawn in paint would be hidden beneath it; this
// runs after the children have been drawn.
void AmbiFileBrowserComponent::paintOverChildren (juce::Graphics& g)
{
    if (! fileDragOver)
        return;

    g.setColour (selectionColour);
    g.drawRect (getLocalBounds().toFloat(), dropOutlineThickness);
}

void AmbiFileBrowserComponent::resized()
{
    // Everything hangs from the list's bottom edge. In a panel 600 high the list runs from 32 to
    // 488, the add button from 496 to 524 and the convert button from 556 to 584.
    listBox.setBounds (0, headerHeight, getWidth(), getHeight() - listBelowHeader);
    addButton.setBounds (buttonLeft, listBox.getBottom() + addButtonGap, addButtonWidth, buttonHeight);
    convertButton.setBounds (buttonLeft, addButton.getBottom() + convertButtonGap, convertButtonWidth, buttonHeight);
}

//==============================================================================
int AmbiFileBrowserComponent::getNumRows()
{
    return library.getNumRows();
}

void AmbiFileBrowserComponent::paintListBoxItem (int rowNumber,
                                                 juce::Graphics& g,
                                                 int width,
                                                 int height,
                                                 bool rowIsSelected)
{
    // A row number that the library no longer has, as can happen between a removal and the list's
    // update, draws nothing.
    if (! juce::isPositiveAndBelow (rowNumber, getNumRows()))
        return;

    if (rowIsSelected)
        g.fillAll (selectionColour);

    g.setFont (makeLabelFont (juce::Font::plain));
    g.setColour (rowIsSelected ? selectedTextColour : textColour);
    g.drawText (library.propertyText (rowNumber, AssetLibrary::filenameProperty),
                nameColumn,
                juce::Justification::centredLeft,
                true);
    g.drawText (library.propertyText (rowNumber, AssetLibrary::formatProperty),
                formatColumn,
                juce::Justification::centredLeft,
                true);

    if (! itemDragOver)
        return;

    // The line marks the boundary at insertIndex: the bottom of the row above it, or the top of
    // the first row.
    g.setColour (selectionColour);

    // With three rows, boundary 2 is drawn at the bottom of row 1 and boundary 3 at the bottom of
    // row 2. An index of -1 matches neither test, so no line appears while the pointer is beside
    // the list.
    if (insertIndex - 1 == rowNumber)
        g.fillRect (0, height - insertionLineAboveBottom, width, insertionLineThickness);
    else if (insertIndex == 0 && rowNumber == 0)
        g.fillRect (0, 0, width, insertionLineThickness);
}

void AmbiFileBrowserComponent::listBoxItemClicked (int, const juce::MouseEvent& event)
{
    // The framework has already selected the clicked row.
    if (! event.mods.isPopupMenu())
        return;

    // The menu returns at once and answers later, when the panel may be gone, so the callback
    // holds a safe pointer and not a plain this.
    const juce::Component::SafePointer<AmbiFileBrowserComponent> panel (this);
    createRowMenu().showMenuAsync (juce::PopupMenu::Options(),
                                   [panel] (int result)
                                   {
                                       if (panel != nullptr)
                                           panel->rowMenuItemChosen (result);
                                   });
}

// Serves both the delete key and the menu's remove item. The index is checked before the removal,
// because afterwards the row count has changed. With three rows, removing row 2 leaves two, and
// jmin (2, 1) selects row 1; removing row 0 selects the new row 0.
void AmbiFileBrowserComponent::deleteKeyPressed (int lastRowSelected)
{
    const bool removes = juce::isPositiveAndBelow (lastRowSelected, getNumRows());

    library.removeAsset (lastRowSelected);
    saveLibrary();
    listBox.updateContent();

    // The row that took the removed one's place, or the new last row, so that a selection remains
    // while there are rows.
    if (removes && getNumRows() > 0)
        listBox.selectRow (juce::jmin (lastRowSelected, getNumRows() - 1));

    // Done here as well as in selectedRowsChanged: when the same index stays selected, the list
    // box reports no change although another recording now stands in that row.
    showConvertButtonForSelection();
    listBox.repaint();
    sendChangeMessage();
}

void AmbiFileBrowserComponent::selectedRowsChanged (int)
{
    // The message is delivered later on the message thread, so listeners run after the button
    // below has been updated.
    sendChangeMessage();
    showConvertButtonForSelection();
}

juce::var AmbiFileBrowserComponent::getDragSourceDescription (const juce::SparseSet<int>&)
{
    // A description that is not void makes the rows draggable, and isInterestedInDragSource
    // recognises them by this same value.
    return rowDragDescription;
}

//==============================================================================
bool AmbiFileBrowserComponent::LibraryListBox::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::returnKey))
        return false;

    return juce::ListBox::keyPressed (key);
}

//==============================================================================
bool AmbiFileBrowserComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
    {
        if (! droppedFile (path).hasFileExtension (recordingExtension))
        {
            forgetRefusedDrag (files);
            return false;
        }
    }

    return true;
}

void AmbiFileBrowserComponent::forgetRefusedDrag (const juce::StringArray& files)
{
    // The window's peer remembers the component under the pointer and asks again only when that
    // changes; it forgets it when a drag leaves the window or a drop finds a target, but not when
    // a refused drag is dropped. The next drag over the same place would then never be offered to
    // the panel. So a refused drag is forgotten at once, and every drag that reaches the panel is
    // asked as a first one.
    if (auto* peer = getPeer())
    {
        juce::ComponentPeer::DragInfo outside;
        outside.files = files;
        peer->handleDragExit (outside);
    }
}

void AmbiFileBrowserComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    fileDragOver = true;
    repaint();
}

void AmbiFileBrowserComponent::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
    repaint();
}

void AmbiFileBrowserComponent::fileDragMove (const juce::StringArray&, int, int) {}

void AmbiFileBrowserComponent::filesDropped (const juce::StringArray& files, int, int)
{
    bool added = false;

    for (const auto& path : files)
    {
        const auto file = droppedFile (path);

        if (file.hasFileExtension (recordingExtension))
            added = addRecording (file) || added;
    }

    fileDragOver = false;

    // One save for the whole drop, and none when nothing of it was accepted.
    if (added)
    {
        saveLibrary();
        showLastRowSelected();
    }

    repaint();
}

//==============================================================================
bool AmbiFileBrowserComponent::isInterestedInDragSource (const SourceDetails& dragSourceDetails)
{
    // Drags that began elsewhere are ignored; the drop code relies on this, since it takes the
    // selected row as the dragged one.
    return dragSourceDetails.description.toString() == rowDragDescription;
}

void AmbiFileBrowserComponent::itemDragEnter (const SourceDetails& dragSourceDetails)
{
    itemDragOver = true;
    insertIndex = insertIndexAt (dragSourceDetails.localPosition);
    repaint();
}

void AmbiFileBrowserComponent::itemDragMove (const SourceDetails& dragSourceDetails)
{
    const auto index = insertIndexAt (dragSourceDetails.localPosition);

    // The pointer moves far more often than the boundary changes, so the panel is redrawn just for
    // a new boundary.
    if (index == insertIndex)
        return;

    insertIndex = index;
    repaint();
}

void AmbiFileBrowserComponent::itemDragExit (const SourceDetails&)
{
    itemDragOver = false;
    insertIndex = -1;
    repaint();
}

void AmbiFileBrowserComponent::itemDropped (const SourceDetails&)
{
    // The boundary is counted with the dragged row still in place, so a row that moves down ends
    // one lower than the boundary's number. Row 0 dropped at boundary 3 goes to row 2, while row 3
    // dropped at boundary 1 goes to row 1. Row 1 dropped at boundary 1 or 2 gives target 1 and
    // stays where it is.
    const auto dragged = selectedRow();
    const auto target = dragged < insertIndex ? insertIndex - 1 : insertIndex;
    auto landed = target;

    if (dragged != target && juce::isPositiveAndBelow (dragged, getNumRows()))
    {
        library.moveAsset (dragged, target);

        // A boundary outside the rows puts the row last; it stays selected where it went.
        if (! juce::isPositiveAndBelow (target, getNumRows()))
            landed = getNumRows() - 1;
    }

    // Reset after the target has been worked out from insertIndex, and before the repaint, so that
    // the insertion line disappears.
    itemDragOver = false;
    insertIndex = -1;

    saveLibrary();
    listBox.updateContent();
    listBox.selectRow (landed);
    repaint();
}

int AmbiFileBrowserComponent::insertIndexAt (juce::Point<int> positionInPanel) const
{
    // Beside the list there is no boundary, and -1 says so.
    if (positionInPanel.x < 0 || positionInPanel.x >= listBox.getWidth())
        return -1;

    const auto* viewport = listBox.getViewport();
    // Turns the panel's y into one inside the visible part of the list; the scroll offset added
    // below makes it a position among all the rows.
    const auto yInViewport = positionInPanel.y - listBox.getY() - viewport->getY();
    // Adding half a row rounds to the nearest boundary. If rows were 20 pixels high, a pointer 29
    // pixels into them would give (29 + 10) / 20 = 1, and one at 30 would give 2.
    const auto index = (viewport->getViewPositionY() + yInViewport + rowHeight / 2) / rowHeight;
    // The row count itself is a valid result: it is the boundary after the last row.
    return juce::jlimit (0, library.getNumRows(), index);
}

//==============================================================================
juce::File AmbiFileBrowserComponent::getSelectedFile() const
{
    return absoluteFile (library.propertyText (selectedRow(), AssetLibrary::pathProperty));
}

void AmbiFileBrowserComponent::saveLibrary()
{
    // The folder is read from the settings at each save, so a changed library folder takes effect
    // without being passed in.
    library.save (libraryFolder());
}

void AmbiFileBrowserComponent::addAsset (const juce::String& path,
                                         const juce::String& filename,
                                         const juce::String& format)
{
    library.addAsset (path, filename, format);
}

bool AmbiFileBrowserComponent::isSelectedFileConvertible() const
{
    return library.isConvertible (selectedRow());
}

void AmbiFileBrowserComponent::reloadLibrary()
{
    library.load (libraryFolder());
    listBox.updateContent();
    listBox.selectRow (0);
    // Row 0 may have been selected before the load as well, and the list box then reports no
    // change, so the button and the owner are told directly.
    showConvertButtonForSelection();
    listBox.repaint();
    sendChangeMessage();
}

void AmbiFileBrowserComponent::addFilesFromChooser()
{
    const juce::Component::SafePointer<AmbiFileBrowserComponent> panel (this);
    // An empty function counts as a cancelled chooser. The result is a local copy, and the pointer
    // is tested before the loop touches the panel.
    const auto files = askFilesToAdd != nullptr ? askFilesToAdd() : juce::Array<juce::File>();

    if (panel == nullptr)
        return;

    // Each accepted file is saved and selected on its own.
    for (const auto& file : files)
    {
        if (addRecording (file))
        {
            saveLibrary();
            showLastRowSelected();
        }
    }
}

juce::PopupMenu AmbiFileBrowserComponent::createRowMenu()
{
    const auto convertible = isSelectedFileConvertible();

    juce::PopupMenu menu;
    menu.addItem (removeItemId, juce::translate ("Remove from list"), true);
    // The command manager supplies this item's state and carries it out, so it needs no number of
    // its own.
    menu.addCommandItem (&commandManagerInstance(), CommandIDs::fileInfo, juce::translate ("File Info"));
    menu.addItem (convertItemId, juce::translate ("Convert to Ambisonics B..."), convertible);
    // The menu opens in a window outside the panel and would not inherit its look, so the look is
    // handed over.
    menu.setLookAndFeel (&getLookAndFeel());
    return menu;
}

void AmbiFileBrowserComponent::rowMenuItemChosen (int result)
{
    // The File Info item is carried out by the command manager itself.
    if (result == removeItemId)
        deleteKeyPressed (selectedRow());
    else if (result == convertItemId)
        convertToBFormat();
}

//==============================================================================
void AmbiFileBrowserComponent::convertToBFormat()
{
    // The flow's dialogs run modal loops, and a quit meanwhile deletes this panel.
    const juce::Component::SafePointer<AmbiFileBrowserComponent> panel (this);
    const auto outcome = conversion.run (getSelectedFile());

    if (panel == nullptr)
        return;

    // The new file is not added: the library stays as it was, as does its selection.
    if (outcome.result == ConversionFlow::Result::sourceMissing)
        sendChangeMessage(); // the owner shows that the file is missing
}

//==============================================================================
int AmbiFileBrowserComponent::selectedRow() const
{
    // Gives -1 when nothing is selected, so callers that use it as an index must check it, as
    // itemDropped does.
    return listBox.getLastRowSelected();
}

juce::String AmbiFileBrowserComponent::libraryFolder() const
{
    return appProperties().getUserSettings()->getValue (SettingsKeys::libraryPath);
}

void AmbiFileBrowserComponent::showConvertButtonForSelection()
{
    // Hidden and not greyed out when the selected recording cannot be converted. Called wherever
    // the selected row or its content may have changed.
    convertButton.setVisible (isSelectedFileConvertible());
}

void AmbiFileBrowserComponent::showLastRowSelected()
{
    // The list box must learn the new row count first; with the old one it would not accept the
    // added row as a selection.
    listBox.updateContent();

    const auto last = getNumRows() - 1;
    listBox.scrollToEnsureRowIsOnscreen (last);
    // Selecting the new row runs selectedRowsChanged, which updates the convert button and tells
    // the owner, so callers need not do either.
    listBox.selectRow (last);
}

bool AmbiFileBrowserComponent::addRecording (const juce::File& file)
{
    // A file that is missing, a folder, gone before it could be opened, or refused by the WAV
    // reader is skipped without a message.
    const auto row = AssetLibrary::describeFile (file);

    if (! row.has_value())
        return false;

    // Takes the path, name and format from the description just read. The caller saves afterwards,
    // which lets a drop of several files share one save.
    addAsset (row->path, row->filename, row->format);
    return true;
}
