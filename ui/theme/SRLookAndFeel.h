#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's dark theme: a fixed colour table on top of the framework's dark scheme, the
    drawing of buttons, toggle buttons, alert boxes, combo boxes, linear sliders, the title bar of
    windows that draw their own and its buttons, and the mapping of the program's face names to
    installed faces.

    One instance lives for the whole run and is the default look-and-feel; the framework resolves
    every font through the default look-and-feel's getTypefaceForFont.

    Threads: [message thread], except getTypefaceForFont, which the framework calls on whatever
    thread first draws a font [any thread]. */
class SRLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The faces follow the "language" setting as it is at the first font resolution. */
    SRLookAndFeel();

    /** The faces follow the given interface language ("ja" or any other) instead of the setting. */
    explicit SRLookAndFeel (const juce::String& interfaceLanguageForFaces);

    ~SRLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g,
                               juce::Button& button,
                               const juce::Colour& backgroundColour,
                               bool isMouseOverButton,
                               bool isButtonDown) override;

    void drawToggleButton (juce::Graphics& g,
                           juce::ToggleButton& toggleButton,
                           bool isMouseOverButton,
                           bool isButtonDown) override;

    void drawAlertBox (juce::Graphics& g,
                       juce::AlertWindow& alert,
                       const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;

    int getAlertBoxWindowFlags() override;

    void getIdealPopupMenuItemSize (const juce::String& text,
                                    bool isSeparator,
                                    int standardMenuItemHeight,
                                    int& idealWidth,
                                    int& idealHeight) override;

    void drawComboBox (juce::Graphics& g,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox& box) override;

    /** The framework's own linear slider drawing never calls the background and thumb methods
        below: this one does, for every linear style but the bars, which keep the framework's. */
    void drawLinearSlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float minSliderPos,
                           float maxSliderPos,
                           juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;

    void drawLinearSliderBackground (juce::Graphics& g,
                                     int x,
                                     int y,
                                     int width,
                                     int height,
                                     float sliderPos,
                                     float minSliderPos,
                                     float maxSliderPos,
                                     juce::Slider::SliderStyle style,
                                     juce::Slider& slider) override;

    void drawLinearSliderThumb (juce::Graphics& g,
                                int x,
                                int y,
                                int width,
                                int height,
                                float sliderPos,
                                float minSliderPos,
                                float maxSliderPos,
                                juce::Slider::SliderStyle style,
                                juce::Slider& slider) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow& window,
                                     juce::Graphics& g,
                                     int w,
                                     int h,
                                     int titleSpaceX,
                                     int titleSpaceW,
                                     const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

    /** A new PlectraWindowButton owned by the caller for the close (4), minimise (1) and maximise
        (2) buttons; null for any other type. */
    juce::Button* createDocumentWindowButton (int buttonType) override;

    /** [any thread] */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

private:
    void setColourTable();
    juce::String languageForFaces() const;

    // Empty: the faces follow the setting of this run. Set once at construction, then only read.
    const juce::String explicitFaceLanguage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SRLookAndFeel)
};
