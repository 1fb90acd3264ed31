// libFuzzer target: any bytes, loaded as the library file.
#include "FuzzTargets.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (std::freopen ("/dev/null", "w", stdout) == nullptr)
        return 1;

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzzLibrary (data, size);
    return 0;
}
