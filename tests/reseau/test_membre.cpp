#include <cfloat>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "Outils.h"
#include "reseau/Chef.h"
#include "reseau/Membre.h"
#include "tests/commun/ChefEssai.h"

using namespace velmora::reseau;
using essais::attendreQue;

namespace
{
struct Appel
{
    juce::String voie, parametre;
    float valeur;
    bool operator== (const Appel& a) const { return voie == a.voie && parametre == a.parametre && valeur == a.valeur; }
};

std::ostream& operator<< (std::ostream& o, const Appel& a)
{
    return o << a.voie << "(" << a.parametre << ", " << a.valeur << ")";
}

// A member on a test range with callbacks that record what reaches them
// (on the message thread) and a parameter list the test can change.
struct MembreEssai
{
    explicit MembreEssai (int base) : membre ("Orvane", "plugin", "1.0.0", base)
    {
        membre.logiciel = "Hote d'essai";
        membre.lireParametres = [this] {
            return juce::var (
                juce::Array<juce::var> { creerObjet ({ { "id", "duree" }, { "valeur", version.load() } }) });
        };
        membre.surBrut = [this] (const juce::String& p, float v) { appels.push_back ({ "brut", p, v }); };
        membre.surValeur = [this] (const juce::String& p, float v) { appels.push_back ({ "valeur", p, v }); };
        membre.surAutre = [this] (const juce::var& m) { autres.add (m); };
    }

    void demarrer() { membre.startThread (juce::Thread::Priority::low); }

    std::atomic<int> version { 1 };
    std::vector<Appel> appels;
    juce::Array<juce::var> autres;
    Membre membre;
};

// What a leader keeps of this member from its "bonjour".
void verifierFiche (const Fiche& f, const MembreEssai& m, const juce::String& piste)
{
    EXPECT_EQ (f.id, m.membre.id);
    EXPECT_EQ (f.plugin, "Orvane");
    EXPECT_EQ (f.role, "plugin");
    EXPECT_EQ (f.version, "1.0.0");
    EXPECT_EQ (f.piste, piste);
    EXPECT_EQ (f.logiciel, "Hote d'essai");
    EXPECT_EQ (texteJson (f.parametres), "[{\"id\": \"duree\", \"valeur\": 1}]");
}

using essais::ChefEssai;
} // namespace

TEST (Membre, PortDeBase)
{
    struct Cas
    {
        const char* texte;
        int port;
    };
    const Cas cas[] = {
        { "", 47860 },       { "1024", 47860 },    { "1025", 1025 },   { "lettres", 47860 },
        { "5000abc", 5000 }, { "1000abc", 47860 }, { "-3000", 47860 }, { "  \t2000", 2000 },
        { "+2000", 2000 },   { "65530", 65530 },   { "65531", 47860 }, { "99999999999999999999", 47860 },
        { "0", 47860 },      { " -", 47860 },
    };

    for (const auto& c : cas)
        EXPECT_EQ (portDepuisTexte (c.texte), c.port) << c.texte;

    // Read once per process: a later change of the environment is not seen.
    const auto premier = portDeBase();
    essais::definirEnvironnement ("VELMORA_PORT_ESSAI", premier == 1030 ? "1040" : "1030");
    EXPECT_EQ (portDeBase(), premier);
}

TEST (Membre, TrouveLeChefEtLAnnonce)
{
    const int base = essais::plageLibre();
    ChefEssai chef (base + 2);
    ASSERT_TRUE (chef.ouvert);

    MembreEssai m (base);
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    m.demarrer();

    // Found in the first scan, after the two ports where nothing listens.
    ASSERT_TRUE (attendreQue ([&] { return chef.premiere() != nullptr; }, 3000 * essais::lenteur));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - debut, 1500.0 * essais::lenteur);
    const auto& f = *chef.premiere();
    EXPECT_EQ (f.numero, 1);
    verifierFiche (f, m, "");
    EXPECT_TRUE (m.membre.connecte);

    // Nothing more while the list stays the same (three comparisons).
    essais::pomper (800);
    EXPECT_EQ (chef.changements, 1);

    m.version = 2;
    ASSERT_TRUE (attendreQue ([&] { return chef.changements == 2; }, 2000));
    EXPECT_EQ (texteJson (chef.premiere()->parametres), "[{\"id\": \"duree\", \"valeur\": 2}]");

    // The same name twice makes one "piste".
    m.membre.definirPiste ("Voix");
    m.membre.definirPiste ("Voix");
    ASSERT_TRUE (attendreQue ([&] { return chef.premiere()->piste == "Voix"; }, 2000));
    essais::pomper (300);
    EXPECT_EQ (chef.changements, 3);
}

