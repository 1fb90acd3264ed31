/*
 * paint turns the slider's value into a proportion of its travel and passes it to one of three
 * routines chosen by style; a style in neither list below is drawn vertically. Each routine draws
 * its track first and ends in drawThumb, so the picture lies on top. The ring's geometry is worked
 * out both in rotaryThumbPosition and in paintRotary: change one without the other and the thumb
 * leaves the ring.
 */
#include "controls/QVImageSlider.h"

#include <cmath>

namespace
{
// Used for drawing the thumb and for working out its travel, so the two must share this value.
constexpr float thumbScale = 0.5f;

// Rotary styles.
constexpr int ringMargin = 20;
constexpr float ringInset = 14.5f;
constexpr float maxRingLineWidth = 5.0f;
constexpr double thumbHalfSize = 14.0; // half the drawn size of the 56 x 56 thumb pictures
// A quarter turn in single precision, as the ring's angles are.
constexpr double quarterTurn = (double) 1.5707963705062866f;

// Linear styles.
constexpr float trackOffset = 10.0f;
constexpr float trackAcross = 13.0f;
constexpr float trackThickness = 5.0f;
constexpr float trackCornerSize = 2.5f;

bool isRotaryStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag
           || style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag;
}

bool isHorizontalStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
           || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}
} // namespace

QVImageSlider::QVImageSlider() = default;

QVImageSlider::~QVImageSlider() = default;

void QVImageSlider::setThumbImage (const juce::Image& image)
{
    thumbImage = image;
    repaint();
}

void QVImageSlider::paint (juce::Graphics& g)
{
    // Goes through the slider's own mapping, so a skewed range is drawn skewed as well.
    const auto proportion = valueToProportionOfLength (getValue());
    const auto style = getSliderStyle();

    if (isRotaryStyle (style))
        paintRotary (g, proportion);
    else if (isHorizontalStyle (style))
        paintHorizontal (g, proportion);
    else
        paintVertical (g, proportion);
}

juce::Point<float> QVImageSlider::rotaryThumbPosition (int width, int height, double angle)
{
    const auto bw = juce::jmax (width - ringMargin, 0);
    const auto bh = juce::jmax (height - ringMargin, 0);
    const auto radius = (float) juce::jmin (bw, bh) * 0.5f;
    // For a 100 x 100 slider the radius is 40, the ring radius 25.5 and the centre (50, 50). At
    // angle 0 the thumb's centre is then about (50, 24.5) and the returned corner (36, 10.5).
    const auto ringRadius = (double) (radius - ringInset);
    const auto cx = (double) (bw / 2 + ringMargin / 2);
    const auto cy = (double) (bh / 2 + ringMargin / 2);

    // Cosine and sine start at three o'clock; taking off a quarter turn moves zero to twelve.
    // Because y grows downwards, larger angles go clockwise.
    return { (float) (cx + ringRadius * std::cos (angle - quarterTurn) - thumbHalfSize),
             (float) (cy + ringRadius * std::sin (angle - quarterTurn) - thumbHalfSize) };
}

void QVImageSlider::paintRotary (juce::Graphics& g, double proportion)
{
    const auto bw = juce::jmax (getWidth() - ringMargin, 0);
    const auto bh = juce::jmax (getHeight() - ringMargin, 0);
    const auto radius = (float) juce::jmin (bw, bh) * 0.5f;
    const auto ringRadius = radius - ringInset;
    const auto cx = (float) (bw / 2 + ringMargin / 2);
    const auto cy = (float) (bh / 2 + ringMargin / 2);
    const auto lineWidth = juce::jmin (radius * 0.5f, maxRingLineWidth);

    const auto parameters = getRotaryParameters();
    const auto start = parameters.startAngleRadians;
    const auto end = parameters.endAngleRadians;
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path ring;
    // addCentredArc already counts its angles clockwise from twelve o'clock, so unlike in
    // rotaryThumbPosition no quarter turn is taken off.
    ring.addCentredArc (cx, cy, ringRadius, ringRadius, 0.0f, start, end, true);
    g.setColour (findColour (juce::Slider::rotarySliderOutlineColourId));
    g.strokePath (ring, stroke);

    // Linear between the two ends: with start 4 and end 8, a proportion of 0.25 gives 5.
    const auto angle = (double) start + proportion * (double) (end - start);

    // A disabled slider keeps its outline ring and thumb but loses the filled part.
    if (isEnabled())
    {
        juce::Path filled;
        filled.addCentredArc (cx, cy, ringRadius, ringRadius, 0.0f, start, (float) angle, true);
        g.setColour (findColour (juce::Slider::rotarySliderFillColourId));
        g.strokePath (filled, stroke);
    }

    const auto thumb = rotaryThumbPosition (getWidth(), getHeight(), angle);
    drawThumb (g, thumb.x, thumb.y);
}

void QVImageSlider::paintHorizontal (juce::Graphics& g, double proportion)
{
    const auto track = findColour (juce::Slider::trackColourId);

    // A track colour with any transparency means no track at all; it is not blended in.
    if (track.isOpaque())
    {
        g.setColour (track);
        g.fillRoundedRectangle (trackOffset, trackAcross, (float) getWidth(), trackThickness, trackCornerSize);
    }

    // The travel is the width less the drawn thumb, which keeps the thumb inside at both ends.
    // With a 56 pixel picture on a slider 200 wide it is 172, so a proportion of 0.5 gives x 86.
    const auto x = proportion * ((double) getWidth() - (double) thumbImage.getWidth() * thumbScale);
    drawThumb (g, (float) x, 0.0f);
}

void QVImageSlider::paintVertical (juce::Graphics& g, double proportion)
{
    const auto track = findColour (juce::Slider::trackColourId);

    if (track.isOpaque())
    {
        g.setColour (track);
        g.fillRoundedRectangle (trackAcross, trackOffset, trackThickness, (float) getHeight(), trackCornerSize);
    }

    // Inverted because y grows downwards: the maximum is at the top. With a travel of 172, a
    // proportion of 0.25 gives y 129.
    const auto y = (1.0 - proportion) * ((double) getHeight() - (double) thumbImage.getHeight() * thumbScale);
    drawThumb (g, 0.0f, (float) y);
}

void QVImageSlider::drawThumb (juce::Graphics& g, float x, float y)
{
    if (! thumbImage.isValid())
        return;

    // Without this a translucent ring colour set just before would make the thumb translucent too.
    g.setOpacity (1.0f);
    // Scaling comes before the translation, so x and y are in slider pixels and are not halved
    // themselves.
    g.drawImageTransformed (thumbImage, juce::AffineTransform::scale (thumbScale).translated (x, y));
}
