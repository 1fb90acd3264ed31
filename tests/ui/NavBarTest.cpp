/*
 * Tests the navigation bar by running a real NavBarComponent and examining both the picture it
 * paints and the state it reports. The layout and picture tests paint the bar into an image and
 * compare its pixels with expected rectangles or separately drawn pictures. The mode tests click
 * or toggle the four radio buttons, then read the mode and the change messages; posted clicks and
 * messages arrive through the message queue, so it is pumped before they are checked. Most device
 * tests put a manager with fake devices under the bar, build the output menu and pass an item
 * number as a menu pick would.
 */
#include "BinaryData.h"
#include "FakeAudioDevices.h"
#include "UiTestSupport.h"
#include "panels/NavBarComponent.h"

#include <atomic>
#include <set>
#include <thread>

namespace
{
const juce::Colour barColour (0xff313840);

// Counts change callbacks. A juce::ChangeBroadcaster delivers them on the message thread and folds
// sends that are still waiting into one, so a test must dispatch messages after each action to
// have it counted separately.
class ChangeCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

/** A device manager on fake devices, opened as the main component opens it: no inputs, six
    outputs, the default device. */
struct FakeDevices
{
    explicit FakeDevices (juce::StringArray outputs, juce::StringArray refusing = {})
    {
        auto type = std::make_unique<FakeDeviceType> (std::move (outputs), std::move (refusing));
        // Taken before the move, which empties the unique_ptr. The manager owns the type from then
        // on, so this pointer is good for as long as the manager lives.
        fakeType = type.get();
        manager.addAudioDeviceType (std::move (type));
        // The fake type has to be added before this call: a manager without any type creates the
        // machine's own ones, and one that already has a type does not.
        manager.initialise (0, 6, nullptr, true);
    }

    // Gives an empty string when no device is open, so a test can compare names without checking
    // for null.
    juce::String openName() const
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String();
    }

    juce::AudioDeviceManager manager;
    FakeDeviceType* fakeType = nullptr;
};

// Returns the item texts in menu order and checks that each item can be picked, has no tick and is
// numbered by position from 1. JUCE reports 0 for a dismissed menu, so no device may have that
// number. The checks are EXPECT because an ASSERT can't leave a function that returns a value.
juce::StringArray itemsOf (const juce::PopupMenu& menu)
{
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_TRUE (item.isEnabled) << item.text;
        EXPECT_FALSE (item.isTicked) << item.text;
        // The list holds the items before this one: size 0 gives ID 1 for the first, size 2 gives
        // ID 3 for the third.
        EXPECT_EQ (item.itemID, items.size() + 1) << item.text;
        items.add (item.text);
    }

    return items;
}

//==============================================================================
struct LayoutCase
{
    int width;
    // Left edge of the first mode button. The values below follow width / 2 - 228 in whole
    // numbers: 1008 gives 504 - 228 = 276.
    int firstModeX;
};

class NavBarLayoutTest : public testing::TestWithParam<LayoutCase>
{
};

TEST_P (NavBarLayoutTest, PlacesTheButtonsAroundTheMiddleAndTheLogoAtTheRight)
{
    const auto& c = GetParam();
    ScopedTheme theme;
    NavBarComponent bar (nullptr);
    bar.setSize (c.width, 64);

    EXPECT_EQ (bar.deviceButton.getBounds(), juce::Rectangle<int> (16, 13, 254, 38));
    // Each button is 134 wide and starts 146 after the one before, leaving gaps of 12. At width
    // 1008 they start at 276, 422, 568 and 714, and the last ends at 848.
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ (bar.outputModeButtons[(size_t) mode].getBounds(),
                   juce::Rectangle<int> (c.firstModeX + 146 * mode, 13, 134, 38))
            << "mode " << mode;

    const auto image = snapshotOf (bar);
    writeSnapshot (image, "navbar-width-" + juce::String (c.width));

    // The logo at half its size, its top-left corner at (w - 132, 24): wherever the picture is
    // drawn, it lies inside (w - 132, 24, 116, 16), and where it is opaque, it shows.
    const auto logo = juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize);
    // The 116 below is half of this width, and 132 is 116 plus a margin of 16, so with a logo of
    // another width the checks that follow would mean nothing.
    ASSERT_EQ (logo.getWidth(), 232);
    const juce::Rectangle<int> logoArea (c.width - 132, 24, 116, 16);
    // Searches the last 160 columns, which hold no mode button. At width 1008 the strip starts at
    // 848, exactly where the last button ends, so a wider strip would take in part of that button.
    const auto drawn = boundsDifferentFrom (image, { c.width - 160, 0, 160, 64 }, barColour, 6);
    EXPECT_TRUE (logoArea.contains (drawn)) << drawn.toString();

    const auto opaque = opaqueBounds (logo, logo.getBounds(), 250);
    if (! opaque.isEmpty())
    {
        // Halved because the logo is drawn at half size: an opaque part that starts at column 10
        // of the file should show 5 to the right of the area's edge. The tolerance of 1 leaves
        // room for rounding.
        EXPECT_NEAR (drawn.getX(), logoArea.getX() + opaque.getX() / 2, 1);
    }

    // The bar's own colour where no button and no logo is.
    EXPECT_TRUE (pixelIs (image, 4, 4, barColour, 0));
    EXPECT_TRUE (pixelIs (image, c.width - 4, 60, barColour, 0));
}

