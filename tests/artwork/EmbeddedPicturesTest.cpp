// The embedded pictures as the program gets them: through BinaryData and the image cache. Each
// decodes at the size its user lays it out with, shows something, lies on the ground it is meant
// for, and carries the colours the panels around it share.

#include "PictureTable.h"

#include "BinaryData.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>

namespace
{
// The resource name is the file name with its dot turned into an underscore, so "logo" is looked
// up as "logo_png". An unknown name gives an invalid image, which the callers assert against.
// Repeated requests for one picture can be answered by the image cache.
juce::Image embedded (const std::string& name)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ((name + "_png").c_str(), size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}

std::string readableName (const std::string& name)
{
    std::string result;
    // GoogleTest takes only letters, digits and underscores in a parameter's name. The cast is
    // needed because isalnum is undefined for negative char values.
    for (char c : name)
        if (std::isalnum ((unsigned char) c))
            result += c;
    return result;
}

template <typename Visit>
void forEachPixel (const juce::Image& image, juce::Rectangle<int> area, Visit&& visit)
{
    // One read-only mapping serves the whole walk, row by row. The area must lie inside the image,
    // as nothing here clips it; its right and bottom edges are exclusive.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            visit (x, y, pixels.getPixelColour (x, y));
}

/** Two colours agree when their opacities are within 2 and, where the pixel is visible at all,
    their colour channels too. The PNG holds colour channels unpremultiplied while JUCE keeps them
    premultiplied, so a faint pixel's channels are only known to within about 255 / alpha. */
::testing::AssertionResult coloursAgree (juce::Colour actual, juce::Colour expected)
{
    const int alpha = expected.getAlpha();
    // The division is on integers: opacity 255 allows 3 + 1 = 4 steps per channel, 0x4d (77)
    // allows 3 + 5 = 8, and 0x1a (26) allows 3 + 15 = 18. At opacity 0 the tolerance of 255
    // accepts whatever colour is stored, and the branch also avoids dividing by zero.
    const int channelTolerance = alpha == 0 ? 255 : 3 + 400 / alpha;
    const bool same = std::abs (actual.getAlpha() - alpha) <= 2
                      && std::abs (actual.getRed() - expected.getRed()) <= channelTolerance
                      && std::abs (actual.getGreen() - expected.getGreen()) <= channelTolerance
                      && std::abs (actual.getBlue() - expected.getBlue()) <= channelTolerance;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}
} // namespace

//==============================================================================
TEST (EmbeddedPictures, EmbedExactlyThePicturesOfTheTable)
{
    std::set<std::string> expected;
    for (const auto& picture : pictureTable())
        expected.insert (std::string (picture.name) + "_png");

    std::set<std::string> embeddedNames;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        embeddedNames.insert (BinaryData::namedResourceList[i]);

    // Comparing whole sets catches both directions: a picture of the table that was not embedded,
    // and an embedded one that the table does not know.
    EXPECT_EQ (embeddedNames, expected);
}

//==============================================================================
void PrintTo (const ExpectedPicture& expected, std::ostream* out)
{
    *out << expected.name << " " << expected.width << " x " << expected.height;
}

class EmbeddedPicture : public ::testing::TestWithParam<ExpectedPicture>
{
};

TEST_P (EmbeddedPicture, DecodesAtItsSize)
{
    const auto& expected = GetParam();
    const auto image = embedded (expected.name);
    // Fatal, so a picture that is missing is reported once by name and not again as a wrong width
    // and height.
    ASSERT_TRUE (image.isValid()) << expected.name << " is missing or does not decode";
    EXPECT_EQ (image.getWidth(), expected.width);
    EXPECT_EQ (image.getHeight(), expected.height);
}

