// libFuzzer target: any bytes, loaded as the library file.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return silenceStandardOutput();
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzzLibrary (data, size);
    return 0;
}
