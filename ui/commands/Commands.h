#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The program's five application commands. */
namespace CommandIDs
{
enum : juce::CommandID
{
    toggleFullScreen = 0x1100,
    about = 0x2100,
    preferences = 0x2101,
    help = 0x2102,
    fileInfo = 0x2103,
};
} // namespace CommandIDs

/** The one application command manager of the process. Empty at start; whoever needs it first
    creates it (commandManagerInstance). The main window's destructor deletes it while the desktop
    still exists (its destructor asks the desktop for the focus); when it is still set at program
    end, it goes then. [message thread] */
extern std::unique_ptr<juce::ApplicationCommandManager> commandManager;

/** The command manager, created when there is none yet. [message thread] */
juce::ApplicationCommandManager& commandManagerInstance();
