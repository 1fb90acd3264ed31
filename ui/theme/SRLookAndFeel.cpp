/*
 * Draws the controls and title bars of the program's dark theme and decides which typeface each
 * font gets. Both constructors fill one colour table; most drawing methods then ask the component
 * for its colours, so a colour set on a single component wins over the table. Sizes, corners and a
 * few fixed colours come from the constants at the top and cannot be overridden that way. Linear
 * sliders are split into a track and a thumb, with the styles not handled here passed to the base
 * class. Typeface requests may arrive on any thread and read only the face language, which does
 * not change after construction.
 */
#include "theme/SRLookAndFeel.h"

#include "theme/Fonts.h"
#include "theme/PlectraWindowButton.h"
#include "theme/ThemeColours.h"
#include "theme/Typefaces.h"

#include "BinaryData.h"

namespace
{
// Buttons.
constexpr float focusedSaturation = 1.3f;
constexpr float unfocusedSaturation = 0.9f;
constexpr float enabledAlpha = 0.9f;
constexpr float disabledAlpha = 0.5f;
constexpr float downContrast = 0.2f;
constexpr float overContrast = 0.1f;
constexpr float buttonCornerSize = 4.0f;
constexpr float buttonOutlineThickness = 2.0f;
const juce::Colour buttonOutlineColour = ThemeColours::panel;

// Toggle buttons.
constexpr float toggleImageScale = 0.5f;
constexpr float toggleFontHeightPerButtonHeight = 0.75f;
// Reached by buttons 20 pixels high (20 * 0.75 = 15); taller ones keep this font height.
constexpr float toggleMaxFontHeight = 15.0f;
// Only places the text. The image is drawn at half its own size, whatever the font height, so a
// new image of another width needs this or the gap adjusted.
constexpr float toggleTickWidthPerFontHeight = 1.1f;
constexpr int toggleTextGap = 16;
constexpr int toggleTextRightMargin = 2;
constexpr int toggleTextMaxLines = 10;
constexpr float disabledTextOpacity = 0.5f;

// Alert boxes.
constexpr int alertBandHeight = 30;

// Popup menus.
constexpr int separatorWidth = 50;
constexpr int separatorHeight = 10;
constexpr int menuItemWidth = 254;
constexpr int menuItemHeight = 29;

// Combo boxes.
constexpr float comboFillCornerSize = 4.0f;
// Larger than the fill's corner. The fill then reaches about 0.8 pixel past the outline's curve at
// each corner, which the outer half of the 2 pixel outline covers.
constexpr float comboOutlineCornerSize = 6.0f;
constexpr float comboOutlineThickness = 2.0f;
constexpr float comboArrowDisabledAlpha = 0.3f;

// Linear sliders.
constexpr int trackRadiusReduction = 4;
constexpr float trackCornerSize = 2.5f;
constexpr int thumbRadiusReduction = 1;
const juce::Colour thumbDiscColour { 0xff212121 };
constexpr float thumbRingInset = 3.0f;
constexpr float thumbRingThickness = 4.0f;

// Title bars.
const juce::Colour titleBarColour = ThemeColours::panel;
constexpr float titleFontSize = 14.0f;
constexpr int titleIconGap = 4;
constexpr float inactiveIconOpacity = 0.6f;

// Title-bar buttons.
const juce::Colour closeColour { 0xffdd1100 };
const juce::Colour minimiseColour { 0xffaa8811 };
const juce::Colour maximiseColour { 0xff119911 };
constexpr float closeThickness = 0.35f;
constexpr float lineThickness = 0.25f;
constexpr float fullScreenStroke = 30.0f;

// Decides the direction of the track only; drawLinearSliderBackground treats any style not listed
// here as vertical.
bool isHorizontalLinear (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
           || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

// The image cache keeps the decoded picture under its data, so repaints do not decode the PNG each
// time.
juce::Image toggleImage (bool on)
{
    return on ? juce::ImageCache::getFromMemory (BinaryData::toggleOn_png, BinaryData::toggleOn_pngSize)
              : juce::ImageCache::getFromMemory (BinaryData::toggleOff_png, BinaryData::toggleOff_pngSize);
}
} // namespace

SRLookAndFeel::SRLookAndFeel()
{
    setColourTable();
}

// An empty language gives the same faces as the default constructor, because languageForFaces then
// falls back on the setting.
SRLookAndFeel::SRLookAndFeel (const juce::String& interfaceLanguageForFaces)
    : explicitFaceLanguage (interfaceLanguageForFaces)
{
    setColourTable();
}

SRLookAndFeel::~SRLookAndFeel() = default;

// Ids left out here keep the value of the framework's scheme, for example the toggled colours of
// text buttons and the text of toggle buttons.
void SRLookAndFeel::setColourTable()
{
    // On top of the framework's dark scheme, which LookAndFeel_V4 starts from.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff2d343b));
    setColour (juce::PopupMenu::textColourId, ThemeColours::panelText);
    setColour (juce::PopupMenu::highlightedTextColourId, ThemeColours::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, ThemeColours::accent);
    setColour (juce::TextEditor::backgroundColourId, ThemeColours::field);
    setColour (juce::TextEditor::outlineColourId, ThemeColours::panel);
    setColour (juce::TextEditor::textColourId, ThemeColours::fieldText);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff5273b6));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffdedede));
    setColour (juce::TextEditor::focusedOutlineColourId, ThemeColours::fieldText);
    setColour (juce::ListBox::backgroundColourId, ThemeColours::field);
    setColour (juce::CaretComponent::caretColourId, ThemeColours::fieldText);
    setColour (juce::TextButton::buttonColourId, ThemeColours::field);
    setColour (juce::TextButton::textColourOffId, ThemeColours::text);
    // The combo box is filled with this colour: drawComboBox reads buttonColourId, not the box's
    // backgroundColourId.
    setColour (juce::ComboBox::buttonColourId, ThemeColours::field);
    setColour (juce::ComboBox::textColourId, ThemeColours::fieldText);
    setColour (juce::ComboBox::arrowColourId, ThemeColours::fieldText);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff5c5c5c));
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff1c2026));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xffd4ecf3));
    setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xff364250));
    setColour (juce::DocumentWindow::textColourId, ThemeColours::text);
    setColour (juce::ResizableWindow::backgroundColourId, ThemeColours::window);
    setColour (juce::ProgressBar::backgroundColourId, ThemeColours::field);
    setColour (juce::ProgressBar::foregroundColourId, ThemeColours::fieldText);
    setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff3d527d));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xffe6faff));
}

