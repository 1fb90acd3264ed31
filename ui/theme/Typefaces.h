#pragma once

#include <juce_graphics/juce_graphics.h>

/** The names the framework's three default faces (default sans-serif, serif and monospaced)
    resolve to. */
struct DefaultFaceNames
{
    juce::String sansSerif;
    juce::String serif;
    juce::String monospaced;
};

/** The default face names for an interface language: "Arial Unicode MS" for all three when the
    language is "ja", otherwise "Lucida Grande", "Times New Roman" and "Menlo". [any thread] */
DefaultFaceNames defaultFaceNamesFor (const juce::String& language);

/** The interface language the faces follow for the whole run: the "language" setting as it is at
    the first call, "<nonexist>" when it is not stored or when no settings storage has been
    installed yet (tests, or a font drawn before start-up). Later calls return the same value, so a
    change of the setting reaches the faces at the next start. The first call happens at the first
    font resolution, on the message thread; the one-time initialisation is safe when two threads
    resolve fonts at once. [any thread] */
juce::String faceLanguageOfThisRun();

/** The default face names of this run: those of faceLanguageOfThisRun(). [any thread] */
DefaultFaceNames defaultFaceNames();

/** The installed face that stands for a face name the program asks for. The faces of the other
    platform ("Arial Unicode MS", "Arial", "Lucida Grande", "Times New Roman", "Menlo") do not exist
    here: the sans faces become Liberation Sans (Arial's metrics, which the layouts are measured
    in), "Times New Roman" Liberation Serif and "Menlo" Liberation Mono; "Arial Unicode MS" becomes
    the Japanese face when the language is "ja". The scripts those faces lack are drawn by the
    fallback faces of createTypefaceFor. Any other name is returned unchanged. [any thread] */
juce::String installedFaceName (const juce::String& requestedName, const juce::String& language);

/** The installed face that draws the program's face in Japanese ("ja"), and the first fallback face
    in every language: it has Latin and Japanese glyphs, regular and bold. */
juce::String japaneseFaceName();

/** The typeface that draws a font, for an interface language: the default placeholders become the
    language's default faces, those and the program's face names become installed faces. When the
    mapped face is not installed, the framework's own choice of an installed face for the same kind
    of placeholder is taken, so that text is drawn on any machine.

    In every language, a character the face has no glyph for (a Japanese file name in an English
    session, a notice in the language just chosen) is drawn by the first of these that has one:
    the Japanese face (Latin, Greek, Cyrillic, kana, kanji, hangul), Liberation Sans (Hebrew and
    more Latin and Greek), DejaVu Sans where installed (Arabic, Armenian, Georgian and more); a
    character none has is drawn as the face's missing-glyph box. The typeface keeps the name, style
    and metrics of the mapped face, and the glyphs and positions of everything that face draws, so
    Latin text measures as in the mapped face alone. [any thread] */
juce::Typeface::Ptr createTypefaceFor (const juce::Font& font, const juce::String& language);
