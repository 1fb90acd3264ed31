/*
 * Creates the command manager on demand, so a call after the pointer was reset builds a fresh,
 * empty one.
 */
#include "commands/Commands.h"

std::unique_ptr<juce::ApplicationCommandManager> commandManager;

juce::ApplicationCommandManager& commandManagerInstance()
{
    if (commandManager == nullptr)
        commandManager = std::make_unique<juce::ApplicationCommandManager>();

    return *commandManager;
}
