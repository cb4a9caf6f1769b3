#include "Outils.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if JUCE_WINDOWS
 #include <winsock2.h>
 #include <ws2tcpip.h>
 #include <windows.h>
 #include <psapi.h>
#else
 #include <arpa/inet.h>
 #include <dirent.h>
 #include <netinet/in.h>
 #include <poll.h>
 #include <pthread.h>
 #include <sys/socket.h>
 #include <unistd.h>
#endif

namespace essais
{
namespace
{
// The system calls of the plain-socket peer, in each system's form. On
// Windows no send raises a signal, and Winsock is started once here, since a
// test may open a plain socket before JUCE opens one.
#if JUCE_WINDOWS
constexpr int sansSignal = 0;
SOCKET prise (int fd) { return (SOCKET) (juce::pointer_sized_uint) fd; }
int nouvellePrise()
{
    static const bool demarre = [] { WSADATA donnees; return WSAStartup (MAKEWORD (2, 2), &donnees) == 0; }();
    return demarre ? (int) ::socket (AF_INET, SOCK_STREAM, 0) : -1;
}
void fermerPrise (int fd) { ::closesocket (prise (fd)); }
int sonde (int fd, short evenement, int ms) { WSAPOLLFD p { prise (fd), evenement, 0 }; return ::WSAPoll (&p, 1, ms); }
int processus() { return (int) GetCurrentProcessId(); }
#else
constexpr int sansSignal = MSG_NOSIGNAL;
int prise (int fd) { return fd; }
int nouvellePrise() { return ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
void fermerPrise (int fd) { ::close (fd); }
int sonde (int fd, short evenement, int ms) { pollfd p { fd, evenement, 0 }; return ::poll (&p, 1, ms); }
int processus() { return (int) getpid(); }
#endif

// The length type that send and recv take there.
#if JUCE_WINDOWS
int longueur (size_t n) { return (int) std::min (n, (size_t) INT_MAX); }
#else
size_t longueur (size_t n) { return n; }
#endif

// A call that would have waited, or was interrupted: try again.
bool passagere()
{
   #if JUCE_WINDOWS
    const auto e = WSAGetLastError();
    return e == WSAEWOULDBLOCK || e == WSAEINTR;
   #else
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
   #endif
}

// send and recv that never wait (Windows has no per-call flag for it: the
// socket is made non-blocking for the call).
template <typename Appel>
long long sansAttendre ([[maybe_unused]] int fd, Appel appel)
{
   #if JUCE_WINDOWS
    u_long oui = 1, non = 0;
    ::ioctlsocket (prise (fd), (long) FIONBIO, &oui);
    const auto n = appel (0);
    const auto e = WSAGetLastError();
    ::ioctlsocket (prise (fd), (long) FIONBIO, &non);
    WSASetLastError (e);
    return n;
   #else
    return appel (MSG_DONTWAIT);
   #endif
}

long long envoyerOctets (int fd, const char* octets, size_t n)
{
    return ::send (prise (fd), octets, longueur (n), sansSignal);
}

long long recevoirOctets (int fd, char* octets, size_t n)
{
    return ::recv (prise (fd), octets, longueur (n), 0);
}

sockaddr_in adresseLocale (int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons ((uint16_t) port);
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    return a;
}

// Whole milliseconds left until fin, rounded up: a clock finer than a
// microsecond (Windows') would otherwise leave a wait of 1 ms none at all.
int restant (double fin)
{
    return (int) std::ceil (fin - juce::Time::getMillisecondCounterHiRes());
}

bool attendre (int fd, short evenement, int ms)
{
    return sonde (fd, evenement, ms) > 0;
}
} // namespace

int plageLibre()
{
    // The six ports stay bound (not listening) for the life of this process,
    // with SO_REUSEADDR, so that this process can still listen on them while
    // the check below keeps every other test process off them. Windows gives
    // SO_REUSEADDR another meaning (JUCE's listener does not set it there):
    // the ports are only found free, in a random range per process.
    static std::vector<int> reserves;
    juce::Random hasard ((juce::int64) processus() * 7919 + juce::Time::currentTimeMillis());

    for (int essai = 0; essai < 500; ++essai)
    {
        const int base = 20000 + hasard.nextInt (12000);
        bool libre = true;

        for (int i = 0; i < 6 && libre; ++i)
        {
            const int fd = nouvellePrise();
            auto a = adresseLocale (base + i);
            libre = ::bind (prise (fd), reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0;
            fermerPrise (fd);
        }

        if (! libre)
            continue;

       #if ! JUCE_WINDOWS
        for (int i = 0; i < 6; ++i)
        {
            const int fd = nouvellePrise();
            const int oui = 1;
            ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof (oui));
            auto a = adresseLocale (base + i);
            ::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a));
            reserves.push_back (fd);
        }
       #endif

