// The processor joined to the network: its parameter list, "regler", the
// track name, "mesures" and shutdown, against a leader in this process.

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Outils.h"
#include "plugin/CablageReseau.h"
#include "plugin/ReverbeProcessor.h"
#include "reseau/Chef.h"
#include "tests/commun/ChefEssai.h"
#include "tests/commun/Reglage.h"

using namespace velmora::reseau;
using essais::attendreQue;

namespace
{
// Every processor of this program looks for its leader on this range, read
// once per process: set before main, so before any processor exists.
const int baseEssai = []
{
    const int base = essais::plageLibre();
    essais::definirEnvironnement ("VELMORA_PORT_ESSAI", std::to_string (base).c_str());
    return base;
}();

// How much a flooding leader may grow the process's memory. The sanitizers'
// runtimes add their own: ASan keeps up to 256 MiB of freed blocks aside and
// pads every block, TSan keeps each thread's state and shadow.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t croissanceMaxSousInondation = (size_t) 512 << 20;
#elif defined(__SANITIZE_THREAD__)
constexpr size_t croissanceMaxSousInondation = (size_t) 160 << 20;
#else
constexpr size_t croissanceMaxSousInondation = (size_t) 64 << 20;
#endif

// The leader on the range where this program's processors look for it.
struct ChefEssai : essais::ChefEssai
{
    ChefEssai() : essais::ChefEssai (baseEssai) {}
};

// Counts the host-visible gestures and changes.
struct Ecouteur : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changements; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++debuts; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++fins; }
    int changements = 0, debuts = 0, fins = 0;
};

float brut (ReverbeProcessor& p, const char* id) { return p.arbre.getRawParameterValue (id)->load(); }

} // namespace

TEST (Cablage, ListeDesParametres)
{
    ReverbeProcessor p;
    essais::regler (p, "type", 2.0f);
    const auto liste = listeParametres (p.arbre);
    ASSERT_EQ (liste.size(), 11);

    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ (liste[i]["id"].toString(), idsParametres[(size_t) i]);
        EXPECT_EQ (liste[i].getDynamicObject()->getProperties().getName (5).toString(), "pas");
    }

    const auto duree = liste[1];
    EXPECT_EQ (texteJson (duree),
               "{\"id\": \"duree\", \"nom\": \"Decay\", \"valeur\": "
                   + texteJson ((double) p.arbre.getParameter ("duree")->getValue())
                   + ", \"brut\": 1.799999952316284, \"texte\": \"1.8 s\", \"pas\": 2147483647}");
    EXPECT_EQ (liste[0]["texte"].toString(), "Hall");
    EXPECT_EQ ((double) liste[0]["brut"], 2.0);
    EXPECT_EQ ((int) liste[0]["pas"], 4);
    EXPECT_EQ ((int) liste[3]["pas"], 6);
    EXPECT_EQ ((int) liste[10]["pas"], 2);
    EXPECT_EQ (liste[10]["texte"].toString(), "Off");
    EXPECT_EQ (liste[5]["texte"].toString(), "9000 Hz");
    EXPECT_EQ (liste[9]["texte"].toString(), "25 %");

    // A text that already carries its unit gets no second one (any concrete
    // processor can hold such a parameter).
    juce::AudioProcessorGraph graphe;
    juce::AudioProcessorValueTreeState unite (
        graphe, nullptr, "U",
        { std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "gain", 1 }, "Gain", juce::NormalisableRange<float> (0.0f, 10.0f), 2.0f,
            juce::AudioParameterFloatAttributes().withLabel ("dB").withStringFromValueFunction (
                [] (float v, int) { return juce::String (v, 1) + " dB"; })) });
    EXPECT_EQ (listeParametres (unite)[0]["texte"].toString(), "2.0 dB");
}

