#pragma once

#include <juce_graphics/juce_graphics.h>

/** The theme's colours that more than one part of the interface draws with. A colour that only
    one control uses stays beside that control. [any thread: constants] */
namespace ThemeColours
{
/** The blue-grey of headings, captions, selected rows, the played part of the trim bar and the
    highlighted menu item. */
inline const juce::Colour accent { 0xff5c7a91 };

/** The ground of dialogs, lists, text fields and buttons. */
inline const juce::Colour field { 0xff202428 };

/** The ground of the navigation bar and the library panel, of title bars and of outlines. */
inline const juce::Colour panel { 0xff313840 };

/** Text on the panels and in menus. */
inline const juce::Colour panelText { 0xffb8bbbf };

/** Values, labels and selected text. */
inline const juce::Colour text { 0xffffffff };

/** Text in text fields and combo boxes, their carets and arrows. */
inline const juce::Colour fieldText { 0xff8c8c8c };

/** The window's background, behind the panels. */
inline const juce::Colour window { 0xff0e0e0d };
} // namespace ThemeColours