        return base;
    }

    return -1;
}

std::string entete (juce::uint32 magique, juce::uint32 longueur)
{
    std::string s (8, '\0');

    for (int i = 0; i < 4; ++i)
    {
        s[(size_t) i] = (char) ((magique >> (8 * i)) & 0xff);
        s[(size_t) i + 4] = (char) ((longueur >> (8 * i)) & 0xff);
    }

    return s;
}

std::string trame (const std::string& charge, juce::uint32 magique)
{
    return entete (magique, (juce::uint32) charge.size()) + charge;
}

Prise::~Prise()
{
    fermer();
}

void Prise::fermer()
{
    if (fd >= 0)
        fermerPrise (fd);

    fd = -1;
}

bool Prise::envoyer (const std::string& octets)
{
    size_t envoyes = 0;

    while (envoyes < octets.size())
    {
        const auto n = envoyerOctets (fd, octets.data() + envoyes, octets.size() - envoyes);

        if (n <= 0)
            return false;

        envoyes += (size_t) n;
    }

    return true;
}

bool Prise::envoyerTout (const std::string& octets, const std::function<void()>& pendant, int ms)
{
    const auto fin = juce::Time::getMillisecondCounterHiRes() + ms;
    size_t envoyes = 0;

    while (envoyes < octets.size())
    {
        if (juce::Time::getMillisecondCounterHiRes() > fin)
            return false;

        if (! attendre (fd, POLLOUT, 20))
        {
            pendant();
            continue;
        }

        const auto n = sansAttendre (fd, [&] (int drapeau) {
            return ::send (prise (fd), octets.data() + envoyes, longueur (octets.size() - envoyes),
                           sansSignal | drapeau);
        });

        if (n > 0)
            envoyes += (size_t) n;
        else if (n == 0 || ! passagere())
            return false;
    }

    return true;
}

void Prise::jeter()
{
    char tampon[65536];

    while (sansAttendre (fd, [&] (int drapeau) { return ::recv (prise (fd), tampon, longueur (sizeof (tampon)), drapeau); }) > 0)
    {
    }
}

std::string Prise::lire (size_t n, int ms)
{
    std::string recu;
    const auto fin = juce::Time::getMillisecondCounterHiRes() + ms;

    while (recu.size() < n)
    {
        const auto reste = restant (fin);

        if (reste <= 0 || ! attendre (fd, POLLIN, reste))
            break;

        char tampon[65536];
        const auto lus = recevoirOctets (fd, tampon, std::min (sizeof (tampon), n - recu.size()));

        if (lus <= 0)
            break;

        recu.append (tampon, (size_t) lus);
    }

    return recu;
}

std::optional<std::string> Prise::lireTrame (int ms)
{
    const auto e = lire (8, ms);

    if (e.size() != 8 || e.substr (0, 4) != std::string ("\x4D\x4C\x45\x56", 4))
        return std::nullopt;

    juce::uint32 longueur = 0;

    for (int i = 0; i < 4; ++i)
        longueur |= (juce::uint32) (unsigned char) e[(size_t) i + 4] << (8 * i);

    auto charge = lire (longueur, ms);

    if (charge.size() != longueur)
        return std::nullopt;

    return charge;
}

