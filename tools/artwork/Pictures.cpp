/*
 * Draws flat, labelled pictures and lists them in a table for callers to walk. A row in the table
 * holds a name, a size and a drawing function, so a caller can read the sizes without drawing
 * anything and gets pixels only when it calls draw. The drawing functions differ only in the name
 * and size they hand to one shared helper, which does all the painting. Name and size therefore
 * stand twice, in the function and in its row, and must be changed together. The pictures are
 * drawn afresh on each call; the table is the only state kept.
 */
#include "Pictures.h"

// Placeholder drawings: each picture at its size, a grey field with its name.

namespace artwork
{
namespace
{
    // Paints one picture from scratch and shares nothing between calls. Width and height are whole
    // pixels and must be above zero, since JUCE does not allow empty images. The name is used only
    // as the label, so a wrong one shows up in the picture but does not change its shape.
    juce::Image placeholder (const char* name, int width, int height)
    {
        // ARGB with the last argument true starts every pixel fully transparent. The strip outside
        // the rounded field is never painted, so without the clearing it could hold leftover
        // memory.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        // The same value as colours::outline in Palette.h, written out because that header is not
        // included here. If the two are to stay equal, change both.
        g.setColour (juce::Colour (0xff555d67));
        // The field stops one pixel short of every edge, so its rounded corners and the rim around
        // it stay transparent: a 48 x 48 picture gets a 46 x 46 field starting at (1, 1). The
        // corner radius is 6 pixels at every size.
        g.fillRoundedRectangle (image.getBounds().toFloat().reduced (1.0f), 6.0f);
        g.setColour (juce::Colours::white);
        // The label box is two pixels in from each edge, one more than the field, so 216 x 56
        // leaves 212 x 52 for text. No font is set, so large and small pictures start from the
        // same default text height; JUCE then breaks the name over up to three lines or squeezes
        // it to fit narrow pictures.
        g.drawFittedText (name, image.getBounds().reduced (2), juce::Justification::centred, 3);
        // juce::Image is a handle to shared pixel data, so returning it does not copy the pixels,
        // and they outlive the Graphics object that drew into them.
        return image;
    }

