#pragma once

// Counts the heap allocations a thread makes: a test executable that links
// kavi_test_counting_allocator has the global operator new (plain, array,
// nothrow and over-aligned) replaced by one that counts, for the threads
// that asked, and allocates with malloc.

namespace kavi::test
{
/** From now on the calling thread's allocations are counted (from 0). */
void startCountingAllocations();

/** Stops counting on the calling thread; the allocations counted since
    startCountingAllocations. */
long stopCountingAllocations();
} // namespace kavi::test