TEST (Cablage, ReglerEnGestesComplets)
{
    ReverbeProcessor p;
    Ecouteur e;
    p.addListener (&e);

    struct Cas
    {
        bool enBrut;
        const char* id;
        float valeur;
        const char* verifie;
        float attendu;
    };
    const Cas cas[] = {
        { true, "duree", 1.234f, "duree", 1.23f }, // snapped to the 0.01 step
        { true, "duree", 50.0f, "duree", 10.0f },  // the end of the range
        { true, "duree", -5.0f, "duree", 0.2f },     { true, "type", 2.0f, "type", 2.0f },
        { false, "mix", 1.5f, "mix", 100.0f },       { false, "mix", -0.5f, "mix", 0.0f },
        { false, "taille", 0.25f, "taille", 25.0f },
    };

    int gestes = 0;

    for (const auto& c : cas)
    {
        (c.enBrut ? reglerBrut : reglerNormalise) (p.arbre, c.id, c.valeur);
        ++gestes;
        EXPECT_NEAR (brut (p, c.verifie), c.attendu, 1e-5) << c.id << " " << c.valeur;
        EXPECT_EQ (e.debuts, gestes);
        EXPECT_EQ (e.fins, gestes);
    }

    // Unknown identifiers and values that are not numbers: no gesture, no change.
    const auto changements = e.changements;
    reglerBrut (p.arbre, "inconnu", 1.0f);
    reglerNormalise (p.arbre, "", 0.5f);
    reglerBrut (p.arbre, "duree", std::nanf (""));
    reglerNormalise (p.arbre, "mix", std::nanf (""));
    EXPECT_EQ (e.debuts, gestes);
    EXPECT_EQ (e.changements, changements);
    EXPECT_NEAR (brut (p, "duree"), 0.2f, 1e-6);
    p.removeListener (&e);
}

TEST (Cablage, AnnonceEtReglerParLeReseau)
{
    ChefEssai c;
    ReverbeProcessor p;
    ASSERT_TRUE (attendreQue ([&] { return c.premiere() != nullptr; }));
    const auto& f = *c.premiere();
    EXPECT_EQ (f.plugin, "Orvane");
    EXPECT_EQ (f.role, "plugin");
    EXPECT_EQ (f.version, "1.0.0");
    EXPECT_EQ (f.id, p.membre.id);
    EXPECT_EQ (f.logiciel, juce::String (juce::PluginHostType().getHostDescription()));
    EXPECT_EQ (f.parametres.size(), 11);

    const int n = f.numero;
    c.chef->envoyerA (
        n, creerObjet ({ { "type", "regler" }, { "parametre", "duree" }, { "brut", 1.234 }, { "valeur", 0.0 } }));
    c.chef->envoyerA (n, creerObjet ({ { "type", "regler" }, { "parametre", "mix" }, { "valeur", 1.5 } }));
    c.chef->envoyerA (n, creerObjet ({ { "type", "regler" }, { "parametre", "nulle part" }, { "brut", 3 } }));
    ASSERT_TRUE (attendreQue ([&] { return std::abs (brut (p, "mix") - 100.0f) < 1e-4f; }));
    EXPECT_NEAR (brut (p, "duree"), 1.23f, 1e-6);

    // The leader sees the new values in the next "parametres".
    ASSERT_TRUE (
        attendreQue ([&] { return c.parametre ("mix")["texte"].toString() == "100 %"; }, 5000 * essais::lenteur));
    EXPECT_EQ (c.parametre ("duree")["texte"].toString(), "1.2 s");
    EXPECT_NEAR ((double) c.parametre ("duree")["brut"], 1.23, 1e-6);

    // The track name: none reported, then the same name twice.
    const auto avant = c.changements;
    juce::AudioProcessor::TrackProperties proprietes;
    p.updateTrackProperties (proprietes);
    proprietes.name = juce::String::fromUTF8 ("Lead \xc3\xa9");
    p.updateTrackProperties (proprietes);
    p.updateTrackProperties (proprietes);
    ASSERT_TRUE (attendreQue ([&] { return f.piste == juce::String::fromUTF8 ("Lead \xc3\xa9"); }));
    essais::pomper (300);
    EXPECT_EQ (c.changements, avant + 1);
    EXPECT_EQ (p.membre.piste, juce::String::fromUTF8 ("Lead \xc3\xa9"));
}

