// The test program's operator new: counts its calls (CountingAllocator.h).

#include "dsp/nodes/tests/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> g_allocations { 0 };

void* counted (std::size_t n)
{
    g_allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (n > 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* countedAligned (std::size_t n, std::align_val_t a)
{
    g_allocations.fetch_add (1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t> (a) > sizeof (void*) ? static_cast<std::size_t> (a) : sizeof (void*);
    void* p = nullptr;
    if (::posix_memalign (&p, align, n > 0 ? n : 1) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

long kavi::test::AllocationCount() { return g_allocations.load (std::memory_order_relaxed); }

void* operator new (std::size_t n) { return counted (n); }
void* operator new[] (std::size_t n) { return counted (n); }
void* operator new (std::size_t n, std::align_val_t a) { return countedAligned (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return countedAligned (n, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
