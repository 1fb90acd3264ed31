#pragma once

#include "dsp/DecoderKernels.h"

// The uniformly partitioned convolution behind decodeBinaural, for DecoderKernels.cpp only: the
// loads prepare the filter spectra once, the kernel renders block by block. Callers outside the
// kernels go through DecoderKernels.h.

/** Transforms the four filters (W, X, Y, Z) into the partition spectra of a memory, finds how many
    partitions carry any tap, and clears the input history. Allocates nothing.
    [the thread that loads the state, never while it may render] */
void prepareBinauralMemory (KernelState::BinauralMemory& memory, const float (&filters)[4][binauralTapCount]);

/** Clears the input history of a memory, its filter spectra kept: the next block starts from
    silence. [the thread that may render with the state] */
void clearBinauralHistory (KernelState::BinauralMemory& memory) noexcept;

/** decodeBinaural on a state: one input block into slots 0 and 1 of an output block, advancing the
    state's binaural memory only. [the one thread that renders with the state] */
void renderBinauralBlock (KernelState& state, const float* input, float* output);
