// The built bundle in the project's test host, as a DAW would run it, with
// VELMORA_PORT_ESSAI pointing at a leader in this process.

#include <gtest/gtest.h>

#include "Outils.h"
#include "reseau/Chef.h"
#include "tests/commun/ChefEssai.h"

#if JUCE_WINDOWS
#include <windows.h>
#endif

using namespace velmora::reseau;
using essais::attendreQue;
using essais::parametre;

namespace
{
const auto pisteJouee = juce::String::fromUTF8 ("Lead \xc3\xa9");

// The member whose record has the track name the host reported ("piste" may
// reach the leader just before "bonjour").
const Fiche* membreJouant (const Chef& chef, const juce::String& piste = pisteJouee)
{
    for (auto& [client, f] : chef.membres)
        if (f.piste == piste && f.plugin.isNotEmpty())
            return &f;

    return nullptr;
}

// The test host playing the bundle for `secondes` on track `piste`, its
// instance joining the leader on `base`.
bool lancerHote (juce::ChildProcess& hote, int base, const juce::String& piste, int secondes)
{
#if JUCE_WINDOWS
    // The host inherits this process's environment there.
    SetEnvironmentVariableW (L"VELMORA_PORT_ESSAI", juce::String (base).toWideCharPointer());
    return hote.start (
        juce::StringArray { CHEMIN_HOTE, "jouer", CHEMIN_BUNDLE, juce::String (secondes), "--piste=" + piste });
#else
    // No window opens; without DISPLAY JUCE falls back to ":0", whatever X
    // server happens to run there, so point it at a display that does not exist.
    return hote.start (juce::StringArray { "/usr/bin/env", "DISPLAY=:7913", "VELMORA_PORT_ESSAI=" + juce::String (base),
                                           CHEMIN_HOTE, "jouer", CHEMIN_BUNDLE, juce::String (secondes),
                                           "--piste=" + piste });
#endif
}
} // namespace

TEST (Bundle, RejointLeChefMesureEtObeit)
{
    const int base = essais::plageLibre();
    Chef chef;
    ASSERT_TRUE (chef.beginWaitingForSocket (base + 1, "127.0.0.1"));

    juce::ChildProcess hote;
    ASSERT_TRUE (lancerHote (hote, base, pisteJouee, 6 * essais::lenteur));

    if (! attendreQue ([&] { return membreJouant (chef) != nullptr; }, 8000 * essais::lenteur))
    {
        juce::String fiches;

        for (auto& [client, f] : chef.membres)
            fiches << f.numero << " plugin=" << f.plugin << " piste=" << f.piste << "\n";

        auto essai = essais::connecter (base + 1);
        hote.kill();
        FAIL() << "no playing member on " << base << " (leader reachable: " << (essai != nullptr)
               << ", clients: " << chef.clients.size() << "); records:\n"
               << fiches << "host:\n"
               << hote.readAllProcessOutput();
    }

    const auto& f = *membreJouant (chef);
    EXPECT_EQ (f.plugin, "Orvane");
    EXPECT_EQ (f.role, "plugin");
    EXPECT_EQ (f.version, "1.0.0");
    EXPECT_EQ (f.id.length(), 32);
    EXPECT_EQ (f.logiciel, "Unknown"); // what JUCE reports for a host it does not know
    ASSERT_EQ (f.parametres.size(), 11);
    EXPECT_EQ (parametre (f, "mix")["texte"].toString(), "25 %");

    // Levels while the tone (peak 0.5) plays.
    ASSERT_TRUE (attendreQue ([&] { return f.dernier["type"].toString() == "mesures"; }, 3000));
    EXPECT_NEAR ((double) f.dernier["entree"], -6.02, 0.05);
    EXPECT_GT ((double) f.dernier["sec"], -20.0);

    EXPECT_TRUE (
        chef.envoyerA (f.numero, creerObjet ({ { "type", "regler" }, { "parametre", "mix" }, { "brut", 60 } })));
    EXPECT_TRUE (
        chef.envoyerA (f.numero, creerObjet ({ { "type", "regler" }, { "parametre", "type" }, { "valeur", 1.0 } })));
    EXPECT_TRUE (attendreQue (
        [&] {
            return parametre (f, "mix")["texte"].toString() == "60 %"
                && parametre (f, "type")["texte"].toString() == "Vocal";
        },
        3000));

    // With no editor open, the module's message thread is JUCE's own, not the
    // host's. The changes are still edits the host is told of (begin,
    // perform, end edit), so the host's own parameter objects, which it
    // prints when it ends, hold them; an output change from the audio calls
    // would have reached only the module's controller.
    ASSERT_TRUE (attendreQue ([&] { return ! hote.isRunning(); }, 15000 * essais::lenteur));
    const auto sortie = hote.readAllProcessOutput();
    EXPECT_EQ (hote.getExitCode(), 0u) << sortie;
    EXPECT_TRUE (sortie.contains ("parametre 9 \"Mix\" defaut=\"25\" texte=\"60\" label=\"%\"")) << sortie;
    EXPECT_TRUE (sortie.contains ("parametre 0 \"Type\" defaut=\"Plate\" texte=\"Vocal\"")) << sortie;
}