TEST (Membre, ReconnexionAvecLaPisteEtLaListeDuMoment)
{
    const int base = essais::plageLibre();
    MembreEssai m (base);
    auto chef = std::make_unique<ChefEssai> (base);
    m.demarrer();
    ASSERT_TRUE (attendreQue ([&] { return chef->premiere() != nullptr; }));

    chef.reset();
    ASSERT_TRUE (attendreQue ([&] { return ! m.membre.connecte; }));

    // Not connected: the name is kept, nothing is sent.
    m.membre.definirPiste ("Choeur");
    m.version = 3;

    chef = std::make_unique<ChefEssai> (base);
    ASSERT_TRUE (attendreQue ([&] { return chef->premiere() != nullptr; }, 5000));
    EXPECT_EQ (chef->premiere()->piste, "Choeur");
    EXPECT_EQ (texteJson (chef->premiere()->parametres), "[{\"id\": \"duree\", \"valeur\": 3}]");
    essais::pomper (600);
    EXPECT_EQ (chef->changements, 1); // the "bonjour" alone
}

TEST (Membre, RegleretAutresMessages)
{
    const int base = essais::plageLibre();
    ChefEssai chef (base);
    MembreEssai m (base);
    m.demarrer();
    ASSERT_TRUE (attendreQue ([&] { return chef.premiere() != nullptr; }));
    const int n = chef.numeroPremier();

    auto envoyer = [&] (std::initializer_list<std::pair<const char*, juce::var>> paires)
    { EXPECT_TRUE (chef.chef->envoyerA (n, creerObjet (paires))); };

    envoyer ({ { "type", "regler" }, { "parametre", "duree" }, { "valeur", 0.25 }, { "brut", 1.234 } });
    envoyer ({ { "type", "regler" }, { "parametre", "mix" }, { "valeur", 1.5 } });
    envoyer ({ { "type", "regler" }, { "parametre", "taille" } });
    envoyer ({ { "type", "regler" }, { "parametre", "aigus" }, { "brut", "5000" } });
    envoyer ({ { "type", "bienvenue" } });
    envoyer ({ { "type", "inconnu" }, { "x", 1 } });

    const std::vector<Appel> attendus { { "brut", "duree", 1.234f },
                                        { "valeur", "mix", 1.5f },
                                        { "valeur", "taille", 0.0f },
                                        { "brut", "aigus", 5000.0f } };
    ASSERT_TRUE (attendreQue ([&] { return m.autres.size() == 1; }));
    EXPECT_EQ (m.appels, attendus);
    EXPECT_EQ (m.autres[0]["type"].toString(), "inconnu");
    EXPECT_FALSE (chef.chef->envoyerA (n + 1, creerObjet ({ { "type", "bienvenue" } })));
}

TEST (Membre, ArretRapideEtSansFilRestant)
{
    if (essais::filsDuReseau() < 0)
        GTEST_SKIP() << "thread names cannot be read in this build (JUCE names no thread on Windows)";
    ASSERT_TRUE (attendreQue ([] { return essais::filsDuReseau() == 0; }, 2000)); // threads of earlier tests end
    const int base = essais::plageLibre();

    {
        // Waiting 2000 ms between two scans.
        auto m = std::make_unique<MembreEssai> (base);
        m->demarrer();
        EXPECT_TRUE (attendreQue ([] { return essais::filsDuReseau() == 1; }, 2000));
        juce::Thread::sleep (50);
        const auto debut = juce::Time::getMillisecondCounterHiRes();
        m.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - debut, 1000.0 * essais::lenteur);
    }

    {
        ChefEssai chef (base);
        auto m = std::make_unique<MembreEssai> (base);
        m->demarrer();
        ASSERT_TRUE (attendreQue ([&] { return chef.premiere() != nullptr; }));
        const auto debut = juce::Time::getMillisecondCounterHiRes();
        m.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - debut, 1000.0 * essais::lenteur);
        ASSERT_TRUE (attendreQue ([&] { return chef.chef->membres.empty(); }));
    }

    essais::pomper (50);
    EXPECT_TRUE (attendreQue ([&] { return essais::filsDuReseau() == 0; }, 2000)) << essais::filsDuReseau();
}

// A leader that misbehaves in every way a byte stream allows. The member must
// survive each, keep working or connect again, and never raise SIGPIPE
// (left at its default action, it would end this process).
class MembreFaceAUnMauvaisChef : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if ! JUCE_WINDOWS // no SIGPIPE there
        struct sigaction action
        {
        };
        sigaction (SIGPIPE, nullptr, &action);
        ASSERT_EQ (action.sa_handler, SIG_DFL);