INSTANTIATE_TEST_SUITE_P (Panels,
                          NavBarLayoutTest,
                          testing::Values (LayoutCase { 1008, 276 }, // the window at its minimum width
                                           LayoutCase { 1009, 276 }, // the half is truncated
                                           LayoutCase { 1200, 372 },
                                           LayoutCase { 1600, 572 }),
                          [] (const testing::TestParamInfo<LayoutCase>& param)
                          { return "width" + std::to_string (param.param.width); });

//==============================================================================
/** The picture as the bar's buttons draw it: over the bar's colour, scaled into 134 x 38. */
juce::Image asDrawnInAModeButton (const juce::Image& picture)
{
    auto image = blankImage (134, 38);
    juce::Graphics g (image);
    // Where the picture is transparent the bar shows through, so the reference needs the same
    // ground, or those pixels would count as differences.
    g.fillAll (barColour);
    g.drawImage (picture, juce::Rectangle<float> (0.0f, 0.0f, 134.0f, 38.0f), juce::RectanglePlacement::stretchToFit);
    return image;
}

// Counts the pixels of b that do not match a when b's top-left corner is laid on that of areaOfA.
// The loops take their size from b, so the area's width and height play no part.
int differingPixels (const juce::Image& a, juce::Rectangle<int> areaOfA, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
            if (! isNear (a.getPixelAt (areaOfA.getX() + x, areaOfA.getY() + y), b.getPixelAt (x, y), 24))
                ++count;
    return count;
}

// The order matters: modePicture uses the value as an index, so normal, on and disabled must stay
// 0, 1 and 2 to match the columns of its table.
enum class ModeState
{
    normal,
    on,
    disabled
};

// Picks the row by mode and the column by state: mode 1 with ModeState::on reads sets[1].data[1],
// the binaural picture for on. The mode must lie in 0 to 3, the rows of the table.
juce::Image modePicture (int mode, ModeState state)
{
    // A picture's bytes and their length sit at the same index of the two arrays, so a change to
    // one needs the same change in the other.
    struct Set
    {
        const void* data[3];
        int size[3];
    };
    const Set sets[] = {
        { { BinaryData::modeStereoNormal_png, BinaryData::modeStereoOn_png, BinaryData::modeStereoDisabled_png },
          { BinaryData::modeStereoNormal_pngSize,
            BinaryData::modeStereoOn_pngSize,
            BinaryData::modeStereoDisabled_pngSize } },
        { { BinaryData::modeBinauralNormal_png, BinaryData::modeBinauralOn_png, BinaryData::modeBinauralDisabled_png },
          { BinaryData::modeBinauralNormal_pngSize,
            BinaryData::modeBinauralOn_pngSize,
            BinaryData::modeBinauralDisabled_pngSize } },
        { { BinaryData::modeSurroundNormal_png, BinaryData::modeSurroundOn_png, BinaryData::modeSurroundDisabled_png },
          { BinaryData::modeSurroundNormal_pngSize,
            BinaryData::modeSurroundOn_pngSize,
            BinaryData::modeSurroundDisabled_pngSize } },
        { { BinaryData::modeCustomNormal_png, BinaryData::modeCustomOn_png, BinaryData::modeCustomDisabled_png },
          { BinaryData::modeCustomNormal_pngSize,
            BinaryData::modeCustomOn_pngSize,
            BinaryData::modeCustomDisabled_pngSize } },
    };
    const auto index = (size_t) state;
    return juce::ImageCache::getFromMemory (sets[mode].data[index], sets[mode].size[index]);
}

