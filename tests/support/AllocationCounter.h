#pragma once
// Every allocation of the test program goes through these replacements of the global operators
// new and delete, so that a test can count the ones made, on any thread, while it renders.
// Include it from exactly one file of a test program: the replacements are program-wide.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace sennwick::testsupport
{
inline std::atomic<bool> countAllocations { false };
inline std::atomic<int> allocations { 0 };

/** Counts from construction to destruction; count() tells how many so far. */
class AllocationCount
{
public:
    AllocationCount() { allocations = 0; countAllocations = true; }
    ~AllocationCount() { countAllocations = false; }
    int count() const { return allocations.load(); }
};

inline void* allocate (std::size_t size, std::size_t alignment = 0)
{
    if (countAllocations.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    void* p = alignment > alignof (std::max_align_t) ? std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment)
                                                     : std::malloc (size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace sennwick::testsupport

void* operator new (std::size_t size) { return sennwick::testsupport::allocate (size); }
void* operator new[] (std::size_t size) { return sennwick::testsupport::allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return sennwick::testsupport::allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return sennwick::testsupport::allocate (size, (std::size_t) a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return sennwick::testsupport::allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return sennwick::testsupport::allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