TEST (Cablage, ValeursDesMesures)
{
    struct Cas
    {
        float crete;
        double entree, reverbe, ducking;
        std::int64_t n;
        double attendus[4];
    };
    const Cas cas[] = {
        { 1.0f, 480.0, 48.0, 960.0, 480, { 0.0, 0.0, -10.0, 2.0 } },
        { 0.0f, 0.0, 0.0, 0.0, 1, { -150.0, -150.0, -150.0, 0.0 } },
        { 1e-9f, 1e-15, 2e-15, 0.0, 1, { -150.0, -150.0, 10.0 * std::log10 (2e-15), 0.0 } },
        { 0.5f, 0.25, 0.0, -3.0, 1, { (double) (20.0f * std::log10 (0.5f)), 10.0 * std::log10 (0.25), -150.0, -3.0 } },
    };

    for (const auto& c : cas)
    {
        const auto m = ReverbeProcessor::FilMesures::messageMesures (c.crete, c.entree, c.reverbe, c.ducking, c.n, 0.0);
        EXPECT_EQ (texteJson (m).upToFirstOccurrenceOf (",", false, false), "{\"type\": \"mesures\"");
        EXPECT_DOUBLE_EQ ((double) m["entree"], c.attendus[0]);
        EXPECT_DOUBLE_EQ ((double) m["sec"], c.attendus[1]);
        EXPECT_DOUBLE_EQ ((double) m["reverbe"], c.attendus[2]);
        EXPECT_DOUBLE_EQ ((double) m["ducking"], c.attendus[3]);
        EXPECT_EQ ((double) m["tempo"], 0.0);
    }

    const auto m = ReverbeProcessor::FilMesures::messageMesures (0.1f, 1, 1, 1, 1, 128.0);
    const auto& noms = m.getDynamicObject()->getProperties();
    const char* ordre[] = { "type", "entree", "sec", "reverbe", "ducking", "tempo" };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (noms.getName (i).toString(), ordre[i]);

    EXPECT_EQ ((double) m["tempo"], 128.0);
}

TEST (Cablage, MesuresSeulementApresUnSignalRecent)
{
    ChefEssai c;
    ReverbeProcessor p;
    p.prepareToPlay (48000.0, 480);
    ASSERT_TRUE (attendreQue ([&] { return c.premiere() != nullptr && p.membre.connecte; }));

    juce::AudioBuffer<float> son (2, 480), silence (2, 480);
    silence.clear();

    for (int i = 0; i < 480; ++i)
        son.setSample (0, i, 0.5f * (float) std::sin (i * 0.1)), son.setSample (1, i, son.getSample (0, i));

    juce::MidiBuffer midi;
    auto jouer = [&] (juce::AudioBuffer<float>& modele, int ms)
    {
        const auto fin = juce::Time::getMillisecondCounterHiRes() + ms;

        while (juce::Time::getMillisecondCounterHiRes() < fin)
        {
            auto bloc = modele;
            p.processBlock (bloc, midi);
            essais::pomper (10);
        }
    };

    // Playing: "mesures" every 300 ms with the input peak.
    jouer (son, 700);
    ASSERT_TRUE (attendreQue ([&] { return c.mesures.size() >= 1; }, 1000));
    const auto premier = c.mesures[0];
    EXPECT_NEAR ((double) premier["entree"], 20.0 * std::log10 (son.getMagnitude (0, 480)), 1e-4);
    EXPECT_GT ((double) premier["sec"], -150.0);
    EXPECT_EQ ((double) premier["tempo"], 0.0);

    // No block at all: nothing.
    essais::pomper (400);
    const auto apresSon = c.mesures.size();
    essais::pomper (700);
    EXPECT_EQ (c.mesures.size(), apresSon);

    // Silence for more than a second: messages stop once the last sound is
    // 1000 ms old (the last one may still be on its way).
    const auto dernierSon = p.dernierSignalMs.load();
    jouer (silence, 2200);
    ASSERT_FALSE (c.arrivees.empty());
    EXPECT_LT (c.arrivees.back(), dernierSon + 1000.0 + 500.0);
}

