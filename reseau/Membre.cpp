#include "reseau/Membre.h"

namespace velmora::reseau
{
namespace
{
constexpr int attenteConnecte = 250;    // ms between two looks at the parameter list
constexpr int attenteRecherche = 2000;  // ms between two scans of the ports
constexpr int delaiConnexion = 250;     // ms for one connection attempt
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
Membre::Connexion::Connexion (Membre& m)
    : Liaison (m.rappelsSurFilMessages, nombreMagique), membre (m)
{
}

Membre::Connexion::~Connexion()
{
    disconnect (-1, true);
}

void Membre::Connexion::connectionLost()
{
    membre.connecte = false;
}

void Membre::Connexion::messageReceived (const juce::MemoryBlock& message)
{
    membre.recevoir (lireMessage (message));
}

//==============================================================================
Membre::Membre (const juce::String& pluginNom, const juce::String& roleNom, const juce::String& versionNom,
                int premierPort)
    : juce::Thread ("Reseau Velmora"),
      plugin (pluginNom),
      role (roleNom),
      version (versionNom),
      id (juce::Uuid().toString()),
      portBase (premierPort)
{
}

Membre::~Membre()
{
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

void Membre::envoyer (const juce::var& message)
{
    envoyerBloc (versBloc (message));
}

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
    const auto type = message["type"].toString();

    if (type == "regler")
    {
        const auto parametre = message["parametre"].toString();
        const auto* objet = message.getDynamicObject();

        if (objet != nullptr && objet->hasProperty ("brut"))
        {
            if (surBrut)
                surBrut (parametre, (float) (double) message["brut"]);
        }
        else if (surValeur)
        {
            surValeur (parametre, (float) (double) message["valeur"]);
        }
    }
    else if (type != "bienvenue" && surAutre)
    {
        surAutre (message);
    }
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

void Membre::run()
{
    while (! threadShouldExit())
    {
        if (connecte)
        {
            {
                // connectionLost can run before connecte is set for a connection
                // that dies at once, and needs a running message thread: a reader
                // that has stopped counts as lost too.
                const std::lock_guard<std::mutex> l (verrou);

                if (connexion == nullptr || ! connexion->isConnected())
                    connecte = false;
            }

            if (! connecte)
                continue;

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

            wait (attenteConnecte);
            continue;
        }

        if (! chercherChef())
        {
            const std::lock_guard<std::mutex> l (verrou);
            connexion.reset();
        }

        wait (connecte ? attenteConnecte : attenteRecherche);
    }
}
} // namespace velmora::reseau
