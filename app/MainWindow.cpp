/*
 * Builds the window around MainComponent and ties the menus, the shortcut keys and the shared
 * command manager together. The constructor installs the theme, creates the content, applies the
 * size limits and then connects commands, menu bar and key listeners; the destructor detaches them
 * before it clears the command manager. Menu items and keys both end in commands, which
 * MainComponent or the application object carries out. In full screen, the border and resized()
 * overrides work as a pair to keep room for the menu bar and place it there.
 */
#include "MainWindow.h"

#include "MainComponent.h"
#include "commands/Commands.h"
#include "theme/SRLookAndFeel.h"

namespace
{
std::unique_ptr<SRLookAndFeel> theme;

juce::Colour frameworkWindowBackground()
{
    // Looked up before the program's theme is installed: the framework's own default colour.
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
}
} // namespace

juce::LookAndFeel& MainWindow::programTheme()
{
    if (theme == nullptr)
        theme = std::make_unique<SRLookAndFeel>();
    return *theme;
}

void MainWindow::releaseProgramTheme()
{
    if (theme == nullptr)
        return;
    // The framework must let go of the theme before it is deleted. A default set by someone else
    // is left in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == theme.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    theme = nullptr;
}

MainWindow::MainWindow (const juce::String& name)
    : juce::DocumentWindow (name, frameworkWindowBackground(), juce::DocumentWindow::allButtons, true)
    , menuTitle (juce::translate ("Help "))
{
    auto& look = programTheme();
    look.setUsingNativeAlertWindows (true);
    // Installed before MainComponent is created, so that colours looked up during its construction
    // come from this theme.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    setUsingNativeTitleBar (true);

    auto* content = new MainComponent();
    content->mainWindow = this;
    setContentOwned (content, true);

    setResizable (true, true);
    // The content starts at 800 by 600, so applying the limits enlarges the window to the 1024 by
    // 640 minimum; the centring below then uses the enlarged size.
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    // The application object carries the quit command (Ctrl+Q) of the application menu.
    auto& commands = commandManagerInstance();
    if (auto* app = juce::JUCEApplication::getInstance())
        commands.registerAllCommandsForTarget (app);
    setApplicationCommandManagerToWatch (&commands);
    setMenuBar (this, menuBarHeight);
    addKeyListener (commands.getKeyMappings());
    addKeyListener (&questionMarkKey);
}

MainWindow::~MainWindow()
{
    removeKeyListener (&questionMarkKey);
    setMenuBar (nullptr);
    // Deletes MainComponent while the window it points to through mainWindow still exists.
    clearContentComponent();
    // Must come before commandManager is cleared, because it unregisters the window from that
    // manager.
    setApplicationCommandManagerToWatch (nullptr);
    commandManager = nullptr;
}

bool MainWindow::QuestionMarkKey::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The text character 0 matches any text character, so the key code and modifiers decide.
    if (key != juce::KeyPress ('?', juce::ModifierKeys::shiftModifier, 0) || commandManager == nullptr)
        return false;

    // Invoked asynchronously: the key handler returns before the help page is opened.
    return commandManager->invokeDirectly (CommandIDs::help, true);
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

juce::BorderSize<int> MainWindow::getContentComponentBorder()
{
    auto border = juce::DocumentWindow::getContentComponentBorder();

    // Outside full screen the framework already counts the menu bar in the border; adding it there
    // too would leave a gap of 24 pixels.
    if (isKioskMode() && getMenuBarComponent() != nullptr)
        border.setTop (border.getTop() + menuBarHeight);

    return border;
}

void MainWindow::resized()
{
    // Comes first because the base class also positions the bar; the full-screen bounds below must
    // replace its result.
    juce::DocumentWindow::resized();

    if (auto* bar = getMenuBarComponent(); bar != nullptr && isKioskMode())
    {
        const auto border = getBorderThickness();
        bar->setBounds (border.getLeft(), border.getTop(), getWidth() - border.getLeftAndRight(), menuBarHeight);
    }
}

void MainWindow::menuBarActivated (bool isActive)
{
    if (! isActive)
        repaint();
}

juce::StringArray MainWindow::getMenuBarNames()
{
    // The first menu stands for the application menu of platforms that have one.
    return { juce::JUCEApplicationBase::getInstance() != nullptr
                 ? juce::JUCEApplicationBase::getInstance()->getApplicationName()
                 : getName(),
             menuTitle };
}

juce::PopupMenu MainWindow::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    auto& commands = commandManagerInstance();
    juce::PopupMenu menu;

    // The index follows the order of getMenuBarNames: 0 is the application menu, 1 is help. Any
    // other index yields an empty menu.
    if (topLevelMenuIndex == applicationMenu)
    {
        menu.addCommandItem (&commands, CommandIDs::about);
        menu.addCommandItem (&commands, CommandIDs::preferences);
        menu.addSeparator();
        menu.addCommandItem (&commands, juce::StandardApplicationCommandIDs::quit);
    }
    else if (topLevelMenuIndex == helpMenu)
    {
        menu.addCommandItem (&commands, CommandIDs::help);
    }

    return menu;
}

void MainWindow::menuItemSelected (int, int)
{
    // Every item is a command item, which the command manager carries out.
}