// Connected, blocks processed, but no input above 0.001 for a second: no
// "mesures" goes out, and each 300 ms pass still takes and resets the sums.
TEST (Cablage, SommesRemisesAZeroSansMessage)
{
    ChefEssai c;
    ReverbeProcessor p;
    p.prepareToPlay (48000.0, 480);
    ASSERT_TRUE (attendreQue ([&] { return c.premiere() != nullptr && p.membre.connecte; }));

    juce::AudioBuffer<float> faible (2, 480);
    for (int i = 0; i < 480; ++i)
        faible.setSample (0, i, 0.0005f * (float) std::sin (i * 0.1)), faible.setSample (1, i, faible.getSample (0, i));

    juce::MidiBuffer midi;
    int remises = 0;
    std::int64_t precedent = 0;
    double sommeVue = 0.0;
    const auto limite = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    while (remises < 4 && juce::Time::getMillisecondCounterHiRes() < limite)
    {
        auto bloc = faible;
        p.processBlock (bloc, midi);
        const auto n = p.nombreEchantillons.load();
        sommeVue = std::max (sommeVue, p.sommeEntree.load());
        if (n < precedent + 480)
            ++remises;
        precedent = n;
        essais::pomper (10);
    }
    EXPECT_GE (remises, 4);
    EXPECT_GT (sommeVue, 0.0); // the sums did hold the quiet input
    EXPECT_EQ (p.dernierSignalMs.load(), 0.0);
    essais::pomper (400);
    EXPECT_TRUE (c.mesures.isEmpty());
}

// A host that reports an empty track name: JUCE 7's TrackProperties cannot
// tell it from no name at all, so the member keeps the name it had and
// nothing goes to the leader.
TEST (Cablage, NomDePisteVide)
{
    ChefEssai c;
    ReverbeProcessor p;
    ASSERT_TRUE (attendreQue ([&] { return c.premiere() != nullptr && p.membre.connecte; }));
    const auto& f = *c.premiere();

    juce::AudioProcessor::TrackProperties proprietes;
    proprietes.name = "Choeurs";
    p.updateTrackProperties (proprietes);
    ASSERT_TRUE (attendreQue ([&] { return f.piste == "Choeurs"; }));
    const auto avant = c.changements;

    proprietes.name = juce::String();
    p.updateTrackProperties (proprietes);
    essais::pomper (400);
    EXPECT_EQ (p.membre.piste, "Choeurs");
    EXPECT_EQ (f.piste, "Choeurs");
    EXPECT_EQ (c.changements, avant);
}

TEST (Cablage, ArretRapideDuProcesseur)
{
    if (essais::filsDuReseau() < 0)
        GTEST_SKIP() << "thread names cannot be read in this build (JUCE names no thread on Windows)";
    ASSERT_TRUE (attendreQue ([] { return essais::filsDuReseau() == 0; }, 2000)); // threads of earlier tests end

    {
        // No leader: the member waits 2000 ms between two scans.
        auto p = std::make_unique<ReverbeProcessor>();
        // The member and the measurement thread.
        EXPECT_TRUE (attendreQue ([] { return essais::filsDuReseau() == 2; }, 2000));
        juce::Thread::sleep (50);
        const auto debut = juce::Time::getMillisecondCounterHiRes();
        p.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - debut, 1000.0 * essais::lenteur);
    }

    {
        ChefEssai c;
        auto p = std::make_unique<ReverbeProcessor>();
        ASSERT_TRUE (attendreQue ([&] { return c.premiere() != nullptr; }));
        const auto debut = juce::Time::getMillisecondCounterHiRes();
        p.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - debut, 1000.0 * essais::lenteur);
        ASSERT_TRUE (attendreQue ([&] { return c.chef->membres.empty(); }));
    }

    essais::pomper (50);
    EXPECT_TRUE (attendreQue ([&] { return essais::filsDuReseau() == 0; }, 2000)) << essais::filsDuReseau();
}

