// Counts heap and lock calls of the threads that ask for it, on Windows. A
// module calls the system's functions through its import address table;
// before the first thread counts, this program points the entries of the
// plug-in's module (the loaded ".vst3" files) for the heap and lock
// functions at counting versions, which then call the function the entry
// held. The module carries its C++ and thread runtime inside it (libstdc++,
// libgcc, winpthread), so their calls reach the system through that same
// table: operator new, MinGW's emulated thread_local and winpthread's waits
// are counted too. A lock taken with no system call at all (an uncontended
// winpthread mutex, a spin lock) is not seen.
#include "tools/hote/Comptage.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

#include <windows.h>
#include <psapi.h>

namespace
{
// The counting threads' flag, in a Windows TLS slot: reading it never
// allocates (MinGW's thread_local would, on each thread's first use).
const DWORD indiceFil = TlsAlloc();

std::atomic<long long> allocations { 0 };
std::atomic<long long> liberations { 0 };
std::atomic<long long> verrous { 0 };

bool compter()
{
    // TlsGetValue clears the thread's last error; the module's code may be
    // about to read the one its previous call left.
    const auto erreur = GetLastError();
    const bool oui = TlsGetValue (indiceFil) != nullptr;
    SetLastError (erreur);
    return oui;
}

void noter (std::atomic<long long>& compte)
{
    if (compter())
        compte.fetch_add (1, std::memory_order_relaxed);
}

// The functions redirected, one original each.
enum Fonction
{
    Malloc,
    Calloc,
    Realloc,
    Recalloc,
    Strdup,
    StrdupPosix,
    Wcsdup,
    AlignedMalloc,
    AlignedRealloc,
    AlignedOffsetMalloc,
    AlignedOffsetRealloc,
    Free,
    AlignedFree,
    New,
    NewTableau,
    NewSansException,
    NewTableauSansException,
    NewAligne,
    NewTableauAligne,
    Delete,
    DeleteTableau,
    DeleteTaille,
    DeleteTableauTaille,
    DeleteAligne,
    DeleteTableauAligne,
    HeapAllocF,
    HeapReAllocF,
    HeapFreeF,
    LocalAllocF,
    LocalReAllocF,
    LocalFreeF,
    GlobalAllocF,
    GlobalReAllocF,
    GlobalFreeF,
    CoTaskMemAllocF,
    CoTaskMemReallocF,
    CoTaskMemFreeF,
    SysAllocStringF,
    SysAllocStringLenF,
    SysFreeStringF,
    EnterCriticalSectionF,
    TryEnterCriticalSectionF,
    AcquireSRWLockExclusiveF,
    AcquireSRWLockSharedF,
    TryAcquireSRWLockExclusiveF,
    TryAcquireSRWLockSharedF,
    SleepConditionVariableCSF,
    SleepConditionVariableSRWF,
    WaitForSingleObjectF,
    WaitForSingleObjectExF,
    WaitForMultipleObjectsF,
    WaitForMultipleObjectsExF,
    MsgWaitForMultipleObjectsF,
    MsgWaitForMultipleObjectsExF,
    SignalObjectAndWaitF,
    WaitOnAddressF,
    VerrouCrt,
    nombreFonctions
};

std::atomic<void*> originales[nombreFonctions];

// The counting versions are called as the originals are: on 64-bit Windows
// there is one calling convention.
static_assert (sizeof (void*) == 8, "64-bit Windows only");

template <Fonction F, typename R, typename... A> R appelerOriginale (A... a)
{
    return reinterpret_cast<R (*) (A...)> (originales[F].load (std::memory_order_acquire)) (a...);
}

template <Fonction F, typename R, typename... A> R allocation (A... a)
{
    noter (allocations);
    return appelerOriginale<F, R, A...> (a...);
}

// A release of a block: the pointer is argument P (releasing null is no
// heap work).
template <Fonction F, std::size_t P, typename R, typename... A> R liberation (A... a)
{
    const void* const arguments[] = { (const void*) (std::uintptr_t) a... };
    if (arguments[P] != nullptr)
        noter (liberations);
    return appelerOriginale<F, R, A...> (a...);
}

template <Fonction F, typename R, typename... A> R verrou (A... a)
{
    noter (verrous);
    return appelerOriginale<F, R, A...> (a...);
}

struct Redirection
{
    const char* nom;
    Fonction fonction;
    void* remplacement;
};

using Taille = std::size_t;
using Mot = std::uintptr_t; // nothrow_t& and align_val_t, passed as a word

#define HOTE_REDIRECTION(nom, f, modele, ...)                                                                          \
    {                                                                                                                  \
        nom, f, (void*) &modele<f, __VA_ARGS__>                                                                        \
    }
const Redirection redirections[] = {
    // The C library (msvcrt, or the UCRT's heap set).
    HOTE_REDIRECTION ("malloc", Malloc, allocation, void*, Taille),
    HOTE_REDIRECTION ("calloc", Calloc, allocation, void*, Taille, Taille),
    HOTE_REDIRECTION ("realloc", Realloc, allocation, void*, void*, Taille),
    HOTE_REDIRECTION ("_recalloc", Recalloc, allocation, void*, void*, Taille, Taille),
    HOTE_REDIRECTION ("_strdup", Strdup, allocation, char*, const char*),
    HOTE_REDIRECTION ("strdup", StrdupPosix, allocation, char*, const char*),
    HOTE_REDIRECTION ("_wcsdup", Wcsdup, allocation, wchar_t*, const wchar_t*),
    HOTE_REDIRECTION ("_aligned_malloc", AlignedMalloc, allocation, void*, Taille, Taille),
    HOTE_REDIRECTION ("_aligned_realloc", AlignedRealloc, allocation, void*, void*, Taille, Taille),
    HOTE_REDIRECTION ("_aligned_offset_malloc", AlignedOffsetMalloc, allocation, void*, Taille, Taille, Taille),
    HOTE_REDIRECTION ("_aligned_offset_realloc", AlignedOffsetRealloc, allocation, void*, void*, Taille, Taille,
                      Taille),
    HOTE_REDIRECTION ("free", Free, liberation, 0, void, void*),
    HOTE_REDIRECTION ("_aligned_free", AlignedFree, liberation, 0, void, void*),
    // The C++ library, when the module takes it from a DLL.
    HOTE_REDIRECTION ("_Znwy", New, allocation, void*, Taille),
    HOTE_REDIRECTION ("_Znay", NewTableau, allocation, void*, Taille),
    HOTE_REDIRECTION ("_ZnwyRKSt9nothrow_t", NewSansException, allocation, void*, Taille, Mot),
    HOTE_REDIRECTION ("_ZnayRKSt9nothrow_t", NewTableauSansException, allocation, void*, Taille, Mot),
    HOTE_REDIRECTION ("_ZnwySt11align_val_t", NewAligne, allocation, void*, Taille, Mot),
    HOTE_REDIRECTION ("_ZnaySt11align_val_t", NewTableauAligne, allocation, void*, Taille, Mot),
    HOTE_REDIRECTION ("_ZdlPv", Delete, liberation, 0, void, void*),
    HOTE_REDIRECTION ("_ZdaPv", DeleteTableau, liberation, 0, void, void*),
    HOTE_REDIRECTION ("_ZdlPvy", DeleteTaille, liberation, 0, void, void*, Taille),
    HOTE_REDIRECTION ("_ZdaPvy", DeleteTableauTaille, liberation, 0, void, void*, Taille),
    HOTE_REDIRECTION ("_ZdlPvSt11align_val_t", DeleteAligne, liberation, 0, void, void*, Mot),
    HOTE_REDIRECTION ("_ZdaPvSt11align_val_t", DeleteTableauAligne, liberation, 0, void, void*, Mot),
    // The system's heaps.
    HOTE_REDIRECTION ("HeapAlloc", HeapAllocF, allocation, LPVOID, HANDLE, DWORD, SIZE_T),
    HOTE_REDIRECTION ("HeapReAlloc", HeapReAllocF, allocation, LPVOID, HANDLE, DWORD, LPVOID, SIZE_T),
    HOTE_REDIRECTION ("HeapFree", HeapFreeF, liberation, 2, BOOL, HANDLE, DWORD, LPVOID),
    HOTE_REDIRECTION ("LocalAlloc", LocalAllocF, allocation, HLOCAL, UINT, SIZE_T),
    HOTE_REDIRECTION ("LocalReAlloc", LocalReAllocF, allocation, HLOCAL, HLOCAL, SIZE_T, UINT),
    HOTE_REDIRECTION ("LocalFree", LocalFreeF, liberation, 0, HLOCAL, HLOCAL),
    HOTE_REDIRECTION ("GlobalAlloc", GlobalAllocF, allocation, HGLOBAL, UINT, SIZE_T),
    HOTE_REDIRECTION ("GlobalReAlloc", GlobalReAllocF, allocation, HGLOBAL, HGLOBAL, SIZE_T, UINT),
    HOTE_REDIRECTION ("GlobalFree", GlobalFreeF, liberation, 0, HGLOBAL, HGLOBAL),
    HOTE_REDIRECTION ("CoTaskMemAlloc", CoTaskMemAllocF, allocation, LPVOID, SIZE_T),
    HOTE_REDIRECTION ("CoTaskMemRealloc", CoTaskMemReallocF, allocation, LPVOID, LPVOID, SIZE_T),
    HOTE_REDIRECTION ("CoTaskMemFree", CoTaskMemFreeF, liberation, 0, void, LPVOID),
    HOTE_REDIRECTION ("SysAllocString", SysAllocStringF, allocation, wchar_t*, const wchar_t*),
    HOTE_REDIRECTION ("SysAllocStringLen", SysAllocStringLenF, allocation, wchar_t*, const wchar_t*, UINT),
    HOTE_REDIRECTION ("SysFreeString", SysFreeStringF, liberation, 0, void, wchar_t*),
    // Locks and waits.
    HOTE_REDIRECTION ("EnterCriticalSection", EnterCriticalSectionF, verrou, void, LPCRITICAL_SECTION),
    HOTE_REDIRECTION ("TryEnterCriticalSection", TryEnterCriticalSectionF, verrou, BOOL, LPCRITICAL_SECTION),
    HOTE_REDIRECTION ("AcquireSRWLockExclusive", AcquireSRWLockExclusiveF, verrou, void, PSRWLOCK),
    HOTE_REDIRECTION ("AcquireSRWLockShared", AcquireSRWLockSharedF, verrou, void, PSRWLOCK),
    HOTE_REDIRECTION ("TryAcquireSRWLockExclusive", TryAcquireSRWLockExclusiveF, verrou, BOOLEAN, PSRWLOCK),
    HOTE_REDIRECTION ("TryAcquireSRWLockShared", TryAcquireSRWLockSharedF, verrou, BOOLEAN, PSRWLOCK),
    HOTE_REDIRECTION ("SleepConditionVariableCS", SleepConditionVariableCSF, verrou, BOOL, PCONDITION_VARIABLE,
                      PCRITICAL_SECTION, DWORD),
    HOTE_REDIRECTION ("SleepConditionVariableSRW", SleepConditionVariableSRWF, verrou, BOOL, PCONDITION_VARIABLE,
                      PSRWLOCK, DWORD, ULONG),
    HOTE_REDIRECTION ("WaitForSingleObject", WaitForSingleObjectF, verrou, DWORD, HANDLE, DWORD),
    HOTE_REDIRECTION ("WaitForSingleObjectEx", WaitForSingleObjectExF, verrou, DWORD, HANDLE, DWORD, BOOL),
    HOTE_REDIRECTION ("WaitForMultipleObjects", WaitForMultipleObjectsF, verrou, DWORD, DWORD, const HANDLE*, BOOL,
                      DWORD),
    HOTE_REDIRECTION ("WaitForMultipleObjectsEx", WaitForMultipleObjectsExF, verrou, DWORD, DWORD, const HANDLE*, BOOL,
                      DWORD, BOOL),
    HOTE_REDIRECTION ("MsgWaitForMultipleObjects", MsgWaitForMultipleObjectsF, verrou, DWORD, DWORD, const HANDLE*,
                      BOOL, DWORD, DWORD),
    HOTE_REDIRECTION ("MsgWaitForMultipleObjectsEx", MsgWaitForMultipleObjectsExF, verrou, DWORD, DWORD, const HANDLE*,
                      DWORD, DWORD, DWORD),
    HOTE_REDIRECTION ("SignalObjectAndWait", SignalObjectAndWaitF, verrou, DWORD, HANDLE, HANDLE, DWORD, BOOL),
    HOTE_REDIRECTION ("WaitOnAddress", WaitOnAddressF, verrou, BOOL, volatile void*, void*, SIZE_T, DWORD),
    // The C library's own locks (its stdio and exit tables).
    HOTE_REDIRECTION ("_lock", VerrouCrt, verrou, void, int),
};
#undef HOTE_REDIRECTION

[[noreturn]] void echec (const char* raison, const char* nom = "")
{
    std::fprintf (stderr, "erreur comptage: %s %s\n", raison, nom);
    std::fflush (stderr);
    std::_Exit (1);
}

// Points one module's import entries for the functions above at their
// counting versions.
void rediriger (HMODULE module)
{
    auto* const base = reinterpret_cast<unsigned char*> (module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
    const auto& repertoire = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (repertoire.VirtualAddress == 0)
        return;

    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*> (base + repertoire.VirtualAddress); d->Name != 0;
         ++d)
    {
        // The names stay in the lookup table; the address table holds what
        // the loader bound.
        if (d->OriginalFirstThunk == 0)
            echec ("imports sans noms dans", reinterpret_cast<const char*> (base + d->Name));
        const auto* noms = reinterpret_cast<const IMAGE_THUNK_DATA*> (base + d->OriginalFirstThunk);
        auto* adresses = reinterpret_cast<IMAGE_THUNK_DATA*> (base + d->FirstThunk);
        for (; noms->u1.AddressOfData != 0; ++noms, ++adresses)
        {
            if (IMAGE_SNAP_BY_ORDINAL (noms->u1.Ordinal))
                continue;
            const auto* nom = reinterpret_cast<const char*> (
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*> (base + noms->u1.AddressOfData)->Name);
            for (const auto& r : redirections)
            {
                if (std::strcmp (nom, r.nom) != 0)
                    continue;
                auto* const entree = reinterpret_cast<void**> (&adresses->u1.Function);
                void* const liee = *entree;
                if (liee == r.remplacement)
                    break;
                // One original per name: the same name bound to two functions
                // (two C libraries) would need two counting versions.
                void* attendue = nullptr;
                if (! originales[r.fonction].compare_exchange_strong (attendue, liee) && attendue != liee)
                    echec ("deux fonctions pour", nom);
                DWORD protection = 0;
                if (! VirtualProtect (entree, sizeof (void*), PAGE_READWRITE, &protection))
                    echec ("table d'imports non modifiable pour", nom);
                // One aligned word: a thread of the module calling it meanwhile
                // reaches either function.
                InterlockedExchangePointer (entree, r.remplacement);
                VirtualProtect (entree, sizeof (void*), protection, &protection);
                break;
            }
        }
    }
}

bool finitPar (const wchar_t* texte, const wchar_t* fin)
{
    const auto n = std::wcslen (texte), m = std::wcslen (fin);
    return n >= m && _wcsicmp (texte + n - m, fin) == 0;
}

// The plug-in modules loaded when the first thread starts counting.
void redirigerModules()
{
    static std::mutex verrou;
    static bool fait = false;
    const std::lock_guard<std::mutex> garde (verrou);
    if (fait)
        return;
    fait = true;

    HMODULE modules[1024];
    DWORD octets = 0;
    if (! K32EnumProcessModules (GetCurrentProcess(), modules, sizeof (modules), &octets))
        echec ("liste des modules illisible");
    int trouves = 0;
    for (DWORD i = 0; i < octets / sizeof (HMODULE) && i < 1024; ++i)
    {
        wchar_t chemin[MAX_PATH * 4];
        const auto n = GetModuleFileNameW (modules[i], chemin, (DWORD) (sizeof (chemin) / sizeof (chemin[0])));
        if (n == 0 || n >= sizeof (chemin) / sizeof (chemin[0]) || ! finitPar (chemin, L".vst3"))
            continue;
        rediriger (modules[i]);
        ++trouves;
    }
    // Counting nothing would pass for counting zero.
    if (trouves == 0)
        echec ("aucun module de plug-in charge");
}
} // namespace

namespace hote
{
bool comptageDisponible() { return indiceFil != TLS_OUT_OF_INDEXES; }

CompteurFil::CompteurFil()
{
    redirigerModules();
    TlsSetValue (indiceFil, reinterpret_cast<void*> (1));
}

CompteurFil::~CompteurFil() { TlsSetValue (indiceFil, nullptr); }

Comptes lireComptes()
{
    Comptes c;
    c.allocations = allocations.load();
    c.liberations = liberations.load();
    c.verrous = verrous.load();
    return c;
}
} // namespace hote