#endif

        base = essais::plageLibre();
        ecoute = std::make_unique<essais::Ecoute> (base);
        m = std::make_unique<MembreEssai> (base);
        m->demarrer();
        accepterBonjour();
    }

    void accepterBonjour()
    {
        prise.reset();
        ASSERT_TRUE (attendreQue (
            [&]
            {
                prise = ecoute->accepter (5);
                return prise != nullptr;
            },
            5000));
        // Always the first message on a connection, whatever other threads send.
        const auto bonjour = prise->lireTrame();
        ASSERT_TRUE (bonjour.has_value());
        EXPECT_EQ (bonjour->rfind ("{\"type\": \"bonjour\"", 0), 0u);
    }

    // The connection still works: a "regler" arrives.
    void repondEncore (float valeur)
    {
        const auto avant = m->appels.size();
        ASSERT_TRUE (prise->envoyer (essais::trame (
            "{\"type\": \"regler\", \"parametre\": \"mix\", \"brut\": " + std::to_string (valeur) + "}")));
        ASSERT_TRUE (attendreQue ([&] { return m->appels.size() == avant + 1; }));
        EXPECT_EQ (m->appels.back(), (Appel { "brut", "mix", valeur }));
    }

    int base = 0;
    std::unique_ptr<essais::Ecoute> ecoute;
    std::unique_ptr<MembreEssai> m;
    std::unique_ptr<essais::Prise> prise;
};

TEST_F (MembreFaceAUnMauvaisChef, ChargesIllisiblesIgnorees)
{
    const std::string charges[] = {
        "pas du json",
        "[1, 2, 3]",
        "\"regler\"",
        "42",
        "null",
        "{",
        "{\"type\": 5}",
        "{\"type\": [\"regler\"]}",
        "{\"type\": {\"a\": 1}}",
        "\xff\xfe\xfd",
        std::string (profondeurMax + 1, '['),
    };

    for (const auto& c : charges)
        ASSERT_TRUE (prise->envoyer (essais::trame (c)));

    // Every key of the wrong kind is converted as juce::var converts it; a
    // request whose value is then no finite number, or a text that reads as
    // none, would change nothing and reaches no callback.
    const char* typesFaux[] = {
        "{\"type\": \"regler\", \"parametre\": 5, \"brut\": \"2.5\"}",
        "{\"type\": \"regler\", \"parametre\": \"a\", \"brut\": [1, 2]}",
        "{\"type\": \"regler\", \"parametre\": \"b\", \"brut\": {\"x\": 1}}",
        "{\"type\": \"regler\", \"parametre\": \"c\", \"brut\": null}",
        "{\"type\": \"regler\", \"parametre\": \"d\", \"brut\": true}",
        "{\"type\": \"regler\", \"parametre\": [\"duree\"], \"valeur\": \"abc\"}",
        "{\"type\": \"regler\", \"parametre\": null, \"valeur\": 1e999}",
        "{\"type\": \"regler\", \"parametre\": \"mix\", \"brut\": -1e300}",
    };

    for (auto* c : typesFaux)
        ASSERT_TRUE (prise->envoyer (essais::trame (c)));

    ASSERT_TRUE (attendreQue ([&] { return m->appels.size() == 6; }));
    const std::vector<Appel> attendus { { "brut", "5", 2.5f }, { "brut", "a", 0.0f }, { "brut", "b", 0.0f },
                                        { "brut", "c", 0.0f }, { "brut", "d", 1.0f }, { "brut", "mix", -FLT_MAX } };
    EXPECT_EQ (m->appels, attendus);
    EXPECT_EQ (m->autres.size(), 11); // every unreadable one goes to surAutre (which the plug-in leaves empty)
    repondEncore (30.0f);
}

TEST_F (MembreFaceAUnMauvaisChef, TrameVideSansEffet)
{
    ASSERT_TRUE (prise->envoyer (essais::entete (0x56454C4Du, 0)));
    repondEncore (40.0f);
    EXPECT_EQ (ecoute->accepter (300), nullptr); // still the same connection
    EXPECT_TRUE (m->membre.connecte);
}