// A plain-socket leader that floods every member that connects with "regler"
// as fast as the connection takes it, while instances are created and
// destroyed and the message thread is mostly busy elsewhere, as a host's is.
TEST (Cablage, ChefQuiInonde)
{
    essais::Ecoute ecoute (baseEssai);
    ASSERT_TRUE (ecoute.ouverte());
    std::atomic<bool> fin { false };
    std::atomic<int> inondees { 0 };
    std::vector<std::thread> inondeurs;

    // Ends with one last value per parameter; the member must apply those.
    auto salve = [] (int i)
    {
        std::string s;

        for (int k = 0; k < 50; ++k)
            s += essais::trame (
                     "{\"type\": \"regler\", \"parametre\": \"mix\", \"brut\": " + std::to_string ((i + k) % 100) + "}")
                + essais::trame ("{\"type\": \"regler\", \"parametre\": \"duree\", \"valeur\": 0."
                                 + std::to_string ((i + k) % 10) + "}")
                + essais::trame ("{\"type\": \"regler\", \"parametre\": \"largeur\", \"brut\": "
                                 + std::to_string ((i * 7 + k) % 200) + "}");

        return s;
    };
    const std::string derniers = essais::trame ("{\"type\": \"regler\", \"parametre\": \"mix\", \"brut\": 37}")
        + essais::trame ("{\"type\": \"regler\", \"parametre\": \"duree\", \"brut\": 2.5}")
        + essais::trame ("{\"type\": \"regler\", \"parametre\": \"largeur\", \"valeur\": 0.3}");

    std::thread accueil (
        [&]
        {
            while (! fin)
            {
                std::shared_ptr<essais::Prise> prise = ecoute.accepter (20);

                if (prise == nullptr)
                    continue;

                ++inondees;
                inondeurs.emplace_back (
                    [&, prise]
                    {
                        const auto jeter = [&] { prise->jeter(); };

                        for (int i = 0; ! fin; ++i)
                            if (! prise->envoyerTout (salve (i), jeter))
                                return; // the instance is gone

                        if (prise->envoyerTout (derniers, jeter))
                            prise->fermeeParLeDistant (20000);
                    });
            }
        });

    // Whatever a failed check leaves, the leader's threads end.
    struct Fin
    {
        ~Fin()
        {
            fin = true;

            if (accueil.joinable())
                accueil.join();

            premier.reset();

            for (auto& t : inondeurs)
                t.join();
        }

        std::atomic<bool>& fin;
        std::thread& accueil;
        std::unique_ptr<ReverbeProcessor>& premier;
        std::vector<std::thread>& inondeurs;
    };

    std::unique_ptr<ReverbeProcessor> premier;
    const Fin finale { fin, accueil, premier, inondeurs };

    // The host's message thread runs now and then, for a few ms.
    auto hoteOccupe = [] (int ms)
    {
        const auto finAttente = juce::Time::getMillisecondCounterHiRes() + ms;

        while (juce::Time::getMillisecondCounterHiRes() < finAttente)
        {
            essais::pomper (2);
            juce::Thread::sleep (20);
        }
    };

    premier = std::make_unique<ReverbeProcessor>();
    ASSERT_TRUE (attendreQue ([&] { return inondees == 1; }));
    hoteOccupe (500);
    const auto depart = essais::memoireResidente();
    size_t plusHaute = depart;
    double plusLong = 0;

    for (int tourDeCreation = 0; tourDeCreation < 6; ++tourDeCreation)
    {
        std::vector<std::unique_ptr<ReverbeProcessor>> instances;

        for (int i = 0; i < 3; ++i)
            instances.push_back (std::make_unique<ReverbeProcessor>());

        hoteOccupe (400);
        plusHaute = std::max (plusHaute, essais::memoireResidente());

        for (auto& p : instances)
        {
            const auto debut = juce::Time::getMillisecondCounterHiRes();
            p.reset();
            plusLong = std::max (plusLong, juce::Time::getMillisecondCounterHiRes() - debut);
        }
    }

    EXPECT_GE (inondees.load(), 19);
    EXPECT_LT (plusLong, 2000.0 * essais::lenteur) << "ms for the slowest destruction";
    EXPECT_LT (plusHaute - depart, croissanceMaxSousInondation) << (plusHaute - depart) / 1024 << " KiB more";

    // The flood stops with the last values: those are the ones applied.
    fin = true;
    accueil.join();
    ASSERT_TRUE (attendreQue (
        [&]
        {
            return std::abs (brut (*premier, "mix") - 37.0f) < 1e-4f
                && std::abs (brut (*premier, "duree") - 2.5f) < 1e-4f
                && std::abs (brut (*premier, "largeur")
                             - premier->arbre.getParameter ("largeur")->convertFrom0to1 (0.3f))
                < 1e-3f;
        },
        10000))
        << brut (*premier, "mix") << " " << brut (*premier, "duree") << " " << brut (*premier, "largeur");
}