TEST_P (EmbeddedPicture, ShowsSomethingOnItsGround)
{
    const auto& expected = GetParam();
    const auto image = embedded (expected.name);
    ASSERT_TRUE (image.isValid());

    int visible = 0;
    int opaque = 0;
    std::set<juce::uint32> colours;
    forEachPixel (image,
                  image.getBounds(),
                  [&] (int, int, juce::Colour c)
                  {
                      // The three tallies come from a single pass: pixels with some opacity,
                      // pixels with full opacity, and the distinct colours including their alpha.
                      visible += c.getAlpha() > 0 ? 1 : 0;
                      opaque += c.getAlpha() == 255 ? 1 : 0;
                      colours.insert (c.getARGB());
                  });
    const int area = image.getWidth() * image.getHeight();

    EXPECT_GT (visible, 0) << expected.name << " is fully transparent";
    // Transparent pixels count as a colour too, so a drawing in a single ink on an empty ground
    // passes, while a plain filled rectangle does not.
    EXPECT_GT (colours.size(), 1u) << expected.name << " is one flat colour";

    if (expected.ground == Ground::opaque)
    {
        // A single pixel below full opacity fails this, as the panel behind would show through it.
        EXPECT_EQ (opaque, area) << expected.name << " must cover its whole rectangle";
    }
    else
    {
        // The last column and row are one less than the size. Reading beyond them would return a
        // transparent colour and let the corner check pass for nothing.
        const int right = image.getWidth() - 1;
        const int bottom = image.getHeight() - 1;
        for (const auto corner : { juce::Point<int> (0, 0), { right, 0 }, { 0, bottom }, { right, bottom } })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0)
                << expected.name << " is not transparent at its corner " << corner.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (AllPictures,
                          EmbeddedPicture,
                          ::testing::ValuesIn (pictureTable()),
                          [] (const auto& testCase) { return readableName (testCase.param.name); });

//==============================================================================
// Pictures drawn in one colour on a transparent ground: every pixel that is more than faintly
// visible has that colour, and the most opaque ones have its opacity (the disabled pictures are
// the normal ones at 30 %).
struct OneColour
{
    const char* name;
    // The alpha byte is the opacity expected at the picture's densest point: 0xff for the full
    // pictures and 0x4d, which is 77 or about 30 % of 255, for the disabled ones.
    juce::uint32 argb;
};

// GoogleTest finds this function by its argument's type and uses it to describe the parameter;
// without it a failure would show raw bytes.
void PrintTo (const OneColour& param, std::ostream* out)
{
    *out << param.name << " in " << juce::Colour (param.argb).toDisplayString (true);
}

class OneColourPicture : public ::testing::TestWithParam<OneColour>
{
};

TEST_P (OneColourPicture, DrawsOnlyInItsColour)
{
    const auto& param = GetParam();
    const auto image = embedded (param.name);
    ASSERT_TRUE (image.isValid());
    const juce::Colour expected (param.argb);

    int maxAlpha = 0;
    int wrong = 0;
    juce::String firstWrong;
    forEachPixel (image,
                  image.getBounds(),
                  [&] (int x, int y, juce::Colour c)
                  {
                      maxAlpha = juce::jmax (maxAlpha, (int) c.getAlpha());
                      // Only pixels with at least half the expected opacity are judged: from 128
                      // up when 255 is expected, from 39 up when 77 is. The soft edges below that
                      // hold too little colour to compare. The pixel is given the expected alpha
                      // first, so that just its colour channels decide here; the opacity has its
                      // own check after the loop.
                      if (c.getAlpha() * 2 >= expected.getAlpha()
                          && ! coloursAgree (c.withAlpha (expected.getAlpha()), expected))
                          if (wrong++ == 0)
                              firstWrong = juce::String (x) + ", " + juce::String (y) + ": " + c.toDisplayString (true);
                  });

    // All the deviating pixels are counted but only the first is described, which keeps the
    // message short for a picture drawn wholly in another colour.
    EXPECT_EQ (wrong, 0) << param.name << " has pixels of another colour, first at " << firstWrong;
    // Checks both ends: a disabled picture drawn at full strength gives 255 instead of 77, and a
    // picture without any ink gives 0, which the colour count alone would let pass.
    EXPECT_NEAR (maxAlpha, expected.getAlpha(), 2);
}

// Each disabled picture repeats its normal one's red, green and blue with the lower alpha. When a
// shared colour changes, both rows have to change together.
INSTANTIATE_TEST_SUITE_P (Pictures,
                          OneColourPicture,
                          ::testing::Values (OneColour { "deviceNormal", 0xffb8bbbf },
                                             OneColour { "deviceDisabled", 0x4db8bbbf },
                                             OneColour { "modeStereoNormal", 0xffb8bbbf },
                                             OneColour { "modeStereoDisabled", 0x4db8bbbf },
                                             OneColour { "modeBinauralNormal", 0xffb8bbbf },
                                             OneColour { "modeBinauralDisabled", 0x4db8bbbf },
                                             OneColour { "modeSurroundNormal", 0xffb8bbbf },
                                             OneColour { "modeSurroundDisabled", 0x4db8bbbf },
                                             OneColour { "modeCustomNormal", 0xffb8bbbf },
                                             OneColour { "modeCustomDisabled", 0x4db8bbbf },
                                             OneColour { "logo", 0xffb8bbbf },
                                             OneColour { "addFilesNormal", 0xffb8bbbf },
                                             OneColour { "addFilesOver", 0xffffffff },
                                             OneColour { "addFilesDown", 0xff5c7a91 },
                                             OneColour { "convertNormal", 0xffb8bbbf },
                                             OneColour { "convertOver", 0xffffffff },
                                             OneColour { "convertDown", 0xff5c7a91 },
                                             OneColour { "checkBoxEmpty", 0xff555d67 },
                                             OneColour { "toggleOff", 0xff555d67 },
                                             OneColour { "missingFileNotFound", 0xff5c7a91 },
                                             OneColour { "letterL", 0xffffffff },
                                             OneColour { "letterR", 0xffffffff },
                                             OneColour { "letterB", 0xffffffff },
                                             OneColour { "letterF", 0xffffffff },
                                             OneColour { "target", 0xffffffff },
                                             OneColour { "disc", 0xffffffff }),
                          [] (const auto& testCase) { return readableName (testCase.param.name); });

//==============================================================================
// Single pixels where the drawings put a colour that the code around them shares: the fields of
// the navigation bar's buttons, the check box's and toggle's marks, the microphone markers'
// colours, the transparent insides of the empty box and the off toggle.
struct Probe
{
    const char* name;
    int x;
    int y;
    // Colour as alpha, red, green, blue. With alpha 0 only the opacity is compared, so such a
    // probe says that the spot is empty and nothing about its stored channels.
    juce::uint32 argb;
    // Names the part of the drawing that is hit; it appears in the failure message and plays no
    // part in the comparison.
    const char* what;
};

void PrintTo (const Probe& probe, std::ostream* out)
{
    *out << probe.name << " at " << probe.x << ", " << probe.y << ": " << probe.what;
}

class PictureProbe : public ::testing::TestWithParam<Probe>
{
};

TEST_P (PictureProbe, HasTheColourThere)
{
    const auto& probe = GetParam();
    const auto image = embedded (probe.name);
    ASSERT_TRUE (image.isValid());
    // Needed because JUCE returns a transparent colour for a point outside the image, so a
    // misplaced probe for an empty spot would otherwise succeed.
    ASSERT_TRUE (image.getBounds().contains (probe.x, probe.y));
    EXPECT_TRUE (coloursAgree (image.getPixelAt (probe.x, probe.y), juce::Colour (probe.argb)))
        << probe.name << " at " << probe.x << ", " << probe.y << " (" << probe.what << ")";
}

// Several probes work in pairs on one point. At (79, 10) the solid microphone ring shows its
// colour while the dashed one has a gap, which tells the two apart. The blue thumbs have their
// dark bar at (28, 20) when vertical and at (20, 28) when horizontal, and the plain thumb shows
// its disc at both points. A drawing that is moved or resized needs new coordinates here.
INSTANTIATE_TEST_SUITE_P (
    Pictures,
    PictureProbe,
    ::testing::Values (Probe { "deviceOver", 1, 38, 0xff555d67, "field outline" },
                       Probe { "deviceOver", 10, 38, 0x1a0d0d0c, "field" },
                       Probe { "deviceDown", 1, 38, 0xff555d67, "field outline" },
                       Probe { "deviceDown", 10, 38, 0x1a0d0d0c, "field" },
                       Probe { "deviceDown", 28, 38, 0xffffffff, "loudspeaker" },
                       Probe { "deviceNormal", 28, 38, 0xffb8bbbf, "loudspeaker" },
                       Probe { "deviceNormal", 10, 38, 0x00000000, "ground" },
                       Probe { "deviceDisabled", 28, 38, 0x4db8bbbf, "loudspeaker" },
                       Probe { "modeStereoOver", 1, 38, 0xff555d67, "field outline" },
                       Probe { "modeStereoOver", 6, 38, 0x1a0d0d0c, "field" },
                       Probe { "modeBinauralOver", 6, 38, 0x1a0d0d0c, "field" },
                       Probe { "modeSurroundOver", 6, 38, 0x1a0d0d0c, "field" },
                       Probe { "modeCustomOver", 6, 38, 0x1a0d0d0c, "field" },
                       Probe { "modeStereoOn", 4, 38, 0xff5c7a91, "on field" },
                       Probe { "modeBinauralOn", 4, 38, 0xff5c7a91, "on field" },
                       Probe { "modeSurroundOn", 4, 38, 0xff5c7a91, "on field" },
                       Probe { "modeCustomOn", 4, 38, 0xff5c7a91, "on field" },
                       Probe { "modeStereoNormal", 6, 38, 0x00000000, "ground" },
                       Probe { "checkBoxEmpty", 24, 24, 0x00000000, "inside of the box" },
                       Probe { "checkBoxEmpty", 3, 24, 0xff555d67, "outline" },
                       Probe { "checkBoxTicked", 3, 24, 0xff555d67, "outline" },
                       Probe { "checkBoxTicked", 24, 24, 0xff5dc5f3, "filled square" },
                       Probe { "toggleOff", 24, 24, 0x00000000, "inside of the ring" },
                       Probe { "toggleOn", 24, 24, 0xff4db7f0, "dot" },
                       Probe { "toggleOn", 5, 24, 0xff555d67, "ring" },
                       Probe { "missingEmptyLibrary", 20, 96, 0xff5c7a91, "disc" },
                       Probe { "missingEmptyLibrary", 90, 96, 0xffffffff, "play symbol" },
                       Probe { "missingFileNotFound", 6, 99, 0xff5c7a91, "ring" },
                       Probe { "missingFileNotFound", 99, 80, 0xff5c7a91, "exclamation mark" },
                       Probe { "missingFileNotFound", 99, 126, 0x00000000, "between bar and dot" },
                       Probe { "micLeftSolid", 58, 20, 0x33fe7e00, "fill" },
                       Probe { "micLeftSolid", 58, 6, 0xfffe7e00, "ring" },
                       Probe { "micLeftSolid", 79, 10, 0xfffe7e00, "ring" },
                       Probe { "micLeftSolid", 46, 58, 0xfffe7e00, "letter L" },
                       Probe { "micLeftDashed", 58, 20, 0x33fe7e00, "fill" },
                       Probe { "micLeftDashed", 66, 7, 0xfffe7e00, "dash" },
                       Probe { "micLeftDashed", 79, 10, 0x00000000, "gap between dashes" },
                       Probe { "micRightSolid", 58, 20, 0x33b8ff00, "fill" },
                       Probe { "micRightSolid", 79, 10, 0xffb8ff00, "ring" },
                       Probe { "micRightSolid", 48, 58, 0xffb8ff00, "letter R" },
                       Probe { "micRightDashed", 58, 20, 0x33b8ff00, "fill" },
                       Probe { "micRightDashed", 66, 7, 0xffb8ff00, "dash" },
                       Probe { "micRightDashed", 79, 10, 0x00000000, "gap between dashes" },
                       Probe { "thumbGreenVertical", 12, 12, 0xffb8ff00, "ring" },
                       Probe { "thumbGreenHorizontal", 21, 21, 0xffb8ff00, "disc" },
                       Probe { "thumbOrangeVertical", 12, 12, 0xfffe7e00, "ring" },
                       Probe { "thumbOrangeHorizontal", 21, 21, 0xfffe7e00, "disc" },
                       Probe { "thumbBlueVertical", 28, 20, 0xff0e0e0d, "bar" },
                       Probe { "thumbBlueHorizontal", 20, 28, 0xff0e0e0d, "bar" },
                       Probe { "thumbBluePlain", 28, 20, 0xff4db7f0, "disc" },
                       Probe { "thumbBluePlain", 20, 28, 0xff4db7f0, "disc" },
                       Probe { "about", 20, 430, 0xff313840, "band of output modes" }),
    [] (const auto& testCase)
    {
        const auto& probe = testCase.param;
        // One picture has several probes, so the coordinates are added to keep the names unique,
        // as in "deviceOver_1_38" and "deviceOver_10_38".
        return readableName (probe.name) + "_" + std::to_string (probe.x) + "_" + std::to_string (probe.y);
    });

//==============================================================================
TEST (AboutPicture, LeavesTheVersionNumbersRectangleFree)
{
    // The box writes the version in dark grey at (400, 182, 100, 24): the picture is plain there,
    // light enough for the text to read.
    const auto image = embedded ("about");
    ASSERT_TRUE (image.isValid());

    // The two start at the opposite ends of the range, so the first pixel replaces both.
    int lightest = 0;
    int darkest = 255;
    forEachPixel (image,
                  { 400, 182, 100, 24 },
                  [&] (int, int, juce::Colour c)
                  {
                      // The three channels share one minimum and one maximum, so the spread also
                      // limits any tint: a pixel of 0xe0, 0xe0, 0xea alone has a spread of 10 and
                      // fails, even if the whole rectangle had that colour.
                      for (int channel : { (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() })
                      {
                          lightest = juce::jmax (lightest, channel);
                          darkest = juce::jmin (darkest, channel);
                      }
                  });
    EXPECT_LE (lightest - darkest, 6) << "something is drawn where the version number goes";
    // The darkest single channel has to lie above 192 of 255, so no pixel in the rectangle may
    // fall below that, not just the average.
    EXPECT_GT (darkest, 0xc0) << "too dark for the dark grey version number";
}

TEST (AboutPicture, HasACaptionEndingJustLeftOfTheVersionNumber)
{
    const auto image = embedded ("about");
    ASSERT_TRUE (image.isValid());
    // This point, one column left of the version number and near the top of its row, is taken as
    // plain ground. The ink is measured against it, so the test does not fix the picture's
    // background colour.
    const auto ground = image.getPixelAt (399, 183);

    // Only pixels darker than the ground by more than 0.25 in brightness count as ink. The
    // difference keeps its sign, so lighter spots are ignored.
    auto hasInk = [&] (juce::Rectangle<int> area)
    {
        bool found = false;
        forEachPixel (image,
                      area,
                      [&] (int, int, juce::Colour c)
                      { found = found || ground.getBrightness() - c.getBrightness() > 0.25f; });
        return found;
    };
    // The two areas overlap on purpose. The first spans columns 380 to 399 and must hold ink, the
    // second spans 397 to 399 and must not, so the caption's last ink has to fall between columns
    // 380 and 396. That leaves a gap of at least three columns before the number at 400.
    EXPECT_TRUE (hasInk ({ 380, 182, 20, 24 })) << "no caption ends within 20 pixels left of x 400";
    EXPECT_FALSE (hasInk ({ 397, 182, 3, 24 })) << "the caption touches the version number";
}
