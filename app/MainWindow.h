#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's only top-level window: MainComponent under the native title bar, within its size
    limits, with an in-window menu bar (the application menu with About, Preferences and Quit, then
    the "Help " menu) and the command manager's keys. Closing it asks the application to quit.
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

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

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

    const juce::String menuTitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
