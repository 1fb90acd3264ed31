/*
 * Draws a static notice in one of two versions, an introduction for an empty library or advice for
 * a recording that cannot be found, with isEmptyLibrary choosing both the wording and the picture.
 * Painting fetches the five translated texts, lays them out at fixed heights beside the picture,
 * and draws the picture last at half scale. No background is filled, so whatever lies behind the
 * panel shows around the text.
 */
#include "panels/MissingFileComponent.h"

#include "theme/Fonts.h"
#include "theme/ThemeColours.h"

#include "BinaryData.h"

namespace
{
const juce::Colour headingColour = ThemeColours::accent;
const juce::Colour adviceColour = ThemeColours::text;

constexpr float titleSize = 24.0f;
constexpr float subtitleSize = 16.0f;
constexpr float adviceSize = 16.0f;

// Every text box starts at x 200 and leaves 40 pixels free at the right.
constexpr int textLeft = 200;
// The left margin of 200 plus the 40 pixels kept free at the right; it has to change together with
// textLeft.
constexpr int textWidthLess = 240;
constexpr int headingHeight = 32;
// The tops are fixed, so a longer translation does not push the blocks below it down. The second
// advice, for example, fills 230 to 270, and the third starts at 280.
constexpr int titleTop = 100;
constexpr int subtitleTop = 200;
constexpr int adviceHeight = 40;
constexpr int firstAdviceTop = 130;
constexpr int secondAdviceTop = 230;
constexpr int thirdAdviceTop = 280;
constexpr int adviceMaxLines = 2;
constexpr float adviceMinHorizontalScale = 1.0f; // never squeezed

// The picture at half its size at (60, 90): (120, 180) in the half-scale space.
constexpr float pictureScale = 0.5f;
constexpr int pictureX = 120;
constexpr int pictureY = 180;
} // namespace

// The strings fill Texts by position, so two of them swapped would still compile and appear in
// each other's place. Each complete English string, line breaks included, is the lookup key: after
// any edit to it a translation under the old key no longer matches, and the English text is shown.
MissingFileComponent::Texts MissingFileComponent::translatedTexts (bool emptyLibrary)
{
    if (emptyLibrary)
        return { juce::translate ("Let's Get Started!"),
                 juce::translate ("To add your Ambisonics-compatible files\n"
                                  "1. Click the Add Files... button in the File List on the left or\n"
                                  "2. Drag and drop your files into the App"),
                 juce::translate ("Where did my files go?"),
                 juce::translate ("If your files went missing since the last time you launched the application, it "
                                  "could have been caused by two things:"),
                 juce::translate ("1. Did you recently change the Default Folder Location in Preferences? If so, "
                                  "you'll need to add/re-add your files, or restore the previous location. The "
                                  "default path is: username/my documents/KEVA Sonarium/\n\n"
                                  "2. Did you move all your files after adding them to the App? If so, you'll need "
                                  "to re-add them to the list.") };

    return { juce::translate ("File Not Found"),
             juce::translate ("The selected file could not be opened because the original file could not be found."),
             juce::translate ("Suggestions"),
             juce::translate ("1. If the file added was located on an external drive, try reconnecting that drive "
                              "and try selecting it again."),
             juce::translate ("2. Remove the file from the File List and re-add the file from its new location.") };
}

MissingFileComponent::MissingFileComponent() = default;

MissingFileComponent::~MissingFileComponent() = default;

void MissingFileComponent::paint (juce::Graphics& g)
{
    // Looked up at every paint, so a changed flag or language shows at the next repaint.
    const auto texts = translatedTexts (isEmptyLibrary);
    // A panel 800 pixels wide gives 560, so the text runs from x 200 to 760.
    const auto textWidth = getWidth() - textWidthLess;

    // A panel 240 pixels wide or narrower has no room for text; the picture is still drawn.
    if (textWidth > 0)
    {
        const auto heading = [&] (const juce::String& text, float size, int top)
        {
            g.setFont (makeFont (juce::Font::bold, size));
            g.drawText (
                text,
                juce::Rectangle<float> ((float) textLeft, (float) top, (float) textWidth, (float) headingHeight),
                juce::Justification::topLeft,
                false);
        };

        // Sets neither font nor colour: it draws with whatever the context holds when it is
        // called.
        const auto advice = [&] (const juce::String& text, int top)
        {
            g.drawFittedText (text,
                              juce::Rectangle<int> (textLeft, top, textWidth, adviceHeight),
                              juce::Justification::topLeft,
                              adviceMaxLines,
                              adviceMinHorizontalScale);
        };

        g.setColour (headingColour);
        heading (texts.title, titleSize, titleTop);
        heading (texts.subtitle, subtitleSize, subtitleTop);

        g.setColour (adviceColour);
        // Needed after the headings, which leave their bold font set in the context.
        g.setFont (makeFont (juce::Font::plain, adviceSize));
        advice (texts.firstAdvice, firstAdviceTop);
        advice (texts.secondAdvice, secondAdviceTop);
        advice (texts.thirdAdvice, thirdAdviceTop);
    }

    const auto picture = isEmptyLibrary ? juce::ImageCache::getFromMemory (BinaryData::missingEmptyLibrary_png,
                                                                           BinaryData::missingEmptyLibrary_pngSize)
                                        : juce::ImageCache::getFromMemory (BinaryData::missingFileNotFound_png,
                                                                           BinaryData::missingFileNotFound_pngSize);

    if (! picture.isValid())
        return;

    // The scale applies to everything drawn after it, so anything placed in panel coordinates has
    // to be drawn before this line.
    g.addTransform (juce::AffineTransform::scale (pictureScale));
    g.drawImageAt (picture, pictureX, pictureY);
}
