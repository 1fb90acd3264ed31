/*
 * Checks the about box in two ways: as a bare component, by its label's properties and by
 * comparing its rendered pixels with the embedded picture, and as the launched dialog, found again
 * among the desktop's windows. The dialog is opened in English, closed with Escape and opened once
 * more with the translation table installed. Both the modal windows and that table are global
 * state, so the fixture clears them after each test.
 */
#include "dialogs/AboutComponent.h"
#include "UiTestSupport.h"
#include "theme/Localisation.h"

#include "BinaryData.h"

namespace
{
/** An Escape key press as the window's peer receives it from the system: it goes to the focused
    component and up to the window. */
void pressEscape (juce::Component& window)
{
    ASSERT_NE (window.getPeer(), nullptr);
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
}

// In the component's own coordinates, which are also the picture's pixels because both have the
// same size. The middle row is 182 + 24 / 2 = 194.
const juce::Rectangle<int> versionArea (400, 182, 100, 24);
const juce::Colour versionColour (0xff4d4c4c);

juce::Image aboutPicture()
{
    return juce::ImageCache::getFromMemory (BinaryData::about_png, BinaryData::about_pngSize)
        .convertedToFormat (juce::Image::ARGB);
}

// Returns the first dialog window on the desktop, or null when there is none, so an earlier dialog
// must be gone before a new one is looked up.
juce::DialogWindow* openDialog()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            return dialog;

    return nullptr;
}

class AboutTest : public testing::Test
{
protected:
    void SetUp() override { SONARIUM_REQUIRE_DISPLAY(); }

    // Runs even when a failed assertion leaves the test early. Cancelled modal windows close
    // through the message loop, hence the short dispatch, and the next test starts with
    // untranslated texts.
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        dispatchMessages (30);
        removeTranslationTable();
    }

    // As a fixture member it is constructed before SetUp and destroyed after TearDown, so it
    // outlives the components a test creates.
    ScopedTheme theme;
};

TEST_F (AboutTest, TheVersionLabelCarriesTheApplicationsVersion)
{
    AboutComponent about;
    EXPECT_EQ (about.getWidth(), 800);
    EXPECT_EQ (about.getHeight(), 450);

    EXPECT_EQ (about.versionLabel.getText(), "1.0.0.1");
    EXPECT_EQ (about.versionLabel.getBounds(), versionArea);
    EXPECT_EQ (about.versionLabel.getFont().getTypefaceName(), "Arial");
    EXPECT_EQ (about.versionLabel.getFont().getHeight(), 20.0f);
    EXPECT_TRUE (about.versionLabel.getFont().isBold());
    EXPECT_EQ (about.versionLabel.findColour (juce::Label::textColourId), versionColour);
    EXPECT_EQ (about.versionLabel.getJustificationType(), juce::Justification::centredLeft);
}

TEST_F (AboutTest, TheVersionIsWrittenOverThePictureInItsArea)
{
    AboutComponent about;
    const auto picture = aboutPicture();
    // The loop below reads both images at the same coordinates, which only makes sense when the
    // sizes agree.
    ASSERT_EQ (picture.getBounds(), about.getLocalBounds());

    const auto image = snapshotOf (about);
    writeSnapshot (image, "AboutComponent");

    // Everywhere but the version's area the component shows the picture as it is.
    int differentOutside = 0;
    int darkInside = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto shown = image.getPixelAt (x, y);

            // Outside the area the count is of mismatches, with a small tolerance; inside it is of
            // pixels close to the text colour, since there the picture is partly covered.
            if (! versionArea.contains (x, y))
                differentOutside += isNear (shown, picture.getPixelAt (x, y), 2) ? 0 : 1;
            else
                darkInside += isNear (shown, versionColour, 12) ? 1 : 0;
        }

    EXPECT_EQ (differentOutside, 0);
    EXPECT_GT (darkInside, 40) << "the version's strokes in dark grey";

    // The text starts at the label's left and sits across its middle.
    const auto text = boundsDifferentFrom (image, versionArea, juce::Colours::transparentBlack, 0);
    // Grows a box around the dark pixels, starting from the first one found. The tolerance of 40,
    // against 12 above, also takes in the softer edges of the strokes.
    const auto written = [&]
    {
        juce::Rectangle<int> area;

        for (int y = versionArea.getY(); y < versionArea.getBottom(); ++y)
            for (int x = versionArea.getX(); x < versionArea.getRight(); ++x)
                if (isNear (image.getPixelAt (x, y), versionColour, 40))
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : area.getUnion (juce::Rectangle<int> (x, y, 1, 1));

        return area;
    }();

    ASSERT_FALSE (text.isEmpty());
    EXPECT_GE (written.getX(), 400);
    EXPECT_LE (written.getX(), 410);
    EXPECT_NEAR (written.getCentreY(), 194, 3);
    EXPECT_GT (written.getWidth(), 40) << "1.0.0.1 at 20 px bold";
}

TEST_F (AboutTest, TheDialogKeepsTheSystemTitleBarAndOnlyItsTitleIsTranslated)
{
    launchAboutDialog();
    // Becomes null when the window is deleted, which is how the test notices below that Escape
    // closed the dialog; a plain pointer would dangle.
    juce::Component::SafePointer<juce::DialogWindow> dialog (openDialog());
    ASSERT_NE (dialog.getComponent(), nullptr);

    EXPECT_EQ (dialog->getName(), "About");
    EXPECT_TRUE (dialog->isUsingNativeTitleBar());
    EXPECT_FALSE (dialog->isResizable());
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (dialog->getBackgroundColour(), juce::Colours::lightgrey);
    EXPECT_EQ (dialog->getContentComponent()->getBounds(), juce::Rectangle<int> (0, 0, 800, 450));
    EXPECT_EQ (dialog->getWidth(), 800) << "the picture covers the whole window";
    writeSnapshot (snapshotOf (*dialog), "AboutDialogEnglish");

    pressEscape (*dialog);
    // The window is deleted from the message loop and not within the key press, so messages are
    // dispatched until it has gone.
    EXPECT_TRUE (dispatchUntil ([&dialog] { return dialog.getComponent() == nullptr; }));

    // Installed only after the English dialog has closed, so the next launch builds its title with
    // the table in place.
    ASSERT_TRUE (installTranslationTable (getLocalisationFile()));
    launchAboutDialog();
    dialog = openDialog();
    ASSERT_NE (dialog.getComponent(), nullptr);
    EXPECT_EQ (dialog->getName(), juce::String::fromUTF8 ("バージョン情報"));

    auto* about = dynamic_cast<AboutComponent*> (dialog->getContentComponent());
    ASSERT_NE (about, nullptr);
    // The version reads the same as in English, so the table has changed the title and left the
    // label alone.
    EXPECT_EQ (about->versionLabel.getText(), "1.0.0.1");
    writeSnapshot (snapshotOf (*dialog), "AboutDialogJapanese");
}
} // namespace
