#include "Outils.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <juce_events/juce_events.h>

namespace essais
{
bool attendreQue (const std::function<bool()>& condition, int ms)
{
    const auto fin = juce::Time::getMillisecondCounterHiRes() + ms;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > fin)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

void pomper (int ms)
{
    attendreQue ([] { return false; }, ms);
}

namespace
{
sockaddr_in adresseLocale (int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons ((uint16_t) port);
    a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    return a;
}

bool attendre (int fd, short evenement, int ms)
{
    pollfd p { fd, evenement, 0 };
    return ::poll (&p, 1, ms) > 0;
}
} // namespace

int plageLibre()
{
    // The six ports stay bound (not listening) for the life of this process,
    // with SO_REUSEADDR, so that this process can still listen on them while
    // the check below keeps every other test process off them.
    static std::vector<int> reserves;
    juce::Random hasard ((juce::int64) getpid() * 7919 + juce::Time::currentTimeMillis());

    for (int essai = 0; essai < 500; ++essai)
    {
        const int base = 20000 + hasard.nextInt (12000);
        bool libre = true;

        for (int i = 0; i < 6 && libre; ++i)
        {
            const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
            auto a = adresseLocale (base + i);
            libre = ::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0;
            ::close (fd);
        }

        if (! libre)
            continue;

        for (int i = 0; i < 6; ++i)
        {
            const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int oui = 1;
            ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof (oui));
            auto a = adresseLocale (base + i);
            ::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a));
            reserves.push_back (fd);
        }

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
        ::close (fd);

    fd = -1;
}

bool Prise::envoyer (const std::string& octets)
{
    size_t envoyes = 0;

    while (envoyes < octets.size())
    {
        const auto n = ::send (fd, octets.data() + envoyes, octets.size() - envoyes, MSG_NOSIGNAL);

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

        const auto n = ::send (fd, octets.data() + envoyes, octets.size() - envoyes, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (n > 0)
            envoyes += (size_t) n;
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;
    }

    return true;
}

void Prise::jeter()
{
    char tampon[65536];

    while (::recv (fd, tampon, sizeof (tampon), MSG_DONTWAIT) > 0)
    {
    }
}

std::string Prise::lire (size_t n, int ms)
{
    std::string recu;
    const auto fin = juce::Time::getMillisecondCounterHiRes() + ms;

    while (recu.size() < n)
    {
        const auto reste = (int) (fin - juce::Time::getMillisecondCounterHiRes());

        if (reste <= 0 || ! attendre (fd, POLLIN, reste))
            break;

        char tampon[65536];
        const auto lus = ::recv (fd, tampon, std::min (sizeof (tampon), n - recu.size()), 0);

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
        const auto reste = (int) (fin - juce::Time::getMillisecondCounterHiRes());

        if (reste <= 0 || ! attendre (fd, POLLIN, reste))
            return false;

        char tampon[4096];
        const auto lus = ::recv (fd, tampon, sizeof (tampon), 0);

        if (lus <= 0)
            return true;
    }
}

Ecoute::Ecoute (int port)
{
    fd = ::socket (AF_INET, SOCK_STREAM, 0);
    const int oui = 1;
    ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof (oui));
    auto a = adresseLocale (port);

    if (::bind (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0 || ::listen (fd, 8) != 0)
    {
        ::close (fd);
        fd = -1;
    }
}

Ecoute::~Ecoute()
{
    if (fd >= 0)
        ::close (fd);
}

std::unique_ptr<Prise> Ecoute::accepter (int ms)
{
    if (fd < 0 || ! attendre (fd, POLLIN, ms))
        return nullptr;

    const int client = ::accept (fd, nullptr, nullptr);
    return client >= 0 ? std::make_unique<Prise> (client) : nullptr;
}

int filsDuReseau()
{
    int n = 0;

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

std::unique_ptr<Prise> connecter (int port)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    auto a = adresseLocale (port);

    if (::connect (fd, reinterpret_cast<sockaddr*> (&a), sizeof (a)) != 0)
    {
        ::close (fd);
        return nullptr;
    }

    return std::make_unique<Prise> (fd);
}
} // namespace essais
