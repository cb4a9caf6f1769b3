#pragma once

// Helpers of the network tests: a peer written with plain POSIX sockets (so
// that the bytes on the wire are checked by something that is not JUCE),
// free port ranges, and what the system says of this process.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

#include "tests/commun/Attente.h"

namespace essais
{
// The first of six consecutive ports on which nothing listens, away from the
// system's ephemeral range, reserved for this process (parallel test
// processes each get their own range).
int plageLibre();

// One frame as the network writes it: magic, length (little-endian), payload.
std::string trame (const std::string& charge, juce::uint32 magique = 0x56454C4Du);
std::string entete (juce::uint32 magique, juce::uint32 longueur);

// A connected TCP socket used with plain system calls.
struct Prise
{
    explicit Prise (int descripteur) : fd (descripteur) {}
    ~Prise();

    bool envoyer (const std::string& octets);
    // Sends all the bytes, calling pendant whenever the peer does not take
    // them for a while; false when the connection has gone or ms have passed.
    bool envoyerTout (const std::string& octets, const std::function<void()>& pendant, int ms = 20000);
    // What has arrived, without waiting.
    void jeter();
    // Up to n bytes, waiting at most ms for them; fewer when the peer closes.
    std::string lire (size_t n, int ms = 3000);
    // One whole frame's payload, after checking its magic number.
    std::optional<std::string> lireTrame (int ms = 3000);
    // True when the peer has closed (or reset) the connection within ms.
    bool fermeeParLeDistant (int ms = 3000);
    void fermer();

    int fd;
};

// A listening socket on 127.0.0.1.
struct Ecoute
{
    explicit Ecoute (int port);
    ~Ecoute();
    std::unique_ptr<Prise> accepter (int ms = 5000);
    bool ouverte() const { return fd >= 0; }

    int fd = -1;
};

std::unique_ptr<Prise> connecter (int port);

// The most stack that f uses, run on a thread of its own whose stack has
// this size (0 when the thread cannot be made).
size_t pileUtilisee (const std::function<void()>& f, size_t taillePile = 8u << 20);

// Sets a variable of this process's environment (seen by the processes it starts).
void definirEnvironnement (const char* nom, const char* valeur);

// Resident memory of this process in bytes.
size_t memoireResidente();

// Threads of this process that the network starts ("Reseau Velmora",
// "Orvane mesures", the connections' readers and the leader's server); -1
// where thread names cannot be read (JUCE names threads on Windows only for
// an MSVC debugger).
int filsDuReseau();
} // namespace essais
