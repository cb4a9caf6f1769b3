#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "reseau/Liaison.h"
#include "reseau/Messages.h"

namespace velmora::reseau
{
// What the leader knows of one member, from the messages it has sent.
struct Fiche
{
    int numero = 0; // 0 until a number is given
    juce::String id;
    juce::String plugin;
    juce::String role;
    juce::String version;
    juce::String piste;
    juce::String logiciel;
    juce::var parametres; // the last list, from "bonjour" and "parametres"
    juce::var dernier;    // the last message of any other type ("mesures")
    juce::uint32 vu = 0;  // Time::getMillisecondCounter of the last message
};

// The leader's side: accepts members, greets each with "bienvenue", keeps one
// Fiche per member and forgets it when its connection goes. Everything but
// the accept loop runs on the message thread, where it must also be
// destroyed. The plug-in never creates one; the console leader and the tests do.
class Chef : public ServeurLiaisons
{
public:
    class Client : public Liaison
    {
    public:
        explicit Client (Chef& c);
        ~Client() override;

        void connectionMade() override;
        void connectionLost() override;
        void messageReceived (const juce::MemoryBlock& message) override;

    private:
        Chef& chef;
    };

    Chef() = default;
    ~Chef() override;

    void recevoirMembre (Client& client, const juce::var& message);
    void retirerClient (Client& client);

    // Sends a message to the member with this number; false when there is none.
    bool envoyerA (int numero, const juce::var& message);

    std::function<void()> surMembres; // after every change of membres
    int compteur = 1;
    std::mutex verrouClients; // guards clients
    std::vector<std::unique_ptr<Client>> clients;
    std::shared_ptr<int> vivant = std::make_shared<int> (0);
    std::map<Client*, Fiche> membres;

protected:
    Liaison* createConnectionObject() override;

    JUCE_DECLARE_NON_COPYABLE (Chef)
};
} // namespace velmora::reseau
