#pragma once

#include "dsp/DecoderState.h"

#include <juce_audio_basics/juce_audio_basics.h>

struct RecordingInfo;

/** The block decoder: what SRFileDelegate::decodeBlock does. Converts the input block in place to
    FuMa B-format (AmbiX reordered and W scaled, A-format through the capsule matrix of the
    recording's microphone position), applies the correction filter when eqEnabled, turns the sound
    field (except in the custom-microphone mode) and renders outputMode into the output block.
    Returns the meaningful output channels per frame: 2, or 6 for 5.1; 0 for a recording that is
    not FuMa, AmbiX or A-format, in which case nothing advances and the output is not written.
    Uses the process-wide decoder state: one renderer at a time (see audioEnabled).
    [audio thread, or the message thread inside a ScopedAudioRenderingPause] */
int decodeRecordingBlock (const RecordingInfo& recording,
                          float* input,
                          float* output,
                          bool eqEnabled,
                          int outputMode) noexcept;

/** Installs the coefficient set of the device's rate, which clears every filter memory; the ramps
    keep their values. [message thread, before the device's first callback] */
void prepareDecoderForDevice (double deviceSampleRate);

/** AmbiX (W, Y, Z, X, W at full amplitude) to FuMa (W, X, Y, Z, W at -3 dB), frame by frame; the
    output may be the input block. */
void convertAmbiXToFuMa (const float* input, float* output) noexcept;

/** The first steps of decodeRecordingBlock: the conversion to FuMa in place, the correction filter
    and, except in the custom-microphone mode, the rotation. False, with nothing advanced, for a
    recording that is not FuMa, AmbiX or A-format. */
bool prepareBlock (const RecordingInfo& recording, float* input, bool eqEnabled, int outputMode) noexcept;

/** The last step of decodeRecordingBlock: renders a prepared block in the output mode; returns the
    channels written. */
int renderPreparedBlock (const float* input, float* output, int outputMode) noexcept;

/** The main component's prepareToPlay: the decoder's coefficient set for the device's rate, then
    the player prepared for the same block size and rate. [message thread] */
void prepareDecoderAndPlayer (juce::AudioSource& player, int samplesPerBlockExpected, double deviceSampleRate);

/** The main component's device callback: the player renders while audioEnabled is set, otherwise
    the requested region is cleared. Never waits. [audio thread] */
void renderDeviceBlock (juce::AudioSource& player, const juce::AudioSourceChannelInfo& request);
