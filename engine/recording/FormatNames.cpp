/*
 * Defines the two name tables whose spellings double as the keys for recognising a recording's
 * coding history.
 */
#include "recording/FormatNames.h"

// Order follows the SourceFormat codes; SRFile matches "Rec Mode=" values exactly, so a respelled
// name is no longer recognised.
const juce::String formatNames[SourceFormat::numFormats] = { "FuMa",   "AmbiX",    "Ambisonics A", "Binaural",
                                                             "Stereo", "Surround", "CustomStereo", "Unknown" };

// "MICPOSITION=" values match without spaces or case: "UPSIDEDOWN" gives 1.
const juce::String micPositionNames[MicPosition::numPositions] = { "Upright",
                                                                   "Upside Down",
                                                                   "Endfire",
                                                                   "Endfire Invert",
                                                                   "Unknown" };