// A track name far longer than the format's 128 characters (a terminator
// included) reaches the module cut to what its buffer holds, and the host
// plays on.
TEST (Bundle, NomDePisteTropLong)
{
    const int base = essais::plageLibre();
    Chef chef;
    ASSERT_TRUE (chef.beginWaitingForSocket (base + 1, "127.0.0.1"));

    const auto nom = juce::String::repeatedString ("0123456789", 100);
    juce::ChildProcess hote;
    ASSERT_TRUE (lancerHote (hote, base, nom, 2 * essais::lenteur));

    const auto garde = nom.substring (0, 127);
    const bool recu = attendreQue ([&] { return membreJouant (chef, garde) != nullptr; }, 8000 * essais::lenteur);
    juce::String pistes;
    for (auto& [client, f] : chef.membres)
        pistes << f.piste.length() << " \"" << f.piste << "\"\n";
    if (! recu)
        hote.kill();
    EXPECT_TRUE (recu) << "tracks:\n" << pistes;

    ASSERT_TRUE (attendreQue ([&] { return ! hote.isRunning(); }, 15000 * essais::lenteur));
    const auto sortie = hote.readAllProcessOutput();
    EXPECT_EQ (hote.getExitCode(), 0u) << sortie;
    EXPECT_TRUE (sortie.contains ("parametre 9 \"Mix\"")) << sortie;
}

// The console leader with one argument; on Linux pointed at a display that
// does not exist (JUCE would fall back to ":0").
static juce::StringArray commandeChef (const juce::String& argument)
{
#if JUCE_WINDOWS
    return { CHEMIN_CHEF, argument };
#else
    return { "/usr/bin/env", "DISPLAY=:7913", CHEMIN_CHEF, argument };
#endif
}

// The console leader refuses a port it cannot parse or use, and says so.
TEST (ChefConsole, PortIllisibleOuPris)
{
    const int base = essais::plageLibre();
    essais::Ecoute prise (base);
    ASSERT_TRUE (prise.ouverte());

    struct Cas
    {
        juce::String argument;
        juce::String message;
    };
    const Cas cas[] = {
        { "--port=abc", "port invalide \"abc\"" }, { "--port=", "port invalide \"\"" },
        { "--port=12ab", "port invalide" },        { "--port=-5", "port invalide" },
        { "--port=0", "port invalide" },           { "--port=65536", "port invalide" },
        { "--port=99999999999", "port invalide" }, { "--port=" + juce::String (base), "impossible d'ecouter" },
    };

    for (const auto& c : cas)
    {
        juce::ChildProcess chef;
        ASSERT_TRUE (chef.start (commandeChef (c.argument)));
        ASSERT_TRUE (chef.waitForProcessToFinish (10000)) << c.argument;
        const auto sortie = chef.readAllProcessOutput();
        EXPECT_NE (chef.getExitCode(), 0u) << c.argument;
        EXPECT_TRUE (sortie.contains (c.message)) << c.argument << ": " << sortie;
    }

    // A free port is listened on and reported.
    juce::ChildProcess chef;
    ASSERT_TRUE (chef.start (commandeChef ("--port=" + juce::String (base + 1))));
    std::unique_ptr<essais::Prise> membre;
    EXPECT_TRUE (attendreQue (
        [&]
        {
            membre = essais::connecter (base + 1);
            return membre != nullptr;
        },
        5000));

    if (membre != nullptr)
    {
        EXPECT_EQ (membre->lireTrame(), std::optional<std::string> ("{\"type\": \"bienvenue\"}"));
    }

    chef.kill();
}
