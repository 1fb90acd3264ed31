#pragma once

// Counts heap allocations, for the tests that require a code path to allocate nothing.
//
// The test program replaces the C allocator's entry points (malloc, calloc, realloc, memalign,
// aligned_alloc, posix_memalign, valloc, pvalloc) with ones that count and then hand the request to
// the C library's own allocator. JUCE's buffers allocate with malloc, calloc and realloc, and
// libstdc++'s operator new (plain and aligned) goes through them too, so this sees every heap
// allocation of the program, not only those made with new.
//
// Only the normal build has it: the sanitizer builds bring allocators of their own.

/** While it exists, counts the heap allocations made on the thread that created it. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    /** Allocations on this thread since construction. */
    long allocations() const noexcept;

private:
    long before;
};
