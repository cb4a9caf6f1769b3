#include "reseau/Liaison.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace velmora::reseau
{
namespace
{
constexpr int attenteLecture = 100; // ms between two looks at the exit request

// Connecting to a free port of the system's ephemeral range can join the
// socket to itself (a TCP simultaneous open): nobody is at the other end.
bool relieASoiMeme (int descripteur)
{
    sockaddr_storage local {}, distant {};
    socklen_t tailleLocal = sizeof (local), tailleDistant = sizeof (distant);

    if (getsockname (descripteur, reinterpret_cast<sockaddr*> (&local), &tailleLocal) != 0
        || getpeername (descripteur, reinterpret_cast<sockaddr*> (&distant), &tailleDistant) != 0)
        return false;

    return tailleLocal == tailleDistant && std::memcmp (&local, &distant, tailleLocal) == 0;
}
} // namespace

// Lets a callback posted to the message thread run only while its connection
// is still open; disconnect clears it (waiting for a callback that is running).
struct Liaison::Garde
{
    template <typename Fonction>
    void siOuverte (Fonction&& f)
    {
        const juce::ScopedLock l (verrou);

        if (liaison != nullptr)
            f (*liaison);
    }

    void poser (Liaison* l)
    {
        const juce::ScopedLock sl (verrou);
        liaison = l;
    }

    juce::CriticalSection verrou; // re-entrant, as a callback may send
    Liaison* liaison = nullptr;
};

struct Liaison::Lecteur : juce::Thread
{
    explicit Lecteur (Liaison& l) : juce::Thread ("Velmora liaison"), liaison (l) {}
    void run() override { liaison.lire(); }
    Liaison& liaison;
};

Liaison::Liaison (bool callbacksOnMessageThread, juce::uint32 magicMessageHeaderNumber)
    : surFilMessages (callbacksOnMessageThread),
      magique (magicMessageHeaderNumber),
      garde (std::make_shared<Garde>()),
      lecteur (std::make_unique<Lecteur> (*this))
{
}

Liaison::~Liaison()
{
    garde->poser (nullptr);
    etatSignale = false;
    disconnect (-1, false);
}

bool Liaison::connectToSocket (const juce::String& hostName, int portNumber, int timeOutMillisecs)
{
    disconnect();

    if (! juce::isPositiveAndBelow (portNumber, 65536))
        return false;

    auto s = std::make_unique<juce::StreamingSocket>();

    if (! s->connect (hostName, portNumber, timeOutMillisecs) || relieASoiMeme (s->getRawSocketHandle()))
        return false;

    initialiserAvecSocket (std::move (s));
    return true;
}

void Liaison::initialiserAvecSocket (std::unique_ptr<juce::StreamingSocket> s)
{
    {
        const std::lock_guard<std::mutex> l (verrouEnvoi);
        socket = std::move (s);
        descripteur = socket->getRawSocketHandle();
    }

    garde->poser (this);
    signalerConnexion();
    lecteur->startThread();
}

void Liaison::couper()
{
    const auto d = descripteur.load();

    if (d >= 0)
        ::shutdown (d, SHUT_RDWR);
}

void Liaison::disconnect (int timeoutMs, bool notify)
{
    lecteur->signalThreadShouldExit();
    couper();
    lecteur->stopThread (timeoutMs);

    {
        const std::lock_guard<std::mutex> l (verrouEnvoi);
        descripteur = -1;
        socket.reset();
    }

    if (notify)
        signalerPerte();

    etatSignale = false;
    garde->poser (nullptr);
}

bool Liaison::lectureArretee() const
{
    return lecteur->threadShouldExit();
}

bool Liaison::isConnected() const
{
    return descripteur.load() >= 0 && lecteur->isThreadRunning();
}

bool Liaison::sendMessage (const juce::MemoryBlock& message)
{
    if (message.getSize() > 0xffffffffu)
        return false;

    juce::MemoryBlock trame (8 + message.getSize());
    auto* octets = static_cast<char*> (trame.getData());
    const juce::uint32 entete[2] = { juce::ByteOrder::swapIfBigEndian (magique),
                                     juce::ByteOrder::swapIfBigEndian ((juce::uint32) message.getSize()) };
    std::memcpy (octets, entete, sizeof (entete));
    if (message.getSize() > 0)
        std::memcpy (octets + 8, message.getData(), message.getSize());

    const std::lock_guard<std::mutex> l (verrouEnvoi);
    const auto d = descripteur.load();

    if (d < 0)
        return false;

    const auto limite = juce::Time::getMillisecondCounter() + (juce::uint32) tempsEnvoiMax;
    size_t envoyes = 0;

    while (envoyes < trame.getSize())
    {
        // MSG_NOSIGNAL: a peer that has gone gives EPIPE, never SIGPIPE.
        const auto n = ::send (d, octets + envoyes, trame.getSize() - envoyes, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (n > 0)
        {
            envoyes += (size_t) n;
            continue;
        }

        if (n < 0 && errno == EINTR)
            continue;

        const auto reste = (int) (limite - juce::Time::getMillisecondCounter());

        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && reste > 0 && reste <= tempsEnvoiMax)
        {
            pollfd attente { d, POLLOUT, 0 };
            ::poll (&attente, 1, juce::jmin (reste, attenteLecture));
            continue;
        }

        // A frame cut short would leave the stream unreadable: end the
        // connection, whose reader then reports it lost.
        ::shutdown (d, SHUT_RDWR);
        return false;
    }

    return true;
}

void Liaison::signalerConnexion()
{
    if (etatSignale.exchange (true))
        return;

    if (surFilMessages)
        juce::MessageManager::callAsync ([g = garde] { g->siOuverte ([] (Liaison& l) { l.connectionMade(); }); });
    else
        connectionMade();
}

void Liaison::signalerPerte()
{
    if (! etatSignale.exchange (false))
        return;

    if (surFilMessages)
        juce::MessageManager::callAsync ([g = garde] { g->siOuverte ([] (Liaison& l) { l.connectionLost(); }); });
    else
        connectionLost();
}

bool Liaison::lireTout (void* destination, size_t taille)
{
    auto* p = static_cast<char*> (destination);
    const auto d = descripteur.load();

    while (taille > 0)
    {
        if (lecteur->threadShouldExit())
            return false;

        pollfd attente { d, POLLIN, 0 };
        const auto pret = ::poll (&attente, 1, attenteLecture);

        if (pret < 0 && errno != EINTR)
            return false;

        if (pret <= 0)
            continue;

        const auto n = ::recv (d, p, taille, 0);

        if (n > 0)
        {
            p += n;
            taille -= (size_t) n;
        }
        else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
        {
            return false; // closed by the peer, or broken
        }
    }

    return true;
}

void Liaison::lire()
{
    for (;;)
    {
        unsigned char entete[8];

        if (! lireTout (entete, sizeof (entete)))
            break;

        const auto magiqueLu = juce::ByteOrder::littleEndianInt (entete);
        const auto taille = juce::ByteOrder::littleEndianInt (entete + 4);

        if (magiqueLu != magique)
            break; // nothing after this can be framed again

        // A length of 0, or one with its top bit set (negative for the
        // connection class), delivers nothing: the next header follows.
        if (taille == 0 || (taille & 0x80000000u) != 0)
            continue;

        if (taille > tailleMax)
            break; // never allocated; what follows cannot be framed again

        juce::MemoryBlock bloc (taille);
        bool complet = true;

        for (juce::uint32 lus = 0; lus < taille && complet;)
        {
            const auto morceau = juce::jmin (taille - lus, (juce::uint32) tailleMorceau);
            complet = lireTout (static_cast<char*> (bloc.getData()) + lus, morceau);
            lus += morceau;
        }

        if (! complet)
            break;

        if (surFilMessages)
            juce::MessageManager::callAsync ([g = garde, b = std::move (bloc)] {
                g->siOuverte ([&b] (Liaison& l) { l.messageReceived (b); });
            });
        else
            messageReceived (bloc);
    }

    // Ended by disconnect: it reports the loss itself.
    if (lecteur->threadShouldExit())
        return;

    couper();
    signalerPerte();
}

//==============================================================================
ServeurLiaisons::ServeurLiaisons() : juce::Thread ("Velmora serveur") {}

ServeurLiaisons::~ServeurLiaisons()
{
    stop();
}

bool ServeurLiaisons::beginWaitingForSocket (int portNumber, const juce::String& bindAddress)
{
    stop();

    if (! juce::isPositiveAndBelow (portNumber, 65536))
        return false;

    auto s = std::make_unique<juce::StreamingSocket>();

    if (! s->createListener (portNumber, bindAddress))
        return false;

    // Never wait inside accept: a client gone before it is accepted would block it.
    const auto d = s->getRawSocketHandle();
    ::fcntl (d, F_SETFL, ::fcntl (d, F_GETFL, 0) | O_NONBLOCK);

    ecoute = std::move (s);
    portLie = ecoute->getBoundPort();
    startThread();
    return true;
}

void ServeurLiaisons::stop()
{
    signalThreadShouldExit();
    stopThread (-1);
    ecoute.reset();
    portLie = -1;
}

int ServeurLiaisons::getBoundPort() const noexcept
{
    return portLie.load();
}

void ServeurLiaisons::run()
{
    while (! threadShouldExit())
    {
        pollfd attente { ecoute->getRawSocketHandle(), POLLIN, 0 };

        if (::poll (&attente, 1, attenteLecture) <= 0)
            continue;

        std::unique_ptr<juce::StreamingSocket> client (ecoute->waitForNextConnection());

        if (client != nullptr && ! threadShouldExit())
            if (auto* liaison = createConnectionObject())
                liaison->initialiserAvecSocket (std::move (client));
    }
}
} // namespace velmora::reseau
