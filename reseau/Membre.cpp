#include "reseau/Membre.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

namespace velmora::reseau
{
namespace
{
constexpr int attenteConnecte = 250;   // ms between two looks at the parameter list
constexpr int attenteRecherche = 2000; // ms between two scans of the ports
constexpr int delaiConnexion = 250;    // ms for one connection attempt

// A double outside the float range would be undefined to convert; NaN and the
// infinities convert as they are (the processor drops NaN, clamps the rest).
float versFloat (double d)
{
    return std::isfinite (d) ? (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, d) : (float) d;
}
} // namespace

int portDepuisTexte (const juce::String& texte)
{
    auto p = texte.getCharPointer();

    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;

    const bool negatif = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 n = 0;

    // Saturated well above any port, so that no text overflows.
    while (*p >= '0' && *p <= '9')
    {
        n = juce::jmin ((juce::int64) 1000000, n * 10 + (*p - '0'));
        ++p;
    }

    if (negatif)
        n = -n;

    return n > 1024 && n + nombrePorts - 1 <= 65535 ? (int) n : portParDefaut;
}

int portDeBase()
{
    static const int port = portDepuisTexte (juce::SystemStats::getEnvironmentVariable ("VELMORA_PORT_ESSAI", {}));
    return port;
}

//==============================================================================
// The leader's messages that wait to be applied. The reader thread adds to
// them; one delivery at a time takes them all.
struct Membre::Attente
{
    struct Message
    {
        juce::var message;
        juce::String parametre; // for "regler"
        bool regler;
        size_t taille; // of its payload
    };

    std::mutex verrou; // guards the fields up to garde
    std::condition_variable place;
    std::vector<Message> messages;
    size_t octets = 0;
    bool livraisonPrevue = false; // a delivery is on its way and has not taken them yet