struct StateCase
{
    // Becomes part of the test's name and of the snapshot's, so it must be unique and, as
    // GoogleTest asks of parameter names, made of letters and digits.
    const char* label;
    int modeOn; // -1: none yet
    int modeDisabled; // -1: none
};

class NavBarStateTest : public testing::TestWithParam<StateCase>
{
};

TEST_P (NavBarStateTest, EachModeButtonShowsThePictureOfItsState)
{
    const auto& c = GetParam();
    ScopedTheme theme;
    NavBarComponent bar (nullptr);
    bar.setSize (1008, 64);

    // With no mode on, no messages are dispatched here, so the click posted at construction has
    // not arrived and all four buttons still look normal.
    if (c.modeOn >= 0)
    {
        // The stereo click posted at construction. A clicked button shows itself held down until
        // it has been painted once and its timer has run.
        dispatchMessages();
        snapshotOf (bar);
        dispatchMessages (150);
        // Toggles directly instead of clicking, which would bring back the held-down look. The
        // buttons share a radio group, so turning one on turns the others off.
        bar.outputModeButtons[(size_t) c.modeOn].setToggleState (true, juce::sendNotification);
    }
    if (c.modeDisabled >= 0)
        bar.outputModeButtons[(size_t) c.modeDisabled].setEnabled (false);

    const auto image = snapshotOf (bar);
    writeSnapshot (image, juce::String ("navbar-") + c.label);

    for (int mode = 0; mode < 4; ++mode)
    {
        // Disabled is asked first because it wins over on: in the case with 2 and 2, button 2 must
        // show the disabled picture although it is toggled on.
        const auto expectedState = mode == c.modeDisabled ? ModeState::disabled
                                   : mode == c.modeOn     ? ModeState::on
                                                          : ModeState::normal;
        const auto area = bar.outputModeButtons[(size_t) mode].getBounds();

        for (const auto state : { ModeState::normal, ModeState::on, ModeState::disabled })
        {
            const auto differing = differingPixels (image, area, asDrawnInAModeButton (modePicture (mode, state)));
            // A match may have up to 2 stray pixels out of 134 x 38 = 5092, and the other two
            // pictures must differ in more than 10. The test therefore also fails if two pictures
            // of one mode are nearly alike.
            if (state == expectedState)
                EXPECT_LE (differing, 2) << "mode " << mode << " does not show the picture of its state";
            else
                EXPECT_GT (differing, 10) << "mode " << mode << " shows the picture of another state";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Panels,
                          NavBarStateTest,
                          testing::Values (StateCase { "BeforeTheFirstClick", -1, -1 },
                                           StateCase { "StereoOn", 0, -1 },
                                           StateCase { "CustomOn", 3, -1 },
                                           StateCase { "BinauralOnOthersDisabled", 1, 2 },
                                           StateCase { "DisabledButtonStaysOn", 2, 2 }),
                          [] (const testing::TestParamInfo<StateCase>& param)
                          { return std::string (param.param.label); });

TEST (NavBarDeviceButton, ShowsTheDeviceNameInGreyOverItsPicture)
{
    ScopedTheme theme;
    FakeDevices devices ({ "R5-TX Monitor" });
    NavBarComponent bar (&devices.manager);
    bar.setSize (1008, 64);
    ASSERT_EQ (bar.deviceButton.getButtonText(), "R5-TX Monitor");

    const auto image = snapshotOf (bar);
    writeSnapshot (image, "navbar-device-name");

    const juce::Colour grey (0xffb8bbbf);
    int textPixels = 0;
    // Rows 13 to 50 span the button's height. Columns 56 to 213 are its text box: the button
    // starts at 16, the text begins 40 further in, and 56 columns stay free at its right end.
    for (int y = 13; y < 51; ++y)
        for (int x = 16 + 40; x < 16 + 254 - 56; ++x)
            if (isNear (image.getPixelAt (x, y), grey, 12))
                ++textPixels;
    EXPECT_GT (textPixels, 30);
    EXPECT_FLOAT_EQ (bar.deviceButton.textFont.getHeight(), 16.0f);
    EXPECT_TRUE (bar.deviceButton.textFont.isBold());
}

//==============================================================================
TEST (NavBarModes, StartAtStereoOnceThePostedClickArrives)
{
    NavBarComponent bar (nullptr);
    ChangeCounter counter;
    bar.addChangeListener (&counter);

    // The mode reads 0 even before any button is on, so this value can't show that the click
    // arrived. The toggle state and the single change message after the dispatch do.
    EXPECT_EQ (bar.getOutputMode(), 0);
    for (const auto& button : bar.outputModeButtons)
    {
        EXPECT_FALSE (button.getToggleState());
        EXPECT_TRUE (button.isEnabled());
        EXPECT_EQ (button.getRadioGroupId(), 56);
        EXPECT_TRUE (button.getClickingTogglesState());
    }
    EXPECT_EQ (bar.deviceButton.getButtonText(), "No Device");

    dispatchMessages();
    EXPECT_TRUE (bar.outputModeButtons[0].getToggleState());
    EXPECT_EQ (bar.getOutputMode(), 0);
    EXPECT_EQ (counter.changes, 1);
    // The counter is declared after the bar and so is destroyed before it. Removing it here keeps
    // the bar from holding a pointer to a dead listener.
    bar.removeChangeListener (&counter);
}

TEST (NavBarModes, AClickTurnsOneModeOnAndAlwaysSendsAChangeMessage)
{
    NavBarComponent bar (nullptr);
    // Lets the stereo click from construction arrive before the counter is added, or its change
    // message would be counted too.
    dispatchMessages();
    ChangeCounter counter;
    bar.addChangeListener (&counter);

    bar.outputModeButtons[2].triggerClick();
    // triggerClick only posts the click, so mode, toggle state and count stay as they were until
    // messages are dispatched.
    dispatchMessages();
    EXPECT_EQ (bar.getOutputMode(), 2);
    EXPECT_EQ (counter.changes, 1);
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ (bar.outputModeButtons[(size_t) mode].getToggleState(), mode == 2);

    // The button that is on stays on, and still tells.
    bar.outputModeButtons[2].triggerClick();
    dispatchMessages();
    EXPECT_TRUE (bar.outputModeButtons[2].getToggleState());
    EXPECT_EQ (bar.getOutputMode(), 2);
    EXPECT_EQ (counter.changes, 2);

    // A disabled button ignores clicks, posted ones too; disabling leaves the mode alone.
    bar.outputModeButtons[1].setEnabled (false);
    bar.outputModeButtons[1].triggerClick();
    dispatchMessages();
    EXPECT_EQ (bar.getOutputMode(), 2);
    EXPECT_FALSE (bar.outputModeButtons[1].getToggleState());
    EXPECT_EQ (counter.changes, 2);

    bar.outputModeButtons[2].setEnabled (false);
    EXPECT_TRUE (bar.outputModeButtons[2].getToggleState());
    EXPECT_EQ (bar.getOutputMode(), 2);
    bar.removeChangeListener (&counter);
}

TEST (NavBarModes, TheAudioThreadSeesOnlyModesThatAreOn)
{
    NavBarComponent bar (nullptr);
    dispatchMessages();
    bar.outputModeButtons[1].setToggleState (true, juce::sendNotification);
    // An ASSERT leaves the test at once, so it stands before the thread starts: destroying a
    // std::thread that is still joinable ends the program.
    ASSERT_EQ (bar.getOutputMode(), 1);

    // While the message thread switches between binaural and custom stereo, every block of the
    // audio thread renders one of the two: never stereo or 5.1, which are off all the time.
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    // Needs no lock: the audio thread alone touches it while running, and this thread reads it
    // after join.
    std::set<int> seen;
    std::thread audioThread (
        [&]
        {
            while (running.load())
            {
                seen.insert (bar.getOutputMode());
                blocks.fetch_add (1);
            }
        });

    // Even rounds switch to mode 3 and odd ones to mode 1. The last round is 1999, so the bar ends
    // on 1, which the final check relies on.
    for (int round = 0; round < 2000; ++round)
        bar.outputModeButtons[round % 2 == 0 ? 3u : 1u].setToggleState (true, juce::sendNotification);

    // Let the audio thread read a few more blocks before it stops.
    for (const auto target = blocks.load() + 100; blocks.load() < target;)
        std::this_thread::yield();

    running = false;
    audioThread.join();

    EXPECT_GT (blocks.load(), 0);
    for (const auto mode : seen)
        EXPECT_TRUE (mode == 1 || mode == 3) << "the audio thread saw mode " << mode;
    EXPECT_EQ (bar.getOutputMode(), 1);
}

//==============================================================================
TEST (NavBarDevices, TheMenuListsTheOutputsOfThisMachinesAlsaType)
{
    juce::AudioDeviceManager manager; // the device types this machine has, nothing opened
    NavBarComponent bar (&manager);

    juce::AudioIODeviceType* alsa = nullptr;
    juce::StringArray typeNames;
    for (auto* type : manager.getAvailableDeviceTypes())
    {
        typeNames.add (type->getTypeName());
        if (type->getTypeName() == "ALSA")
            alsa = type;
    }
    std::printf ("device types: %s\n", typeNames.joinIntoString (", ").toRawUTF8());
    ASSERT_NE (alsa, nullptr) << "this build has no ALSA device type";

    const auto items = itemsOf (bar.createOutputMenu());
    std::printf ("ALSA outputs: %s\n", items.joinIntoString (", ").toRawUTF8());
    // The expected list comes from the type itself, so the test fits whatever outputs the machine
    // has. Passing false asks for outputs, not inputs.
    EXPECT_EQ (items, alsa->getDeviceNames (false));
}

TEST (NavBarDevices, StartsWithTheDeviceOpenedAtStartUpOrNoTextWhenNoneOpened)
{
    // This machine, as the main component opens it; on a machine without a sound card nothing opens.
    juce::AudioDeviceManager manager;
    manager.initialise (0, 6, nullptr, true);
    NavBarComponent bar (&manager);
    auto* device = manager.getCurrentAudioDevice();
    std::printf ("open at start-up: %s\n", device != nullptr ? device->getName().toRawUTF8() : "nothing");
    // A manager with no open device gives an empty text, unlike a missing manager, which gives "No
    // Device".
    EXPECT_EQ (bar.deviceButton.getButtonText(), device != nullptr ? device->getName() : juce::String());
}

TEST (NavBarDevices, WithoutASoundCardTheButtonIsEmptyAndNothingOpens)
{
    // The second list names the outputs that refuse to open. Both are in it, so the manager ends
    // up without a device, though the menu still lists them.
    FakeDevices devices ({ "default", "R5-TX Monitor" }, { "default", "R5-TX Monitor" });
    ASSERT_EQ (devices.manager.getCurrentAudioDevice(), nullptr);

    NavBarComponent bar (&devices.manager);
    EXPECT_EQ (bar.deviceButton.getButtonText(), "");

    EXPECT_EQ (itemsOf (bar.createOutputMenu()), juce::StringArray ({ "default", "R5-TX Monitor" }));
    bar.outputMenuItemChosen (2);
    EXPECT_EQ (devices.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (bar.deviceButton.getButtonText(), "");
}

TEST (NavBarDevices, PickingADeviceOpensItAndNamesIt)
{
    FakeDevices devices ({ "R5-TX Monitor", "R5-TX Headphones" });
    NavBarComponent bar (&devices.manager);
    ASSERT_EQ (bar.deviceButton.getButtonText(), "R5-TX Monitor");
    // Kept to show that a pick changes the device name and leaves sample rate, buffer size and
    // output channels as they were.
    const auto before = devices.manager.getAudioDeviceSetup();

    EXPECT_EQ (itemsOf (bar.createOutputMenu()), juce::StringArray ({ "R5-TX Monitor", "R5-TX Headphones" }));
    bar.outputMenuItemChosen (2);

    EXPECT_EQ (devices.openName(), "R5-TX Headphones");
    EXPECT_EQ (bar.deviceButton.getButtonText(), "R5-TX Headphones");
    const auto after = devices.manager.getAudioDeviceSetup();
    EXPECT_EQ (after.outputDeviceName, "R5-TX Headphones");
    EXPECT_EQ (after.sampleRate, before.sampleRate);
    EXPECT_EQ (after.bufferSize, before.bufferSize);
    EXPECT_EQ (after.outputChannels, before.outputChannels);
}

TEST (NavBarDevices, ADeviceThatFailsToOpenChangesNothing)
{
    FakeDevices devices ({ "R5-TX Monitor", "Broken Output" }, { "Broken Output" });
    NavBarComponent bar (&devices.manager);
    ASSERT_EQ (bar.deviceButton.getButtonText(), "R5-TX Monitor");
    const auto before = devices.manager.getAudioDeviceSetup();

    bar.createOutputMenu();
    bar.outputMenuItemChosen (2);

    // The device open before is open again, and the button names it, not the one picked.
    EXPECT_EQ (devices.openName(), "R5-TX Monitor");
    auto* device = devices.manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->isOpen());
    EXPECT_EQ (bar.deviceButton.getButtonText(), "R5-TX Monitor");
    // Compares the whole setup, so a leftover name of the refused device would show up even with
    // the right device open.
    EXPECT_TRUE (devices.manager.getAudioDeviceSetup() == before);
}

TEST (NavBarDevices, DismissingTheMenuOrPickingTheOpenDeviceChangesNothing)
{
    FakeDevices devices ({ "R5-TX Monitor", "R5-TX Headphones" });
    NavBarComponent bar (&devices.manager);
    bar.createOutputMenu();
    auto* device = devices.manager.getCurrentAudioDevice();
    // A device closed and made anew could land at the same address and pass the pointer
    // comparison. The count of created devices tells the two cases apart.
    const auto created = devices.fakeType->devicesCreated;

    // 0 is the result JUCE gives for a menu closed without a pick.
    bar.outputMenuItemChosen (0);
    EXPECT_EQ (devices.manager.getCurrentAudioDevice(), device);

    // The same device again: the setup is applied again, and the framework leaves it alone.
    bar.outputMenuItemChosen (1);
    EXPECT_EQ (devices.manager.getCurrentAudioDevice(), device);
    EXPECT_EQ (devices.fakeType->devicesCreated, created);
    EXPECT_EQ (bar.deviceButton.getButtonText(), "R5-TX Monitor");
}

TEST (NavBarDevices, AListThatShrankWhileTheMenuWasOpenKeepsTheDevice)
{
    FakeDevices devices ({ "R5-TX Monitor", "R5-TX Headphones", "R5-TX Line Out" });
    NavBarComponent bar (&devices.manager);
    EXPECT_EQ (itemsOf (bar.createOutputMenu()).size(), 3);

    // Item 3 was valid when the menu was built, but the list now has one entry, so the number
    // points past its end.
    devices.fakeType->outputs = { "R5-TX Monitor" };
    bar.outputMenuItemChosen (3);

    EXPECT_EQ (devices.openName(), "R5-TX Monitor");
    EXPECT_EQ (bar.deviceButton.getButtonText(), "R5-TX Monitor");
}

TEST (NavBarDevices, ADeviceManagerWithoutAnAlsaTypeGivesNoMenu)
{
    juce::AudioDeviceManager manager;
    // The type is named JACK, so the menu finds no ALSA type and stays empty. The device still
    // opens, and the last checks show that a pick leaves it open.
    manager.addAudioDeviceType (
        std::make_unique<FakeDeviceType> (juce::StringArray { "R5-TX Monitor" }, juce::StringArray {}, "JACK"));
    manager.initialise (0, 6, nullptr, true);
    NavBarComponent bar (&manager);

    EXPECT_EQ (bar.createOutputMenu().getNumItems(), 0);
    bar.showOutputMenu();
    bar.outputMenuItemChosen (1);
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "R5-TX Monitor");
}

TEST (NavBarDevices, WithoutADeviceManagerTheButtonSaysNoDeviceAndDoesNothing)
{
    NavBarComponent bar (nullptr);
    EXPECT_EQ (bar.deviceButton.getButtonText(), "No Device");
    EXPECT_EQ (bar.createOutputMenu().getNumItems(), 0);
    bar.showOutputMenu();
    bar.outputMenuItemChosen (1);
    EXPECT_EQ (bar.deviceButton.getButtonText(), "No Device");
}

TEST (NavBarDevices, AMenuStillOpenWhenTheBarGoesAwayDoesNothing)
{
    SONARIUM_REQUIRE_DISPLAY(); // the menu is a window
    ScopedTheme theme;
    FakeDevices devices ({ "R5-TX Monitor", "R5-TX Headphones" });
    {
        // The menu needs a button that is on the screen, so the bar sits in a window of its own.
        // The inner block destroys that window before the last checks.
        juce::Component window;
        window.setSize (1008, 64);
        auto bar = std::make_unique<NavBarComponent> (&devices.manager);
        window.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 1008, 64);
        window.addToDesktop (0);
        window.setVisible (true);

        bar->showOutputMenu();
        bar.reset();
        // Returns true if a menu was open, which proves that one was shown and that it outlived
        // the bar.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the device button showed no menu";
        // Gives the closed menu's result time to arrive now that the bar is gone. A callback that
        // still used the bar would reach freed memory here.
        dispatchMessages (100);
        window.removeFromDesktop();
    }
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (devices.openName(), "R5-TX Monitor");
}
} // namespace
