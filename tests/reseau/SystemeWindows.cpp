// The Windows system calls of the test helpers (Winsock, the process's own
// stack and memory).
#include "Outils.h"
#include "Systeme.h"

#include <algorithm>
#include <climits>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <psapi.h>

#include "AdresseLocale.h"

namespace essais
{
namespace systeme
{
namespace
{
SOCKET prise (int fd) { return (SOCKET) (juce::pointer_sized_uint) fd; }

// The length type that send and recv take there.
int longueur (size_t n) { return (int) std::min (n, (size_t) INT_MAX); }

bool sonde (int fd, short evenement, int ms)
{
    WSAPOLLFD p { prise (fd), evenement, 0 };
    return ::WSAPoll (&p, 1, ms) > 0;
}

// Windows has no per-call flag for not waiting: the socket is made
// non-blocking for the call, and the call's error kept for passagere.
template <typename Appel> long long sansAttendre (int fd, Appel appel)
{
    u_long oui = 1, non = 0;
    ::ioctlsocket (prise (fd), (long) FIONBIO, &oui);
    const auto n = appel();
    const auto e = WSAGetLastError();
    ::ioctlsocket (prise (fd), (long) FIONBIO, &non);
    WSASetLastError (e);
    return n;
}
} // namespace

int nouvellePrise()
{
    static const bool demarre = []
    {
        WSADATA donnees;
        return WSAStartup (MAKEWORD (2, 2), &donnees) == 0;
    }();
    return demarre ? (int) ::socket (AF_INET, SOCK_STREAM, 0) : -1;
}

void fermerPrise (int fd) { ::closesocket (prise (fd)); }

bool reutiliserAdresse (int) { return false; }

bool lier (int fd, int port)
{
    auto a = adresseLocale (port);
    return ::bind (prise (fd), reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0;
}

bool ecouter (int fd, int attente) { return ::listen (prise (fd), attente) == 0; }
int accepter (int fd) { return (int) ::accept (prise (fd), nullptr, nullptr); }

bool connecter (int fd, int port)
{
    auto a = adresseLocale (port);
    return ::connect (prise (fd), reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0;
}

bool lisible (int fd, int ms) { return sonde (fd, POLLIN, ms); }
bool inscriptible (int fd, int ms) { return sonde (fd, POLLOUT, ms); }

// No send raises a signal there.
long long envoyer (int fd, const char* octets, size_t n) { return ::send (prise (fd), octets, longueur (n), 0); }
long long recevoir (int fd, char* octets, size_t n) { return ::recv (prise (fd), octets, longueur (n), 0); }

long long envoyerSansAttendre (int fd, const char* octets, size_t n)
{
    return sansAttendre (fd, [&] { return ::send (prise (fd), octets, longueur (n), 0); });
}

long long recevoirSansAttendre (int fd, char* octets, size_t n)
{
    return sansAttendre (fd, [&] { return ::recv (prise (fd), octets, longueur (n), 0); });
}

bool passagere()
{
    const auto e = WSAGetLastError();
    return e == WSAEWOULDBLOCK || e == WSAEINTR;
}

int processus() { return (int) GetCurrentProcessId(); }
} // namespace systeme

int filsDuReseau()
{
    return -1; // JUCE names no thread there
}

namespace
{
// The thread's own stack, below what this function uses, is filled with the
// pattern page by page from the top (so that Windows commits it in order),
// stopping well above the guard pages; f then runs, and what is no longer the
// pattern was used.
struct TravailSurPile
{
    const std::function<void()>* f;
    size_t taillePile;
    size_t utilise = 0;

    static constexpr unsigned char motif = 0xa5;

    __attribute__ ((noinline)) static void remplir (unsigned char* bas, unsigned char* haut)
    {
        for (auto* p = haut; p > bas;)
            *--p = motif;
    }

    static DWORD WINAPI lancer (void* t)
    {
        auto& travail = *static_cast<TravailSurPile*> (t);
        ULONG_PTR bas = 0, haut = 0;
        GetCurrentThreadStackLimits (&bas, &haut);
        unsigned char ici = 0;
        auto* debut = reinterpret_cast<unsigned char*> (bas) + 256 * 1024;
        auto* fin = reinterpret_cast<unsigned char*> (reinterpret_cast<ULONG_PTR> (&ici) - 4096);
        remplir (debut, fin);
        (*travail.f)();
        auto* p = debut;
        while (p < fin && *p == motif)
            ++p;
        travail.utilise = (size_t) (reinterpret_cast<unsigned char*> (haut) - p);
        return 0;
    }
};
} // namespace

size_t pileUtilisee (const std::function<void()>& f, size_t taillePile)
{
    TravailSurPile travail { &f, taillePile };
    auto* fil = CreateThread (nullptr, taillePile, &TravailSurPile::lancer, &travail, STACK_SIZE_PARAM_IS_A_RESERVATION,
                              nullptr);

    if (fil == nullptr)
        return 0;

    WaitForSingleObject (fil, INFINITE);
    CloseHandle (fil);
    return travail.utilise;
}

size_t memoireResidente()
{
    PROCESS_MEMORY_COUNTERS compteurs {};
    compteurs.cb = sizeof (compteurs);
    return K32GetProcessMemoryInfo (GetCurrentProcess(), &compteurs, sizeof (compteurs)) ? compteurs.WorkingSetSize : 0;
}

void definirEnvironnement (const char* nom, const char* valeur) { _putenv_s (nom, valeur); }
} // namespace essais