    juce::CriticalSection garde; // held while a delivery runs on the message thread
    Membre* membre = nullptr;    // null once the member is being destroyed
};

//==============================================================================
Membre::Connexion::Connexion (Membre& m) : Liaison (false, nombreMagique), membre (m) {}

Membre::Connexion::~Connexion() { disconnect (-1, true); }

void Membre::Connexion::connectionLost() { membre.connecte = false; }

void Membre::Connexion::messageReceived (const juce::MemoryBlock& message)
{
    membre.deposer (lireMessage (message), message.getSize(), [this] { return lectureArretee(); });
}

//==============================================================================
Membre::Membre (const juce::String& pluginNom, const juce::String& roleNom, const juce::String& versionNom,
                int premierPort)
    : juce::Thread ("Reseau Velmora"), plugin (pluginNom), role (roleNom), version (versionNom),
      id (juce::Uuid().toString()), portBase (premierPort), attente (std::make_shared<Attente>())
{
    attente->membre = this;
}

Membre::~Membre()
{
    {
        // Waits for a delivery that is running; none runs after this.
        const juce::ScopedLock g (attente->garde);
        attente->membre = nullptr;
    }

    signalThreadShouldExit();
    notify();
    stopThread (3000);

    const std::lock_guard<std::mutex> l (verrou);
    connexion.reset();
}

void Membre::envoyerBloc (const juce::MemoryBlock& bloc)
{
    const std::lock_guard<std::mutex> l (verrou);

    if (connexion != nullptr && connecte)
        connexion->sendMessage (bloc);
}

void Membre::envoyer (const juce::var& message) { envoyerBloc (versBloc (message)); }

void Membre::definirPiste (const juce::String& nom)
{
    bool change = false;

    {
        const std::lock_guard<std::mutex> l (verrou);

        if (nom != piste)
        {
            piste = nom;
            change = true;
        }
    }

    if (change)
        envoyer (creerObjet ({ { "type", "piste" }, { "piste", nom } }));
}

juce::var Membre::bonjourAvec (const juce::String& pisteActuelle, const juce::var& parametres) const
{
    return creerObjet ({ { "type", "bonjour" },
                         { "id", id },
                         { "plugin", plugin },
                         { "role", role },
                         { "version", version },
                         { "piste", pisteActuelle },
                         { "logiciel", logiciel },
                         { "parametres", parametres } });
}

juce::var Membre::listeActuelle() const
{
    return lireParametres ? lireParametres() : juce::var (juce::Array<juce::var>());
}

juce::var Membre::messageBonjour()
{
    const auto liste = listeActuelle();
    const std::lock_guard<std::mutex> l (verrou);
    return bonjourAvec (piste, liste);
}

void Membre::recevoir (const juce::var& message)
{
    const auto& c = cles();
    const auto type = message[c.type].toString();

    if (type == "regler")
    {
        const auto parametre = message[c.parametre].toString();
        const auto* objet = message.getDynamicObject();

        if (objet != nullptr && objet->hasProperty (c.brut))
        {
            if (surBrut)
                surBrut (parametre, versFloat (message[c.brut]));
        }
        else if (surValeur)
        {
            surValeur (parametre, versFloat (message[c.valeur]));
        }
    }
    else if (type != "bienvenue" && surAutre)
    {
        surAutre (message);
    }
}

void Membre::deposer (const juce::var& message, size_t taille, const std::function<bool()>& arreter)
{
    const auto type = message[cles().type].toString();

    if (type == "bienvenue")
        return; // nothing to apply

    const bool regler = type == "regler";
    const auto parametre = regler ? message[cles().parametre].toString() : juce::String();
    bool poster = false;

    {
        auto& a = *attente;
        std::unique_lock<std::mutex> l (a.verrou);

        // Full: this connection is not read until a delivery has taken them.
        while (
            (a.messages.size() >= attenteMessagesMax || (! a.messages.empty() && a.octets + taille > attenteOctetsMax))
            && ! arreter())
            a.place.wait_for (l, std::chrono::milliseconds (20));

        if (arreter())
            return;

        if (regler)
        {
            const auto ancien =
                std::find_if (a.messages.begin(), a.messages.end(),
                              [&] (const Attente::Message& m) { return m.regler && m.parametre == parametre; });

            if (ancien != a.messages.end())
            {
                a.octets -= ancien->taille;
                a.messages.erase (ancien);
            }
        }

        a.messages.push_back ({ message, parametre, regler, taille });
        a.octets += taille;
        poster = ! std::exchange (a.livraisonPrevue, true);
    }

    if (poster)
        juce::MessageManager::callAsync ([a = attente] { livrer (a); });
}

void Membre::livrer (const std::shared_ptr<Attente>& a)
{
    const juce::ScopedLock g (a->garde);

    if (a->membre != nullptr)
        a->membre->appliquerEnAttente();
}

size_t Membre::messagesEnAttente()
{
    const std::lock_guard<std::mutex> l (attente->verrou);
    return attente->messages.size();
}

void Membre::appliquerEnAttente()
{
    std::vector<Attente::Message> messages;

    {
        const std::lock_guard<std::mutex> l (attente->verrou);
        messages.swap (attente->messages);
        attente->octets = 0;
        attente->livraisonPrevue = false;
    }

    attente->place.notify_all();

    for (const auto& m : messages)
        recevoir (m.message);
}

bool Membre::chercherChef()
{
    for (int port = portBase; port < portBase + nombrePorts && ! threadShouldExit(); ++port)
    {
        auto nouvelle = std::make_unique<Connexion> (*this);

        if (nouvelle->connectToSocket ("127.0.0.1", port, delaiConnexion))
        {
            const auto liste = listeActuelle();
            const auto texte = texteJson (liste);

            // The connection becomes usable and gets its "bonjour" under one
            // hold of the lock: no other message can reach the leader first,
            // and a track name stored meanwhile is either in the "bonjour" or
            // sent after it (never a "piste" overtaken by an older name).
            const std::lock_guard<std::mutex> l (verrou);
            connexion = std::move (nouvelle); // the lost one, if any, disconnects first
            connecte = true;
            dernierEnvoi = texte;
            connexion->sendMessage (versBloc (bonjourAvec (piste, liste)));
            return true;
        }
    }

    return false;
}

void Membre::tour()
{
    if (connecte)
    {
        // connectionLost can run before connecte is set for a connection that
        // dies at once: a reader that has stopped counts as lost too.
        const std::lock_guard<std::mutex> l (verrou);

        if (connexion == nullptr || ! connexion->isConnected())
            connecte = false;
    }

    if (connecte)
    {
        if (lireParametres)
        {
            const auto liste = lireParametres();
            const auto texte = texteJson (liste);

            if (texte != dernierEnvoi)
            {
                dernierEnvoi = texte;
                envoyerBloc (versBloc (creerObjet ({ { "type", "parametres" }, { "parametres", liste } })));
            }
        }

        return;
    }

    if (! chercherChef())
    {
        const std::lock_guard<std::mutex> l (verrou);
        connexion.reset();
    }
}

void Membre::run()
{
    // The passes keep their own pace.
    auto prochainTour = juce::Time::getMillisecondCounter();

    while (! threadShouldExit())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - prochainTour) >= 0)
        {
            tour();
            prochainTour =
                juce::Time::getMillisecondCounter() + (juce::uint32) (connecte ? attenteConnecte : attenteRecherche);
        }

        if (! threadShouldExit())
            wait (juce::jmax (1, (int) (juce::int32) (prochainTour - juce::Time::getMillisecondCounter())));
    }
}
} // namespace velmora::reseau