TEST_F (MembreFaceAUnMauvaisChef, LongueurAuBitDeSigneSansEffet)
{
    // Nothing is read for such a header: the next eight bytes are the next
    // header, and the frame right behind it arrives on the same connection.
    for (const juce::uint32 longueur : { 0x80000000u, 0x80000001u, 0xffffffffu })
    {
        ASSERT_TRUE (prise->envoyer (essais::entete (0x56454C4Du, longueur)));
        repondEncore ((float) (longueur & 0xff));
    }

    EXPECT_EQ (ecoute->accepter (300), nullptr);
    EXPECT_TRUE (m->membre.connecte);
}

TEST_F (MembreFaceAUnMauvaisChef, ChargesQueJuceLit)
{
    // Each as JUCE's own reading takes it: the text ends at a zero byte, a
    // byte that is not UTF-8 reads as U+FFFD, nesting deeper than JUCE's own
    // states but within the limit parses.
    auto regler = [] (int n) {
        return "{\"type\": \"regler\", \"parametre\": \"p" + std::to_string (n) + "\", \"brut\": " + std::to_string (n);
    };
    const std::string profond = std::string (profondeurMax - 1, '[') + std::string (profondeurMax - 1, ']');
    const std::string charges[] = {
        regler (11) + "}" + std::string (1, '\0'),
        regler (12) + "}" + std::string ("\0\xff[[[", 5),
        regler (13) + ", \"x\": \"caf\xe9\"}",
        regler (14) + ", \"x\": \"\xe2\x82\"}",
        regler (15) + ", \"x\": " + profond + "}",
        regler (16) + "}\xf0\x9f",
        "{\"type\": \"regler\", \"parametre\": \"caf\xe9\", \"brut\": 17}",
    };

    for (const auto& c : charges)
        ASSERT_TRUE (prise->envoyer (essais::trame (c)));

    ASSERT_TRUE (attendreQue ([&] { return m->appels.size() == 7; }));
    const auto cafe = "caf" + juce::String::charToString ((juce::juce_wchar) 0xfffd);
    const std::vector<Appel> attendus { { "brut", "p11", 11 }, { "brut", "p12", 12 }, { "brut", "p13", 13 },
                                        { "brut", "p14", 14 }, { "brut", "p15", 15 }, { "brut", "p16", 16 },
                                        { "brut", cafe, 17 } };
    EXPECT_EQ (m->appels, attendus);
    EXPECT_TRUE (m->autres.isEmpty());
}

// Nesting hidden behind strings of either quote kind, escapes and JUCE's own
// number reading, at depths about the limit and far beyond: each payload is
// applied within the limit, ignored past it, and none takes the reader down.
TEST_F (MembreFaceAUnMauvaisChef, ProfondeurCacheeDerriereLesGuillemets)
{
    // What comes before the nesting, at the object's level: each would make a
    // reader that knows only double-quoted strings lose track of them.
    const std::string avants[] = {
        "\"x\": '\"'",                // a double quote in single quotes
        "\"x\": '\\'\"'",             // an escaped single quote, then a double one
        "\"x\": \"'\"",               // a single quote in double quotes
        "\"x\": '\\\\', \"w\": '\"'", // a single-quoted backslash escape
        "\"x\": 'a[{\\\"}]'",         // brackets and an escaped double quote in single quotes
        "\"x\": \"\\u0027\\\"[\", \"w\": ['\\u0022', \"'\"]",
    };
    // The nesting itself, given its depth d with the message's object as level 1.
    const std::function<std::string (size_t)> nids[] = {
        [] (size_t d) { return "\"z\": " + std::string (d - 1, '[') + std::string (d - 1, ']'); },
        // JUCE reads the character after a minus sign as a digit: this quote opens no string.
        [] (size_t d) { return "\"z\": [-\", " + std::string (d - 2, '[') + std::string (d - 2, ']') + "]"; },
        // Levels of both kinds whose strings hold the other quote; the deepest plain.
        [] (size_t d)
        {
            const auto ornes = std::min (d - 1, (size_t) 300);
            std::string s = "\"z\": ";
            for (size_t i = 1; i <= ornes; ++i)
                s += i % 2 ? "{\"'\": '\"', \"k\": " : "['\\'', \"\\\"\", ";
            s += ornes + 1 < d ? std::string (d - 1 - ornes, '[') + std::string (d - 1 - ornes, ']') : "0";
            for (size_t i = ornes; i >= 1; --i)
                s += i % 2 ? "}" : "]";
            return s;
        },
    };

    int n = 0;
    std::vector<Appel> attendus;

    for (const auto profondeur : std::initializer_list<size_t> { 255, 256, 257, 100000 })
        for (const auto& avant : avants)
            for (const auto& nid : nids)
            {
                ++n;
                const auto nom = "p" + std::to_string (n);
                const auto charge = "{\"type\": \"regler\", \"parametre\": \"" + nom
                    + "\", \"brut\": " + std::to_string (n) + ", " + avant + ", " + nid (profondeur) + "}";

                ASSERT_TRUE (prise->envoyer (essais::trame (charge)));

                if (profondeur <= (size_t) profondeurMax)
                    attendus.push_back ({ "brut", nom, (float) n });
            }

    ASSERT_TRUE (attendreQue ([&] { return m->appels.size() + (size_t) m->autres.size() == (size_t) n; }, 20000))
        << m->appels.size() << " applied, " << m->autres.size() << " ignored";
    EXPECT_EQ (m->appels, attendus);

    for (const auto& a : m->autres)
        EXPECT_TRUE (a.isVoid());

    EXPECT_TRUE (m->membre.connecte);
    EXPECT_EQ (ecoute->accepter (100), nullptr); // the same connection throughout
    repondEncore (25.0f);
}

