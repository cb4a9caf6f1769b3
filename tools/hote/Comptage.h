#pragma once

namespace hote
{
// What threads did while they counted (see CompteurFil): heap calls
// (malloc, calloc, realloc, the aligned forms; free of a block) and calls
// that lock or wait (mutexes, read-write locks, condition variables,
// semaphores) made by code outside this program: the plug-in's module and
// the libraries it calls (the locks of JUCE's hosting in this program, around
// each block, are the host's own business).
struct Comptes
{
    long long allocations = 0;
    long long liberations = 0;
    long long verrous = 0;
};

// False where this program cannot count: sanitizer builds, whose runtimes
// own the heap and the locks, and systems other than glibc's and Windows.
bool comptageDisponible();

// Counts the calling thread's calls for its lifetime. Nothing is counted on
// a thread without one.
class CompteurFil
{
public:
    CompteurFil();
    ~CompteurFil();
    CompteurFil (const CompteurFil&) = delete;
    CompteurFil& operator= (const CompteurFil&) = delete;
};

// The totals since the program started, over every counting thread.
Comptes lireComptes();
} // namespace hote
