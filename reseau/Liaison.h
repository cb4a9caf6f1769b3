#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

// The framed TCP connection of the instance network, with the interface and
// the wire format of juce::InterprocessConnection (a 32-bit magic number and
// a 32-bit length, little-endian, then the payload; callbacks posted to the
// message thread and dropped once the connection is closed).
//
// It exists because JUCE 7.0.5's class can take the host down or leave a
// member deaf: a frame with a wrong magic number (or a header cut short)
// stops its reader without connectionLost; a send to a peer that has closed
// raises SIGPIPE; a declared length is allocated in full, up to 2 GiB. Here
// every failed read ends the connection with connectionLost, every send uses
// MSG_NOSIGNAL and gives up after tempsEnvoiMax, and a positive length
// above tailleMax ends the connection (a length with its top bit set delivers
// nothing, as for JUCE's class).
namespace velmora::reseau
{
class ServeurLiaisons;

class Liaison
{
public:
    static constexpr juce::uint32 tailleMax = 1u << 20; // largest payload accepted
    static constexpr int tailleMorceau = 65536;         // most bytes taken from the socket at once
    static constexpr int tempsEnvoiMax = 1000;          // ms for one whole frame

    Liaison (bool callbacksOnMessageThread, juce::uint32 magicMessageHeaderNumber);

    // Derived classes must call disconnect in their own destructor, so that
    // no callback reaches a half-destroyed object.
    virtual ~Liaison();

    // Closes any current connection, then connects; true when connected.
    bool connectToSocket (const juce::String& hostName, int portNumber, int timeOutMillisecs);

    // Stops the reader (waiting at most timeoutMs, -1 for no limit) and closes
    // the socket. Callbacks still waiting for the message thread are dropped.
    void disconnect (int timeoutMs = -1, bool notify = true);

    bool isConnected() const;

    // True once the connection has ended on bytes that are no frame (a wrong
    // magic number, a length above tailleMax), or was closed by the peer
    // before one whole frame had arrived: nothing that speaks this protocol
    // was at the other end. A send that gave up on a peer that reads nothing
    // does not count: such a peer may only be slow.
    bool finSansProtocole() const;

    // Writes the header and the payload as one frame; false when the frame
    // could not be written whole (the connection is then shut down).
    bool sendMessage (const juce::MemoryBlock& message);

    virtual void connectionMade() = 0;
    virtual void connectionLost() = 0;
    virtual void messageReceived (const juce::MemoryBlock& message) = 0;

protected:
    // True once the reader has been asked to stop: a messageReceived that
    // waits on the reader thread must then return.
    bool lectureArretee() const;

private:
    friend class ServeurLiaisons;
    struct Lecteur;
    struct Garde;
    struct Reception;

    void initialiserAvecSocket (std::unique_ptr<juce::StreamingSocket>);
    void lire();
    // How a connection's stream ended: on bytes that are no frame, or closed
    // or broken before or after one whole frame had arrived.
    enum class FinLecture
    {
        horsTrame,
        avantUneTrame,
        apresUneTrame,
    };
    // Reads and delivers frames until the stream ends.
    FinLecture lireTrames();
    bool lireTout (Reception& recu, void* destination, size_t taille);
    void signalerConnexion();
    void signalerPerte();
    void couper();

    const bool surFilMessages;
    const juce::uint32 magique;
    std::shared_ptr<Garde> garde;
    std::unique_ptr<Lecteur> lecteur;
    std::unique_ptr<juce::StreamingSocket> socket; // changed only by the owner's thread
    std::atomic<int> descripteur { -1 };
    std::atomic<bool> etatSignale { false }; // connectionMade sent, connectionLost not yet
    std::atomic<bool> envoiAbandonne { false };
    std::atomic<bool> sansProtocole { false };
    std::mutex verrouEnvoi; // one frame at a time

    JUCE_DECLARE_NON_COPYABLE (Liaison)
};

// Accepts connections on a listening socket (the interface of
// juce::InterprocessConnectionServer) and hands each one to the Liaison that
// createConnectionObject returns.
class ServeurLiaisons : private juce::Thread
{
public:
    ServeurLiaisons();
    ~ServeurLiaisons() override;

    // Listens on the port (0 lets the system choose) of the address given
    // (every address when empty).
    bool beginWaitingForSocket (int portNumber, const juce::String& bindAddress = {});

    // Stops accepting; connections already made are left alone.
    void stop();

    int getBoundPort() const noexcept;

protected:
    // Called on the server's thread for each accepted socket; the object
    // returned must stay alive while it is connected (the derived class owns it).
    virtual Liaison* createConnectionObject() = 0;

private:
    void run() override;

    std::unique_ptr<juce::StreamingSocket> ecoute;
    std::atomic<int> portLie { -1 };
};
} // namespace velmora::reseau
