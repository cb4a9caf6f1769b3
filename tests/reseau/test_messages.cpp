#include <cmath>
#include <cstring>
#include <limits>
#include <string>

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

// Nesting of a parsed value, counted on the value itself.
int profondeurDe (const juce::var& v)
{
    int interieur = 0;

    if (auto* tableau = v.getArray())
    {
        for (const auto& e : *tableau)
            interieur = std::max (interieur, profondeurDe (e));

        return 1 + interieur;
    }

    if (auto* objet = v.getDynamicObject())
    {
        for (const auto& p : objet->getProperties())
            interieur = std::max (interieur, profondeurDe (p.value));

        return 1 + interieur;
    }

    return 0;
}

// The same kinds, values (doubles to the bit), keys in the same order.
bool pareils (const juce::var& a, const juce::var& b)
{
    if (a.isVoid() != b.isVoid() || a.isUndefined() != b.isUndefined() || a.isInt() != b.isInt()
        || a.isInt64() != b.isInt64() || a.isBool() != b.isBool() || a.isDouble() != b.isDouble()
        || a.isString() != b.isString() || a.isArray() != b.isArray() || a.isObject() != b.isObject())
        return false;

    if (a.isDouble())
    {
        const double x = a, y = b;
        return std::memcmp (&x, &y, sizeof (x)) == 0;
    }

    if (auto* ta = a.getArray())
    {
        const auto* tb = b.getArray();

        if (ta->size() != tb->size())
            return false;

        for (int i = 0; i < ta->size(); ++i)
            if (! pareils (ta->getReference (i), tb->getReference (i)))
                return false;

        return true;
    }

    if (auto* oa = a.getDynamicObject())
    {
        const auto& pa = oa->getProperties();
        const auto& pb = b.getDynamicObject()->getProperties();

        if (pa.size() != pb.size())
            return false;

        for (int i = 0; i < pa.size(); ++i)
            if (pa.getName (i) != pb.getName (i) || ! pareils (pa.getValueAt (i), pb.getValueAt (i)))
                return false;

        return true;
    }

    return a.isVoid() || a.isUndefined() || a.toString() == b.toString();
}

// Random texts in and around the grammar JUCE's JSON parser accepts: both
// quote kinds holding each other, every escape, JUCE's ways with numbers
// (the character after a minus sign read as a digit), blanks of every kind,
// trailing commas, nesting about the limit; then a few characters changed.
struct TextesAuHasard
{
    explicit TextesAuHasard (juce::int64 graine) : hasard (graine) {}

    template <size_t n> const char* un (const char* const (&choix)[n]) { return choix[hasard.nextInt ((int) n)]; }

    // One of the choices JUCE accepts, or now and then (in a text with faults) one it refuses.
    template <size_t n, size_t m> const char* un (const char* const (&bons)[n], const char* const (&mauvais)[m])
    {
        return fautes && hasard.nextInt (4) == 0 ? un (mauvais) : un (bons);
    }

    std::string blancs()
    {
        static const char* const tous[] = { "", "", "", " ", "  ", "\t", "\n", "\r\n", "\v", "\f" };
        static const char* const autres[] = { "\xe3\x80\x80", "\xc2\xa0" }; // blanks only where the locale says so
        return un (tous, autres);
    }

    std::string texte()
    {
        static const char* const morceaux[] = {
            "a",       "Lead",    "[",       "]",        "{",
            "}",       ",",       ":",       "\"",       "'",
            "\\\\",    "\\\"",    "\\'",     "\\/",      "\\n",
            "\\a",     "\\b",     "\\t",     "\\x",      "\\u00e9",
            "\\u0022", "\\u0027", "\\u005c", "\xc3\xa9", "\xe2\x82\xac",
            " ",       "-",
        };
        const auto guillemet = hasard.nextBool() ? '"' : '\'';
        std::string s (1, guillemet);

        for (int n = hasard.nextInt (6); --n >= 0;)
        {
            const std::string m = un (morceaux);

            // The quote that would close it, only escaped.
            s += m == std::string (1, guillemet) ? "\\" + m : m;
        }

        return s + guillemet;
    }