juce::String SRLookAndFeel::languageForFaces() const
{
    // The setting is read once into a function-local static, so a language changed during the run
    // does not alter the faces, and text already measured stays consistent with text drawn later.
    return explicitFaceLanguage.isNotEmpty() ? explicitFaceLanguage : faceLanguageOfThisRun();
}

// Replaces the framework's own lookup for every font, including its placeholder names for the
// default sans-serif, serif and monospaced faces. For example, programFaceName becomes Noto Sans
// CJK JP for "ja" and Liberation Sans for any other language. The result is wrapped in a typeface
// that takes missing characters from other faces.
juce::Typeface::Ptr SRLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return createTypefaceFor (font, languageForFaces());
}

void SRLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                          juce::Button& button,
                                          const juce::Colour& backgroundColour,
                                          bool isMouseOverButton,
                                          bool isButtonDown)
{
    // Focus shows only as a change of saturation, and focus on a child component counts too. The
    // default 0xff202428 has saturation 0.2, which becomes 0.26 with focus and 0.18 without; a
    // pure grey has none to multiply and looks the same in both cases.
    auto c = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? focusedSaturation
                                                                                       : unfocusedSaturation);

    const auto enabled = button.isEnabled();
    // Scales the colour's own alpha instead of replacing it, so a translucent button stays
    // translucent: 200 gives 180 when enabled and 100 when disabled.
    const auto alpha = juce::roundToInt ((float) c.getAlpha() * (enabled ? enabledAlpha : disabledAlpha));
    // The cast selects the overload that takes 0 to 255; the other one takes a float from 0 to 1.
    c = c.withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha));

    // The framework never reports a disabled button as over or down; neither does this drawing.
    if (enabled && isButtonDown)
        c = c.contrasting (downContrast);
    else if (enabled && isMouseOverButton)
        c = c.contrasting (overContrast);

    // Together with the 0.5 origin below, this puts the path on the centres of the outermost
    // pixels: a button 100 wide gets a path from 0.5 to 99.5. The outer half pixel of the 2 pixel
    // stroke falls outside the component.
    const auto width = (float) button.getWidth() - 1.0f;
    const auto height = (float) button.getHeight() - 1.0f;

    // A button one pixel or less in either direction has no area left for the path.
    if (width <= 0.0f || height <= 0.0f)
        return;

    const auto flatLeft = button.isConnectedOnLeft();
    const auto flatRight = button.isConnectedOnRight();
    const auto flatTop = button.isConnectedOnTop();
    const auto flatBottom = button.isConnectedOnBottom();

    // A corner is rounded only when neither of its two edges touches a neighbouring button, so a
    // button connected on the left has both left corners square. The four flags go top left, top
    // right, bottom left, bottom right.
    juce::Path outline;
    outline.addRoundedRectangle (0.5f,
                                 0.5f,
                                 width,
                                 height,
                                 buttonCornerSize,
                                 buttonCornerSize,
                                 ! (flatLeft || flatTop),
                                 ! (flatRight || flatTop),
                                 ! (flatLeft || flatBottom),
                                 ! (flatRight || flatBottom));

    g.setColour (c);
    g.fillPath (outline);
    // Stroked after the fill, so that the inner half of the outline stays visible on top of it.
    g.setColour (buttonOutlineColour);
    g.strokePath (
        outline,
        juce::PathStrokeType (buttonOutlineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void SRLookAndFeel::drawToggleButton (juce::Graphics& g,
                                      juce::ToggleButton& toggleButton,
                                      bool /*isMouseOverButton*/,
                                      bool /*isButtonDown*/)
{
    // Drawn at the top left corner before the opacity is lowered, so disabling the button dims its
    // text but not its image.
    g.drawImageTransformed (toggleImage (toggleButton.getToggleState()),
                            juce::AffineTransform::scale (toggleImageScale));

    g.setColour (toggleButton.findColour (juce::ToggleButton::textColourId));

    const auto fontHeight =
        juce::jmin ((float) toggleButton.getHeight() * toggleFontHeightPerButtonHeight, toggleMaxFontHeight);
    const auto tickWidth = fontHeight * toggleTickWidthPerFontHeight;
    // Names no face, so it resolves through the default sans-serif placeholder, and it does not
    // get the extra 2 that makeFont adds.
    g.setFont (juce::Font (fontHeight));

    // Must follow setColour, which would replace the current opacity with the alpha of its own
    // colour.
    if (! toggleButton.isEnabled())
        g.setOpacity (disabledTextOpacity);

    // For a button 100 wide and 16 high: font height 12, tick width 13.2, so the text starts at 13
    // + 16 = 29 and is 100 - 29 - 2 = 69 wide.
    const auto textX = juce::roundToInt (tickWidth) + toggleTextGap;
    const auto textWidth = juce::jmax (0, toggleButton.getWidth() - textX) - toggleTextRightMargin;

    g.drawFittedText (toggleButton.getButtonText(),
                      textX,
                      0,
                      textWidth,
                      toggleButton.getHeight(),
                      juce::Justification::centredLeft,
                      toggleTextMaxLines);
}

void SRLookAndFeel::drawAlertBox (juce::Graphics& g,
                                  juce::AlertWindow& alert,
                                  const juce::Rectangle<int>& textArea,
                                  juce::TextLayout& textLayout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    // The outline colour fills a band across the top of the box; no frame is drawn around it.
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.fillRect (0, 0, alert.getWidth(), alertBandHeight);

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textArea.toFloat());
}

int SRLookAndFeel::getAlertBoxWindowFlags()
{
    // Asks for no native title bar, so drawAlertBox paints the whole surface of the window.
    return juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow;
}

void SRLookAndFeel::getIdealPopupMenuItemSize (const juce::String& /*text*/,
                                               bool isSeparator,
                                               int /*standardMenuItemHeight*/,
                                               int& idealWidth,
                                               int& idealHeight)
{
    // The text is not measured, so a longer entry does not widen the menu; wording that needs more
    // room calls for a larger menuItemWidth.
    idealWidth = isSeparator ? separatorWidth : menuItemWidth;
    idealHeight = isSeparator ? separatorHeight : menuItemHeight;
}

void SRLookAndFeel::drawComboBox (juce::Graphics& g,
                                  int width,
                                  int height,
                                  bool /*isButtonDown*/,
                                  int buttonX,
                                  int buttonY,
                                  int buttonW,
                                  int buttonH,
                                  juce::ComboBox& box)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (box.findColour (juce::ComboBox::buttonColourId));
    g.fillRoundedRectangle (bounds, comboFillCornerSize);

    // The same outline with and without keyboard focus.
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // The stroke is centred on the component's edge, so only its inner pixel is visible along the
    // sides.
    g.drawRoundedRectangle (bounds, comboOutlineCornerSize, comboOutlineThickness);

    const auto bx = (float) buttonX;
    const auto by = (float) buttonY;
    const auto bw = (float) buttonW;
    const auto bh = (float) buttonH;

    // A triangle pointing down, in fractions of the button area. For an area at (100, 0) of 20 by
    // 20 the tip is at (110, 14) and the upper edge runs from 106 to 114 at y 8.
    juce::Path arrow;
    arrow.addTriangle (bx + 0.5f * bw,
                       by + (0.5f + 0.2f) * bh,
                       bx + 0.7f * bw,
                       by + 0.4f * bh,
                       bx + 0.3f * bw,
                       by + 0.4f * bh);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId)
                     .withMultipliedAlpha (box.isEnabled() ? 1.0f : comboArrowDisabledAlpha));
    g.fillPath (arrow);
}

