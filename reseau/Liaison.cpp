#include "reseau/Liaison.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#if JUCE_WINDOWS
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

namespace velmora::reseau
{
namespace
{
constexpr int attenteLecture = 100; // ms between two looks at the exit request

// The few socket calls made on the handle of a juce::StreamingSocket, in the
// form of each system. Windows has no SIGPIPE and no per-call non-blocking
// flag: its sockets are made non-blocking once (sansAttente), so a send to a
// full buffer returns at once there too.
#if JUCE_WINDOWS
SOCKET prise (int d) { return (SOCKET) (juce::pointer_sized_uint) d; }
int derniereErreur() { return WSAGetLastError(); }
bool interrompu (int erreur) { return erreur == WSAEINTR; }
bool tamponPlein (int erreur) { return erreur == WSAEWOULDBLOCK; }
void sansAttente (int d)
{
    u_long oui = 1;
    ::ioctlsocket (prise (d), (long) FIONBIO, &oui);
}
void ecouteSansAttente (int d) { sansAttente (d); }
void fermerLesDeuxSens (int d) { ::shutdown (prise (d), SD_BOTH); }

int attendre (int d, bool ecriture, int ms)
{
    WSAPOLLFD attente {};
    attente.fd = prise (d);
    attente.events = ecriture ? POLLOUT : POLLIN;
    return ::WSAPoll (&attente, 1, ms);
}

long long envoyerSansAttente (int d, const char* octets, size_t taille)
{
    return ::send (prise (d), octets, (int) juce::jmin (taille, (size_t) INT_MAX), 0);
}

long long recevoir (int d, char* octets, size_t taille)
{
    return ::recv (prise (d), octets, (int) juce::jmin (taille, (size_t) INT_MAX), 0);
}
#else
int prise (int d) { return d; }
int derniereErreur() { return errno; }
bool interrompu (int erreur) { return erreur == EINTR; }
bool tamponPlein (int erreur) { return erreur == EAGAIN || erreur == EWOULDBLOCK; }
void sansAttente (int) {} // each send passes MSG_DONTWAIT
void ecouteSansAttente (int d) { ::fcntl (d, F_SETFL, ::fcntl (d, F_GETFL, 0) | O_NONBLOCK); }
void fermerLesDeuxSens (int d) { ::shutdown (d, SHUT_RDWR); }

int attendre (int d, bool ecriture, int ms)
{
    pollfd attente { d, (short) (ecriture ? POLLOUT : POLLIN), 0 };
    return ::poll (&attente, 1, ms);
}

long long envoyerSansAttente (int d, const char* octets, size_t taille)
{
    // MSG_NOSIGNAL: a peer that has gone gives EPIPE, never SIGPIPE.
    return ::send (d, octets, taille, MSG_NOSIGNAL | MSG_DONTWAIT);
}

long long recevoir (int d, char* octets, size_t taille) { return ::recv (d, octets, taille, 0); }
#endif

// Connecting to a free port of the system's ephemeral range can join the
// socket to itself (a TCP simultaneous open): nobody is at the other end.
bool relieASoiMeme (int descripteur)
{
    sockaddr_storage local {}, distant {};
    socklen_t tailleLocal = sizeof (local), tailleDistant = sizeof (distant);

    if (getsockname (prise (descripteur), reinterpret_cast<sockaddr*> (&local), &tailleLocal) != 0
        || getpeername (prise (descripteur), reinterpret_cast<sockaddr*> (&distant), &tailleDistant) != 0)
        return false;

    return tailleLocal == tailleDistant && std::memcmp (&local, &distant, (size_t) tailleLocal) == 0;
}
} // namespace

// Lets a callback posted to the message thread run only while its connection
// is still open; disconnect clears it (waiting for a callback that is running).
struct Liaison::Garde
{
    template <typename Fonction> void siOuverte (Fonction&& f)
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

// What the reader has taken from the socket and not yet framed. One receive
// takes all that has arrived, up to tailleMorceau: a call per header and per
// payload reads a flood of small frames far slower than a leader sends them
// (more so where every socket call costs a round trip, as under Wine), and
// the leader's bytes then pile up in the system's buffers.
struct Liaison::Reception
{
    std::vector<char> octets = std::vector<char> ((size_t) tailleMorceau);
    size_t debut = 0, fin = 0;
};

struct Liaison::Lecteur : juce::Thread
{
    explicit Lecteur (Liaison& l) : juce::Thread ("Velmora liaison"), liaison (l) {}
    void run() override { liaison.lire(); }
    Liaison& liaison;
};

Liaison::Liaison (bool callbacksOnMessageThread, juce::uint32 magicMessageHeaderNumber)
    : surFilMessages (callbacksOnMessageThread), magique (magicMessageHeaderNumber), garde (std::make_shared<Garde>()),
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
        sansAttente (descripteur);
    }

    envoiAbandonne = false;
    sansProtocole = false;

    garde->poser (this);
    signalerConnexion();
    lecteur->startThread();
}

