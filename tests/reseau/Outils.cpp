// The helpers of Outils.h that every system shares; the system calls under
// them are in Systeme.cpp (POSIX) and SystemeWindows.cpp.
#include "Outils.h"
#include "Systeme.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace essais
{
namespace
{
// Whole milliseconds left until fin, rounded up: a clock finer than a
// microsecond (Windows') would otherwise leave a wait of 1 ms none at all.
int restant (double fin) { return (int) std::ceil (fin - juce::Time::getMillisecondCounterHiRes()); }
} // namespace

int plageLibre()
{
    // The six ports stay bound (not listening) for the life of this process,
    // with SO_REUSEADDR, so that this process can still listen on them while
    // the check below keeps every other test process off them. Where
    // SO_REUSEADDR means something else (Windows) the ports are only found
    // free, in a random range per process.
    static std::vector<int> reserves;
    // Mixing the process id into the seed gives test processes started in the same millisecond
    // different sequences of bases.
    juce::Random hasard ((juce::int64) systeme::processus() * 7919 + juce::Time::currentTimeMillis());

    for (int essai = 0; essai < 500; ++essai)
    {
        // Bases fall in 20000 to 31999, so the last port of a range, base + 5, is at most 32004.
        const int base = 20000 + hasard.nextInt (12000);
        bool libre = true;

        // A range counts as free only if each of its six ports binds in turn; probing stops at the
        // first refusal, and every probe socket is closed at once.
        for (int i = 0; i < 6 && libre; ++i)
        {
            const int fd = systeme::nouvellePrise();
            libre = systeme::lier (fd, base + i);
            systeme::fermerPrise (fd);
        }

        if (! libre)
            continue;

        // This second pass keeps the sockets bound; if SO_REUSEADDR cannot be set, the loop stops
        // there and the base is still returned, the remaining ports only found free.
        for (int i = 0; i < 6; ++i)
        {
            const int fd = systeme::nouvellePrise();

            if (! systeme::reutiliserAdresse (fd))
            {
                systeme::fermerPrise (fd);
                break;
            }

            systeme::lier (fd, base + i);
            reserves.push_back (fd);
        }

        return base;
    }

    // Reached only after 500 drawn ranges each had a port taken.
    return -1;
}

std::string entete (juce::uint32 magique, juce::uint32 longueur)
{
    // Bytes 0 to 3 hold magique and bytes 4 to 7 hold longueur, least significant byte first: a
    // longueur of 300 gives 0x2C, 0x01, 0, 0.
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

Prise::~Prise() { fermer(); }

// Setting fd to -1 makes any later call, the destructor's included, do nothing.
void Prise::fermer()
{
    if (fd >= 0)
        systeme::fermerPrise (fd);

    fd = -1;
}

bool Prise::envoyer (const std::string& octets)
{
    size_t envoyes = 0;

    // The system may take only part of the bytes, so sending resumes from the offset; a return of
    // zero or less gives false, with the bytes already sent left sent.
    while (envoyes < octets.size())
    {
        const auto n = systeme::envoyer (fd, octets.data() + envoyes, octets.size() - envoyes);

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
        // The deadline is checked only here, so a call can overrun ms by one 20 ms wait plus the
        // time pendant takes.
        if (juce::Time::getMillisecondCounterHiRes() > fin)
            return false;

        if (! systeme::inscriptible (fd, 20))
        {
            pendant();
            continue;
        }

        const auto n = systeme::envoyerSansAttendre (fd, octets.data() + envoyes, octets.size() - envoyes);

        // A zero return, or an error the system does not report as passing, ends the send; a
        // passing error loops again.
        if (n > 0)
            envoyes += (size_t) n;
        else if (n == 0 || ! systeme::passagere())
            return false;
    }

    return true;
}

void Prise::jeter()
{
    char tampon[65536];

    // Reads without waiting until nothing is left or the connection ends.
    while (systeme::recevoirSansAttendre (fd, tampon, sizeof (tampon)) > 0)
    {
    }
}

std::string Prise::lire (size_t n, int ms)
{
    std::string recu;
    const auto fin = juce::Time::getMillisecondCounterHiRes() + ms;

    while (recu.size() < n)
    {
        // Recomputed each pass, so the waits across partial reads add up to at most ms.
        const auto reste = restant (fin);

        if (reste <= 0 || ! systeme::lisible (fd, reste))
            break;

        char tampon[65536];
        // Never asks for more than is still needed, so the bytes of a following frame stay in the
        // socket.
        const auto lus = systeme::recevoir (fd, tampon, std::min (sizeof (tampon), n - recu.size()));

        if (lus <= 0)
            break;

        recu.append (tampon, (size_t) lus);
    }

    return recu;
}

std::optional<std::string> Prise::lireTrame (int ms)
{
    const auto e = lire (8, ms);

    // A short header (timeout or close) or a different magic gives nullopt, the header bytes being
    // consumed either way.
    if (e.size() != 8 || e.substr (0, 4) != std::string ("\x4D\x4C\x45\x56", 4))
        return std::nullopt;

    juce::uint32 longueur = 0;

    for (int i = 0; i < 4; ++i)
        longueur |= (juce::uint32) (unsigned char) e[(size_t) i + 4] << (8 * i);

    // The payload gets a fresh ms of its own, so a whole frame may take up to twice ms.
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
        // Data that arrives is read and thrown away; only end of stream or an error counts as
        // closed, and running out of time gives false.
        const auto reste = restant (fin);

        if (reste <= 0 || ! systeme::lisible (fd, reste))
            return false;

        char tampon[4096];
        const auto lus = systeme::recevoir (fd, tampon, sizeof (tampon));

        if (lus <= 0)
            return true;
    }
}

Ecoute::Ecoute (int port)
{
    fd = systeme::nouvellePrise();
    systeme::reutiliserAdresse (fd);

    // When binding or listening fails, fd is left at -1 so ouverte() reports false and the
    // destructor closes nothing.
    if (! systeme::lier (fd, port) || ! systeme::ecouter (fd, 8))
    {
        systeme::fermerPrise (fd);
        fd = -1;
    }
}

Ecoute::~Ecoute()
{
    if (fd >= 0)
        systeme::fermerPrise (fd);
}

std::unique_ptr<Prise> Ecoute::accepter (int ms)
{
    // Waits up to ms for a pending connection; a closed listener or a timeout gives nullptr.
    if (fd < 0 || ! systeme::lisible (fd, ms))
        return nullptr;

    const int client = systeme::accepter (fd);
    return client >= 0 ? std::make_unique<Prise> (client) : nullptr;
}

std::unique_ptr<Prise> connecter (int port)
{
    const int fd = systeme::nouvellePrise();

    // The socket is closed here on failure, so the caller only ever owns connected sockets.
    if (! systeme::connecter (fd, port))
    {
        systeme::fermerPrise (fd);
        return nullptr;
    }

    return std::make_unique<Prise> (fd);
}
} // namespace essais
