#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's only top-level window: MainComponent under the native title bar, within its size
    limits, with an in-window menu bar (the application menu with About, Preferences and Quit, then
    the "Help " menu), also in full screen, and the command manager's keys. Closing it asks the
    application to quit.
    [message thread] */
class MainWindow
    : public juce::DocumentWindow
    , public juce::MenuBarModel
{
public:
    /** The program's one theme, made on first use. releaseProgramTheme() ends it once no window is
        left, while the framework still runs. */
    static juce::LookAndFeel& programTheme();
    static void releaseProgramTheme();

    explicit MainWindow (const juce::String& name);
    ~MainWindow() override;

    void closeButtonPressed() override;

    /** In full screen the menu bar stays above the content: the framework's kiosk mode would give
        the content the whole screen and the menus no room. */
    juce::BorderSize<int> getContentComponentBorder() override;
    void resized() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** When a menu closes, the window is painted again: a dialog that a menu item opens can come
        up before the window under the menu has been drawn again. */
    void menuBarActivated (bool isActive) override;

    /** The in-window menu bar's height: there is no global menu bar on this platform. */
    static constexpr int menuBarHeight = 24;
    static constexpr int minimumWidth = 1024;
    static constexpr int minimumHeight = 640;
    static constexpr int maximumSize = 32768;

private:
    enum MenuIndex
    {
        applicationMenu,
        helpMenu,
    };

    /** The help command's key as X11 delivers it: shift-slash arrives as '?' with shift held,
        which the command's own mapping (shift and '/', the one key the menu shows) never sees. */
    struct QuestionMarkKey : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    };

    QuestionMarkKey questionMarkKey;

    const juce::String menuTitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