void Liaison::couper()
{
    const auto d = descripteur.load();

    if (d >= 0)
        fermerLesDeuxSens (d);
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

bool Liaison::lectureArretee() const { return lecteur->threadShouldExit(); }

bool Liaison::isConnected() const { return descripteur.load() >= 0 && lecteur->isThreadRunning(); }

bool Liaison::finSansProtocole() const { return sansProtocole.load(); }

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
        const auto n = envoyerSansAttente (d, octets + envoyes, trame.getSize() - envoyes);

        if (n > 0)
        {
            envoyes += (size_t) n;
            continue;
        }

        const auto erreur = n < 0 ? derniereErreur() : 0;

        if (n < 0 && interrompu (erreur))
            continue;

        const auto reste = (int) (limite - juce::Time::getMillisecondCounter());

        if (n < 0 && tamponPlein (erreur) && reste > 0 && reste <= tempsEnvoiMax)
        {
            attendre (d, true, juce::jmin (reste, attenteLecture));
            continue;
        }

        if (n < 0 && tamponPlein (erreur))
            envoiAbandonne = true;

        // A frame cut short would leave the stream unreadable: end the
        // connection, whose reader then reports it lost.
        fermerLesDeuxSens (d);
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

bool Liaison::lireTout (Reception& recu, void* destination, size_t taille)
{
    auto* p = static_cast<char*> (destination);
    const auto d = descripteur.load();

    while (taille > 0)
    {
        if (lecteur->threadShouldExit())
            return false;

        if (recu.debut < recu.fin)
        {
            const auto n = juce::jmin (taille, recu.fin - recu.debut);
            std::memcpy (p, recu.octets.data() + recu.debut, n);
            recu.debut += n;
            p += n;
            taille -= n;
            continue;
        }

        const auto pret = attendre (d, false, attenteLecture);

        if (pret < 0 && ! interrompu (derniereErreur()))
            return false;

        if (pret <= 0)
            continue;

        const auto n = recevoir (d, recu.octets.data(), recu.octets.size());
        const auto erreur = n < 0 ? derniereErreur() : 0;

        if (n > 0)
        {
            recu.debut = 0;
            recu.fin = (size_t) n;
        }
        else if (n == 0 || ! (interrompu (erreur) || tamponPlein (erreur)))
        {
            return false; // closed by the peer, or broken
        }
    }

    return true;
}

Liaison::FinLecture Liaison::lireTrames()
{
    Reception recu;
    auto fermee = FinLecture::avantUneTrame;

    for (;;)
    {
        unsigned char entete[8];

        if (! lireTout (recu, entete, sizeof (entete)))
            return fermee;

        const auto magiqueLu = juce::ByteOrder::littleEndianInt (entete);
        const auto taille = juce::ByteOrder::littleEndianInt (entete + 4);

        if (magiqueLu != magique)
            return FinLecture::horsTrame; // nothing after this can be framed again

        // A length of 0, or one with its top bit set (negative for the
        // connection class), delivers nothing: the next header follows.
        if (taille == 0 || (taille & 0x80000000u) != 0)
        {
            fermee = FinLecture::apresUneTrame;
            continue;
        }

        if (taille > tailleMax)
            return FinLecture::horsTrame; // never allocated; what follows cannot be framed again

        juce::MemoryBlock bloc (taille);

        if (! lireTout (recu, bloc.getData(), taille))
            return fermee;

        fermee = FinLecture::apresUneTrame;

        if (surFilMessages)
            juce::MessageManager::callAsync ([g = garde, b = std::move (bloc)]
                                             { g->siOuverte ([&b] (Liaison& l) { l.messageReceived (b); }); });
        else
            messageReceived (bloc);
    }
}

void Liaison::lire()
{
    const auto fin = lireTrames();

    // Ended by disconnect: it reports the loss itself.
    if (lecteur->threadShouldExit())
        return;

    // Known before connectionLost, which an owner may act on at once.
    sansProtocole = fin == FinLecture::horsTrame || (fin == FinLecture::avantUneTrame && ! envoiAbandonne);
    couper();
    signalerPerte();
}

//==============================================================================
ServeurLiaisons::ServeurLiaisons() : juce::Thread ("Velmora serveur") {}

ServeurLiaisons::~ServeurLiaisons() { stop(); }

bool ServeurLiaisons::beginWaitingForSocket (int portNumber, const juce::String& bindAddress)
{
    stop();

    if (! juce::isPositiveAndBelow (portNumber, 65536))
        return false;

    auto s = std::make_unique<juce::StreamingSocket>();

    if (! s->createListener (portNumber, bindAddress))
        return false;

    // Never wait inside accept: a client gone before it is accepted would block it.
    ecouteSansAttente (s->getRawSocketHandle());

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

int ServeurLiaisons::getBoundPort() const noexcept { return portLie.load(); }

void ServeurLiaisons::run()
{
    while (! threadShouldExit())
    {
        if (attendre (ecoute->getRawSocketHandle(), false, attenteLecture) <= 0)
            continue;

        std::unique_ptr<juce::StreamingSocket> client (ecoute->waitForNextConnection());

        if (client != nullptr && ! threadShouldExit())
            if (auto* liaison = createConnectionObject())
                liaison->initialiserAvecSocket (std::move (client));
    }
}
} // namespace velmora::reseau
