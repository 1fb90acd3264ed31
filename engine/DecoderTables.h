#pragma once

// Coefficient sets of the decoding kernels, one per supported rate: 0 = 44100 Hz, 1 = 48000 Hz, 2 = 96000 Hz.
constexpr int numDecoderRateSets = 3;
constexpr int binauralTapCount = 512;
constexpr int spatialEqTapCount = 64;

extern const float binauralFilters[numDecoderRateSets][4][binauralTapCount];   // W, X, Y, Z
extern const float spatialEqFilters[numDecoderRateSets][2][spatialEqTapCount]; // 0: W, 1: X, Y and Z
