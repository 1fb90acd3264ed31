/*
 * Connects the library list, the player and the audio device callbacks. A change message from the
 * browser leads to libraryChanged, which tries to load the selected file and ends in
 * showOpenedFile or showNothingToPlay; one from the navigation bar passes the new output mode on
 * to the toolbar. On the audio side, getNextAudioBlock renders from the player, and decodeBlock
 * decodes with the navigation bar's current mode. Construction and destruction keep a strict
 * order, because audio callbacks can run while the device is open and decodeBlock uses navBar
 * without a null test.
 */
#include "MainComponent.h"

#include "DeviceWatchdog.h"
#include "MainWindow.h"
#include "commands/Commands.h"
#include "dialogs/AboutComponent.h"
#include "dialogs/JuceExportDialogs.h"
#include "dialogs/MediaInfoComponent.h"
#include "dialogs/SettingsComponent.h"
#include "dsp/BlockDecoder.h"
#include "panels/AmbiFileBrowserComponent.h"
#include "panels/MissingFileComponent.h"
#include "panels/NavBarComponent.h"
#include "panels/ToolbarComponent.h"
#include "platform/DesktopOpener.h"
#include "recording/RegularFile.h"
#include "recording/SRFile.h"

namespace
{
constexpr int outputChannels = 6;
constexpr int contentWidth = 800;
constexpr int contentHeight = 600;

// Layout, in the component's own coordinates.
constexpr int margin = 8;
constexpr int navBarHeight = 64;
// The bar's top margin, its height and one more margin: 8 + 64 + 8 = 80. In the same way
// playerLeft is 8 + 280 + 8 = 296.
constexpr int panelTop = 80;
constexpr int libraryWidth = 280;
constexpr int playerLeft = 296;

const juce::String helpPageAddress()
{
    // The built-in address can be replaced at run time (http or https only).
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("SONARIUM_HELP_URL", {});
    if (DesktopOpener::isWebAddress (fromEnvironment))
        return fromEnvironment;

    return SONARIUM_HELP_URL;
}
} // namespace

MainComponent::MainComponent()
{
    // Opens the device with no inputs and six outputs. Audio callbacks may start from here on,
    // before the panels below exist.
    setAudioChannels (0, outputChannels);
    // Registering after the device has opened loses nothing: the manager calls
    // audioDeviceAboutToStart at once on a callback added while a device is running, and that
    // starts the watch.
    deviceWatchdog = std::make_unique<DeviceWatchdog> (deviceManager);

    toolbar = std::make_unique<ToolbarComponent>();
    navBar = std::make_unique<NavBarComponent> (&deviceManager);
    browser = std::make_unique<AmbiFileBrowserComponent>();
    missingFilePanel = std::make_unique<MissingFileComponent>();

    addAndMakeVisible (*toolbar);
    addAndMakeVisible (*navBar);
    addAndMakeVisible (*browser);
    // Added without being made visible; showNothingToPlay reveals it.
    addChildComponent (*missingFilePanel);

    exportDialogs = std::make_unique<JuceExportDialogs>();
    player.setExportDialogs (exportDialogs.get());

    // Calls resized() straight away, which dereferences the navigation bar, browser, toolbar and
    // missing-file panel, so they must have been created by now.
    setSize (contentWidth, contentHeight);

    // Registration calls getCommandInfo for each command at once. The window sets mainWindow after
    // this constructor returns, so that first pass sees it as null.
    commandManagerInstance().registerAllCommandsForTarget (this);

    // Set once navBar exists, since decodeBlock reads the output mode through it on the audio
    // thread.
    decoderDelegate = this;

    navBar->addChangeListener (this);
    browser->addChangeListener (this);
    // The message is delivered later, from the message loop, so libraryChanged first runs after
    // construction and opens whatever is selected then.
    browser->sendChangeMessage();
}

MainComponent::~MainComponent()
{
    // Cleared before any panel goes, the reverse of the constructor's order.
    decoderDelegate = nullptr;
    // Before the device closes: a device thread it asked to stop must be out of the driver first.
    deviceWatchdog = nullptr;
    // Ends the audio callbacks. Deleting navBar earlier could leave decodeBlock reading a deleted
    // object.
    shutdownAudio();

    missingFilePanel = nullptr;
    browser = nullptr;
    toolbar = nullptr;
    navBar = nullptr;
    // The player holds a plain pointer, and exportDialogs, declared after player, is destroyed
    // before it. Clearing the pointer here keeps the player from outliving what it points to.
    player.setExportDialogs (nullptr);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MainComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // At the initial 800 by 600 the bar is 784 wide, the browser 280 by 512 and the toolbar 496 by
    // 512.
    navBar->setBounds (margin, margin, w - 2 * margin, navBarHeight);
    browser->setBounds (margin, panelTop, libraryWidth, h - panelTop - margin);
    toolbar->setBounds (playerLeft, panelTop, w - playerLeft - margin, h - panelTop - margin);
    // Shares the toolbar's place, so the toolbar must have its bounds first; showOpenedFile and
    // showNothingToPlay make one visible and hide the other.
    missingFilePanel->setBounds (toolbar->getBounds());
}

//==============================================================================
void MainComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    prepareDecoderAndPlayer (player, samplesPerBlockExpected, sampleRate);
}

void MainComponent::releaseResources()
{
    player.releaseResources();
}

void MainComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& request)
{
    renderDeviceBlock (player, request);
}

int MainComponent::decodeBlock (SRFile& file, float* input, float* output, bool eqEnabled)
{
    // The mode is read anew for each block, so a change in the navigation bar reaches the sound
    // without loading the file again.
    return decodeRecordingBlock (file.info, input, output, eqEnabled, navBar->getOutputMode());
}

//==============================================================================
void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == browser.get())
        libraryChanged();
    else if (source == navBar.get())
        outputModeChanged();
}

void MainComponent::libraryChanged()
{
    const auto file = browser->getSelectedFile();

    // Stays false when the selection is not a regular file, so that case, a refused load and an
    // exception all end in showNothingToPlay.
    bool opened = false;
    if (isRegularFile (file))
    {
        try
        {
            opened = player.loadFile (file);
        }
        catch (const std::exception&)
        {
            // The file went between the test and the opening: it is as good as missing.
            opened = false;
        }
    }

    if (opened)
        showOpenedFile();
    else
        showNothingToPlay();
}

void MainComponent::showNothingToPlay()
{
    player.loadFile (juce::File());
    toolbar->showNoRecording();
    toolbar->setVisible (false);
    // Tells two cases apart: with 0 rows the library is empty, while with 3 rows and a selected
    // file that will not open the flag is false. It is set before the repaint that may depend on
    // it.
    missingFilePanel->isEmptyLibrary = browser->getNumRows() == 0;
    missingFilePanel->repaint();
    missingFilePanel->setVisible (true);
    navBar->disableModes();
}

void MainComponent::showOpenedFile()
{
    navBar->allowModesFor (player.getFileInfo().format);
    toolbar->showOpenedRecording (player);
    toolbar->setVisible (true);
    missingFilePanel->setVisible (false);
}

void MainComponent::outputModeChanged()
{
    toolbar->setOutputMode (navBar->getOutputMode());
}

//==============================================================================
juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    // Commands that perform() does not handle travel up the parent components from here.
    return findFirstTargetParentComponent();
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ CommandIDs::toggleFullScreen,
                         CommandIDs::about,
                         CommandIDs::preferences,
                         CommandIDs::fileInfo,
                         CommandIDs::help });
}

void MainComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    static const juce::String category ("General");

    switch (commandID)
    {
        case CommandIDs::toggleFullScreen:
        {
            result.setInfo (juce::translate ("Fullscreen"), "Full screen toggle", category, 0);
            result.addDefaultKeypress (juce::KeyPress::F11Key, juce::ModifierKeys::noModifiers);
            auto* kiosk = juce::Desktop::getInstance().getKioskModeComponent();
            // With a window known, the tick means that this very window is in full screen; before
            // mainWindow is set, any full-screen component counts.
            result.setTicked (mainWindow != nullptr ? kiosk == (juce::Component*) mainWindow : kiosk != nullptr);
            break;
        }
        case CommandIDs::about:
            result.setInfo (juce::translate ("About"), "Shows about box", category, 0);
            break;
        case CommandIDs::preferences:
            result.setInfo (juce::translate ("Preferences..."), "Shows the settings window", category, 0);
            result.addDefaultKeypress (',', juce::ModifierKeys::commandModifier);
            break;
        case CommandIDs::help:
        {
            const auto name = juce::JUCEApplicationBase::getInstance() != nullptr
                                  ? juce::JUCEApplicationBase::getInstance()->getApplicationName()
                                  : juce::String ("KEVA Sonarium");
            result.setInfo (name + " " + juce::translate ("Help"), "Shows help docs", category, 0);
            // The one key the menu shows. On X11 shift-slash arrives as '?' with shift held: the
            // main window takes that one as well (MainWindow).
            result.addDefaultKeypress ('/', juce::ModifierKeys::shiftModifier);
            break;
        }
        case CommandIDs::fileInfo:
            result.setInfo (juce::translate ("File Info"), "Show file info", category, 0);
            result.addDefaultKeypress ('i', juce::ModifierKeys::commandModifier);
            break;
        default:
            break;
    }
}

bool MainComponent::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case CommandIDs::toggleFullScreen:
        {
            auto& desktop = juce::Desktop::getInstance();
            // Leaves full screen whichever component holds it, and otherwise puts the whole
            // top-level window there, so the menu bar goes along with the content.
            if (desktop.getKioskModeComponent() != nullptr)
                desktop.setKioskModeComponent (nullptr, true);
            else
                desktop.setKioskModeComponent (getTopLevelComponent(), true);
            return true;
        }
        case CommandIDs::about:
            launchAboutDialog();
            return true;
        case CommandIDs::preferences:
            // The settings window may call back after the browser has been deleted. The safe
            // pointer is null by then, and the reload is skipped.
            launchPreferencesDialog (
                [safeBrowser = juce::Component::SafePointer<AmbiFileBrowserComponent> (browser.get())]
                {
                    if (safeBrowser != nullptr)
                        safeBrowser->reloadLibrary();
                });
            return true;
        case CommandIDs::help:
            DesktopOpener::openWebPage (helpPageAddress());
            return true;
        case CommandIDs::fileInfo:
            showFileInfo();
            return true;
        default:
            // Reports the command as not handled, which lets the framework ask the next target.
            return false;
    }
}

void MainComponent::showFileInfo()
{
    showFileInfoDialog (player);
}
