#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the About box: the program's picture with its version number written over it.

    Threads: [message thread]. */
class AboutComponent : public juce::Component
{
public:
    static constexpr int contentWidth = 800;
    static constexpr int contentHeight = 450;

    AboutComponent();
    ~AboutComponent() override;

    /** Draws the picture at its natural size; nothing when it cannot be had. */
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The running application's version: the picture leaves (400, 182, 100, 24) free for it. */
    juce::Label versionLabel;

    /** The running application's version, or this build's when there is no application object. */
    static juce::String applicationVersion();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};

/** The About command: shows a new AboutComponent in a modal dialog with the system's title bar and
    returns at once (the dialog owns the content and deletes it when it closes). [message thread] */
void launchAboutDialog();
