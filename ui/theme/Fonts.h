#pragma once

#include <juce_graphics/juce_graphics.h>

/** The face every text of the program's own components is drawn in. The theme maps it to a face
    that is installed (see Typefaces.h). */
inline constexpr const char* programFaceName = "Arial Unicode MS";

/** The program's face at the requested size plus 2, with the framework's style flags (plain 0,
    bold 1, italic 2, underlined 4). The same in every interface language: the face mapping of the
    theme decides which face draws each character, not this factory. [any thread] */
juce::Font makeFont (int styleFlags, float size);

/** The program's face at height 16, for labels. [any thread] */
juce::Font makeLabelFont (int styleFlags);
