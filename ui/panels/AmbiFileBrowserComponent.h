#pragma once

#include "controls/QVImageButton.h"
#include "dialogs/ConversionFlow.h"
#include "library/AssetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The library panel: the list of the user's recordings (NAME and FORMAT), an add button, a convert
    button shown only for an A-format row, a row menu on the right mouse button, removal with the
    delete key, files dropped from the file manager, and rows reordered by dragging them.

    It owns the library and its file "Assets.db" in the folder of the "libraryPath" setting, and
    runs the conversion of the selected recording to a B-format file. It is a change broadcaster:
    its owner listens and opens the recording of the selected row (getSelectedFile) on each change
    message. The panel is its own drag-and-drop container, so the drags its list starts are run by
    the panel.

    Threads: [message thread], every member. The drag flags and insertIndex are written and read
    by the drag callbacks and by painting, all on the message thread. */
class AmbiFileBrowserComponent
    : public juce::Component
    , public juce::ListBoxModel
    , public juce::DragAndDropTarget
    , public juce::DragAndDropContainer
    , public juce::FileDragAndDropTarget
    , public juce::ChangeBroadcaster
{
public:
    /** The description that rows dragged inside the list carry. */
    static constexpr const char* rowDragDescription = "AmbisonicsBrowserItem";

    static constexpr int rowHeight = 28;

    /** Item identifiers of the row menu; its third item is the File Info command. */
    static constexpr int removeItemId = 1;
    static constexpr int convertItemId = 3;

    /** Loads the library from the "libraryPath" folder (creating an empty one there when it has
        none) and selects the first row when there is one. The settings must be in place. */
    AmbiFileBrowserComponent();

    /** Neither saves nor notifies. */
    ~AmbiFileBrowserComponent() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;

    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;

    bool isInterestedInDragSource (const SourceDetails& dragSourceDetails) override;
    void itemDragEnter (const SourceDetails& dragSourceDetails) override;
    void itemDragMove (const SourceDetails& dragSourceDetails) override;
    void itemDragExit (const SourceDetails& dragSourceDetails) override;
    void itemDropped (const SourceDetails& dragSourceDetails) override;

    //==============================================================================
    /** The file named by the selected row's "path", made absolute; the empty File when no row is
        selected or the path is empty. */
    juce::File getSelectedFile() const;

    /** Writes the whole library into "Assets.db" of the current "libraryPath" folder. */
    void saveLibrary();

    /** Appends one row; saves nothing and leaves the list as it is. */
    void addAsset (const juce::String& path, const juce::String& filename, const juce::String& format);

    /** True when the selected row's "format" is "Ambisonics A". */
    bool isSelectedFileConvertible() const;

    /** Converts the selected recording into a new B-format file through `conversion`. The new
        file is not added: the library and its selection stay as they were. A selected recording
        that is not there sends a change message, so that the owner shows it missing. */
    void convertToBFormat();

    /** Replaces the library with the one in the current "libraryPath" folder (created empty there
        when it has none), selects its first row and sends a change message. From then on every
        save goes to that folder. */
    void reloadLibrary();

    /** The add button's action: asks for recordings and adds each accepted one on its own. */
    void addFilesFromChooser();

    /** The row menu as it would open now, with the panel's look-and-feel. */
    juce::PopupMenu createRowMenu();

    /** What the row menu does with the item chosen (0 when it was dismissed). */
    void rowMenuItemChosen (int result);

    /** The row boundary nearest to a point in the panel's coordinates: 0 before the first row, n
        after the last of n rows; -1 when the point lies outside the list's width. */
    int insertIndexAt (juce::Point<int> positionInPanel) const;

    //==============================================================================
    // The interactive steps, replaceable so that they can be answered without a person. Each
    // defaults to the real dialog.

    /** The open chooser for several recordings; an empty array when the user cancels. */
    std::function<juce::Array<juce::File>()> askFilesToAdd;

    /** The conversion's dialogs and job, with their replaceable steps. */
    ConversionFlow conversion;

    //==============================================================================
    bool itemDragOver = false; // a row of this list is being dragged over the panel
    bool fileDragOver = false; // files that the panel accepts are being dragged over it
    int insertIndex = -1; // while a row is dragged: the boundary where it would go, else -1

    /** The list, which leaves Return to the window: it moves the play position to the start
        wherever the focus is (the player view listens for it), and a row has no use for it. */
    struct LibraryListBox : juce::ListBox
    {
        bool keyPressed (const juce::KeyPress& key) override;
    };

    LibraryListBox listBox;
    AssetLibrary library;
    QVImageButton addButton;
    QVImageButton convertButton;

private:
    int selectedRow() const;
    void forgetRefusedDrag (const juce::StringArray& files);
    juce::String libraryFolder() const;
    void showConvertButtonForSelection();
    void showLastRowSelected();
    bool addRecording (const juce::File& file);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmbiFileBrowserComponent)
};
