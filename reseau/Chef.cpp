/*
 * Runs the leader's side of the network: for each accepted socket createConnectionObject makes a
 * Client and keeps it in clients. Each Client greets its member and hands every decoded message to
 * recevoirMembre, which fills that member's Fiche in membres and then calls surMembres. On a lost
 * connection, retirerClient drops the Fiche at once but deletes the Client later on the message
 * thread, and only while vivant still exists. envoyerA reaches a member through its number.
 */
#include "reseau/Chef.h"

namespace velmora::reseau
{
Chef::Client::Client (Chef& c) : Liaison (true, nombreMagique), chef (c) {}

Chef::Client::~Client() { disconnect (-1, true); }

void Chef::Client::connectionMade() { sendMessage (versBloc (creerObjet ({ { "type", "bienvenue" } }))); }

void Chef::Client::connectionLost() { chef.retirerClient (*this); }

void Chef::Client::messageReceived (const juce::MemoryBlock& message)
{
    chef.recevoirMembre (*this, lireMessage (message));
}

//==============================================================================
Chef::~Chef()
{
    // Resetting vivant first makes any deletion still queued by retirerClient return without
    // touching clients.
    vivant.reset();
    surMembres = nullptr;
    stop();

    const std::lock_guard<std::mutex> l (verrouClients);
    clients.clear();
}

Liaison* Chef::createConnectionObject()
{
    auto client = std::make_unique<Client> (*this);
    auto* adresse = client.get();

    const std::lock_guard<std::mutex> l (verrouClients);
    clients.push_back (std::move (client));
    return adresse;
}

void Chef::recevoirMembre (Client& client, const juce::var& message)
{
    // operator[] creates an empty Fiche on a client's first message, so numbers go 1, 2, 3 in
    // order of first message and are never reused.
    auto& fiche = membres[&client];

    if (fiche.numero == 0)
        fiche.numero = compteur++;

    fiche.vu = juce::Time::getMillisecondCounter();
    const auto& c = cles();
    const auto type = message[c.type].toString();

    if (type == "bonjour")
    {
        fiche.id = message[c.id].toString();
        fiche.plugin = message[c.plugin].toString();
        fiche.role = message[c.role].toString();
        fiche.version = message[c.version].toString();
        fiche.piste = message[c.piste].toString();
        fiche.logiciel = message[c.logiciel].toString();
        fiche.parametres = message[c.parametres];
    }
    else if (type == "parametres")
    {
        fiche.parametres = message[c.parametres];
    }
    else if (type == "piste")
    {
        fiche.piste = message[c.piste].toString();
    }
    else
    {
        fiche.dernier = message;
    }

    if (surMembres)
        surMembres();
}

void Chef::retirerClient (Client& client)
{
    membres.erase (&client);

    if (surMembres)
        surMembres();

    // Never deleted inside its own callback; and not at all once the Chef is gone.
    juce::MessageManager::callAsync (
        [chef = this, adresse = &client, faible = std::weak_ptr<int> (vivant)]
        {
            if (faible.lock() == nullptr)
                return;

            const std::lock_guard<std::mutex> l (chef->verrouClients);
            auto& liste = chef->clients;
            liste.erase (
                std::remove_if (liste.begin(), liste.end(), [adresse] (const auto& c) { return c.get() == adresse; }),
                liste.end());
        });
}

bool Chef::envoyerA (int numero, const juce::var& message)
{
    // Since numbers are never reused, the first match is the only one, and an unknown number gives
    // false.
    for (auto& [client, fiche] : membres)
        if (fiche.numero == numero)
            return client->sendMessage (versBloc (message));

    return false;
}
} // namespace velmora::reseau
