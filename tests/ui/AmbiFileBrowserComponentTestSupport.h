#pragma once

#include "UiTestSupport.h"
#include "WavFixture.h"
#include "library/AssetLibrary.h"
#include "panels/AmbiFileBrowserComponent.h"

#include <memory>
#include <vector>

/** The panel as the main window of 800 x 600 places it, and what the panel tests share. */
namespace libraryPanelTest
{
inline const juce::Colour panelColour (0xff313840);
inline const juce::Colour listAreaColour (0xff202428);
inline const juce::Colour selectionColour (0xff5c7a91);

inline constexpr int panelWidth = 280;
inline constexpr int panelHeight = 512; // the window's 600 less 88
inline constexpr int listTop = 32;
inline constexpr int rowHeight = AmbiFileBrowserComponent::rowHeight;

inline const juce::String aFormat ("Ambisonics A");

/** A panel at its size in the main window, on the library of the current "libraryPath". */
std::unique_ptr<AmbiFileBrowserComponent> makePanel();

/** What the framework hands the panel while one of its rows is dragged at the position. */
juce::DragAndDropTarget::SourceDetails
    rowDrag (AmbiFileBrowserComponent& panel,
             juce::Point<int> position,
             const juce::var& description = AmbiFileBrowserComponent::rowDragDescription);

/** The centre of a row in the panel's coordinates, for a list that is not scrolled. */
juce::Point<int> rowCentre (int row);

/** Runs the message loop until the image of the container's finished drag has faded out and gone:
    the framework starts no drag while it is there (it goes at the image's next timer tick after
    the fade, later still on a loaded machine), and it is a window of its own that must go while
    the display is still open. Fails the test when it is still there after five seconds. */
void waitForDragImageToFade (const juce::DragAndDropContainer& container);
} // namespace libraryPanelTest

/** A library folder of the test's own, named by the "libraryPath" setting while the object lives
    (the settings themselves lie under the temporary HOME of the test program), with the theme
    installed. Recordings are written into a separate folder. [message thread] */
class LibraryTestFolder
{
public:
    LibraryTestFolder();
    ~LibraryTestFolder();

    juce::File libraryFile() const { return libraryFolder().getChildFile (AssetLibrary::fileName); }
    juce::File libraryFolder() const { return root.file ("library"); }
    juce::File recordingsFolder() const { return root.file ("recordings"); }

    /** Points "libraryPath" at another folder. */
    void useLibraryFolder (const juce::File& folder);

    /** Writes a library file of these rows (path, filename, format) before a panel loads it. */
    void writeLibrary (const std::vector<AssetLibrary::Row>& rows) const;

    /** The rows of the library file as it is on disk now. */
    std::vector<AssetLibrary::Row> rowsOnDisk() const;

    /** A recorder file of the given recording mode ("Ambisonics A", "FuMa", "Stereo", ...) and
        microphone position, four channels unless the mode is a two-channel one. */
    juce::File writeRecording (const juce::String& name,
                               const juce::String& recMode,
                               const juce::String& micPosition = "Upright",
                               juce::int64 frames = 480,
                               std::function<float (int, juce::int64)> signal = {}) const;

    /** A file named like a recording that holds text. */
    juce::File writeTextFile (const juce::String& name) const;

    /** The rows of a panel, as it shows them. */
    static std::vector<AssetLibrary::Row> rowsOf (const AmbiFileBrowserComponent& panel);

    /** Rows named "A", "B", ... with the given formats and paths in a folder that does not exist. */
    static std::vector<AssetLibrary::Row> namedRows (const std::vector<juce::String>& formats);

    /** The filenames of rows, joined: "A B C". */
    static juce::String namesOf (const std::vector<AssetLibrary::Row>& rows);

private:
    TemporaryFolder root;
    ScopedTheme theme;
    juce::String previousLibraryPath;
};

/** Counts the change messages a broadcaster delivers. [message thread] */
class ChangeCounter : public juce::ChangeListener
{
public:
    explicit ChangeCounter (juce::ChangeBroadcaster& source);
    ~ChangeCounter() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    /** Delivers what is pending, then returns the count so far and starts again from zero. */
    int take();

private:
    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

/** Counts the times a file is written anew in its folder (closed after writing, or moved into
    place), through the kernel's file notifications. Created before the writes it counts.
    [message thread] */
class FileWriteCounter
{
public:
    explicit FileWriteCounter (const juce::File& file);
    ~FileWriteCounter();

    /** The writes noticed since construction or the last call. */
    int take();

private:
    int descriptor = -1;
    int watch = -1;
    juce::String name;
};

/** What a right or left mouse click does, sent to a window through its peer as the windowing
    system would. [message thread, with a display] */
void clickThroughPeer (juce::Component& window, juce::Point<int> position, bool rightButton);

/** A drag with the left button from one point to another in steps, sent through the window's peer,
    with the messages of each step delivered. [message thread, with a display] */
void dragThroughPeer (juce::Component& window, juce::Point<int> from, juce::Point<int> to);
