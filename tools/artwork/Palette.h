#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of the pictures. The first group are the program's own colours, which the panels,
// buttons and markers share with the code that draws around the pictures; the second group are the
// pictures' own tones, chosen to sit between them.

namespace artwork::colours
{
// The program's colours.
inline const juce::Colour windowBackground { 0xff0e0e0d }; // main window, sphere view background
inline const juce::Colour panel { 0xff313840 }; // navigation bar, library panel
inline const juce::Colour listArea { 0xff202428 }; // library list, dialogs
inline const juce::Colour lightGrey { 0xffb8bbbf }; // text and symbols on the panels
inline const juce::Colour selection { 0xff5c7a91 }; // selection, "on" fields, accents
inline const juce::Colour outline { 0xff555d67 }; // outlines of fields, rings and boxes
inline const juce::Colour overField { 0x1a0d0d0c }; // field under the mouse
inline const juce::Colour disabled { 0x4db8bbbf }; // light grey at 30 % opacity
inline const juce::Colour caption { 0xff6e6e6e }; // captions of the player view
inline const juce::Colour white { 0xffffffff };
inline const juce::Colour tick { 0xff5dc5f3 }; // the check box's filled square
inline const juce::Colour toggleDot { 0xff4db7f0 }; // the toggle's dot
inline const juce::Colour micLeft { 0xfffe7e00 }; // left virtual microphone
inline const juce::Colour micLeftFill { 0x33fe7e00 };
inline const juce::Colour micRight { 0xffb8ff00 }; // right virtual microphone
inline const juce::Colour micRightFill { 0x33b8ff00 };
inline const juce::Colour aboutVersion { 0xff4d4c4c }; // the About box's version number

// The pictures' own tones.
inline const juce::Colour rotationBlue { 0xff4db7f0 }; // rotation thumbs, the filter's "on" knob
inline const juce::Colour symbolDark { 0xff202428 }; // symbols and text on light buttons
inline const juce::Colour dimmedField { 0xff3a4048 }; // a disabled light button
inline const juce::Colour dimmedText { 0xff6e747b }; // its text
inline const juce::Colour switchKnobOff { 0xff7d838a }; // the filter switch's knob while off
inline const juce::Colour scaleLine { 0xff6e6e6e }; // brackets and ticks of the angle scales
inline const juce::Colour scaleText { 0xff8c9096 }; // their numbers
inline const juce::Colour aboutPanel { 0xffeef0f2 }; // the About box's light panel
inline const juce::Colour aboutTitle { 0xff202428 };
inline const juce::Colour aboutCaption { 0xff8a8f96 };
inline const juce::Colour artworkBody { 0xff313840 }; // bodies in the format pictures
inline const juce::Colour artworkLine { 0xffb8bbbf }; // their outlines
inline const juce::Colour artworkAccent { 0xff5c7a91 }; // cones, cups, waves
inline const juce::Colour artworkAccentLight { 0xff86a6bf };
} // namespace artwork::colours
