// Placeholder until tools/design_decoder_tables.py has generated the designed tables.
#include "DecoderTables.h"

const float binauralFilters[numDecoderRateSets][4][binauralTapCount] = {};
const float spatialEqFilters[numDecoderRateSets][2][spatialEqTapCount] = {};