    std::string nombre()
    {
        static const char* const nombres[] = {
            "0",   "7",     "-3",        "42",   "2147483647", "2147483648", "-2147483649", "12345678901234",
            "1.5", "-0.25", "1e3",       "2E-2", "1.5e+3",     "007",        "1.",          "- 5",
            "-\"", "-'",    "-[",        "-]",   "-}",         "-,",         "-{",          "--5.0",
            "-.5", "-a",    "-\xc3\xa9", "-\t7",
        };
        static const char* const faux[] = { "1e", "3.e", "1x", "0.1.2", "-nan", "-inf", "-i.", "-n.5", "-\"x" };
        return un (nombres, faux);
    }

    std::string valeur (int niveau, int visee)
    {
        if (niveau < visee)
            return hasard.nextBool() ? tableau (niveau, visee) : objet (niveau, visee);

        switch (hasard.nextInt (8))
        {
            case 0: return tableau (niveau, niveau + 1 + hasard.nextInt (2));
            case 1: return objet (niveau, niveau + 1);
            case 2:
            case 3: return texte();
            case 4:
            case 5: return nombre();
            default: break;
        }

        static const char* const mots[] = { "true", "false", "null" };
        static const char* const faux[] = { "tru", "nul", "falsee", "True" };
        return un (mots, faux);
    }

    // The first element leads on to the depth aimed at; the others stay shallow.
    std::string tableau (int niveau, int visee)
    {
        std::string s = "[" + blancs();

        for (int n = niveau < visee ? 1 + hasard.nextInt (2) : hasard.nextInt (3), i = 0; i < n; ++i)
            s += (i > 0 ? "," + blancs() : "") + valeur (niveau + 1, i == 0 ? visee : 0) + blancs();

        return s + (hasard.nextInt (8) == 0 ? "," : "") + "]";
    }

    std::string objet (int niveau, int visee)
    {
        static const char* const cles[] = { "\"type\"", "\"parametre\"", "\"brut\"",       "\"x\"",
                                            "\"'\"",    "\"\\\"\"",      "\"cl\xc3\xa9\"", "\"a\\u0027\"" };
        static const char* const faux[] = { "\"\"", "'x'", "x" };
        std::string s = "{" + blancs();
        const auto premiere = hasard.nextInt (8); // distinct names: a value's depth is then its text's

        for (int n = niveau < visee ? 1 + hasard.nextInt (2) : hasard.nextInt (3), i = 0; i < n; ++i)
        {
            const auto* nom = fautes && hasard.nextInt (4) == 0 ? un (faux) : cles[(premiere + i) % 8];
            s += (i > 0 ? "," + blancs() : "") + nom + blancs() + ":" + blancs()
                + valeur (niveau + 1, i == 0 ? visee : 0) + blancs();
        }

        return s + (hasard.nextInt (8) == 0 ? "," : "") + "}";
    }

    std::string suivant()
    {
        fautes = hasard.nextInt (3) == 0;

        // Depths about the limit often, shallow ones mostly.
        static const int visees[] = { 1, 2, 3, 5, 10, 40, 254, 255, 256, 257, 258, 300 };
        auto s = blancs()
            + (hasard.nextBool() ? tableau (1, visees[hasard.nextInt (12)]) : objet (1, visees[hasard.nextInt (12)]));

        // Changes only at ASCII characters, so the text stays UTF-8.
        static const char insertions[] = "[]{}\"',:\\- 0e.";

        for (int k = fautes ? hasard.nextInt (4) : 0; --k >= 0 && ! s.empty();)
        {
            const auto i = (size_t) hasard.nextInt ((int) s.size());

            if ((unsigned char) s[i] >= 0x80)
                continue;

            switch (hasard.nextInt (3))
            {
                case 0: s.erase (i, 1); break;
                case 1: s[i] = insertions[hasard.nextInt ((int) sizeof (insertions) - 1)]; break;
                default: s.insert (i, 1, insertions[hasard.nextInt ((int) sizeof (insertions) - 1)]); break;
            }
        }

        static const char* const apres[] = { "]", "}", " [[[[", "\"", "-" };

        if (hasard.nextInt (10) == 0)
            s += un (apres);

        return s;
    }

