#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The panel shown in the player view's place when there is nothing to play: a title, a subtitle,
    three lines of advice and a picture, either for an empty library or for a recording whose file
    cannot be found. No controls, no input, no background of its own.

    Threads: [message thread]. */
class MissingFileComponent : public juce::Component
{
public:
    MissingFileComponent();
    ~MissingFileComponent() override;

    void paint (juce::Graphics& g) override;

    /** A switch that repaints its panel whenever it changes, so that a change while the panel is
        visible shows at once. Reads and assigns like a bool. */
    class RepaintingFlag
    {
    public:
        explicit RepaintingFlag (juce::Component& panelToRepaint)
            : panel (panelToRepaint)
        {
        }

        RepaintingFlag& operator= (bool newValue)
        {
            if (newValue != value)
            {
                value = newValue;
                panel.repaint();
            }

            return *this;
        }

        operator bool() const noexcept { return value; }

    private:
        juce::Component& panel;
        bool value = false;
    };

    /** true: the empty-library texts and picture; false (after construction): those of a file that
        cannot be found. Set by the owner just before it shows the panel. */
    RepaintingFlag isEmptyLibrary { *this };

    /** The texts of a mode, through the installed translation table. */
    struct Texts
    {
        juce::String title;
        juce::String firstAdvice;
        juce::String subtitle;
        juce::String secondAdvice;
        juce::String thirdAdvice;
    };

    static Texts translatedTexts (bool emptyLibrary);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MissingFileComponent)
};
