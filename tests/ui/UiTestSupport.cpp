/*
 * Gives tests a known theme, offscreen images whose pixels they can measure, and waits that keep
 * the message loop running. Measuring rests on two scans, one for bounds and one for counts; the
 * exported functions hand them an alpha or a colour test. Waits for a result go through
 * dispatchUntil, which alternates between asking its condition and dispatching a short slice of
 * messages. The theme helper changes state shared by the whole process: the default look-and-feel
 * and the framework's font caches.
 */
#include "UiTestSupport.h"

#include <memory>

namespace
{
/** The framework keeps the last 128 layouts of each of its text drawing calls, keyed by the font's
    name, style and size but not its typeface: after a change of faces, the same text in the same
    font would be drawn at the glyph positions of the face before. The program never changes faces
    while it runs; the tests do, so they push every old layout out of those caches. */
void forgetCachedTextLayouts()
{
    constexpr int layoutsKept = 128;
    auto image = juce::Image (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setFont (juce::Font (1.0f));

    // Runs 129 times, from "forget0" to "forget128": one layout more than the caches hold, each
    // for a different text, so that no older entry is left.
    for (int i = 0; i <= layoutsKept; ++i)
    {
        const auto text = "forget" + juce::String (i);
        g.drawSingleLineText (text, 0, 0);
        g.drawMultiLineText (text, 0, 0, 1);
        g.drawText (text, juce::Rectangle<float> (1.0f, 1.0f), juce::Justification::left, false);
        g.drawFittedText (text, juce::Rectangle<int> (1, 1), juce::Justification::left, 1);
    }
}
} // namespace

ScopedTheme::ScopedTheme (const juce::String& language)
    : lookAndFeel (std::make_unique<SRLookAndFeel> (language))
{
    // Set before the cache is cleared, so that typefaces looked up from here on, including those
    // for the throwaway drawing, come from this theme.
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    juce::Typeface::clearTypefaceCache();
    forgetCachedTextLayouts();
}

ScopedTheme::~ScopedTheme()
{
    // The default goes first, because the theme is deleted once this body ends. The framework's
    // own default returns, not a theme set earlier, so these objects do not nest.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
    forgetCachedTextLayouts();
    // The throwaway drawing looked up typefaces again, so the cache is emptied a second time.
    juce::Typeface::clearTypefaceCache();
}

juce::Image snapshotOf (juce::Component& component)
{
    // Converted, so that every test reads the same pixel format whatever the component's opacity.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f)
        .convertedToFormat (juce::Image::ARGB);
}

juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

void writeSnapshot (const juce::Image& image, const juce::String& name, juce::Colour backdrop)
{
    juce::Image shown (juce::Image::ARGB, image.getWidth(), image.getHeight(), false, juce::SoftwareImageType());
    {
        juce::Graphics g (shown);
        g.fillAll (backdrop);
        g.drawImageAt (image, 0, 0);
    }

    const juce::File folder (SONARIUM_SNAPSHOT_DIR);
    folder.createDirectory();

    const auto file = folder.getChildFile (name + ".png");
    // FileOutputStream appends to a file that exists, so an older snapshot has to go first.
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    ASSERT_TRUE (out.openedOk() && png.writeImageToStream (shown, out)) << file.getFullPathName();
}

// The limit is inclusive: with a tolerance of 3, an expected red of 100 accepts 97 to 103.
bool isNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()) <= tolerance
           && std::abs ((int) actual.getRed() - (int) expected.getRed()) <= tolerance
           && std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance
           && std::abs ((int) actual.getBlue() - (int) expected.getBlue()) <= tolerance;
}

testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    const auto actual = image.getPixelAt (x, y);

    if (isNear (actual, expected, tolerance))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << actual.toDisplayString (true)
                                       << ", expected 0x" << expected.toDisplayString (true);
}

