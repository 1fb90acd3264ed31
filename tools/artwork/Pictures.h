#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace artwork
{
/** One embedded picture: its file name (without ".png"), its size in pixels and the function that
    draws it. The name becomes the BinaryData symbol: "play" is BinaryData::play_png. */
struct Picture
{
    const char* name;
    int width;
    int height;
    juce::Image (*draw)();
};

/** Every picture the program embeds, in a fixed order. */
const std::vector<Picture>& allPictures();

// One function a picture, named after it, grouped by where the pictures appear.

// Navigation bar (NavBarPictures.cpp): drawn at half size into 254 x 38 and 134 x 38 buttons.
juce::Image deviceNormal();
juce::Image deviceOver();
juce::Image deviceDown();
juce::Image deviceDisabled();
juce::Image modeStereoNormal();
juce::Image modeStereoOver();
juce::Image modeStereoOn();
juce::Image modeStereoDisabled();
juce::Image modeBinauralNormal();
juce::Image modeBinauralOver();
juce::Image modeBinauralOn();
juce::Image modeBinauralDisabled();
juce::Image modeSurroundNormal();
juce::Image modeSurroundOver();
juce::Image modeSurroundOn();
juce::Image modeSurroundDisabled();
juce::Image modeCustomNormal();
juce::Image modeCustomOver();
juce::Image modeCustomOn();
juce::Image modeCustomDisabled();
juce::Image logo();

// Library panel (LibraryPictures.cpp): the add and convert buttons, at half size.
juce::Image addFilesNormal();
juce::Image addFilesOver();
juce::Image addFilesDown();
juce::Image addFilesDisabled();
juce::Image convertNormal();
juce::Image convertOver();
juce::Image convertDown();

// Player view (PlayerPictures.cpp): transport, export and filter buttons, slider thumbs and
// scales, all at half size.
juce::Image play();
juce::Image pause();
juce::Image exportNormal();
juce::Image exportOver();
juce::Image exportDown();
juce::Image exportDisabled();
juce::Image filterOff();
juce::Image filterOn();
juce::Image thumbBlueVertical();
juce::Image thumbBlueHorizontal();
juce::Image thumbBluePlain();
juce::Image thumbGreenVertical();
juce::Image thumbGreenHorizontal();
juce::Image thumbOrangeVertical();
juce::Image thumbOrangeHorizontal();
juce::Image scaleHorizontal();
juce::Image scaleVertical();
juce::Image scaleRoll();

// Format pictures shown in the sphere's place (FormatPictures.cpp), scaled to fit its square.
juce::Image formatBinaural();
juce::Image formatSurround();
juce::Image formatStereo();

// Dialogs and the theme (DialogPictures.cpp): the Preferences check box, the About box, the
// theme's toggle buttons.
juce::Image checkBoxEmpty();
juce::Image checkBoxTicked();
juce::Image about();
juce::Image toggleOff();
juce::Image toggleOn();

// Missing-file panel (MissingFilePictures.cpp), at half size.
juce::Image missingEmptyLibrary();
juce::Image missingFileNotFound();

// Sphere view textures (SpherePictures.cpp): uploaded as OpenGL textures, lit and drawn at
// roughly a third to a half of their size.
juce::Image letterL();
juce::Image letterR();
juce::Image letterB();
juce::Image letterF();
juce::Image target();
juce::Image disc();
juce::Image micLeftDashed();
juce::Image micLeftSolid();
juce::Image micRightDashed();
juce::Image micRightSolid();
} // namespace artwork