TEST_F (MembreFaceAUnMauvaisChef, TramesQuiCassentLeFluxFontReconnecter)
{
    std::string aleatoire (4096, '\0');
    juce::Random hasard (42);

    for (auto& c : aleatoire)
        c = (char) hasard.nextInt (256);

    const std::string casses[] = {
        essais::trame ("{\"type\": \"regler\"}", 0x4D4C4556u), // wrong magic (bytes in the wrong order)
        essais::entete (0x56454C4Du, 0x7fffffffu) + "{}",      // huge length, short body
        essais::entete (0x56454C4Du, (1u << 20) + 1) + "{}",   // just above the bound
        aleatoire,
        std::string ("\x4D\x4C\x45", 3), // header cut short
    };

    for (const auto& octets : casses)
    {
        ASSERT_TRUE (prise->envoyer (octets));

        if (&octets == &casses[4])
            prise->fermer();

        accepterBonjour();
        ASSERT_TRUE (attendreQue ([&] { return m->membre.connecte.load(); }));
        repondEncore (10.0f);
    }
}

TEST_F (MembreFaceAUnMauvaisChef, LongueurPermiseLue)
{
    // A payload of the largest length accepted, sent in pieces.
    std::string charge = "{\"type\": \"regler\", \"parametre\": \"mix\", \"brut\": 5, \"z\": \"";
    charge += std::string ((1u << 20) - charge.size() - 2, 'z') + "\"}";
    ASSERT_EQ (charge.size(), 1u << 20);
    ASSERT_TRUE (prise->envoyer (essais::trame (charge)));
    ASSERT_TRUE (attendreQue ([&] { return m->appels.size() == 1; }));
    EXPECT_EQ (m->appels.back(), (Appel { "brut", "mix", 5.0f }));
}

TEST_F (MembreFaceAUnMauvaisChef, ChefQuiFermePendantLesEnvois)
{
    // The flood meets the reset connection and ends with it: on the next
    // connection, which the test reads no further than its "bonjour", it
    // could fill the buffers and lose the connection the test then uses.
    const auto connexionActuelle = [this]
    {
        const std::lock_guard<std::mutex> l (m->membre.verrou);
        return m->membre.connexion.get();
    };
    const auto* premiere = connexionActuelle();
    std::atomic<bool> fin { false };
    std::thread envoi (
        [&]
        {
            while (! fin && m->membre.connecte && connexionActuelle() == premiere)
                m->membre.envoyer (creerObjet (
                    { { "type", "mesures" }, { "entree", -6.0 }, { "z", juce::String::repeatedString ("z", 20000) } }));
        });

    prise->lire (100000, 100);
    prise->fermer(); // unread data: the member's next sends meet a reset connection
    accepterBonjour();
    fin = true;
    envoi.join();
    repondEncore (20.0f);
}

TEST_F (MembreFaceAUnMauvaisChef, ChefQuiNeLitPlus)
{
    // The leader stops reading: once the socket buffers are full a send gives
    // up within its time limit and ends the connection, instead of blocking
    // the sending thread (the host's, for a track name) for ever.
    const auto gros = creerObjet ({ { "type", "mesures" }, { "z", juce::String::repeatedString ("z", 200000) } });
    auto connexionActuelle = [this]
    {
        const std::lock_guard<std::mutex> l (m->membre.verrou);
        return m->membre.connexion.get();
    };
    const auto* premiere = connexionActuelle();
    double plusLong = 0;

    for (int i = 0; i < 40 && m->membre.connecte && connexionActuelle() == premiere; ++i)
    {
        const auto debut = juce::Time::getMillisecondCounterHiRes();
        m->membre.envoyer (gros);
        plusLong = std::max (plusLong, juce::Time::getMillisecondCounterHiRes() - debut);
        essais::pomper (1);
    }

    EXPECT_LT (plusLong, Liaison::tempsEnvoiMax + 1000.0 * essais::lenteur);
    EXPECT_TRUE (prise->fermeeParLeDistant (5000));
    accepterBonjour();
    repondEncore (15.0f);
}

