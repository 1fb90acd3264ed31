#pragma once

// What the benchmarks measure the work of one thread with.

#include <ctime>

/** The processor time the calling thread has used, in seconds. */
inline double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}
