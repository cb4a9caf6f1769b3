#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "reseau/Liaison.h"
#include "reseau/Messages.h"

namespace velmora::reseau
{
inline constexpr int portParDefaut = 47860;
inline constexpr int nombrePorts = 6; // the leader is looked for on base .. base + 5

// The base port for a text of VELMORA_PORT_ESSAI, read as atoi reads it
// (leading blanks, a sign, the digits up to the first other character). A
// number above 1024 whose six ports all exist (at most 65530) is the base;
// anything else gives portParDefaut.
int portDepuisTexte (const juce::String& texte);

// The network's base port: VELMORA_PORT_ESSAI read once per process.
int portDeBase();

// One plug-in instance's member of the instance network. Its thread finds
// the leader on 127.0.0.1 (the first accepting port of the six), greets it
// with "bonjour" on every connection, announces the parameter list when its
// text changes (compared every 250 ms) and scans again every 2000 ms while
// unconnected. A peer that answers with bytes that are no frame, or closes
// before sending a whole one, is no leader: the scan that follows starts
// with the port after its own, so that a leader further on is found; a
// silent peer cannot be told from a leader yet to speak and keeps the
// member. The leader's "regler" reaches the owner through surValeur /
// surBrut on the message thread, whichever thread that is (the host's, or on
// Linux with no editor open JUCE's own), so that the owner can make it one
// complete gesture the host sees.
//
// A leader may send as fast as it likes: what it sends is merged while it
// waits to be applied ("regler" per parameter, the latest value winning), at
// most one delivery per member waits for the message thread, and while
// attenteMessagesMax messages or attenteOctetsMax bytes wait the connection
// is not read (the leader's sends then wait instead). A "regler" whose value
// is no finite number, or a text that reads as none, would change nothing:
// it is dropped as it arrives, so it never takes the place of one waiting.
// One for an identifier the owner does not know merges only with requests
// for that same identifier, never with a known one's.
class Membre : public juce::Thread
{
public:
    // The connection to the leader. Its callbacks run on its reader thread:
    // a received message joins the member's waiting messages there.
    class Connexion : public Liaison
    {
    public:
        explicit Connexion (Membre& m);
        ~Connexion() override;

        void connectionMade() override {}
        void connectionLost() override;
        void messageReceived (const juce::MemoryBlock& message) override;

    private:
        Membre& membre;
    };

    // premierPort: the first of the six ports (portDeBase unless a test moves it).
    Membre (const juce::String& plugin, const juce::String& role, const juce::String& version,
            int premierPort = portDeBase());
    ~Membre() override;

    void run() override;

    // Sends a message when connected, else drops it. Any thread.
    void envoyer (const juce::var& message);

    // Stores the track name and sends "piste" when it changed. Any thread.
    void definirPiste (const juce::String& nom);

    // A message from the leader: applies "regler" through surBrut / surValeur
    // (not one whose value is no finite number), hands other types but
    // "bienvenue" to surAutre. Called with the waiting messages, in order, on
    // the message thread.
    void recevoir (const juce::var& message);

    // How many of the leader's messages wait to be applied.
    size_t messagesEnAttente();

    static constexpr size_t attenteMessagesMax = 256;
    static constexpr size_t attenteOctetsMax = Liaison::tailleMax;

    // The "bonjour" with the current track name and parameter list.
    juce::var messageBonjour();

    // Installed by the owner before the thread starts; never called while
    // verrou is held.
    std::function<juce::var()> lireParametres;
    std::function<void (const juce::String&, float)> surValeur;
    std::function<void (const juce::String&, float)> surBrut;
    std::function<void (const juce::var&)> surAutre;
    juce::String logiciel;

    const juce::String plugin;
    const juce::String role;
    const juce::String version;
    const juce::String id;
    const int portBase;

    // Replaced, deleted and used for sending only while verrou is held.
    std::unique_ptr<Connexion> connexion;
    std::mutex verrou; // guards connexion, piste and every send
    juce::String piste;
    juce::String dernierEnvoi; // member thread only
    int portConnexion = 0;     // connexion's port; member thread only
    std::atomic<bool> connecte { false };

private:
    struct Attente;
    // Shared with a delivery posted to the message thread, which can outlive the member.
    const std::shared_ptr<Attente> attente;

    // Reader thread: the message joins those waiting (waits while full, until arreter).
    void deposer (const juce::var& message, size_t taille, const std::function<bool()>& arreter);
    // Message thread: applies the waiting messages.
    static void livrer (const std::shared_ptr<Attente>& attente);
    void appliquerEnAttente();

    void tour();
    // Where in the range the next scan starts: 0, the base port, unless the
    // last connection showed its port holds no leader.
    int premierEssai();
    bool chercherChef();
    juce::var listeActuelle() const;
    juce::var bonjourAvec (const juce::String& pisteActuelle, const juce::var& parametres) const;
    void envoyerBloc (const juce::MemoryBlock& bloc);

    JUCE_DECLARE_NON_COPYABLE (Membre)
};
} // namespace velmora::reseau