namespace
{
template <typename Predicate>
juce::Rectangle<int> boundsWhere (const juce::Image& image, juce::Rectangle<int> area, Predicate&& predicate)
{
    // Pixels beyond the image would read as transparent and could satisfy the predicate, so only
    // the part inside is scanned.
    area = area.getIntersection (image.getBounds());
    // The edges start inside out, and right and bottom are exclusive. In an area from x 0 to 10,
    // hits at 3 and 5 give left 3 and right 6, a width of 3; with no hit, left stays 10 and right
    // 0, which the check after the loop turns into an empty rectangle.
    int left = area.getRight(), top = area.getBottom(), right = area.getX(), bottom = area.getY();

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                top = juce::jmin (top, y);
                right = juce::jmax (right, x + 1);
                bottom = juce::jmax (bottom, y + 1);
            }

    if (right <= left || bottom <= top)
        return {};

    return { left, top, right - left, bottom - top };
}

template <typename Predicate>
int countWhere (const juce::Image& image, juce::Rectangle<int> area, Predicate&& predicate)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;

    return count;
}
} // namespace

juce::Rectangle<int> opaqueBounds (const juce::Image& image, juce::Rectangle<int> area, int alphaThreshold)
{
    return boundsWhere (image, area, [=] (juce::Colour c) { return c.getAlpha() > alphaThreshold; });
}

int countOpaquePixels (const juce::Image& image, juce::Rectangle<int> area, int alphaThreshold)
{
    return countWhere (image, area, [=] (juce::Colour c) { return c.getAlpha() > alphaThreshold; });
}

// Alpha is compared too, so a transparent pixel counts as different from an opaque background.
int countPixelsDifferentFrom (const juce::Image& image,
                              juce::Rectangle<int> area,
                              juce::Colour background,
                              int tolerance)
{
    return countWhere (image, area, [=] (juce::Colour c) { return ! isNear (c, background, tolerance); });
}

juce::Rectangle<int>
    boundsDifferentFrom (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int tolerance)
{
    return boundsWhere (image, area, [=] (juce::Colour c) { return ! isNear (c, background, tolerance); });
}

std::string testName (const juce::String& text)
{
    std::string name;

    // The ASCII limit drops accented letters and kana, which GoogleTest does not take in names.
    // "5.1 LR" becomes "51LR"; texts that differ only in dropped characters end up with the same
    // name.
    for (auto c : text)
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
            name += (char) c;

    return name.empty() ? "empty" : name;
}

juce::Image solidPicture (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

juce::MouseEvent mousePressAt (juce::Component& component, juce::Point<float> where)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             where,
                             {},
                             1.0f,
                             0.0f,
                             0.0f,
                             0.0f,
                             0.0f,
                             &component,
                             &component,
                             now,
                             where,
                             now,
                             1,
                             false);
}

void dispatchMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The condition is asked before any message is dispatched and again after each slice, so it may
// run many times. The deadline is looked at only after it has failed, so a result that arrives in
// the last slice still counts.
bool dispatchUntil (const std::function<bool()>& condition, int deadlineMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        dispatchMessages (10);
    }

    return true;
}

void deliverPostedMessages()
{
    // Shared with the callback, which may still be queued when the wait gives up and this function
    // returns.
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    EXPECT_TRUE (dispatchUntil ([delivered] { return *delivered; })) << "the posted messages were not delivered";
}

bool takeKeyboardFocus (juce::Component& component, int deadlineMilliseconds)
{
    return dispatchUntil (
        [&component]
        {
            // The true argument counts focus held by a child component as well, so it is not
            // pulled away from the child.
            if (component.hasKeyboardFocus (true))
                return true;

            component.grabKeyboardFocus();
            return component.hasKeyboardFocus (true);
        },
        deadlineMilliseconds);
}

bool hasJapanese (const juce::String& text)
{
    // The ranges are hiragana with katakana, then the common ideographs. Chinese text therefore
    // counts too, while half-width katakana and Japanese punctuation such as the full stop
    // (0x3002) do not.
    for (const auto c : text)
        if ((c >= 0x3040 && c <= 0x30ff) || (c >= 0x4e00 && c <= 0x9fff))
            return true;

    return false;
}
