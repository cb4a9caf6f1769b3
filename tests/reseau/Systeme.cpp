// The POSIX system calls of the test helpers (Linux).
#include "Outils.h"
#include "Systeme.h"

#include <cerrno>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AdresseLocale.h"

namespace essais
{
namespace systeme
{
namespace
{
// Returns true only when poll reports the event within ms; a timeout (0) and an error (-1) both
// give false.
bool sonde (int fd, short evenement, int ms)
{
    pollfd p { fd, evenement, 0 };
    return ::poll (&p, 1, ms) > 0;
}
} // namespace

// SOCK_CLOEXEC keeps the socket from being inherited by any program this process execs.
int nouvellePrise() { return ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
void fermerPrise (int fd) { ::close (fd); }

bool reutiliserAdresse (int fd)
{
    const int oui = 1;
    ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof (oui));
    return true;
}

bool lier (int fd, int port)
{
    auto a = adresseLocale (port);
    return ::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0;
}

bool ecouter (int fd, int attente) { return ::listen (fd, attente) == 0; }
int accepter (int fd) { return ::accept (fd, nullptr, nullptr); }

bool connecter (int fd, int port)
{
    auto a = adresseLocale (port);
    return ::connect (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0;
}

bool lisible (int fd, int ms) { return sonde (fd, POLLIN, ms); }
bool inscriptible (int fd, int ms) { return sonde (fd, POLLOUT, ms); }

// MSG_NOSIGNAL makes a send on a connection the peer closed fail with EPIPE instead of raising
// SIGPIPE, which would end the test process.
long long envoyer (int fd, const char* octets, std::size_t n) { return ::send (fd, octets, n, MSG_NOSIGNAL); }
long long recevoir (int fd, char* octets, std::size_t n) { return ::recv (fd, octets, n, 0); }

// MSG_DONTWAIT makes only this call non-blocking and leaves the socket's own mode unchanged; with
// nothing sendable it returns -1 and errno EAGAIN, which passagere recognises.
long long envoyerSansAttendre (int fd, const char* octets, std::size_t n)
{
    return ::send (fd, octets, n, MSG_NOSIGNAL | MSG_DONTWAIT);
}

long long recevoirSansAttendre (int fd, char* octets, std::size_t n) { return ::recv (fd, octets, n, MSG_DONTWAIT); }

// Reads errno, so it must run right after the failed call, before anything else can set errno.
bool passagere() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

int processus() { return (int) getpid(); }
} // namespace systeme

// Each entry of /proc/self/task is one thread of this process, and its comm file holds that
// thread's name; the kernel keeps at most 15 characters, which each name below fits.
int filsDuReseau()
{
    int n = 0;

    if (auto* d = opendir ("/proc/self/task"))
    {
        while (auto* e = readdir (d))
        {
            const auto nom =
                juce::File ("/proc/self/task").getChildFile (e->d_name).getChildFile ("comm").loadFileAsString().trim();

            // Each matching name adds 1 through the bool-to-int conversion.
            n += nom == "Reseau Velmora" || nom == "Orvane mesures" || nom == "Velmora liaison"
                || nom == "Velmora serveur";
        }

        closedir (d);
    }

    return n;
}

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
            (*static_cast<const std::function<void()>*> (t))();
            return nullptr;
        }
    };

    pthread_t fil;
    // The const_cast only fits pthread's void* argument; lancer reads f through a const pointer.
    const auto cree = pthread_create (&fil, &attributs, &Travail::lancer, const_cast<std::function<void()>*> (&f)) == 0;
    pthread_attr_destroy (&attributs);

    if (! cree)
        return 0;

    // Joining before the scan means the thread has stopped writing to pile, which lives on until
    // this function returns.
    pthread_join (fil, nullptr);
    size_t intact = 0;

    // Scans up from the lowest address. With taillePile 65536 and the first changed byte at 61440,
    // the result is 4096 bytes used.
    while (intact < pile.size() && pile[intact] == motif)
        ++intact;

    return pile.size() - intact;
}

size_t memoireResidente()
{
    const auto champs = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), true);
    // The second field of statm counts resident pages, so 2000 pages of 4096 bytes give 8192000
    // bytes.
    return (size_t) champs[1].getLargeIntValue() * (size_t) sysconf (_SC_PAGESIZE);
}

void definirEnvironnement (const char* nom, const char* valeur) { setenv (nom, valeur, 1); }
} // namespace essais
