#pragma once

// The system calls under the helpers of Outils.h, in each system's form:
// Systeme.cpp (POSIX) or SystemeWindows.cpp. A socket is an int here; the
// calls report failure as the system's own calls do (-1, 0 or false).

#include <cstddef>

namespace essais::systeme
{
// A TCP socket, or -1. On Windows, Winsock is started on the first call,
// since a test may open a plain socket before JUCE opens one.
int nouvellePrise();
void fermerPrise (int fd);

// SO_REUSEADDR, where it lets a port be bound again while another socket of
// this process holds it unlistened; Windows gives it another meaning (JUCE's
// listener does not set it there): false there, and nothing is set.
bool reutiliserAdresse (int fd);

// bind to 127.0.0.1:port; listen; accept; connect.
bool lier (int fd, int port);
bool ecouter (int fd, int attente);
int accepter (int fd);
bool connecter (int fd, int port);

// True when the socket can be read (or written) within ms.
bool lisible (int fd, int ms);
bool inscriptible (int fd, int ms);

// send (never raising a signal) and recv; the "sansAttendre" forms never wait.
long long envoyer (int fd, const char* octets, std::size_t n);
long long recevoir (int fd, char* octets, std::size_t n);
long long envoyerSansAttendre (int fd, const char* octets, std::size_t n);
long long recevoirSansAttendre (int fd, char* octets, std::size_t n);

// The last call would have waited, or was interrupted: try again.
bool passagere();

// This process's id.
int processus();
} // namespace essais::systeme
