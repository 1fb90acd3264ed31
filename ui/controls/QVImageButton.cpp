/*
 * Painting goes through three helpers: stateToDraw reduces the button's flags to one state,
 * pictureFor turns that state into a picture, and placePicture computes the rectangle it is
 * stretched into. The same state then selects the text colour, so picture and text agree.
 * setImages only stores the pictures and asks for a repaint; the choice among them is made afresh
 * at each paint.
 */
#include "controls/QVImageButton.h"

#include "theme/Fonts.h"

#include <cmath>

namespace
{
constexpr float defaultTextSize = 12.0f;
constexpr int textLeft = 40;
constexpr int textWidthLess = 96;

/** Rounded to the nearest integer, halves to the even one. */
int roundHalfToEven (float value)
{
    // Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (value);
}
} // namespace

QVImageButton::QVImageButton (const juce::String& name)
    : juce::ImageButton (name)
    , textFont (makeFont (juce::Font::bold, defaultTextSize))
{
}

QVImageButton::~QVImageButton() = default;

void QVImageButton::setImages (const juce::Image& normal,
                               const juce::Image& over,
                               const juce::Image& down,
                               const juce::Image& disabled)
{
    // Copying a juce::Image shares its pixels, so nothing is duplicated here.
    normalImage = normal;
    overImage = over;
    downImage = down;
    disabledImage = disabled;
    repaint();
}

void QVImageButton::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The event is handed over unconverted: its position is still relative to this button, not to
    // the parent.
    if (auto* parent = getParentComponent())
        parent->mouseDoubleClick (event);
}

bool QVImageButton::keyPressed (const juce::KeyPress&)
{
    return false;
}

QVImageButton::State QVImageButton::stateToDraw (bool highlighted, bool down) const
{
    // Tested first, so a disabled button that is toggled on still shows its disabled look.
    if (! isEnabled())
        return State::disabled;

    if (down || getToggleState())
        return State::down;

    if (highlighted)
        return State::over;

    return State::normal;
}

juce::Image QVImageButton::pictureFor (State state) const
{
    switch (state)
    {
        case State::disabled:
            // The one state without a fallback: with a null disabled picture, paintButton draws
            // nothing at all, text included.
            return disabledImage;
        case State::down:
            return downImage.isValid() ? downImage : (overImage.isValid() ? overImage : normalImage);
        case State::over:
            return overImage.isValid() ? overImage : normalImage;
        case State::normal:
            break;
    }

    return normalImage;
}

juce::Rectangle<int> QVImageButton::placePicture (int imageWidth, int imageHeight, int buttonWidth, int buttonHeight)
{
    const auto w = (float) buttonWidth;
    const auto h = (float) buttonHeight;
    const auto r = (float) imageHeight / (float) imageWidth;
    const auto d = h / w;

    int drawnWidth = buttonWidth;
    int drawnHeight = buttonHeight;

    // Both ratios are height over width; the larger one tells which side limits the size. A 50 x
    // 100 picture in a 200 x 100 button has r = 2 and d = 0.5, so it is drawn 50 wide at x 75. A
    // 100 x 50 picture in a 200 x 200 button has r = 0.5 and d = 1, so it is drawn 100 high at y
    // 100.
    if (r > d)
        drawnWidth = roundHalfToEven (h / r);
    else
        drawnHeight = roundHalfToEven (r * w);

    return { (buttonWidth - drawnWidth) / 2, buttonHeight - drawnHeight, drawnWidth, drawnHeight };
}

void QVImageButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto state = stateToDraw (shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    const auto picture = pictureFor (state);

    if (! picture.isValid())
        return;

    const auto area = placePicture (picture.getWidth(), picture.getHeight(), getWidth(), getHeight());
    // Images are drawn with the context's current opacity, so it is set explicitly.
    g.setOpacity (1.0f);
    g.drawImage (picture, area.toFloat(), juce::RectanglePlacement::stretchToFit);

    if (! showsText)
        return;

    const auto colourId = state == State::disabled ? textColourDisabledId
                          : state == State::down   ? textColourDownId
                          : state == State::over   ? textColourOverId
                                                   : textColourNormalId;

    g.setFont (textFont);
    g.setColour (findColour (colourId, false));
    // The area runs from x 40 to 56 pixels before the right edge: 40 to 144 on a button 200 wide.
    // Text that does not fit ends in an ellipsis.
    g.drawText (getButtonText(),
                juce::Rectangle<int> (textLeft, 0, getWidth() - textWidthLess, getHeight()),
                juce::Justification::centred,
                true);
}
