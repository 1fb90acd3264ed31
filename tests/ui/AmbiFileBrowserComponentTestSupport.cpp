/*
 * Gives the panel tests a library on disk, a panel of fixed size and probes for messages, file
 * writes and mouse input. LibraryTestFolder swaps the library path setting for its own lifetime,
 * and its helpers reach the file without the panel, so tests can compare both sides. Change
 * messages arrive through the message loop, while file writes are read from the kernel's inotify
 * queue. The mouse helpers feed events to a window's peer, so the window must already be on the
 * desktop.
 */
#include "AmbiFileBrowserComponentTestSupport.h"

#include "Settings.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace
{
juce::PropertiesFile& userSettings()
{
    // The settings file lies under the test program's temporary HOME; each test starts without
    // settings installed.
    if (appProperties().getStorageParameters().applicationName.isEmpty())
        initialiseSettings();

    return *appProperties().getUserSettings();
}
} // namespace

LibraryTestFolder::LibraryTestFolder()
{
    auto& settings = userSettings();
    // Read before useLibraryFolder overwrites it, so that the destructor can put it back. Tests
    // declare the folder ahead of the panel, so the panel is gone by then.
    previousLibraryPath = settings.getValue (SettingsKeys::libraryPath);
    libraryFolder().createDirectory();
    recordingsFolder().createDirectory();
    useLibraryFolder (libraryFolder());
}

LibraryTestFolder::~LibraryTestFolder()
{
    userSettings().setValue (SettingsKeys::libraryPath, previousLibraryPath);
}

void LibraryTestFolder::useLibraryFolder (const juce::File& folder)
{
    userSettings().setValue (SettingsKeys::libraryPath, folder.getFullPathName());
}

// Goes to libraryFolder() even after useLibraryFolder has pointed the setting elsewhere.
void LibraryTestFolder::writeLibrary (const std::vector<AssetLibrary::Row>& rows) const
{
    AssetLibrary library;

    for (const auto& row : rows)
        library.addAsset (row.path, row.filename, row.format);

    ASSERT_TRUE (library.save (libraryFolder().getFullPathName()));
}

// Reads the tree without AssetLibrary's own loading. A file that cannot be opened gives no rows,
// the same as an empty library; a missing property becomes an empty string.
std::vector<AssetLibrary::Row> LibraryTestFolder::rowsOnDisk() const
{
    std::vector<AssetLibrary::Row> rows;
    juce::FileInputStream in (libraryFile());

    if (! in.openedOk())
        return rows;

    const auto tree = juce::ValueTree::readFromStream (in);

    for (const auto& child : tree)
        rows.push_back ({ child[AssetLibrary::pathProperty].toString(),
                          child[AssetLibrary::filenameProperty].toString(),
                          child[AssetLibrary::formatProperty].toString() });

    return rows;
}

juce::File LibraryTestFolder::writeRecording (const juce::String& name,
                                              const juce::String& recMode,
                                              const juce::String& micPosition,
                                              juce::int64 frames,
                                              std::function<float (int, juce::int64)> signal) const
{
    WavFixture fixture;
    // Stereo and Binaural get two channels; any other mode, a misspelt one included, gets four.
    fixture.numChannels = (recMode == "Stereo" || recMode == "Binaural") ? 2 : 4;
    fixture.numFrames = frames;
    fixture.originator = "R5-TX";
    fixture.codingHistory = recorderCodingHistory (recMode, micPosition);
    fixture.signal = signal ? std::move (signal) : fixtureNoise;
    return fixture.writeTo (recordingsFolder().getChildFile (name));
}

juce::File LibraryTestFolder::writeTextFile (const juce::String& name) const
{
    const auto file = recordingsFolder().getChildFile (name);
    EXPECT_TRUE (file.replaceWithText ("These are notes about a recording, not a recording.\n"));
    return file;
}

std::vector<AssetLibrary::Row> LibraryTestFolder::rowsOf (const AmbiFileBrowserComponent& panel)
{
    std::vector<AssetLibrary::Row> rows;

    for (int i = 0; i < panel.library.getNumRows(); ++i)
        rows.push_back ({ panel.library.propertyText (i, AssetLibrary::pathProperty),
                          panel.library.propertyText (i, AssetLibrary::filenameProperty),
                          panel.library.propertyText (i, AssetLibrary::formatProperty) });

    return rows;
}

std::vector<AssetLibrary::Row> LibraryTestFolder::namedRows (const std::vector<juce::String>& formats)
{
    std::vector<AssetLibrary::Row> rows;

    for (size_t i = 0; i < formats.size(); ++i)
    {
        // Index 0 gives A and /nowhere/A.wav, index 2 gives C. Past 26 rows the names leave the
        // alphabet.
        const auto name = juce::String::charToString ((juce::juce_wchar) ('A' + (int) i));
        rows.push_back ({ "/nowhere/" + name + ".wav", name, formats[i] });
    }

    return rows;
}

juce::String LibraryTestFolder::namesOf (const std::vector<AssetLibrary::Row>& rows)
{
    juce::StringArray names;

    for (const auto& row : rows)
        names.add (row.filename);

    return names.joinIntoString (" ");
}

