// Counts every allocation of a benchmark program, so that a benchmark can
// report the allocations made per piece of work (the goal is usually none).
// Include it in exactly one source file of the program: it replaces the
// global allocation operators.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace benchsupport {

inline std::atomic<long long> g_allocations{0};

} // namespace benchsupport

// Every allocation of the process is counted; the replaced operators free
// what they took with malloc, which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    ++benchsupport::g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++benchsupport::g_allocations;
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
