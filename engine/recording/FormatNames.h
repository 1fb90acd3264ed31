#pragma once

#include <juce_core/juce_core.h>

/** The channel format of a recording or of a file to be written, held as an int code. */
struct SourceFormat
{
    enum : int
    {
        fuMa = 0,
        ambiX = 1,
        ambisonicsA = 2,
        binaural = 3,
        stereo = 4,
        surround = 5,
        customStereo = 6,
        unknown = 7
    };

    static constexpr int numFormats = 8;
};

/** The orientation of the recorder during an A-format recording, held as an int code. */
struct MicPosition
{
    enum : int
    {
        upright = 0,
        upsideDown = 1,
        endfire = 2,
        endfireInvert = 3,
        unknown = 4
    };

    static constexpr int numPositions = 5;
};

/** The one table of format names, indexed by SourceFormat code. Built during static initialisation
    and never changed, so any thread may read it. */
extern const juce::String formatNames[SourceFormat::numFormats];

/** The one table of microphone-position names, indexed by MicPosition code. */
extern const juce::String micPositionNames[MicPosition::numPositions];

/** True for the three formats the block decoder renders: FuMa, AmbiX and A-format. */
inline bool isAmbisonicsFormat (int format) noexcept
{
    return format == SourceFormat::fuMa || format == SourceFormat::ambiX || format == SourceFormat::ambisonicsA;
}
