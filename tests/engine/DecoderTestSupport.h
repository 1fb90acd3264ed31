#pragma once

#include "dsp/BlockDecoder.h"
#include "recording/SRFile.h"

#include <atomic>

/** The block decoder as the main component runs it, with the output mode it would read from the
    navigation bar. */
class ModeDelegate : public SRFileDelegate
{
public:
    int decodeBlock (SRFile& file, float* input, float* output, bool eqEnabled) override
    {
        return decodeRecordingBlock (file.info, input, output, eqEnabled, mode.load());
    }

    std::atomic<int> mode { OutputMode::stereo };
};

/** Decodes one silent FuMa block in a mode: takes up posted ramp starts and advances nothing else
    that another test could see (neither mode runs a kernel with a memory). */
inline void decodeSilentBlock (int outputMode)
{
    float input[inputBlockFloats] = {};
    float output[outputBlockFloats] = {};
    RecordingInfo fuma;
    fuma.format = SourceFormat::fuMa;
    decodeRecordingBlock (fuma, input, output, false, outputMode);
}

/** Sets the rotation at once, with no ramp running: a start at a rate below 63 Hz has no samples. */
inline void reachRotation (const RotationMatrix& matrix)
{
    startRotationRamp (matrix, 0.0);
    decodeSilentBlock (OutputMode::stereo);
}

/** Sets both virtual microphones at once, with no ramp running. */
inline void reachMicrophones (const MicrophoneWeights& left, const MicrophoneWeights& right)
{
    startMicrophoneRamps (left, right, 0.0);
    decodeSilentBlock (OutputMode::customStereo);
}