    juce::Random hasard;
    bool fautes = false;
};

// n arrays nested in one another.
std::string crochets (size_t n) { return std::string (n, '[') + std::string (n, ']'); }

// The depth lireJson gives for a text: trop beyond the limit, refuse for a
// text it does not read.
constexpr int trop = profondeurMax + 1, refuse = -1;
struct CasProfondeur
{
    std::string texte;
    int profondeur;
};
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

    struct Cas
    {
        juce::var valeur;
        const char* attendu;
    };
    const Cas cas[] = {
        { creerObjet ({}), "{}" },
        { juce::Array<juce::var>(), "[]" },
        { juce::Array<juce::var> { 1, 2.5, "a" }, "[1, 2.5, \"a\"]" },
        { creerObjet (
              { { "a", 1 }, { "b", creerObjet ({ { "c", juce::Array<juce::var> { true, false, juce::var() } } }) } }),
          "{\"a\": 1, \"b\": {\"c\": [true, false, null]}}" },
        { juce::String::fromUTF8 ("Lead \xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8"),
          "\"Lead \xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8\"" },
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
        { (double) 0.35f, "0.349999994039536" }, // 15 decimals, not 16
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
        "",
        "pas du json",
        "[1, 2]",
        "\"texte\"",
        "42",
        "{\"type\": ",
        "{\"type\" 1}",
        std::string ("{\"type\": \"regler\"\0}", 20), // the zero byte ends the text
        std::string ("\0{\"type\": \"regler\"}", 20),
        "\xff\xfe",
        std::string (100000, '[') + std::string (100000, ']'), // nesting that would overflow the stack
        std::string (profondeurMax + 1, '[') + std::string (profondeurMax + 1, ']'),
    };

    for (const auto& s : mauvais)
        EXPECT_EQ (lire (s)["type"].toString(), "") << s.substr (0, 40);

    // What JUCE's own reading accepts: text up to a zero byte, and UTF-8 that
    // is not well formed, each bad sequence read as U+FFFD.
    const auto fffd = juce::String::charToString ((juce::juce_wchar) 0xfffd);
    struct Lisible
    {
        std::string octets;
        juce::String type;
    };
    const Lisible lisibles[] = {
        { std::string ("{\"type\": \"regler\"}\0", 19), "regler" },
        { "{\"type\": \"a\"}\xf0\x9f", "a" }, // what follows the value is not read
        { std::string ("{\"type\": \"regler\"}\0\xff{[[[", 24), "regler" },
        { "{\"type\": \"caf\xe9\"}", "caf" + fffd }, // Latin-1
        { "{\"type\": \"\xc3\"}", fffd },            // cut short by the quote
        { "{\"type\": \"\xe2\x82\"}", fffd },        // one U+FFFD for the whole start
        { "{\"type\": \"\xf0\x9f\x8e\"}", fffd },
        { "{\"type\": \"a\xc0\xaf"
          "b\xed\xa0\x80"
          "c\xf4\x90\x80\x80\"}", // overlong, surrogate, above U+10FFFF
          "a" + fffd + fffd + "b" + fffd + fffd + fffd + "c" + fffd + fffd + fffd + fffd },
        { "{\"type\": \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8\"}",
          juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8") },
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

// Texts that a reader knowing only double-quoted strings would misread, at
// depths about the limit and far beyond: what JUCE's grammar nests counts.
TEST (Messages, ProfondeurSelonLaGrammaireDeJuce)
{
    const CasProfondeur cas[] = {
        { "{\"a\": '\"', \"b\": " + crochets (255) + "}", 256 },
        { "{\"a\": '\"', \"b\": " + crochets (256) + "}", trop },
        { "{\"a\": '\"', \"b\": " + crochets (100000) + "}", trop },
        { "['\\'\"', " + crochets (255) + "]", 256 },
        { "['\\'\"', " + crochets (256) + "]", trop },
        { "[\"'\", " + crochets (255) + ", '\"']", 256 },
        { "[\"'\", " + crochets (256) + ", '\"']", trop },
        { "['\\\\', \"\\\\\", '[', \"]]]\", " + crochets (255) + "]", 256 },
        { "['\\\\', \"\\\\\", '[', \"]]]\", " + crochets (100000) + "]", trop },
        { "[-\", " + crochets (255) + "]", 256 }, // a minus sign takes the quote for a digit
        { "[-\", " + crochets (256) + "]", trop },
        { "[-', " + crochets (100000) + "]", trop },
        { "[-[]", 1 }, // and a bracket too
        { "{\"a\": -}}", 1 },
        { "[1, 2,]", 1 }, // a trailing comma is accepted
        { "{\"a\": [[]],}", 3 },
        { "[\"" + std::string (1000, '[') + "\"]", 1 },
        { "['" + std::string (1000, '{') + "']", 1 },
        { "[1] " + crochets (100000), 1 }, // never read after the outer value
        { std::string (100000, '['), trop },
        { "['\\u0027" + std::string (1000, '[') + "']", 1 },
        { "[-", refuse }, // JUCE's own reading would go past the end here
        { "[- \t", refuse },
        { "{'a': 1}", refuse }, // names only in double quotes
        { "{\"\": 1}", refuse },
        { "[,]", refuse },
        { "['a\"]", refuse }, // each quote closed only by itself
        { "[\"a']", refuse },
    };

    for (const auto& c : cas)
    {
        int profondeur = -2;
        const auto v = lireJson (juce::String::fromUTF8 (c.texte.data(), (int) c.texte.size()), &profondeur);
        EXPECT_EQ (profondeur, c.profondeur) << c.texte.substr (0, 60);
        EXPECT_EQ (v.isVoid(), c.profondeur == refuse || c.profondeur == trop) << c.texte.substr (0, 60);
    }

    // Read through the payload path as well, on a thread of its own: no
    // nesting reaches the stack.
    const std::string profond = "{\"type\": \"regler\", \"a\": '\"', \"b\": " + crochets (100000) + "}";
    bool vide = false;
    const auto pile = essais::pileUtilisee (
        [&] { vide = lireMessage (juce::MemoryBlock (profond.data(), profond.size())).isVoid(); }, (size_t) 1 << 20);
    EXPECT_TRUE (vide);
    EXPECT_GT (pile, 0u);
#if ! (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
    // A sanitizer's runtime and frames change what a thread's stack holds.
    EXPECT_LT (pile, pileLectureMax);
#endif
}

// Texts the fuzz never draws (a name given twice, numbers past 64 bits or a
// double's range, escapes of a surrogate or of a zero, words JUCE does not
// know), read as JUCE reads them; the depth is the deepest level read, a
// replaced value's included.
TEST (Messages, LectureHorsDuFuzz)
{
    const CasProfondeur cas[] = {
        { "{\"a\": 1, \"b\": 2, \"a\": 3}", 1 }, // the first place, the last value
        { "{\"type\": \"x\", \"brut\": 2, \"type\": [1]}", 2 },
        { "{\"a\": [[[]]], \"a\": 1}", 4 },
        { "{\"a\": " + crochets (255) + ", \"a\": 1}", 256 },
        { "{\"a\": " + crochets (256) + ", \"a\": 1}", trop }, // refused though what remains is shallow
        { "[2147483647, -2147483647, 2147483648, -2147483648, 9223372036854775807]", 1 },
        { "[00012, -0, - 7]", 1 },
        { "[1e308, 1e400, -1e400, 1e-400, 4.9e-324, -0.0, 0.0, 1.7976931348623157e308]", 1 },
        { "[\"\\ud83c\\udfb8\", \"\\ud83c\", \"\\udfb8x\", \"\\u00E9\\u20ac\"]", 1 },
        { "[\"a\\u0000b\"]", refuse },
        { "[\"\\u12\"]", refuse },
        { "[NaN]", refuse },
        { "[nan]", refuse },
        { "[Infinity]", refuse },
        { "[-Infinity]", refuse },
        { "[truex]", refuse },
        { "{\"a\": 1 \"b\": 2}", refuse },
        { "{\"a\": 1,, \"b\": 2}", refuse },
        { "[1 2]", refuse },
        { "[1,,2]", refuse },
        { "{\"a\"}", refuse },
        { "{\"a\": }", refuse },
        { "{", refuse },
        { "[", refuse },
        { " \t\n", refuse },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.texte.substr (0, 60));
        const auto texte = juce::String::fromUTF8 (c.texte.data(), (int) c.texte.size());
        int profondeur = -2;
        const auto lu = lireJson (texte, &profondeur);
        EXPECT_EQ (profondeur, c.profondeur);

        juce::var attendu;
        const bool juceLit = juce::JSON::parse (texte, attendu).wasOk() && ! attendu.isVoid();
        EXPECT_EQ (juceLit, c.profondeur != refuse);

        if (c.profondeur == refuse || c.profondeur == trop)
            EXPECT_TRUE (lu.isVoid());
        else
            EXPECT_TRUE (pareils (lu, attendu)) << texteJson (lu) << " / " << texteJson (attendu);
    }

    // Integers past 64 bits wrap as in JUCE's parser, whose own arithmetic
    // overflows there (undefined behaviour, which the sanitizer build stops
    // at): the values it gives in a release build, pinned.
    const std::pair<const char*, const char*> auDela[] = {
        { "[9223372036854775808]", "[-9223372036854775808]" },
        { "[99999999999999999999]", "[7766279631452241919]" },
        { "[-99999999999999999999]", "[-7766279631452241919]" },
    };
    for (const auto& [texte, attendu] : auDela)
    {
        int profondeur = -2;
        EXPECT_EQ (texteJson (lireJson (texte, &profondeur)), juce::String (attendu));
        EXPECT_EQ (profondeur, 1);
    }
}

// A seeded fuzz against JUCE's own parser: every text the reader accepts JUCE
// reads to the same value, whose depth counted on the value is the one the
// reader gives; every text JUCE refuses, the reader refuses; JUCE's values
// deeper than the limit are refused.
TEST (Messages, FuzzDeLaLectureContreJuce)
{
    TextesAuHasard textes (20261216);
    int acceptes = 0, refuses = 0, tropProfonds = 0, comparesAuBord = 0;

    // The sanitizer builds read the same texts, fewer of them: JUCE's own
    // parser, instrumented, takes minutes over the whole set.
    const int tours = 6000 / (essais::lenteur * essais::lenteur);

    for (int tour = 0; tour < tours; ++tour)
    {
        const auto octets = textes.suivant();
        const auto texte = juce::String::fromUTF8 (octets.data(), (int) octets.size());
        SCOPED_TRACE (octets.substr (0, 200));
        int profondeur = -2;
        const auto lu = lireJson (texte, &profondeur);

        // A minus sign followed by blanks to the end can make JUCE's parser
        // read past the text: it is not asked then.
        if (texte.trimEnd().endsWithChar ('-'))
            continue;

        juce::var attendu;
        const bool juceLit = juce::JSON::parse (texte, attendu).wasOk() && ! attendu.isVoid();

        if (! juceLit)
        {
            EXPECT_TRUE (lu.isVoid());
            EXPECT_TRUE (profondeur == -1 || profondeur == profondeurMax + 1) << profondeur;
            ++refuses;
            continue;
        }

        const auto compte = profondeurDe (attendu);

        if (compte > profondeurMax)
        {
            EXPECT_TRUE (lu.isVoid());
            EXPECT_EQ (profondeur, profondeurMax + 1);
            ++tropProfonds;
            continue;
        }

        EXPECT_EQ (profondeur, compte);
        EXPECT_TRUE (pareils (lu, attendu)) << texteJson (lu) << " / " << texteJson (attendu);
        ++acceptes;
        comparesAuBord += compte >= profondeurMax - 2;
    }

    // Each outcome came up, at the limit too.
    EXPECT_GT (acceptes, tours / 6);
    EXPECT_GT (refuses, tours / 12);
    EXPECT_GT (tropProfonds, tours / 120);
    EXPECT_GT (comparesAuBord, tours / 120);
}

// The leader's greeting as a plain socket reads it: 29 bytes, nothing more.
TEST (Messages, BienvenueOctetParOctet)
{
    Chef chef;
    ASSERT_TRUE (chef.beginWaitingForSocket (0, "127.0.0.1"));
    auto prise = essais::connecter (chef.getBoundPort());
    ASSERT_NE (prise, nullptr);

    std::string recu;
    EXPECT_TRUE (essais::attendreQue (
        [&]
        {
            recu += prise->lire (29 - recu.size(), 1);
            return recu.size() == 29;
        }));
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
    membre.lireParametres = [] {
        return juce::var (juce::Array<juce::var> { creerObjet ({ { "id", "duree" }, { "pas", 2147483647 } }) });
    };
    membre.startThread (juce::Thread::Priority::low);

    auto prise = ecoute.accepter();
    ASSERT_NE (prise, nullptr);

    const auto bonjour = prise->lireTrame();
    ASSERT_TRUE (bonjour.has_value());
    EXPECT_EQ (*bonjour,
               "{\"type\": \"bonjour\", \"id\": \"" + membre.id.toStdString()
                   + "\", \"plugin\": \"Orvane\", \"role\": \"plugin\", \"version\": \"1.0.0\", \"piste\": \"\", "
                     "\"logiciel\": \"Hote d'essai\", \"parametres\": [{\"id\": \"duree\", \"pas\": 2147483647}]}");
    EXPECT_EQ (membre.id.length(), 32);
    EXPECT_TRUE (membre.id.containsOnly ("0123456789abcdef"));

    membre.definirPiste ("Lead");
    EXPECT_EQ (prise->lire (8 + 34),
               std::string ("\x4D\x4C\x45\x56\x22\x00\x00\x00", 8) + "{\"type\": \"piste\", \"piste\": \"Lead\"}");

    membre.definirPiste (juce::String::fromUTF8 ("Lead \xc3\xa9"));
    EXPECT_EQ (prise->lire (8 + 37),
               std::string ("\x4D\x4C\x45\x56\x25\x00\x00\x00", 8)
                   + "{\"type\": \"piste\", \"piste\": \"Lead \xc3\xa9\"}");

    membre.envoyer (creerObjet ({ { "type", "mesures" },
                                  { "entree", std::numeric_limits<double>::infinity() },
                                  { "sec", std::nan ("") },
                                  { "reverbe", -150.0 } }));
    EXPECT_EQ (
        prise->lireTrame(),
        std::optional<std::string> ("{\"type\": \"mesures\", \"entree\": null, \"sec\": null, \"reverbe\": -150.0}"));

    // Nothing else: the list has not changed, so no "parametres" follows.
    EXPECT_EQ (prise->lire (1, 600), "");
}

// The deepest payload accepted, read, written again and freed, fits in a small
// part of the smallest stack a message thread has (1 MiB, a Windows main thread).
TEST (Messages, ProfondeurPermiseTientDansPeuDePile)
{
    auto charge = [] (int niveaux)
    {
        const auto texte = "{\"type\": \"x\", \"v\": " + std::string ((size_t) niveaux - 1, '[')
            + std::string ((size_t) niveaux - 1, ']') + "}";
        return juce::MemoryBlock (texte.data(), texte.size());
    };

    // Read on a thread of its own, whose stack is measured.
    auto pileA = [&] (int niveaux)
    {
        const auto bloc = charge (niveaux);
        bool objet = false;
        int longueur = 0;
        const auto pile = essais::pileUtilisee (
            [&]
            {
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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime and frames change what a thread's stack holds: " << pile << " bytes, "
                 << (pile - pileDemi) / (profondeurMax / 2) << " per level";
#endif

    EXPECT_LT (pile, pileLectureMax) << (pile - pileDemi) / (profondeurMax / 2) << " bytes per level";
}
