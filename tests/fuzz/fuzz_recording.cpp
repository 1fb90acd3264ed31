// libFuzzer target: any bytes, opened as a recording.
#include "FuzzTargets.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Opening a recording prints its metadata; the fuzzer reports on standard error.
    if (std::freopen ("/dev/null", "w", stdout) == nullptr)
        return 1;

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzzRecording (data, size);
    return 0;
}
