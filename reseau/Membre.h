#pragma once

#include <atomic>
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
// unconnected. The leader's "regler" reaches the owner through surValeur /
// surBrut on the message thread.
class Membre : public juce::Thread
{
public:
    // The connection to the leader; its callbacks run on the message thread.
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

    // A message from the leader (message thread).
    void recevoir (const juce::var& message);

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
    const bool rappelsSurFilMessages = true;
    const juce::String id;
    const int portBase;

    // Replaced, deleted and used for sending only while verrou is held.
    std::unique_ptr<Connexion> connexion;
    std::mutex verrou; // guards connexion, piste and every send
    juce::String piste;
    juce::String dernierEnvoi; // member thread only
    std::atomic<bool> connecte { false };

private:
    bool chercherChef();
    juce::var listeActuelle() const;
    juce::var bonjourAvec (const juce::String& pisteActuelle, const juce::var& parametres) const;
    void envoyerBloc (const juce::MemoryBlock& bloc);

    JUCE_DECLARE_NON_COPYABLE (Membre)
};
} // namespace velmora::reseau
