// Counts heap and lock calls of the threads that ask for it, by replacing
// the C library's functions in this program: the program's own definitions
// come first for every library it loads, the plug-in's module included (the
// link exports them; see tools/CMakeLists.txt). Each replacement forwards to
// the C library's own function.
#include "tools/hote/Comptage.h"

#include <atomic>

#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
#define HOTE_COMPTAGE 1
#else
#define HOTE_COMPTAGE 0
#endif

#if HOTE_COMPTAGE
// These definitions replace the C library's own: its declarations of them
// carry attributes that a replacement cannot repeat, so none is included.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wmissing-prototypes"
#endif
#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

extern "C"
{
    // glibc's own allocator under its exported internal names.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}
#endif

namespace
{
// Constant-initialised: reading it never allocates, even before main.
thread_local bool compter = false;
std::atomic<long long> allocations { 0 };
std::atomic<long long> liberations { 0 };
std::atomic<long long> verrous { 0 };

[[maybe_unused]] void noterAllocation()
{
    if (compter)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

#if HOTE_COMPTAGE
// The object file (program or library) that holds a code address.
const void* objetDe (const void* adresse)
{
    Dl_info info;
    return dladdr (adresse, &info) != 0 ? info.dli_fbase : nullptr;
}

// This program's own, found before main (no function-local static: its
// guard may itself lock a mutex).
const void* const programme = objetDe ((const void*) &objetDe);

void noterVerrou (const void* appelant)
{
    if (! compter)
        return;
    // Not counting meanwhile: finding the caller's object must not count itself.
    compter = false;
    const bool duProgramme = objetDe (appelant) == programme;
    compter = true;
    if (duProgramme)
        return;
    verrous.fetch_add (1, std::memory_order_relaxed);
}

// The C library's version of a lock function, found once. No function-local
// static: its guard may itself lock a mutex.
template <typename Fonction> Fonction suivante (std::atomic<void*>& memoire, const char* nom)
{
    auto* f = memoire.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        f = dlsym (RTLD_NEXT, nom);
        memoire.store (f, std::memory_order_release);
    }
    return reinterpret_cast<Fonction> (f);
}

std::atomic<void*> vraiMutexLock, vraiMutexTrylock, vraiMutexTimedlock, vraiRwlockRd, vraiRwlockWr, vraiCondWait,
    vraiCondTimedwait, vraiSemWait, vraiSemTimedwait;

// Found before main, so that no counted call ever looks one up.
[[maybe_unused]] const bool resolues = []
{
    suivante<void*> (vraiMutexLock, "pthread_mutex_lock");
    suivante<void*> (vraiMutexTrylock, "pthread_mutex_trylock");
    suivante<void*> (vraiMutexTimedlock, "pthread_mutex_timedlock");
    suivante<void*> (vraiRwlockRd, "pthread_rwlock_rdlock");
    suivante<void*> (vraiRwlockWr, "pthread_rwlock_wrlock");
    suivante<void*> (vraiCondWait, "pthread_cond_wait");
    suivante<void*> (vraiCondTimedwait, "pthread_cond_timedwait");
    suivante<void*> (vraiSemWait, "sem_wait");
    suivante<void*> (vraiSemTimedwait, "sem_timedwait");
    return true;
}();
#endif
} // namespace

#if HOTE_COMPTAGE
#define HOTE_EXPORTEE extern "C" __attribute__ ((visibility ("default")))

HOTE_EXPORTEE void* malloc (std::size_t taille)
{
    noterAllocation();
    return __libc_malloc (taille);
}

HOTE_EXPORTEE void* calloc (std::size_t nombre, std::size_t taille)
{
    noterAllocation();
    return __libc_calloc (nombre, taille);
}

HOTE_EXPORTEE void* realloc (void* p, std::size_t taille)
{
    noterAllocation();
    return __libc_realloc (p, taille);
}

HOTE_EXPORTEE void* memalign (std::size_t alignement, std::size_t taille)
{
    noterAllocation();
    return __libc_memalign (alignement, taille);
}

HOTE_EXPORTEE void* aligned_alloc (std::size_t alignement, std::size_t taille)
{
    noterAllocation();
    return __libc_memalign (alignement, taille);
}

HOTE_EXPORTEE int posix_memalign (void** p, std::size_t alignement, std::size_t taille)
{
    noterAllocation();
    if (alignement < sizeof (void*) || (alignement & (alignement - 1)) != 0)
        return EINVAL;
    *p = __libc_memalign (alignement, taille);
    return *p != nullptr ? 0 : ENOMEM;
}

HOTE_EXPORTEE void free (void* p)
{
    if (p != nullptr && compter)
        liberations.fetch_add (1, std::memory_order_relaxed);
    __libc_free (p);
}

HOTE_EXPORTEE int pthread_mutex_lock (pthread_mutex_t* m)
{
    noterVerrou (__builtin_return_address (0));
    return suivante<int (*) (pthread_mutex_t*)> (vraiMutexLock, "pthread_mutex_lock") (m);
}

HOTE_EXPORTEE int pthread_mutex_trylock (pthread_mutex_t* m)
{
    noterVerrou (__builtin_return_address (0));
    return suivante<int (*) (pthread_mutex_t*)> (vraiMutexTrylock, "pthread_mutex_trylock") (m);
}

HOTE_EXPORTEE int pthread_mutex_timedlock (pthread_mutex_t* m, const struct timespec* t)
{
    noterVerrou (__builtin_return_address (0));
    return suivante<int (*) (pthread_mutex_t*, const struct timespec*)> (vraiMutexTimedlock,
                                                                         "pthread_mutex_timedlock") (m, t);
}

HOTE_EXPORTEE int pthread_rwlock_rdlock (pthread_rwlock_t* v)
{
    noterVerrou (__builtin_return_address (0));
    return suivante<int (*) (pthread_rwlock_t*)> (vraiRwlockRd, "pthread_rwlock_rdlock") (v);
}

HOTE_EXPORTEE int pthread_rwlock_wrlock (pthread_rwlock_t* v)
{
    noterVerrou (__builtin_return_address (0));
    return suivante<int (*) (pthread_rwlock_t*)> (vraiRwlockWr, "pthread_rwlock_wrlock") (v);
}

HOTE_EXPORTEE int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    noterVerrou (__builtin_return_address (0));
    return suivante<int (*) (pthread_cond_t*, pthread_mutex_t*)> (vraiCondWait, "pthread_cond_wait") (c, m);
}

HOTE_EXPORTEE int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
{
    noterVerrou (__builtin_return_address (0));
    return suivante<int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*)> (
        vraiCondTimedwait, "pthread_cond_timedwait") (c, m, t);
}

HOTE_EXPORTEE int sem_wait (sem_t* s)
{
    noterVerrou (__builtin_return_address (0));
    return suivante<int (*) (sem_t*)> (vraiSemWait, "sem_wait") (s);
}

HOTE_EXPORTEE int sem_timedwait (sem_t* s, const struct timespec* t)
{
    noterVerrou (__builtin_return_address (0));
    return suivante<int (*) (sem_t*, const struct timespec*)> (vraiSemTimedwait, "sem_timedwait") (s, t);
}
#endif

namespace hote
{
bool comptageDisponible() { return HOTE_COMPTAGE != 0; }

CompteurFil::CompteurFil() { compter = true; }
CompteurFil::~CompteurFil() { compter = false; }

Comptes lireComptes()
{
    Comptes c;
    c.allocations = allocations.load();
    c.liberations = liberations.load();
    c.verrous = verrous.load();
    return c;
}
} // namespace hote
