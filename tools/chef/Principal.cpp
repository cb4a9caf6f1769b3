// chef_velmora: a small console leader of the instance network, built on the
// module's own Chef. It listens on 127.0.0.1 at the base port (or --port=N),
// prints each member's record whenever it changes, and reads commands:
//
//   liste                                      every record again
//   regler <numero> <parametre> brut <nombre>  set a plain value
//   regler <numero> <parametre> valeur <0..1>  set a normalised value
//   quitter
//
// Records are printed as one JSON line each: "membre" with its number, "parti"
// when its connection goes.

#include <iostream>
#include <map>

#include <juce_events/juce_events.h>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include "reseau/Chef.h"
#include "reseau/Membre.h"

using namespace velmora::reseau;

namespace
{
juce::String texteFiche (const Fiche& f)
{
    return texteJson (creerObjet ({ { "membre", f.numero },
                                    { "id", f.id },
                                    { "plugin", f.plugin },
                                    { "role", f.role },
                                    { "version", f.version },
                                    { "piste", f.piste },
                                    { "logiciel", f.logiciel },
                                    { "parametres", f.parametres },
                                    { "dernier", f.dernier } }));
}

// The leader and what it printed last of each member.
class Console
{
public:
    explicit Console (int port)
    {
        chef.surMembres = [this] { montrer (false); };
        ecoute = chef.beginWaitingForSocket (port, "127.0.0.1");
    }

    bool ecoute = false;

    void montrer (bool tout)
    {
        std::map<Chef::Client*, juce::String> textes;

        for (auto& [client, fiche] : chef.membres)
        {
            textes[client] = texteFiche (fiche);

            if (tout || imprimes[client] != textes[client])
                std::cout << textes[client] << std::endl;
        }

        for (auto& [client, texte] : imprimes)
            if (textes.count (client) == 0)
                std::cout << "{\"parti\": " << numeros[client] << "}" << std::endl;

        for (auto& [client, fiche] : chef.membres)
            numeros[client] = fiche.numero;

        imprimes = std::move (textes);
    }

    void executer (const juce::String& ligne)
    {
        const auto mots = juce::StringArray::fromTokens (ligne, true);

        if (mots.isEmpty())
            return;

        if (mots[0] == "quitter")
            juce::MessageManager::getInstance()->stopDispatchLoop();
        else if (mots[0] == "liste")
            montrer (true);
        else if (mots[0] == "regler" && mots.size() == 5 && (mots[3] == "brut" || mots[3] == "valeur"))
        {
            const auto message = creerObjet ({ { "type", "regler" },
                                               { "parametre", mots[2] },
                                               { mots[3] == "brut" ? "brut" : "valeur", mots[4].getDoubleValue() } });

            if (! chef.envoyerA (mots[1].getIntValue(), message))
                std::cerr << "aucun membre " << mots[1] << std::endl;
        }
        else
            std::cerr << "commandes : liste | regler <numero> <parametre> brut|valeur <nombre> | quitter" << std::endl;
    }

private:
    Chef chef;
    std::map<Chef::Client*, juce::String> imprimes;
    std::map<Chef::Client*, int> numeros;
};

// One byte of standard input, waiting at most about `ms` milliseconds for it.
constexpr int rienEncore = -1, finEntree = -2;

#if JUCE_WINDOWS
// A pipe is looked at without blocking; a console is waited on (a console read
// then returns a whole typed line); a file never blocks.
int lireOctet (int ms)
{
    auto* entree = GetStdHandle (STD_INPUT_HANDLE);
    const auto genre = GetFileType (entree);

    if (genre == FILE_TYPE_PIPE)
    {
        DWORD disponibles = 0;
        if (! PeekNamedPipe (entree, nullptr, 0, nullptr, &disponibles, nullptr))
            return finEntree; // the writer closed it
        if (disponibles == 0)
        {
            Sleep ((DWORD) ms);
            return rienEncore;
        }
    }
    else if (genre == FILE_TYPE_CHAR && WaitForSingleObject (entree, (DWORD) ms) != WAIT_OBJECT_0)
    {
        return rienEncore;
    }

    char c = 0;
    DWORD lus = 0;
    if (! ReadFile (entree, &c, 1, &lus, nullptr) || lus != 1)
        return genre == FILE_TYPE_CHAR && lus == 0 ? rienEncore : finEntree;
    return (unsigned char) c;
}
#else
int lireOctet (int ms)
{
    pollfd entree { STDIN_FILENO, POLLIN, 0 };

    if (::poll (&entree, 1, ms) <= 0)
        return rienEncore;

    char c;
    return ::read (STDIN_FILENO, &c, 1) == 1 ? (unsigned char) c : finEntree;
}
#endif

// Reads standard input line by line and hands each line to the message thread.
class Lecteur : public juce::Thread
{
public:
    explicit Lecteur (Console& c) : juce::Thread ("chef lecture"), console (c) {}

    void run() override
    {
        std::string ligne;

        while (! threadShouldExit())
        {
            const auto c = lireOctet (100);

            if (c == rienEncore)
                continue;

            if (c == finEntree)
                return; // end of input: keep leading until stopped

            if (c == '\r')
                continue; // a Windows line end

            if (c != '\n')
            {
                ligne += (char) c;
                continue;
            }

            juce::MessageManager::callAsync ([this, texte = juce::String::fromUTF8 (ligne.c_str())]
                                             { console.executer (texte); });
            ligne.clear();
        }
    }

private:
    Console& console;
};

// The port of "--port=N": digits only, 1 to 65535; -1 for anything else.
int lirePort (const juce::String& texte)
{
    if (texte.isEmpty() || texte.length() > 5 || ! texte.containsOnly ("0123456789"))
        return -1;

    const auto port = texte.getIntValue();
    return port >= 1 && port <= 65535 ? port : -1;
}
} // namespace

int main (int argc, char* argv[])
{
    int port = portDeBase();

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        if (! argument.startsWith ("--port="))
            continue;

        port = lirePort (argument.fromFirstOccurrenceOf ("=", false, false));

        if (port < 0)
        {
            std::cerr << "chef_velmora: port invalide \"" << argument.fromFirstOccurrenceOf ("=", false, false)
                      << "\" (un nombre de 1 a 65535)" << std::endl;
            return 2;
        }
    }

    juce::ScopedJuceInitialiser_GUI juce;
    Console console (port);

    if (! console.ecoute)
    {
        std::cerr << "chef_velmora: impossible d'ecouter sur le port " << port << std::endl;
        return 1;
    }

    std::cerr << "chef_velmora: a l'ecoute sur 127.0.0.1:" << port << std::endl;
    Lecteur lecteur (console);
    lecteur.startThread();
    juce::MessageManager::getInstance()->runDispatchLoop();
    lecteur.stopThread (1000);
    return 0;
}