// A leader's request that would change nothing (a value that is no finite
// number, a text that reads as none, a parameter the processor does not
// have) takes the place of none waiting: the processor ends with what the
// others give, applied in the order they came. Each case arrives in one
// write and waits whole for the message thread, as while a host keeps that
// thread busy.
TEST (Cablage, ReglerSansEffetNeRemplaceRien)
{
    essais::Ecoute ecoute (baseEssai);
    ASSERT_TRUE (ecoute.ouverte());
    ReverbeProcessor p;
    std::unique_ptr<essais::Prise> prise;
    ASSERT_TRUE (attendreQue (
        [&]
        {
            prise = ecoute.accepter (5);
            return prise != nullptr;
        }));
    ASSERT_TRUE (prise->lireTrame().has_value()); // the "bonjour"

    auto regler = [] (const char* parametre, const std::string& valeur, const char* cle = "brut")
    {
        return essais::trame ("{\"type\": \"regler\", \"parametre\": \"" + std::string (parametre) + "\", \"" + cle
                              + "\": " + valeur + "}");
    };
    auto mix = [&] (const std::string& valeur, const char* cle = "brut") { return regler ("mix", valeur, cle); };
    const auto inconnu = regler ("mixage", "10");

    struct Cas
    {
        std::vector<std::string> trames;
        float attendu;
    };
    const Cas cas[] = {
        { { mix ("80"), mix ("\"nan\"") }, 80.0f },
        { { mix ("\"nan\""), mix ("80") }, 80.0f },
        { { mix ("80"), mix ("\"-nan\"") }, 80.0f },
        { { mix ("80"), mix ("\"Infinity\"") }, 80.0f },
        { { mix ("80"), mix ("1e999", "valeur") }, 80.0f },
        { { mix ("80"), inconnu }, 80.0f },
        { { mix ("80"), mix ("\"abc\"") }, 80.0f },
        { { mix ("80"), mix ("\"60\"") }, 60.0f }, // a number written as text is one
        { { mix ("80"), mix ("40") }, 40.0f },
        { { mix ("80"), mix ("0.4", "valeur") }, 40.0f },
        { { mix ("80"), mix ("\"nan\""), inconnu }, 80.0f },
        { { mix ("80"), mix ("40"), mix ("\"nan\"") }, 40.0f },
        { { mix ("\"nan\""), mix ("70"), mix ("\"abc\"") }, 70.0f },
        { { mix ("70"), mix ("\"NaN\""), mix ("0.3", "valeur") }, 30.0f },
    };

    int numero = 0;

    for (const auto& c : cas)
    {
        SCOPED_TRACE ("cas " + std::to_string (++numero));
        essais::regler (p, "mix", 25.0f);

        // Behind the case, as many requests for parameters of no one: once
        // more than that many wait, the case's requests all wait too.
        std::string octets;

        for (const auto& t : c.trames)
            octets += t;

        for (size_t i = 0; i < c.trames.size(); ++i)
            octets += regler (("sonde" + std::to_string (i)).c_str(), "1");

        ASSERT_TRUE (prise->envoyer (octets));
        ASSERT_TRUE (essais::attendreSansMessages ([&] { return p.membre.messagesEnAttente() > c.trames.size(); }));
        ASSERT_TRUE (attendreQue ([&] { return p.membre.messagesEnAttente() == 0; }));
        EXPECT_NEAR (brut (p, "mix"), c.attendu, 1e-3);
    }
}