    juce::Image formatBinaural()
    {
        return placeholder ("formatBinaural", 353, 522);
    }
    juce::Image formatSurround()
    {
        return placeholder ("formatSurround", 417, 415);
    }
    juce::Image formatStereo()
    {
        return placeholder ("formatStereo", 389, 219);
    }
    // The four add button states share 216 x 56, so one can replace another in the same bounds. At
    // half size that is 108 x 28 on screen.
    juce::Image addFilesNormal()
    {
        return placeholder ("addFilesNormal", 216, 56);
    }
    juce::Image addFilesOver()
    {
        return placeholder ("addFilesOver", 216, 56);
    }
    juce::Image addFilesDown()
    {
        return placeholder ("addFilesDown", 216, 56);
    }
    juce::Image addFilesDisabled()
    {
        return placeholder ("addFilesDisabled", 216, 56);
    }
    // This button has three states and no disabled picture, unlike the add, device and export
    // buttons. At half size, 420 x 56 becomes 210 x 28.
    juce::Image convertNormal()
    {
        return placeholder ("convertNormal", 420, 56);
    }
    juce::Image convertOver()
    {
        return placeholder ("convertOver", 420, 56);
    }
    juce::Image convertDown()
    {
        return placeholder ("convertDown", 420, 56);
    }
    juce::Image deviceNormal()
    {
        return placeholder ("deviceNormal", 508, 76);
    }
    juce::Image deviceOver()
    {
        return placeholder ("deviceOver", 508, 76);
    }
    juce::Image deviceDown()
    {
        return placeholder ("deviceDown", 508, 76);
    }
    juce::Image deviceDisabled()
    {
        return placeholder ("deviceDisabled", 508, 76);
    }
    // The mode pictures come in sets of four with an "On" state where the push buttons have
    // "Down". All are 268 x 76, the same height as the device button.
    juce::Image modeStereoNormal()
    {
        return placeholder ("modeStereoNormal", 268, 76);
    }
    juce::Image modeStereoOver()
    {
        return placeholder ("modeStereoOver", 268, 76);
    }
    juce::Image modeStereoOn()
    {
        return placeholder ("modeStereoOn", 268, 76);
    }
    juce::Image modeStereoDisabled()
    {
        return placeholder ("modeStereoDisabled", 268, 76);
    }
    juce::Image modeBinauralNormal()
    {
        return placeholder ("modeBinauralNormal", 268, 76);
    }
    juce::Image modeBinauralOver()
    {
        return placeholder ("modeBinauralOver", 268, 76);
    }
    juce::Image modeBinauralOn()
    {
        return placeholder ("modeBinauralOn", 268, 76);
    }
    juce::Image modeBinauralDisabled()
    {
        return placeholder ("modeBinauralDisabled", 268, 76);
    }
    juce::Image modeSurroundNormal()
    {
        return placeholder ("modeSurroundNormal", 268, 76);
    }
    juce::Image modeSurroundOver()
    {
        return placeholder ("modeSurroundOver", 268, 76);
    }
    juce::Image modeSurroundOn()
    {
        return placeholder ("modeSurroundOn", 268, 76);
    }
    juce::Image modeSurroundDisabled()
    {
        return placeholder ("modeSurroundDisabled", 268, 76);
    }
    juce::Image modeCustomNormal()
    {
        return placeholder ("modeCustomNormal", 268, 76);
    }
    juce::Image modeCustomOver()
    {
        return placeholder ("modeCustomOver", 268, 76);
    }
    juce::Image modeCustomOn()
    {
        return placeholder ("modeCustomOn", 268, 76);
    }
    juce::Image modeCustomDisabled()
    {
        return placeholder ("modeCustomDisabled", 268, 76);
    }
    juce::Image logo()
    {
        return placeholder ("logo", 232, 32);
    }
    juce::Image play()
    {
        return placeholder ("play", 96, 64);
    }
    juce::Image pause()
    {
        return placeholder ("pause", 96, 64);
    }
    juce::Image exportNormal()
    {
        return placeholder ("exportNormal", 164, 64);
    }
    juce::Image exportOver()
    {
        return placeholder ("exportOver", 164, 64);
    }
    juce::Image exportDown()
    {
        return placeholder ("exportDown", 164, 64);
    }
    juce::Image exportDisabled()
    {
        return placeholder ("exportDisabled", 164, 64);
    }
    juce::Image filterOff()
    {
        return placeholder ("filterOff", 399, 64);
    }
    juce::Image filterOn()
    {
        return placeholder ("filterOn", 399, 64);
    }
    // The thumbs are square, 56 x 56, which gives the 28 x 28 thumbs of the player view at half
    // size.
    juce::Image thumbBlueVertical()
    {
        return placeholder ("thumbBlueVertical", 56, 56);
    }
    juce::Image thumbBlueHorizontal()
    {
        return placeholder ("thumbBlueHorizontal", 56, 56);
    }
    juce::Image thumbBluePlain()
    {
        return placeholder ("thumbBluePlain", 56, 56);
    }
    juce::Image thumbGreenVertical()
    {
        return placeholder ("thumbGreenVertical", 56, 56);
    }
    juce::Image thumbGreenHorizontal()
    {
        return placeholder ("thumbGreenHorizontal", 56, 56);
    }
    juce::Image thumbOrangeVertical()
    {
        return placeholder ("thumbOrangeVertical", 56, 56);
    }
    juce::Image thumbOrangeHorizontal()
    {
        return placeholder ("thumbOrangeHorizontal", 56, 56);
    }
    // The two long scales share a length of 448 pixels, one across and one down, but differ in
    // thickness, 56 against 72.
    juce::Image scaleHorizontal()
    {
        return placeholder ("scaleHorizontal", 448, 56);
    }
    juce::Image scaleVertical()
    {
        return placeholder ("scaleVertical", 72, 448);
    }
    juce::Image scaleRoll()
    {
        return placeholder ("scaleRoll", 90, 42);
    }
    juce::Image checkBoxEmpty()
    {
        return placeholder ("checkBoxEmpty", 48, 48);
    }
    juce::Image checkBoxTicked()
    {
        return placeholder ("checkBoxTicked", 48, 48);
    }
    juce::Image about()
    {
        return placeholder ("about", 800, 450);
    }
    juce::Image missingEmptyLibrary()
    {
        return placeholder ("missingEmptyLibrary", 192, 192);
    }
    juce::Image missingFileNotFound()
    {
        return placeholder ("missingFileNotFound", 198, 198);
    }
    juce::Image toggleOff()
    {
        return placeholder ("toggleOff", 48, 48);
    }
    juce::Image toggleOn()
    {
        return placeholder ("toggleOn", 48, 48);
    }
    juce::Image letterL()
    {
        return placeholder ("letterL", 64, 64);
    }
    juce::Image letterR()
    {
        return placeholder ("letterR", 64, 64);
    }
    juce::Image letterB()
    {
        return placeholder ("letterB", 64, 64);
    }
    juce::Image letterF()
    {
        return placeholder ("letterF", 64, 64);
    }
    juce::Image target()
    {
        return placeholder ("target", 64, 64);
    }
    juce::Image disc()
    {
        return placeholder ("disc", 64, 64);
    }
    // The microphone pictures are 116 x 116, larger than the 64 x 64 letters, target and disc that
    // go with them in the sphere view. Dashed and solid keep one size, so swapping them does not
    // change the marker's extent.
    juce::Image micLeftDashed()
    {
        return placeholder ("micLeftDashed", 116, 116);
    }
    juce::Image micLeftSolid()
    {
        return placeholder ("micLeftSolid", 116, 116);
    }
    juce::Image micRightDashed()
    {
        return placeholder ("micRightDashed", 116, 116);
    }
    juce::Image micRightSolid()
    {
        return placeholder ("micRightSolid", 116, 116);
    }
} // namespace

// To add a picture, write its function above and add a row here with the same name and size. The
// name also forms the BinaryData symbol, so renaming a row changes the symbol that other code has
// to use.
const std::vector<Picture>& allPictures()
{
    // Built once, on the first call, and C++ makes that safe even if several threads call at the
    // same time. Building it draws nothing, because the rows store only function pointers and
    // pointers to string literals. The rows follow the order of the functions above, which is not
    // the order of the groups in Pictures.h.
    static const std::vector<Picture> pictures {
        { "formatBinaural", 353, 522, formatBinaural },
        { "formatSurround", 417, 415, formatSurround },
        { "formatStereo", 389, 219, formatStereo },
        { "addFilesNormal", 216, 56, addFilesNormal },
        { "addFilesOver", 216, 56, addFilesOver },
        { "addFilesDown", 216, 56, addFilesDown },
        { "addFilesDisabled", 216, 56, addFilesDisabled },
        { "convertNormal", 420, 56, convertNormal },
        { "convertOver", 420, 56, convertOver },
        { "convertDown", 420, 56, convertDown },
        { "deviceNormal", 508, 76, deviceNormal },
        { "deviceOver", 508, 76, deviceOver },
        { "deviceDown", 508, 76, deviceDown },
        { "deviceDisabled", 508, 76, deviceDisabled },
        { "modeStereoNormal", 268, 76, modeStereoNormal },
        { "modeStereoOver", 268, 76, modeStereoOver },
        { "modeStereoOn", 268, 76, modeStereoOn },
        { "modeStereoDisabled", 268, 76, modeStereoDisabled },
        { "modeBinauralNormal", 268, 76, modeBinauralNormal },
        { "modeBinauralOver", 268, 76, modeBinauralOver },
        { "modeBinauralOn", 268, 76, modeBinauralOn },
        { "modeBinauralDisabled", 268, 76, modeBinauralDisabled },
        { "modeSurroundNormal", 268, 76, modeSurroundNormal },
        { "modeSurroundOver", 268, 76, modeSurroundOver },
        { "modeSurroundOn", 268, 76, modeSurroundOn },
        { "modeSurroundDisabled", 268, 76, modeSurroundDisabled },
        { "modeCustomNormal", 268, 76, modeCustomNormal },
        { "modeCustomOver", 268, 76, modeCustomOver },
        { "modeCustomOn", 268, 76, modeCustomOn },
        { "modeCustomDisabled", 268, 76, modeCustomDisabled },
        { "logo", 232, 32, logo },
        { "play", 96, 64, play },
        { "pause", 96, 64, pause },
        { "exportNormal", 164, 64, exportNormal },
        { "exportOver", 164, 64, exportOver },
        { "exportDown", 164, 64, exportDown },
        { "exportDisabled", 164, 64, exportDisabled },
        { "filterOff", 399, 64, filterOff },
        { "filterOn", 399, 64, filterOn },
        { "thumbBlueVertical", 56, 56, thumbBlueVertical },
        { "thumbBlueHorizontal", 56, 56, thumbBlueHorizontal },
        { "thumbBluePlain", 56, 56, thumbBluePlain },
        { "thumbGreenVertical", 56, 56, thumbGreenVertical },
        { "thumbGreenHorizontal", 56, 56, thumbGreenHorizontal },
        { "thumbOrangeVertical", 56, 56, thumbOrangeVertical },
        { "thumbOrangeHorizontal", 56, 56, thumbOrangeHorizontal },
        { "scaleHorizontal", 448, 56, scaleHorizontal },
        { "scaleVertical", 72, 448, scaleVertical },
        { "scaleRoll", 90, 42, scaleRoll },
        { "checkBoxEmpty", 48, 48, checkBoxEmpty },
        { "checkBoxTicked", 48, 48, checkBoxTicked },
        { "about", 800, 450, about },
        { "missingEmptyLibrary", 192, 192, missingEmptyLibrary },
        { "missingFileNotFound", 198, 198, missingFileNotFound },
        { "toggleOff", 48, 48, toggleOff },
        { "toggleOn", 48, 48, toggleOn },
        { "letterL", 64, 64, letterL },
        { "letterR", 64, 64, letterR },
        { "letterB", 64, 64, letterB },
        { "letterF", 64, 64, letterF },
        { "target", 64, 64, target },
        { "disc", 64, 64, disc },
        { "micLeftDashed", 116, 116, micLeftDashed },
        { "micLeftSolid", 116, 116, micLeftSolid },
        { "micRightDashed", 116, 116, micRightDashed },
        { "micRightSolid", 116, 116, micRightSolid },
    };
    // The reference stays valid until the program's static objects are destroyed, so callers may
    // keep it and need not copy the table.
    return pictures;
}
} // namespace artwork
