#pragma once

// A test program that links CountingAllocator.cpp counts every call of its
// global operator new, so that a test can show that a block allocates nothing.

namespace kavi::test
{
/** Calls of operator new (any form) since the program started. */
long AllocationCount();
} // namespace kavi::test
