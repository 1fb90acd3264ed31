/*
 * Supplies one fixed list of picture names, each with a width, a height and whether the picture
 * has to cover its whole rectangle. A caller gets the list through the single function here, which
 * builds it on the first call and hands out a reference to the same vector after that. Nothing
 * here opens a picture or checks one; the rows are plain expectations to compare real pictures
 * with.
 */
#pragma once

#include <vector>

// Every picture the program embeds, with the size the code that draws it relies on. Kept apart
// from the generator's own list, so that a picture that changes its name or size there fails here.

enum class Ground
{
    opaque, // covers its whole rectangle (the About box's picture hides the dialog's background)
    transparent // laid over the panel, button or sphere behind it: transparent corners
};

// An aggregate filled by position, so the order of the fields is part of the table. Width and
// height are both int: swapping the two fields would still compile and would turn scaleVertical,
// 72 wide and 448 high, into 448 by 72.
struct ExpectedPicture
{
    // Points at a string literal, so it stays valid for the whole run. Comparing two of these with
    // == compares addresses, not letters.
    const char* name;
    int width;
    int height;
    Ground ground;
};

// Being inline, the function can be included by several source files and they still share one
// table.
inline const std::vector<ExpectedPicture>& pictureTable()
{
    // A local static is built on the first call, thread-safely, so it is also ready for code that
    // runs while other static objects are being initialised. Rows for the states of one control
    // share a size: the four addFiles rows are all 216 by 56, and a new state has to follow suit
    // if the states are to be interchangeable.
    static const std::vector<ExpectedPicture> table {
        { "formatBinaural", 353, 522, Ground::transparent },
        { "formatSurround", 417, 415, Ground::transparent },
        { "formatStereo", 389, 219, Ground::transparent },
        { "addFilesNormal", 216, 56, Ground::transparent },
        { "addFilesOver", 216, 56, Ground::transparent },
        { "addFilesDown", 216, 56, Ground::transparent },
        { "addFilesDisabled", 216, 56, Ground::transparent },
        { "convertNormal", 420, 56, Ground::transparent },
        { "convertOver", 420, 56, Ground::transparent },
        { "convertDown", 420, 56, Ground::transparent },
        { "deviceNormal", 508, 76, Ground::transparent },
        { "deviceOver", 508, 76, Ground::transparent },
        { "deviceDown", 508, 76, Ground::transparent },
        { "deviceDisabled", 508, 76, Ground::transparent },
        { "modeStereoNormal", 268, 76, Ground::transparent },
        { "modeStereoOver", 268, 76, Ground::transparent },
        { "modeStereoOn", 268, 76, Ground::transparent },
        { "modeStereoDisabled", 268, 76, Ground::transparent },
        { "modeBinauralNormal", 268, 76, Ground::transparent },
        { "modeBinauralOver", 268, 76, Ground::transparent },
        { "modeBinauralOn", 268, 76, Ground::transparent },
        { "modeBinauralDisabled", 268, 76, Ground::transparent },
        { "modeSurroundNormal", 268, 76, Ground::transparent },
        { "modeSurroundOver", 268, 76, Ground::transparent },
        { "modeSurroundOn", 268, 76, Ground::transparent },
        { "modeSurroundDisabled", 268, 76, Ground::transparent },
        { "modeCustomNormal", 268, 76, Ground::transparent },
        { "modeCustomOver", 268, 76, Ground::transparent },
        { "modeCustomOn", 268, 76, Ground::transparent },
        { "modeCustomDisabled", 268, 76, Ground::transparent },
        { "logo", 232, 32, Ground::transparent },
        { "play", 96, 64, Ground::transparent },
        { "pause", 96, 64, Ground::transparent },
        { "exportNormal", 164, 64, Ground::transparent },
        { "exportOver", 164, 64, Ground::transparent },
        { "exportDown", 164, 64, Ground::transparent },
        { "exportDisabled", 164, 64, Ground::transparent },
        { "filterOff", 399, 64, Ground::transparent },
        { "filterOn", 399, 64, Ground::transparent },
        { "thumbBlueVertical", 56, 56, Ground::transparent },
        { "thumbBlueHorizontal", 56, 56, Ground::transparent },
        { "thumbBluePlain", 56, 56, Ground::transparent },
        { "thumbGreenVertical", 56, 56, Ground::transparent },
        { "thumbGreenHorizontal", 56, 56, Ground::transparent },
        { "thumbOrangeVertical", 56, 56, Ground::transparent },
        { "thumbOrangeHorizontal", 56, 56, Ground::transparent },
        { "scaleHorizontal", 448, 56, Ground::transparent },
        { "scaleVertical", 72, 448, Ground::transparent },
        { "scaleRoll", 90, 42, Ground::transparent },
        { "checkBoxEmpty", 48, 48, Ground::transparent },
        { "checkBoxTicked", 48, 48, Ground::transparent },
        { "about", 800, 450, Ground::opaque },
        { "missingEmptyLibrary", 192, 192, Ground::transparent },
        { "missingFileNotFound", 198, 198, Ground::transparent },
        { "toggleOff", 48, 48, Ground::transparent },
        { "toggleOn", 48, 48, Ground::transparent },
        { "letterL", 64, 64, Ground::transparent },
        { "letterR", 64, 64, Ground::transparent },
        { "letterB", 64, 64, Ground::transparent },
        { "letterF", 64, 64, Ground::transparent },
        { "target", 64, 64, Ground::transparent },
        { "disc", 64, 64, Ground::transparent },
        { "micLeftDashed", 116, 116, Ground::transparent },
        { "micLeftSolid", 116, 116, Ground::transparent },
        { "micRightDashed", 116, 116, Ground::transparent },
        { "micRightSolid", 116, 116, Ground::transparent },
    };
    // The vector is const and lives until the program ends, so references to its rows stay valid.
    return table;
}
