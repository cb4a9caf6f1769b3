/*
 * Replaces every global operator new and delete so that each allocation goes through the C heap.
 * An allocation adds one to the shared atomic counter only while the allocating thread has its
 * thread-local flag set, which a live Surveillance does. Each plain or nothrow new is released
 * with free, and each aligned new is released through libererAligne.
 */
#include "tests/commun/Allocations.h"

#include <cstdlib>
#include <new>

namespace essais
{
std::atomic<int> allocations { 0 };

namespace
{
// The flag is per thread, so allocations made on other threads are never counted. It is a plain
// bool, so the first Surveillance destroyed on a thread ends counting there.
thread_local bool surveiller = false;

// A request of 0 bytes is turned into 1 so that new still returns a distinct non-null block. On
// failure it throws, and the nothrow forms catch that and return nullptr.
void* allouer (std::size_t taille)
{
    if (surveiller)
        allocations.fetch_add (1);
    if (auto* p = std::malloc (taille == 0 ? 1 : taille))
        return p;
    throw std::bad_alloc();
}

void* allouerAligne (std::size_t taille, std::align_val_t alignement)
{
    if (surveiller)
        allocations.fetch_add (1);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc requires: 40 bytes
    // at alignment 32 gives (40 + 31) / 32 * 32 = 64.
    const auto a = (std::size_t) alignement;
#if defined(_WIN32)
    // Windows' C library has no aligned_alloc; its aligned blocks have their own free.
    if (auto* p = _aligned_malloc ((taille + a - 1) / a * a, a))
#else
    if (auto* p = std::aligned_alloc (a, (taille + a - 1) / a * a))
#endif
        return p;
    throw std::bad_alloc();
}

void libererAligne (void* p)
{
#if defined(_WIN32)
    _aligned_free (p);
#else
    std::free (p);
#endif
}
} // namespace

// Sets the calling thread's flag only; the counter itself is reset by the test.
Surveillance::Surveillance() { surveiller = true; }
Surveillance::~Surveillance() { surveiller = false; }
} // namespace essais

using essais::allouer;
using essais::allouerAligne;
using essais::libererAligne;

// clang declares the sized forms of delete only with -fsized-deallocation.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wmissing-prototypes"
#endif
void* operator new (std::size_t t) { return allouer (t); }
void* operator new[] (std::size_t t) { return allouer (t); }
void* operator new (std::size_t t, const std::nothrow_t&) noexcept
{
    try
    {
        return allouer (t);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t t, const std::nothrow_t&) noexcept
{
    try
    {
        return allouer (t);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t t, std::align_val_t a) { return allouerAligne (t, a); }
void* operator new[] (std::size_t t, std::align_val_t a) { return allouerAligne (t, a); }
// The sized forms ignore the size, since free needs none.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
// Aligned blocks must go back through libererAligne, because on Windows they came from
// _aligned_malloc and plain free cannot release them.
void operator delete (void* p, std::align_val_t) noexcept { libererAligne (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { libererAligne (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { libererAligne (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { libererAligne (p); }
