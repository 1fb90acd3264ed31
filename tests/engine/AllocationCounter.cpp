/*
 * Puts counting versions in place of the C allocation functions; each notes the request and passes
 * it on to glibc's own allocator. A scope object raises a per-thread depth while it lives, and
 * requests are counted only while that depth is above zero. Scopes report the total minus its
 * value at their start, so nested scopes each get their own count.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>

// The C library's own allocator, under the names glibc exports for allocators that wrap it.
extern "C"
{
    void* __libc_malloc (size_t size);
    void* __libc_calloc (size_t count, size_t size);
    void* __libc_realloc (void* block, size_t size);
    void* __libc_memalign (size_t alignment, size_t size);
    void* __libc_valloc (size_t size);
    void* __libc_pvalloc (size_t size);
}

namespace
{
// Plain thread-local integers: reading them allocates nothing, even on the first use in a thread.
thread_local int countingScopes = 0;
// Not reset between scopes, because an outer scope may still be subtracting its start value from
// it.
thread_local long allocationsCounted = 0;

inline void noteAllocation() noexcept
{
    if (countingScopes > 0)
        ++allocationsCounted;
}
} // namespace

extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* block, size_t size)
    {
        noteAllocation();
        return __libc_realloc (block, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation();

        // A power of two shares no bit with the number below it; 24 is refused because 24 & 23 is
        // 16. The request has already been counted by then.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        auto* block = __libc_memalign (alignment, size);

        if (block == nullptr)
            return ENOMEM;

        *result = block;
        return 0;
    }

    void* valloc (size_t size)
    {
        noteAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size)
    {
        noteAllocation();
        return __libc_pvalloc (size);
    }
}

ScopedAllocationCount::ScopedAllocationCount() noexcept
    : before (allocationsCounted)
{
    ++countingScopes;
}

// Has to run on the thread that constructed the scope, since the depth is thread-local.
ScopedAllocationCount::~ScopedAllocationCount()
{
    --countingScopes;
}

long ScopedAllocationCount::allocations() const noexcept
{
    return allocationsCounted - before;
}
