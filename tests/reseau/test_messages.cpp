#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Outils.h"
#include "reseau/Chef.h"
#include "reseau/Membre.h"

using namespace velmora::reseau;

namespace
{
std::string octetsDe (const juce::MemoryBlock& b)
{
    return std::string (static_cast<const char*> (b.getData()), b.getSize());
}
} // namespace

TEST (Messages, CreerObjetGardeLOrdreDesPaires)
{
    const auto m = creerObjet ({ { "type", "piste" }, { "piste", "Lead" }, { "type", "autre" }, { "", 1 } });
    const auto& p = m.getDynamicObject()->getProperties();
    ASSERT_EQ (p.size(), 3);
    EXPECT_EQ (p.getName (0).toString(), "type");
    EXPECT_EQ (p.getValueAt (0).toString(), "autre"); // replaced in its first place
    EXPECT_EQ (p.getName (1).toString(), "piste");
    EXPECT_EQ (p.getName (2).toString(), "");
}

TEST (Messages, TexteJsonSelonLesRegles)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Cas { juce::var valeur; const char* attendu; };
    const Cas cas[] = {
        { creerObjet ({}), "{}" },
        { juce::Array<juce::var>(), "[]" },
        { juce::Array<juce::var> { 1, 2.5, "a" }, "[1, 2.5, \"a\"]" },
        { creerObjet ({ { "a", 1 }, { "b", creerObjet ({ { "c", juce::Array<juce::var> { true, false, juce::var() } } }) } }),
          "{\"a\": 1, \"b\": {\"c\": [true, false, null]}}" },
        { juce::String::fromUTF8 ("Lead \xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8"), "\"Lead \xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8\"" },
        { juce::String ("q\" b\\ \b\t\n\f\r"), "\"q\\\" b\\\\ \\b\\t\\n\\f\\r\"" },
        { juce::String ("\x01\x07\x1b\x1f\x7f"), "\"\\u0001\\u0007\\u001b\\u001f\x7f\"" },
        { juce::String ("/"), "\"/\"" },
        { nan, "null" },
        { inf, "null" },
        { -inf, "null" },
        { 1.8, "1.8" },
        { 2.0, "2.0" },
        { -150.0, "-150.0" },
        { 0.0, "0.0" },
        { 120.5, "120.5" },
        { (double) 0.35f, "0.349999994039536" },   // 15 decimals, not 16
        { (double) 1.23f, "1.230000019073486" },
        { (double) 0.0123f, "0.012299999594688" },
        { 0.5, "0.5" },
        { 1.0e7, "1.0e7" },
        { 2147483647, "2147483647" },
        { (juce::int64) 1 << 40, "1099511627776" },
        // 17 significant digits, at most 15 decimals, in every decade
        { 97.3, "97.299999999999997" },
        { -17.52761812005044, "-17.527618120050441" },
        { 37.29999923706055, "37.299999237060547" },
        { 3.333333333333333e-06, "3.333333333333333e-6" },
        { 3.333333333333333e-05, "0.000033333333333" },
        { -6.666666666666666e-05, "-0.000066666666667" },
        { 0.0003333333333333333, "0.000333333333333" },
        { 0.003333333333333333, "0.003333333333333" },
        { 0.03333333333333333, "0.033333333333333" },
        { -0.6666666666666666, "-0.666666666666667" },
        { 3.333333333333333, "3.333333333333333" },
        { -6.666666666666666, "-6.666666666666666" },
        { 33.33333333333333, "33.333333333333329" },
        { -66.66666666666666, "-66.666666666666657" },
        { 12.5, "12.5" },
        { 333.3333333333333, "333.33333333333331" },
        { (double) 123.4f, "123.40000152587891" },
        { 3333.333333333333, "3333.333333333333" },
        { -6666.666666666666, "-6666.6666666666661" },
        { 33333.33333333333, "33333.333333333328" },
        { (double) -54321.1f, "-54321.1015625" },
        { 333333.3333333333, "333333.33333333331" },
        { 999999.9, "999999.90000000002" },
        { -444444.0, "-444444.0" },
        { 3333333.333333333, "3.333333333333333e6" },
    };

    for (const auto& c : cas)
        EXPECT_EQ (octetsDe (versBloc (c.valeur)), std::string (c.attendu)) << c.attendu;

    // The keys are written with the same rules as strings.
    EXPECT_EQ (texteJson (creerObjet ({ { "cl\xc3\xa9\"", 1 } })), juce::String::fromUTF8 ("{\"cl\xc3\xa9\\\"\": 1}"));
}