namespace
{
using essais::attendreSansMessages;

std::string reglerBrut (const std::string& parametre, int valeur)
{
    return essais::trame ("{\"type\": \"regler\", \"parametre\": \"" + parametre
                          + "\", \"brut\": " + std::to_string (valeur) + "}");
}
} // namespace

TEST_F (MembreFaceAUnMauvaisChef, ReglagesFusionnesEnAttendantLeFilDesMessages)
{
    // While the message thread is busy, "regler" for one parameter replaces
    // the one waiting; other messages keep their place. The reader takes the
    // frames one at a time, so the count waited for must be the last one's
    // alone: 1, 2, 2, 3, 3, 3, 3, then 4 (with "c" before "a" the earlier
    // 4 of a, autre, b, c would let the delivery run before "a" 3 arrives).
    ASSERT_TRUE (prise->envoyer (reglerBrut ("a", 1) + reglerBrut ("b", 1) + reglerBrut ("a", 2)
                                 + essais::trame ("{\"type\": \"autre\"}") + essais::trame ("{\"type\": \"bienvenue\"}")
                                 + reglerBrut ("b", 2) + reglerBrut ("a", 3) + reglerBrut ("c", 5)));
    ASSERT_TRUE (attendreSansMessages ([&] { return m->membre.messagesEnAttente() == 4; }));
    // One delivery applies all that waits.
    ASSERT_TRUE (attendreQue ([&] { return ! m->appels.empty(); }));

    const std::vector<Appel> attendus { { "brut", "b", 2 }, { "brut", "a", 3 }, { "brut", "c", 5 } };
    EXPECT_EQ (m->appels, attendus);
    ASSERT_EQ (m->autres.size(), 1);
    EXPECT_EQ (m->autres[0]["type"].toString(), "autre");
}

TEST_F (MembreFaceAUnMauvaisChef, AttenteBorneeSansRienPerdre)
{
    // More distinct messages than may wait: the connection is no longer read
    // until the message thread takes them, and nothing is lost.
    const int n = (int) Membre::attenteMessagesMax + 50;
    std::string octets;

    for (int i = 0; i < n; ++i)
        octets += reglerBrut ("p" + std::to_string (i), i);

    ASSERT_TRUE (prise->envoyer (octets));
    ASSERT_TRUE (attendreSansMessages ([&] { return m->membre.messagesEnAttente() == Membre::attenteMessagesMax; }));
    juce::Thread::sleep (100);
    EXPECT_EQ (m->membre.messagesEnAttente(), Membre::attenteMessagesMax);

    ASSERT_TRUE (attendreQue ([&] { return m->appels.size() == (size_t) n; }));

    for (int i = 0; i < n; ++i)
        EXPECT_EQ (m->appels[(size_t) i], (Appel { "brut", "p" + juce::String (i), (float) i }));

    repondEncore (5.0f);
}

TEST_F (MembreFaceAUnMauvaisChef, FilDesMessagesDeJuceFaitLeReglage)
{
    // As in a Linux plug-in whose editor is closed: the message thread is a
    // juce::Thread of JUCE's own. The leader's change is still made there,
    // the only thread from which JUCE's wrapper tells the host of a gesture;
    // never on the member's thread.
    struct FilDesMessages : juce::Thread
    {
        FilDesMessages() : juce::Thread ("Fil des messages d'essai") {}

        void run() override
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            pret = true;

            while (! threadShouldExit())
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    juce::Thread::sleep (1);
        }

        std::atomic<bool> pret { false };
    };

    std::atomic<int> appels { 0 };
    juce::String fil;
    m->membre.surBrut = [&] (const juce::String&, float)
    {
        auto* t = juce::Thread::getCurrentThread();
        fil = t != nullptr ? t->getThreadName() : juce::String ("?");
        ++appels;
    };

    FilDesMessages messages;
    messages.startThread();
    ASSERT_TRUE (attendreSansMessages ([&] { return messages.pret.load(); }));
    ASSERT_TRUE (prise->envoyer (reglerBrut ("mix", 3)));
    const bool applique = attendreSansMessages ([&] { return appels == 1; });

    messages.stopThread (2000);
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    ASSERT_TRUE (applique);
    EXPECT_EQ (fil, "Fil des messages d'essai");
}

