#pragma once

// Heap measures of the test programs. Plain C++: the engine's tests use them
// without JUCE.
//
// The count: every form of operator new that a thread calls while a
// Surveillance lives on it. A program that counts links
// tests/commun/Allocations.cpp, which replaces the global operators new and
// delete (once per program).

#include <atomic>
#include <cstddef>
#include <malloc.h>

namespace essais
{
// Allocations counted since the test last set it to 0.
extern std::atomic<int> allocations;

// Counts the calling thread's allocations for its lifetime.
struct Surveillance
{
    Surveillance();
    ~Surveillance();
    Surveillance (const Surveillance&) = delete;
    Surveillance& operator= (const Surveillance&) = delete;
};

// Bytes of the C heap in use, over every thread.
inline std::size_t tasUtilise()
{
#if defined(_WIN32)
    std::size_t total = 0;
    _HEAPINFO bloc {};
    while (_heapwalk (&bloc) == _HEAPOK)
        if (bloc._useflag == _USEDENTRY)
            total += bloc._size;
    return total;
#else
    return mallinfo2().uordblks;
#endif
}
} // namespace essais
