#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button drawn from four pictures (normal, mouse over, down or toggled on, disabled), scaled into
    the button with their proportions kept and standing on its bottom edge, with an optional text
    over the picture. Its own pictures replace the framework image button's.

    It never clicks on a key (every key goes on to the components above it) and passes double
    clicks on to its parent.

    Threads: [message thread]. */
class QVImageButton : public juce::ImageButton
{
public:
    /** Colour identifiers of the text, looked up on the button itself. */
    enum ColourIds
    {
        textColourNormalId = 0x1005010,
        textColourOverId = 0x1005011,
        textColourDownId = 0x1005012,
        textColourDisabledId = 0x1005013,
    };

    /** The name becomes the button's name and its first text. */
    explicit QVImageButton (const juce::String& name = {});
    ~QVImageButton() override;

    /** Stores the four pictures (any may be null) and repaints. */
    void setImages (const juce::Image& normal,
                    const juce::Image& over,
                    const juce::Image& down,
                    const juce::Image& disabled);

    /** Passes the event on to the parent, so that a double click on the button reaches the
        component that holds it. */
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    /** Takes no key: the framework button would click on Return. */
    bool keyPressed (const juce::KeyPress& key) override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Whether the button text is drawn over the picture; off after construction. */
    bool showsText = false;

    juce::Image normalImage;
    juce::Image overImage;
    juce::Image downImage; // held down or toggled on
    juce::Image disabledImage;

    /** The font of the text; the owner may replace it. */
    juce::Font textFont;

    /** Where the picture of the given size goes in a button of the given size: as large as fits
        with its proportions kept, centred across, on the bottom edge. */
    static juce::Rectangle<int> placePicture (int imageWidth, int imageHeight, int buttonWidth, int buttonHeight);

private:
    enum class State
    {
        disabled,
        down,
        over,
        normal
    };

    State stateToDraw (bool highlighted, bool down) const;
    juce::Image pictureFor (State state) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVImageButton)
};