bool Prise::fermeeParLeDistant (int ms)
{
    const auto fin = juce::Time::getMillisecondCounterHiRes() + ms;

    for (;;)
    {
        const auto reste = restant (fin);

        if (reste <= 0 || ! attendre (fd, POLLIN, reste))
            return false;

        char tampon[4096];
        const auto lus = recevoirOctets (fd, tampon, sizeof (tampon));

        if (lus <= 0)
            return true;
    }
}

Ecoute::Ecoute (int port)
{
    fd = nouvellePrise();
   #if ! JUCE_WINDOWS
    const int oui = 1;
    ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof (oui));
   #endif
    auto a = adresseLocale (port);

    if (::bind (prise (fd), reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0 || ::listen (prise (fd), 8) != 0)
    {
        fermerPrise (fd);
        fd = -1;
    }
}

Ecoute::~Ecoute()
{
    if (fd >= 0)
        fermerPrise (fd);
}

std::unique_ptr<Prise> Ecoute::accepter (int ms)
{
    if (fd < 0 || ! attendre (fd, POLLIN, ms))
        return nullptr;

    const int client = (int) ::accept (prise (fd), nullptr, nullptr);
    return client >= 0 ? std::make_unique<Prise> (client) : nullptr;
}

int filsDuReseau()
{
    int n = 0;

   #if JUCE_WINDOWS
    n = -1; // JUCE names no thread there
   #else
    if (auto* d = opendir ("/proc/self/task"))
    {
        while (auto* e = readdir (d))
        {
            const auto nom = juce::File ("/proc/self/task").getChildFile (e->d_name).getChildFile ("comm")
                                 .loadFileAsString().trim();

            n += nom == "Reseau Velmora" || nom == "Orvane mesures" || nom == "Velmora liaison" || nom == "Velmora serveur";
        }

        closedir (d);
    }
   #endif

    return n;
}

#if JUCE_WINDOWS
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
    auto* fil = CreateThread (nullptr, taillePile, &TravailSurPile::lancer, &travail, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);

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
#else
size_t pileUtilisee (const std::function<void()>& f, size_t taillePile)
{
    // The stack is filled with a pattern first; what is no longer the
    // pattern was used (stacks grow down from the top).
    constexpr unsigned char motif = 0xa5;
    std::vector<unsigned char> pile (taillePile, motif);
    pthread_attr_t attributs;
    pthread_attr_init (&attributs);
    pthread_attr_setstack (&attributs, pile.data(), pile.size());

    struct Travail
    {
        static void* lancer (void* t)
        {
            (*static_cast<const std::function<void()>*> (t)) ();
            return nullptr;
        }
    };

    pthread_t fil;
    const auto cree = pthread_create (&fil, &attributs, &Travail::lancer, const_cast<std::function<void()>*> (&f)) == 0;
    pthread_attr_destroy (&attributs);

    if (! cree)
        return 0;

    pthread_join (fil, nullptr);
    size_t intact = 0;

    while (intact < pile.size() && pile[intact] == motif)
        ++intact;

    return pile.size() - intact;
}

size_t memoireResidente()
{
    const auto champs = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), true);
    return (size_t) champs[1].getLargeIntValue() * (size_t) sysconf (_SC_PAGESIZE);
}

#endif

void definirEnvironnement (const char* nom, const char* valeur)
{
   #if JUCE_WINDOWS
    _putenv_s (nom, valeur);
   #else
    setenv (nom, valeur, 1);
   #endif
}

std::unique_ptr<Prise> connecter (int port)
{
    const int fd = nouvellePrise();
    auto a = adresseLocale (port);

    if (::connect (prise (fd), reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0)
    {
        fermerPrise (fd);
        return nullptr;
    }

    return std::make_unique<Prise> (fd);
}
} // namespace essais