TEST (Messages, LireMessage)
{
    auto lire = [] (const std::string& s) { return lireMessage (juce::MemoryBlock (s.data(), s.size())); };

    const auto m = lire ("{\"type\": \"regler\", \"parametre\": \"duree\", \"brut\": 1.5}");
    EXPECT_EQ (m["type"].toString(), "regler");
    EXPECT_DOUBLE_EQ ((double) m["brut"], 1.5);

    // What is not a JSON object reads with an empty type, without crashing.
    const std::string mauvais[] = {
        "", "pas du json", "[1, 2]", "\"texte\"", "42", "{\"type\": ", "{\"type\" 1}",
        std::string ("{\"type\": \"regler\"\0}", 20),              // the zero byte ends the text
        std::string ("\0{\"type\": \"regler\"}", 20),
        "\xff\xfe",
        std::string (100000, '[') + std::string (100000, ']'),      // nesting that would overflow the stack
        std::string (profondeurMax + 1, '[') + std::string (profondeurMax + 1, ']'),
    };

    for (const auto& s : mauvais)
        EXPECT_EQ (lire (s)["type"].toString(), "") << s.substr (0, 40);

    // What JUCE's own reading accepts: text up to a zero byte, and UTF-8 that
    // is not well formed, each bad sequence read as U+FFFD.
    const auto fffd = juce::String::charToString ((juce::juce_wchar) 0xfffd);
    struct Lisible { std::string octets; juce::String type; };
    const Lisible lisibles[] = {
        { std::string ("{\"type\": \"regler\"}\0", 19), "regler" },
        { "{\"type\": \"a\"}\xf0\x9f", "a" },                                // what follows the value is not read
        { std::string ("{\"type\": \"regler\"}\0\xff{[[[", 24), "regler" },
        { "{\"type\": \"caf\xe9\"}", "caf" + fffd },                        // Latin-1
        { "{\"type\": \"\xc3\"}", fffd },                                   // cut short by the quote
        { "{\"type\": \"\xe2\x82\"}", fffd },                               // one U+FFFD for the whole start
        { "{\"type\": \"\xf0\x9f\x8e\"}", fffd },
        { "{\"type\": \"a\xc0\xaf" "b\xed\xa0\x80" "c\xf4\x90\x80\x80\"}",       // overlong, surrogate, above U+10FFFF
          "a" + fffd + fffd + "b" + fffd + fffd + fffd + "c" + fffd + fffd + fffd + fffd },
        { "{\"type\": \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8\"}", juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8") },
    };

    for (const auto& l : lisibles)
        EXPECT_EQ (lire (l.octets)["type"].toString(), l.type) << l.octets;

    // A sequence cut short by the end of the block is not read past it.
    const char coupe[] = { '{', '"', 'a', '"', ':', '1', '}', '\xf0' };
    EXPECT_EQ (lireMessage (juce::MemoryBlock (coupe, sizeof (coupe)))["a"].toString(), "1");

    // Nesting up to the limit still parses; brackets inside strings do not count.
    EXPECT_TRUE (lire (std::string (profondeurMax, '[') + std::string (profondeurMax, ']')).isArray());
    EXPECT_EQ (lire ("{\"type\": \"" + std::string (200, '[') + "\"}")["type"].toString().length(), 200);
    EXPECT_EQ (lire ("{\"type\": \"a\\\"[[\"}")["type"].toString(), "a\"[[");

    // Round trip of what the system writes.
    const auto texte = juce::String::fromUTF8 ("Lead \xc3\xa9\x07");
    EXPECT_EQ (lireMessage (versBloc (creerObjet ({ { "piste", texte } })))["piste"].toString(), texte);
}

// The leader's greeting as a plain socket reads it: 29 bytes, nothing more.
TEST (Messages, BienvenueOctetParOctet)
{
    Chef chef;
    ASSERT_TRUE (chef.beginWaitingForSocket (0, "127.0.0.1"));
    auto prise = essais::connecter (chef.getBoundPort());
    ASSERT_NE (prise, nullptr);

    std::string recu;
    EXPECT_TRUE (essais::attendreQue ([&] { recu += prise->lire (29 - recu.size(), 1); return recu.size() == 29; }));
    EXPECT_EQ (recu, std::string ("\x4D\x4C\x45\x56\x15\x00\x00\x00{\"type\": \"bienvenue\"}", 29));

    essais::pomper (50);
    EXPECT_EQ (prise->lire (1, 50), "");
}

// The member's frames as a plain socket reads them.
TEST (Messages, TramesDuMembreOctetParOctet)
{
    const int base = essais::plageLibre();
    essais::Ecoute ecoute (base);
    ASSERT_TRUE (ecoute.ouverte());

    Membre membre ("Orvane", "plugin", "1.0.0", base);
    membre.logiciel = "Hote d'essai";
    membre.lireParametres = [] { return juce::var (juce::Array<juce::var> { creerObjet ({ { "id", "duree" }, { "pas", 2147483647 } }) }); };
    membre.startThread (juce::Thread::Priority::low);

    auto prise = ecoute.accepter();
    ASSERT_NE (prise, nullptr);

    const auto bonjour = prise->lireTrame();
    ASSERT_TRUE (bonjour.has_value());
    EXPECT_EQ (*bonjour, "{\"type\": \"bonjour\", \"id\": \"" + membre.id.toStdString()
                             + "\", \"plugin\": \"Orvane\", \"role\": \"plugin\", \"version\": \"1.0.0\", \"piste\": \"\", "
                               "\"logiciel\": \"Hote d'essai\", \"parametres\": [{\"id\": \"duree\", \"pas\": 2147483647}]}");
    EXPECT_EQ (membre.id.length(), 32);
    EXPECT_TRUE (membre.id.containsOnly ("0123456789abcdef"));

    membre.definirPiste ("Lead");
    EXPECT_EQ (prise->lire (8 + 34), std::string ("\x4D\x4C\x45\x56\x22\x00\x00\x00", 8) + "{\"type\": \"piste\", \"piste\": \"Lead\"}");

    membre.definirPiste (juce::String::fromUTF8 ("Lead \xc3\xa9"));
    EXPECT_EQ (prise->lire (8 + 37), std::string ("\x4D\x4C\x45\x56\x25\x00\x00\x00", 8) + "{\"type\": \"piste\", \"piste\": \"Lead \xc3\xa9\"}");

    membre.envoyer (creerObjet ({ { "type", "mesures" },
                                  { "entree", std::numeric_limits<double>::infinity() },
                                  { "sec", std::nan ("") },
                                  { "reverbe", -150.0 } }));
    EXPECT_EQ (prise->lireTrame(), std::optional<std::string> ("{\"type\": \"mesures\", \"entree\": null, \"sec\": null, \"reverbe\": -150.0}"));

    // Nothing else: the list has not changed, so no "parametres" follows.
    EXPECT_EQ (prise->lire (1, 600), "");
}

// The deepest payload accepted, read, written again and freed, fits in a small
// part of the smallest stack a message thread has (1 MiB, a Windows main thread).
TEST (Messages, ProfondeurPermiseTientDansPeuDePile)
{
    auto charge = [] (int niveaux) {
        const auto texte = "{\"type\": \"x\", \"v\": " + std::string ((size_t) niveaux - 1, '[') + std::string ((size_t) niveaux - 1, ']') + "}";
        return juce::MemoryBlock (texte.data(), texte.size());
    };

    // Read on a thread of its own, whose stack is measured.
    auto pileA = [&] (int niveaux) {
        const auto bloc = charge (niveaux);
        bool objet = false;
        int longueur = 0;
        const auto pile = essais::pileUtilisee ([&] {
            const auto m = lireMessage (bloc);
            objet = m.isObject();
            longueur = texteJson (m).length();
        });
        EXPECT_TRUE (objet) << niveaux << " levels";
        EXPECT_EQ (longueur, (int) bloc.getSize()) << niveaux << " levels";
        return pile;
    };

    EXPECT_TRUE (lireMessage (charge (profondeurMax + 1)).isVoid());
    const auto pile = pileA (profondeurMax);
    const auto pileDemi = pileA (profondeurMax / 2);
    ASSERT_GT (pile, pileDemi);

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime and frames change what a thread's stack holds: "
                 << pile << " bytes, " << (pile - pileDemi) / (profondeurMax / 2) << " per level";
#endif

    EXPECT_LT (pile, pileLectureMax) << (pile - pileDemi) / (profondeurMax / 2) << " bytes per level";
}