//==============================================================================
namespace libraryPanelTest
{
std::unique_ptr<AmbiFileBrowserComponent> makePanel()
{
    auto panel = std::make_unique<AmbiFileBrowserComponent>();
    panel->setSize (panelWidth, panelHeight);
    return panel;
}

juce::DragAndDropTarget::SourceDetails
    rowDrag (AmbiFileBrowserComponent& panel, juce::Point<int> position, const juce::var& description)
{
    return { description, &panel.listBox, position };
}

// Counts from the top of an unscrolled list: row 2 lies two and a half row heights below listTop.
juce::Point<int> rowCentre (int row)
{
    return { panelWidth / 2, listTop + row * rowHeight + rowHeight / 2 };
}

// A drag can be over while its image is still fading, so the animator has to be idle as well.
void waitForDragImageToFade (const juce::DragAndDropContainer& container)
{
    EXPECT_TRUE (dispatchUntil (
        [&container]
        { return ! container.isDragAndDropActive() && ! juce::Desktop::getInstance().getAnimator().isAnimating(); },
        5000))
        << "the image of the last drag did not go";
}
} // namespace libraryPanelTest

//==============================================================================
ChangeCounter::ChangeCounter (juce::ChangeBroadcaster& source)
    : broadcaster (source)
{
    broadcaster.addChangeListener (this);
}

ChangeCounter::~ChangeCounter()
{
    broadcaster.removeChangeListener (this);
}

int ChangeCounter::take()
{
    // Change messages are delivered asynchronously, so the loop runs before the count is read.
    dispatchMessages();
    const auto delivered = count;
    count = 0;
    return delivered;
}

//==============================================================================
FileWriteCounter::FileWriteCounter (const juce::File& file)
    : name (file.getFileName())
{
    // Non-blocking, so that take() can read until the queue is empty without hanging the test.
    descriptor = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE (descriptor, 0) << "inotify_init1: errno " << errno;

    if (descriptor >= 0)
    {
        // Watches the folder and not the file, because the file may not exist yet and a save that
        // renames a finished file into place would replace the watched one. IN_CLOSE_WRITE catches
        // writing in place, IN_MOVED_TO the rename.
        watch = inotify_add_watch (descriptor,
                                   file.getParentDirectory().getFullPathName().toRawUTF8(),
                                   IN_CLOSE_WRITE | IN_MOVED_TO);
        EXPECT_GE (watch, 0) << file.getParentDirectory().getFullPathName() << ": errno " << errno;
    }
}

FileWriteCounter::~FileWriteCounter()
{
    if (descriptor >= 0)
        close (descriptor);
}

int FileWriteCounter::take()
{
    int writes = 0;
    alignas (inotify_event) char buffer[8192];

    for (;;)
    {
        const auto length = read (descriptor, buffer, sizeof (buffer));

        // An empty queue gives -1 here, as does an invalid descriptor, whose failure the
        // constructor has already recorded.
        if (length <= 0)
            break;

        for (ssize_t offset = 0; offset < length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);

            if (event->len > 0 && name == juce::String::fromUTF8 (event->name))
                ++writes;

            // Events vary in length: the header is followed by len bytes of padded name. For
            // Assets.db that is 16 + 16, so the next event starts 32 bytes on.
            offset += (ssize_t) (sizeof (inotify_event) + event->len);
        }
    }

    return writes;
}

//==============================================================================
namespace
{
void sendMouse (juce::ComponentPeer& peer, juce::Point<int> position, int buttons, juce::int64 time)
{
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                           position.toFloat(),
                           juce::ModifierKeys (buttons),
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation,
                           time);
}
} // namespace

void clickThroughPeer (juce::Component& window, juce::Point<int> position, bool rightButton)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto button = rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    const auto now = juce::Time::currentTimeMillis();
    // The first event has no button down and brings the pointer to the position before the press.
    // No messages are dispatched here, so the caller can check the click's result before the loop
    // runs.
    sendMouse (*peer, position, 0, now);
    sendMouse (*peer, position, button, now + 10);
    sendMouse (*peer, position, 0, now + 20);
}

void dragThroughPeer (juce::Component& window, juce::Point<int> from, juce::Point<int> to)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    constexpr int steps = 12;
    const auto button = juce::ModifierKeys::leftButtonModifier;
    auto time = juce::Time::currentTimeMillis();
    sendMouse (*peer, from, 0, time);
    sendMouse (*peer, from, button, time += 10);

    for (int step = 1; step <= steps; ++step)
    {
        // Multiplying before dividing makes the last step land exactly on the target: over 100
        // pixels, step 1 is at 8 and step 12 at 100.
        const auto where = from + (to - from) * step / steps;
        sendMouse (*peer, where, button, time += 30);
        // The loop runs between moves so that work posted by the drag is handled before the
        // pointer goes on.
        dispatchMessages (5);
    }

    sendMouse (*peer, to, 0, time += 10);
    dispatchMessages (20);
}
