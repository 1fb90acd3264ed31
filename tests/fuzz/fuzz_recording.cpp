// libFuzzer target: any bytes, opened as a recording.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return silenceStandardOutput();
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzzRecording (data, size);
    return 0;
}
