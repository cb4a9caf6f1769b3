#include "reseau/Membre.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::reseau
{
namespace
{
constexpr int attenteConnecte = 250;   // ms between two looks at the parameter list
constexpr int attenteRecherche = 2000; // ms between two scans of the ports
constexpr int delaiConnexion = 250;    // ms for one connection attempt

// A text written the way a number is: blanks around, a sign, digits with an
// optional fraction, an optional exponent. Anything else juce::var would
// read as 0 (or "nan", "inf" as what they name).
bool ecritCommeUnNombre (const juce::String& texte)
{
    const auto t = texte.trim();
    auto p = t.getCharPointer();
    int chiffres = 0;

    if (*p == '+' || *p == '-')
        ++p;

    for (; p.isDigit(); ++p)
        ++chiffres;

    if (*p == '.')
        for (++p; p.isDigit(); ++p)
            ++chiffres;

    if (chiffres == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        if (! p.isDigit())
            return false;

        while (p.isDigit())
            ++p;
    }

    return p.isEmpty();
}

struct Reglage
{
    juce::String parametre;
    bool enBrut; // "brut" given: surBrut, else surValeur
    float valeur;
};

// The request a "regler" makes, its value converted as juce::var converts it
// (an absent one reads 0). None when that value is no finite number, or a
// text that does not read as one: such a request would change nothing.
std::optional<Reglage> lireReglage (const juce::var& message)
{
    const auto& c = cles();
    const auto* objet = message.getDynamicObject();
    const bool enBrut = objet != nullptr && objet->hasProperty (c.brut);
    const auto& v = message[enBrut ? c.brut : c.valeur];

    if (v.isString() && ! ecritCommeUnNombre (v.toString()))
        return std::nullopt;

    const auto d = (double) v;

    if (! std::isfinite (d))
        return std::nullopt;

    // A double outside the float range would be undefined to convert.
    return Reglage { message[c.parametre].toString(), enBrut,
                     (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, d) };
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
    const auto type = message[cles().type].toString();

    if (type == "regler")
    {
        if (const auto r = lireReglage (message))
            if (const auto& rappel = r->enBrut ? surBrut : surValeur)
                rappel (r->parametre, r->valeur);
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
    const auto reglage = regler ? lireReglage (message) : std::nullopt;

    // One that would change nothing neither waits nor takes the place of one that would.
    if (regler && ! reglage)
        return;

    const auto parametre = regler ? reglage->parametre : juce::String();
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

int Membre::premierEssai()
{
    const std::lock_guard<std::mutex> l (verrou);

    // The lost connection, if any, is still there: when its peer proved to be
    // no leader, its port comes last in this scan (the range taken round).
    if (connexion != nullptr && connexion->finSansProtocole())
        return (portConnexion - portBase + 1) % nombrePorts;

    return 0;
}

bool Membre::chercherChef()
{
    const int depart = premierEssai();

    for (int i = 0; i < nombrePorts && ! threadShouldExit(); ++i)
    {
        const int port = portBase + (depart + i) % nombrePorts;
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
            portConnexion = port;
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