void SRLookAndFeel::drawLinearSlider (juce::Graphics& g,
                                      int x,
                                      int y,
                                      int width,
                                      int height,
                                      float sliderPos,
                                      float minSliderPos,
                                      float maxSliderPos,
                                      juce::Slider::SliderStyle style,
                                      juce::Slider& slider)
{
    if (slider.isBar())
    {
        // Qualified with the base class: an unqualified call would come back to this override
        // without end.
        juce::LookAndFeel_V4::drawLinearSlider (g,
                                                x,
                                                y,
                                                width,
                                                height,
                                                sliderPos,
                                                minSliderPos,
                                                maxSliderPos,
                                                style,
                                                slider);
        return;
    }

    // The track goes first because the thumb is painted over it.
    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void SRLookAndFeel::drawLinearSliderBackground (juce::Graphics& g,
                                                int x,
                                                int y,
                                                int width,
                                                int height,
                                                float /*sliderPos*/,
                                                float /*minSliderPos*/,
                                                float /*maxSliderPos*/,
                                                juce::Slider::SliderStyle style,
                                                juce::Slider& slider)
{
    // The whole track gets one colour; the slider's positions are ignored, so the part before the
    // thumb is not marked.
    g.setColour (slider.findColour (juce::Slider::trackColourId));

    // Used as the track's thickness. With a thumb radius of 12 it is 8, and half of it is added at
    // each end: a slider at x 20, 200 wide, gets a track from 16 to 224.
    const auto r = (float) (getSliderThumbRadius (slider) - trackRadiusReduction);

    if (isHorizontalLinear (style))
        g.fillRoundedRectangle ((float) x - r / 2.0f,
                                (float) y + (float) height / 2.0f - r / 2.0f,
                                (float) width + r,
                                r,
                                trackCornerSize);
    else
        g.fillRoundedRectangle ((float) x + (float) width / 2.0f - r / 2.0f,
                                (float) y - r / 2.0f,
                                r,
                                (float) height + r,
                                trackCornerSize);
}

void SRLookAndFeel::drawLinearSliderThumb (juce::Graphics& g,
                                           int x,
                                           int y,
                                           int width,
                                           int height,
                                           float sliderPos,
                                           float minSliderPos,
                                           float maxSliderPos,
                                           juce::Slider::SliderStyle style,
                                           juce::Slider& slider)
{
    // The styles with two or three values have several thumbs, which need the minimum and maximum
    // positions too; the drawing below knows only sliderPos.
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSliderThumb (g,
                                                     x,
                                                     y,
                                                     width,
                                                     height,
                                                     sliderPos,
                                                     minSliderPos,
                                                     maxSliderPos,
                                                     style,
                                                     slider);
        return;
    }

    // sliderPos is already a pixel coordinate along the slider: x for a horizontal one, y for a
    // vertical one. The other coordinate is the middle of the area.
    const auto centre = style == juce::Slider::LinearHorizontal
                            ? juce::Point<float> (sliderPos, (float) y + (float) height / 2.0f)
                            : juce::Point<float> ((float) x + (float) width / 2.0f, sliderPos);

    const auto r = (float) (getSliderThumbRadius (slider) - thumbRadiusReduction);

    g.setColour (thumbDiscColour);
    g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre));

    // With a thumb radius of 12, the disc has radius 11 and the ring radius 8. Being 4 thick, the
    // ring covers 6 to 10, which leaves a dark centre and a dark rim 1 pixel wide. Changing the
    // inset or the thickness alone changes that rim.
    const auto ringRadius = r - thumbRingInset;
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.drawEllipse (juce::Rectangle<float> (2.0f * ringRadius, 2.0f * ringRadius).withCentre (centre),
                   thumbRingThickness);
}

void SRLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window,
                                                juce::Graphics& g,
                                                int w,
                                                int h,
                                                int titleSpaceX,
                                                int titleSpaceW,
                                                const juce::Image* icon,
                                                bool drawTitleTextOnLeft)
{
    if (w * h == 0)
        return;

    g.setColour (titleBarColour);
    g.fillAll();

    // makeFont adds 2, so the real height is 16, which also becomes the icon's height below.
    const auto font = makeFont (juce::Font::bold, titleFontSize);
    g.setFont (font);

    // Rounded up so that a fraction of a pixel does not make the name too wide for its area and
    // cut it with an ellipsis.
    auto textW = (int) std::ceil (font.getStringWidthFloat (window.getName()));

    int iconW = 0;
    int iconH = 0;

    if (icon != nullptr && icon->isValid())
    {
        iconH = (int) font.getHeight();
        // Multiplies before dividing, since integer division first would lose the proportions. A
        // 32 by 32 icon gives 32 * 16 / 32 + 4 = 20. The isValid check above rules out a zero
        // height.
        iconW = icon->getWidth() * iconH / icon->getHeight() + titleIconGap;
    }

    // From here textW covers icon and name together, limited to the space between the title bar's
    // buttons and edges.
    textW = juce::jmin (titleSpaceW, textW + iconW);
    // Centred on the whole window, not on the title space, then moved left if it would run past
    // that space. With w 400 and a space from 10 to 300, a block 260 wide would start at 70 and
    // end at 330, so it is moved to 40. As the block is never wider than the space, the move
    // cannot pass titleSpaceX.
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (icon != nullptr && icon->isValid())
    {
        g.setOpacity (window.isActiveWindow() ? 1.0f : inactiveIconOpacity);
        // The box includes the 4 pixel gap and the icon is centred in it, so the gap is split
        // between both sides of the icon.
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        textX += iconW;
        textW -= iconW;
    }

    // Also ends the icon's reduced opacity, so the name of an inactive window is drawn at full
    // strength.
    g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    g.drawText (window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

juce::Button* SRLookAndFeel::createDocumentWindowButton (int buttonType)
{
    juce::Path shape;

    // The type is compared as a whole value, not as a set of flags: 5, close and minimise
    // together, matches no case and gives null.
    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, closeThickness);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, closeThickness);
        // The same shape twice: the toggle state does not change how this button looks.
        return new PlectraWindowButton ("close", closeColour, shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, lineThickness);
        return new PlectraWindowButton ("minimise", minimiseColour, shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, lineThickness);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, lineThickness);

        // Two overlapping window outlines for the toggled state, the rear one left open where the
        // front one covers it. They use a scale of about 100 units, not the unit square of the
        // other shapes, so the stroke width of 30 belongs to that scale.
        juce::Path fullScreenShape;
        fullScreenShape.startNewSubPath (45.0f, 100.0f);
        fullScreenShape.lineTo (0.0f, 100.0f);
        fullScreenShape.lineTo (0.0f, 0.0f);
        fullScreenShape.lineTo (100.0f, 0.0f);
        fullScreenShape.lineTo (100.0f, 45.0f);
        fullScreenShape.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        // Turns the lines into the outline of their stroke, an area like those addLineSegment
        // makes. Source and destination may be the same path.
        juce::PathStrokeType (fullScreenStroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (fullScreenShape, fullScreenShape);

        return new PlectraWindowButton ("maximise", maximiseColour, shape, fullScreenShape);
    }

    return nullptr;
}
