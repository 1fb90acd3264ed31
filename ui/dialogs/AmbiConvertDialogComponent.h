#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the conversion format dialog: a heading, the two B-format toggles "FuMa" and
    "AmbiX" (one radio group, FuMa on whenever the dialog opens), and OK and Cancel.

    OK makes the dialog window around it leave its modal state with fuMaResult or ambiXResult,
    Cancel with cancelResult; a window hidden with the Escape key leaves it with cancelResult too.
    The content has no size of its own: the launcher gives it contentWidth x contentHeight.

    Threads: [message thread]. */
class AmbiConvertDialogComponent : public juce::Component
{
public:
    static constexpr int cancelResult = 0;
    static constexpr int fuMaResult = 1;
    static constexpr int ambiXResult = 2;

    static constexpr int contentWidth = 352;
    static constexpr int contentHeight = 124;

    /** Both toggles join this group, so that exactly one of them is on. */
    static constexpr int formatRadioGroup = 5678;

    AmbiConvertDialogComponent();
    ~AmbiConvertDialogComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::ToggleButton fumaToggle;
    juce::ToggleButton ambixToggle;
    juce::TextButton okButton;
    juce::TextButton cancelButton;
    juce::String heading;

private:
    void leaveDialog (int result);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmbiConvertDialogComponent)
};

/** Shows the conversion format dialog as a modal window titled with the application's name,
    centred over the active window, drawn by the default look-and-feel, without a close button, and
    waits until it is dismissed. Returns AmbiConvertDialogComponent::fuMaResult, ambiXResult or
    cancelResult (Cancel, Escape, or the window dismissed in any other way). [message thread] */
int runConvertFormatDialog();

/** The height of the title bar that the dialog window is given once it has been launched. */
inline constexpr int convertDialogTitleBarHeight = 24;