// Random hostile leaders, in a bounded number of rounds: payloads of any
// bytes in well-formed frames (the connection must keep working), floods,
// streams broken anywhere and then closed (the member must connect again),
// and a leader that stops reading. The seed is fixed, so a failure repeats.
TEST_F (MembreFaceAUnMauvaisChef, FuzzDuReseau)
{
    juce::Random hasard (20261216);
    const auto debut = juce::Time::getMillisecondCounterHiRes();

    auto octetsAuHasard = [&] (int n)
    {
        std::string s ((size_t) n, '\0');

        for (auto& c : s)
            c = (char) hasard.nextInt (256);

        return s;
    };

    const std::string modeles[] = {
        "{\"type\": \"regler\", \"parametre\": \"mix\", \"brut\": 42.5}",
        "{\"type\": \"regler\", \"parametre\": \"duree\", \"valeur\": 0.25}",
        "{\"type\": \"bienvenue\"}",
        "{\"type\": \"regler\", \"parametre\": [{\"a\": [1, 2, {\"b\": \"\\u00e9\"}]}], \"brut\": -1e308}",
    };

    // A model payload changed at random: bytes replaced, inserted or cut,
    // zero bytes, bytes that are not UTF-8, brackets that nest.
    auto charge = [&]
    {
        auto s = modeles[(size_t) hasard.nextInt (4)];

        for (int k = hasard.nextInt (6); --k >= 0 && ! s.empty();)
        {
            const auto i = (size_t) hasard.nextInt ((int) s.size());

            switch (hasard.nextInt (5))
            {
                case 0: s[i] = (char) hasard.nextInt (256); break;
                case 1: s.insert (i, octetsAuHasard (1 + hasard.nextInt (8))); break;
                case 2: s.erase (i, (size_t) hasard.nextInt (8)); break;
                case 3: s.insert (i, std::string ((size_t) hasard.nextInt (600), "[{"[hasard.nextInt (2)])); break;
                default: s.insert (i, std::string (1, "\0\xc3\xe2\xf0\xff"[hasard.nextInt (5)])); break;
            }
        }

        return s;
    };

    // The connection works: a "regler" for a parameter of its own arrives
    // after everything sent before it.
    auto repond = [&] (int tour)
    {
        const auto nom = "sonde" + std::to_string (tour);
        ASSERT_TRUE (
            prise->envoyer (essais::trame ("{\"type\": \"regler\", \"parametre\": \"" + nom + "\", \"brut\": 1}")));
        ASSERT_TRUE (
            attendreQue ([&] { return ! m->appels.empty() && m->appels.back().parametre == juce::String (nom); }));
    };

    for (int tour = 0; tour < 40; ++tour)
    {
        SCOPED_TRACE ("tour " + std::to_string (tour));
        const int genre = tour == 39 ? 3 : hasard.nextInt (3);

        if (genre == 0)
        {
            // Well-formed frames, some of them empty or with the top bit set,
            // sent as one flood.
            std::string flot;

            for (int n = 20 + hasard.nextInt (400); --n >= 0;)
            {
                const auto choix = hasard.nextInt (20);

                if (choix == 0)
                    flot += essais::entete (0x56454C4Du, 0);
                else if (choix == 1)
                    flot += essais::entete (0x56454C4Du, 0x80000000u | (juce::uint32) hasard.nextInt());
                else
                    flot += essais::trame (charge());
            }

            ASSERT_TRUE (prise->envoyer (flot));
            repond (tour);
            continue;
        }

        if (genre == 1 || genre == 2)
        {
            // A stream broken anywhere: a frame cut short, a wrong magic
            // number, a length above the bound, or plain noise; then closed.
            auto trameCoupee = essais::trame (charge());
            trameCoupee.resize ((size_t) hasard.nextInt ((int) trameCoupee.size()));
            const std::string casse[] = {
                trameCoupee,
                essais::trame (charge(), (juce::uint32) hasard.nextInt()),
                essais::entete (0x56454C4Du, (1u << 20) + 1 + (juce::uint32) hasard.nextInt (1000))
                    + octetsAuHasard (100),
                octetsAuHasard (1 + hasard.nextInt (3000)),
            };
            ASSERT_TRUE (prise->envoyer (essais::trame (charge()) + casse[hasard.nextInt (4)]));

            if (genre == 2)
                prise->fermer(); // the member may still be waiting for the rest
            else if (! prise->fermeeParLeDistant (300))
                prise->fermer();

            accepterBonjour();
            ASSERT_TRUE (attendreQue ([&] { return m->membre.connecte.load(); }));
            repond (tour);
            continue;
        }

        // A leader that stops reading while the member sends: each send gives
        // up within its limit and the member connects again.
        const auto gros = creerObjet ({ { "type", "mesures" }, { "z", juce::String::repeatedString ("z", 300000) } });

        auto connexionActuelle = [this]
        {
            const std::lock_guard<std::mutex> l (m->membre.verrou);
            return m->membre.connexion.get();
        };
        const auto* premiere = connexionActuelle();

        for (int i = 0; i < 40 && m->membre.connecte && connexionActuelle() == premiere; ++i)
        {
            m->membre.envoyer (gros);
            essais::pomper (1);
        }

        EXPECT_TRUE (prise->fermeeParLeDistant (5000));
        accepterBonjour();
        repond (tour);
    }

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - debut, 120000.0);
}

