#pragma once

#include <cstddef>
#include <cstdint>

// What the fuzzers feed their inputs to, shared with the test that replays the inputs they found:
// every file the program reads from outside must open (or be refused) without a crash or a hang.

/** Sends standard output to /dev/null: opening a recording prints its metadata, and the fuzzer
    reports on standard error. Returns 0, or 1 when it fails. */
int silenceStandardOutput();

/** Opens the bytes as a recording, rewrites its metadata and reads audio at both ends. */
void fuzzRecording (const uint8_t* data, size_t size);

/** Loads the bytes as the library file, adds a row and saves the library. */
void fuzzLibrary (const uint8_t* data, size_t size);