namespace
{
// What listens on the base port: each connection it accepts it answers as
// its case says (after reading the member's "bonjour", unless it closes at
// once), then closes or keeps open until the end.
struct CasDeLaBase
{
    const char* nom;
    bool litLeBonjour;
    std::string reponse;
    bool resteOuverte;
    bool estUnChef; // spoke the protocol: keeps its place
};

struct PairSurLaBase
{
    PairSurLaBase (int port, const CasDeLaBase& c) : ecoute (port), cas (c)
    {
        fil = std::thread (
            [this]
            {
                while (! fin)
                {
                    auto prise = ecoute.accepter (20);

                    if (prise == nullptr)
                        continue;

                    ++acceptees;

                    if (cas.litLeBonjour)
                    {
                        const auto bonjour = prise->lireTrame();

                        if (bonjour && bonjour->rfind ("{\"type\": \"bonjour\"", 0) == 0)
                            ++bonjours;
                    }

                    prise->envoyer (cas.reponse);

                    if (! cas.resteOuverte)
                        prise->fermer();

                    prises.push_back (std::move (prise));
                }
            });
    }

    ~PairSurLaBase()
    {
        fin = true;
        fil.join();
    }

    essais::Ecoute ecoute;
    const CasDeLaBase& cas;
    std::atomic<bool> fin { false };
    std::atomic<int> acceptees { 0 }, bonjours { 0 };
    std::vector<std::unique_ptr<essais::Prise>> prises;
    std::thread fil;
};
} // namespace

// A program on the base port that is no leader: one that closes before a
// whole frame, or answers with bytes that are no frame, sends the next scan
// past it, so the leader on base + 2 is found within one retry and gets the
// member's whole record. A peer that did speak the protocol keeps its place.
TEST (Membre, PairSansProtocoleSurLaBase)
{
    std::string hasard (64, '\0');
    juce::Random graine (64);

    for (auto& c : hasard)
        c = (char) graine.nextInt (256);

    const CasDeLaBase cas[] = {
        { "ferme aussitot", false, "", false, false },
        { "HTTP 400", true, "HTTP/1.1 400 Bad Request\r\n\r\n", false, false },
        { "64 octets au hasard", true, hasard, false, false },
        { "du bruit, reste ouverte", true, "n'importe quoi, sans en-tete ni longueur", true, false },
        { "bienvenue puis ferme", true, essais::trame ("{\"type\": \"bienvenue\"}"), false, true },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const int base = essais::plageLibre();
        PairSurLaBase pair (base, c);
        ASSERT_TRUE (pair.ecoute.ouverte());
        ChefEssai chef (base + 2);
        ASSERT_TRUE (chef.ouvert);
        MembreEssai m (base);
        m.membre.definirPiste ("Voix");
        m.demarrer();

        if (c.estUnChef)
        {
            // The member comes back to it, greeting it each time.
            ASSERT_TRUE (attendreQue ([&] { return pair.bonjours >= 3; }, 10000 * essais::lenteur));
            EXPECT_EQ (chef.premiere(), nullptr);
            continue;
        }

        if (! attendreQue ([&] { return chef.premiere() != nullptr; }, 5000 * essais::lenteur))
        {
            ADD_FAILURE() << "leader not reached; " << pair.acceptees << " connections to the base port";
            continue;
        }

        EXPECT_EQ (pair.acceptees, 1);
        const auto& f = *chef.premiere();
        verifierFiche (f, m, "Voix");

        m.version = 2;
        ASSERT_TRUE (attendreQue ([&] { return texteJson (f.parametres) == "[{\"id\": \"duree\", \"valeur\": 2}]"; }));
        EXPECT_TRUE (m.membre.connecte);
    }
}
