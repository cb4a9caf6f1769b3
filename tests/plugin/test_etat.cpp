#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>

#include "plugin/ReverbeProcessor.h"
#include "plugin/TexteEtat.h"
#include "tests/commun/Reglage.h"

using essais::regler;

namespace
{
float brut (ReverbeProcessor& p, const char* id) { return p.arbre.getRawParameterValue (id)->load(); }

// A block as the processor's XML wrapper writes it, with any length field.
juce::MemoryBlock bloc (const juce::String& texte, int longueur)
{
    juce::MemoryOutputStream m;
    m.writeInt (0x21324356);
    m.writeInt (longueur);
    m << texte;
    m.writeByte (0);
    return m.getMemoryBlock();
}

juce::MemoryBlock bloc (const juce::String& texte) { return bloc (texte, (int) texte.getNumBytesAsUTF8()); }

// `interieur` goes inside the root, after the three PARAMs.
juce::String xml (const juce::String& racine, const juce::String& valeurDuree, const juce::String& interieur = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + racine
        + "><PARAM id=\"type\" value=\"2.0\"/><PARAM id=\"duree\" value=\"" + valeurDuree
        + "\"/><PARAM id=\"mix\" value=\"60.0\"/>" + interieur + "</" + racine + ">";
}

// Elements nested `niveaux` deep.
juce::String imbrication (int niveaux)
{
    return juce::String::repeatedString ("<x>", niveaux) + juce::String::repeatedString ("</x>", niveaux);
}

// The XML text of a saved block.
juce::String texteDe (const juce::MemoryBlock& m)
{
    return juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (m.getData()) + 8), m.getSize() - 9);
}

juce::MemoryBlock sauver (ReverbeProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

// The text is a plain finite number, and nothing else.
bool nombreFini (const juce::String& texte, double& valeur)
{
    const auto utf8 = texte.toStdString();
    const auto [fin, erreur] = std::from_chars (utf8.data(), utf8.data() + utf8.size(), valeur);
    return erreur == std::errc() && fin == utf8.data() + utf8.size() && std::isfinite (valeur);
}

// The ids in the order a fresh instance saves them (made once; call it first
// on the test's own thread).
const juce::StringArray& ordreSauve()
{
    static const auto ordre = []
    {
        ReverbeProcessor frais;
        const auto m = sauver (frais);
        juce::StringArray ids;
        const auto xml = juce::AudioProcessor::getXmlFromBinary (m.getData(), (int) m.getSize());
        for (const auto* e : xml->getChildIterator())
            ids.add (e->getStringAttribute ("id"));
        return ids;
    }();
    return ordre;
}

// What is wrong with the state `a` saves, or "" when nothing: it must be a
// normal save of the values `a` holds (the root alone, then one PARAM per
// parameter in a fresh instance's order, each with only its id and its held
// value, finite, in range and on the step), and restored into `b` it must
// give `b` the same eleven values.
std::string defautEtatSauve (ReverbeProcessor& a, ReverbeProcessor& b)
{
    const auto& ordre = ordreSauve();
    const auto m = sauver (a);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (m.getData(), (int) m.getSize());
    const auto texte = texteDe (m).toStdString();
    if (xml == nullptr || xml->getTagName() != "ORVANE" || xml->getNumAttributes() != 0)
        return "racine: " + texte;
    if (xml->getNumChildElements() != (int) idsParametres.size() || ordre.size() != (int) idsParametres.size())
        return "nombre d'elements: " + texte;
    for (int i = 0; i < ordre.size(); ++i)
    {
        const auto* e = xml->getChildElement (i);
        const auto id = ordre[i];
        double v = 0.0;
        if (! e->hasTagName ("PARAM") || e->getNumAttributes() != 2 || e->getAttributeName (0) != "id"
            || e->getAttributeName (1) != "value" || e->getAttributeValue (0) != id
            || ! nombreFini (e->getAttributeValue (1), v))
            return "element " + std::to_string (i) + ": " + texte;
        const auto* r = a.arbre.getParameter (id);
        const auto& plage = r->getNormalisableRange();
        if (v < plage.start || v > plage.end
            || std::abs (plage.snapToLegalValue ((float) v) - v) > 1e-4 * (plage.end - plage.start)
            || (float) v != r->convertFrom0to1 (r->getValue()))
            return id.toStdString() + " sauve " + std::to_string (v) + ", tenu "
                + std::to_string (r->convertFrom0to1 (r->getValue()));
    }
    b.setStateInformation (m.getData(), (int) m.getSize());
    for (const auto* id : idsParametres)
        if (brut (b, id) != brut (a, id))
            return std::string (id) + " rouvert " + std::to_string (brut (b, id)) + ", tenu "
                + std::to_string (brut (a, id)) + ": " + texte;
    return {};
}

// Runs `f` on a thread with the stack a host's worker thread may have.
void surPetitePile (std::function<void()> f)
{
    struct Fil : juce::Thread
    {
        std::function<void()> travail;
        explicit Fil (std::function<void()> t) : juce::Thread ("petite pile", 256 * 1024), travail (std::move (t)) {}
        void run() override { travail(); }
    } fil (std::move (f));
    ASSERT_TRUE (fil.startThread());
    ASSERT_TRUE (fil.waitForThreadToExit (120000));
}

// A restored "duree" of 4 with "type" and "mix" from the block, or, for an
// ignored block, the instance's own 1.2 s and default type.
void verifierRestauration (const juce::MemoryBlock& donnees, bool restaure, const std::string& nom,
                           bool petitePile = false)
{
    ReverbeProcessor p;
    regler (p, "duree", 1.2f);
    const auto restaurer = [&] { p.setStateInformation (donnees.getData(), (int) donnees.getSize()); };
    if (petitePile)
        surPetitePile (restaurer);
    else
        restaurer();
    EXPECT_FLOAT_EQ (brut (p, "duree"), restaure ? 4.0f : 1.2f) << nom;
    EXPECT_FLOAT_EQ (brut (p, "type"), restaure ? 2.0f : 1.0f) << nom;
    EXPECT_FLOAT_EQ (brut (p, "mix"), restaure ? 60.0f : 25.0f) << nom;
}
} // namespace

TEST (Etat, FormatDuBloc)
{
    ReverbeProcessor p;
    const auto m = sauver (p);
    ASSERT_GT (m.getSize(), 9u);
    const auto* o = static_cast<const juce::uint8*> (m.getData());
    EXPECT_EQ (o[0], 0x56);
    EXPECT_EQ (o[1], 0x43);
    EXPECT_EQ (o[2], 0x32);
    EXPECT_EQ (o[3], 0x21);
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (o + 4), m.getSize() - 9);
    EXPECT_EQ (o[m.getSize() - 1], 0);

    const auto texte = texteDe (m);
    EXPECT_TRUE (texte.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ORVANE>")) << texte;
    EXPECT_FALSE (texte.containsAnyOf ("\r\n"));
    for (const auto* id : idsParametres)
        EXPECT_TRUE (texte.contains ("id=\"" + juce::String (id) + "\"")) << id;
}

TEST (Etat, SauverPuisRestaurer)
{
    ReverbeProcessor a;
    const std::pair<const char*, float> valeurs[] = {
        { "type", 2.0f },     { "duree", 3.5f },     { "predelai", 42.5f }, { "synchro", 3.0f },
        { "taille", 80.0f },  { "aigus", 12000.0f }, { "graves", 90.0f },   { "largeur", 60.0f },
        { "ducking", 30.0f }, { "mix", 45.0f },      { "toutwet", 1.0f },
    };
    for (const auto& [id, v] : valeurs)
        regler (a, id, v);

    const auto m = sauver (a);
    ReverbeProcessor b;
    b.setStateInformation (m.getData(), (int) m.getSize());
    for (const auto* id : idsParametres)
        EXPECT_EQ (brut (b, id), brut (a, id)) << id;
}

TEST (Etat, BlocsRefuses)
{
    struct Cas
    {
        const char* nom;
        juce::MemoryBlock donnees;
    };
    auto autreMagie = bloc (xml ("ORVANE", "4.0"));
    static_cast<char*> (autreMagie.getData())[0] = 'X';
    const Cas table[] = {
        { "vide", {} },
        { "8 octets", juce::MemoryBlock (bloc (xml ("ORVANE", "4.0")).getData(), 8) },
        { "autre magie", autreMagie },
        { "longueur 0", bloc (xml ("ORVANE", "4.0"), 0) },
        { "longueur negative", bloc (xml ("ORVANE", "4.0"), -5) },
        { "pas du XML", bloc ("ceci n'est pas du XML") },
        { "autre racine", bloc (xml ("AUTRE", "4.0")) },
        // Nested deeply enough to exhaust the stack of a recursive parser.
        { "imbrication profonde", bloc ("<ORVANE>" + imbrication (100000) + "</ORVANE>") },
    };
    for (const auto& c : table)
    {
        ReverbeProcessor p;
        regler (p, "duree", 1.2f);
        p.setStateInformation (c.donnees.getData(), (int) c.donnees.getSize());
        EXPECT_FLOAT_EQ (brut (p, "duree"), 1.2f) << c.nom;
        EXPECT_FLOAT_EQ (brut (p, "type"), 1.0f) << c.nom;
    }
}

TEST (Etat, RacineSansCasseEtTexteTronque)
{
    for (const auto& donnees : { bloc (xml ("orvane", "4.0")), bloc (xml ("ORVANE", "4.0"), 100000) })
    {
        ReverbeProcessor p;
        p.setStateInformation (donnees.getData(), (int) donnees.getSize());
        EXPECT_FLOAT_EQ (brut (p, "duree"), 4.0f);
        EXPECT_FLOAT_EQ (brut (p, "type"), 2.0f);
        EXPECT_FLOAT_EQ (brut (p, "mix"), 60.0f);
    }
}

// A value that is not a finite number keeps that parameter as it was; the
// rest of the state still applies.
TEST (Etat, ValeurNonFinieIgnoree)
{
    for (const auto* mauvais : { "nan", "inf", "-inf", "abc", "", "4.0abc" })
    {
        ReverbeProcessor p;
        regler (p, "duree", 1.2f);
        const auto donnees = bloc (xml ("ORVANE", mauvais));
        p.setStateInformation (donnees.getData(), (int) donnees.getSize());
        EXPECT_FLOAT_EQ (brut (p, "duree"), 1.2f) << mauvais;
        EXPECT_FLOAT_EQ (brut (p, "type"), 2.0f) << mauvais;
        EXPECT_FLOAT_EQ (brut (p, "mix"), 60.0f) << mauvais;
    }
}

// Whatever a restored block held beside or in place of a normal state, the
// state saved next is a normal one made from the values the parameters took,
// and it reopens with those values. Each block is a real state with one
// change, restored over that state as a host reopening its project would.
TEST (Etat, SauveApresBlocAbimeOuPartiel)
{
    ReverbeProcessor source;
    const std::pair<const char*, float> valeurs[] = {
        { "type", 3.0f },    { "duree", 4.2f },     { "predelai", 33.3f }, { "synchro", 2.0f },
        { "taille", 70.0f }, { "aigus", 20000.0f }, { "graves", 80.0f },   { "largeur", 40.0f },
        { "ducking", 0.0f }, { "mix", 55.0f },      { "toutwet", 1.0f },
    };
    for (const auto& [id, v] : valeurs)
        regler (source, id, v);
    const auto reel = sauver (source);
    const auto texteReel = texteDe (reel);
    const auto element = [&] (const juce::String& id)
    {
        const auto debut = texteReel.indexOf ("<PARAM id=\"" + id + "\"");
        return texteReel.substring (debut, texteReel.indexOf (debut, "/>") + 2);
    };

    struct Cas
    {
        const char* nom;
        juce::String ancien, nouveau; // the text replaced; all of it when `ancien` is empty
        const char* id;               // a parameter the change concerns, and the value it then holds
        float tenu;
    };
    const Cas table[] = {
        { "valeur vide puis 90", element ("mix"), "<PARAM id=\"mix\" value=\"\" value=\"90.0\"/>", "mix", 55.0f },
        { "id double", element ("mix"), "<PARAM id=\"mix\" id=\"duree\" value=\"60.0\"/>", "mix", 60.0f },
        { "valeur puis nan", element ("mix"), "<PARAM id=\"mix\" value=\"40.0\" value=\"nan\"/>", "mix", 40.0f },
        { "element et attribut etrangers", element ("mix"),
          "<PARAM id=\"mix\" value=\"40.0\" unit=\"x\"/><EXTRA a=\"1\"><PARAM id=\"taille\" value=\"5.0\"/></EXTRA>",
          "mix", 40.0f },
        { "attribut a la racine", "<ORVANE>", "<ORVANE version=\"2\">", "mix", 55.0f },
        { "deux PARAM pour un id", element ("mix"), element ("mix") + "<PARAM id=\"mix\" value=\"70.0\"/>", "mix",
          70.0f },
        { "choix a 3.5", element ("type"), "<PARAM id=\"type\" value=\"3.5\"/>", "type", 3.0f },
        { "choix a 1.4", element ("type"), "<PARAM id=\"type\" value=\"1.4\"/>", "type", 1.0f },
        { "au-dela de la plage", element ("aigus"), "<PARAM id=\"aigus\" value=\"30000.0\"/>", "aigus", 20000.0f },
        { "en deca de la plage", element ("ducking"), "<PARAM id=\"ducking\" value=\"-5.0\"/>", "ducking", 0.0f },
        { "hors du pas", element ("duree"), "<PARAM id=\"duree\" value=\"4.2001\"/>", "duree", 4.2f },
        { "PARAM manquants", element ("aigus") + element ("ducking"), "", "aigus", 9000.0f },
        { "PARAM manquant a sa valeur par defaut", element ("ducking"), "", "ducking", 0.0f },
        { "etat ancien de trois PARAM", "", xml ("ORVANE", "4.0"), "mix", 60.0f },
        { "PARAM sans valeur", element ("mix"), "<PARAM id=\"mix\"/>", "mix", 25.0f },
        { "id inconnu", element ("mix"), element ("mix") + "<PARAM id=\"volume\" value=\"3.0\"/>", "mix", 55.0f },
    };
    for (const auto& c : table)
    {
        const auto texte = c.ancien.isEmpty() ? c.nouveau : texteReel.replace (c.ancien, c.nouveau);
        ASSERT_NE (texte, texteReel) << c.nom;
        ReverbeProcessor a, b;
        a.setStateInformation (reel.getData(), (int) reel.getSize());
        const auto donnees = bloc (texte);
        a.setStateInformation (donnees.getData(), (int) donnees.getSize());
        EXPECT_FLOAT_EQ (brut (a, c.id), c.tenu) << c.nom;
        EXPECT_EQ (defautEtatSauve (a, b), "") << c.nom;
    }
}

// A normal save's bytes: those of a fresh instance, and a saved state comes
// back byte for byte after a restore, into a fresh instance or over others.
TEST (Etat, OctetsDUneSauvegardeNormale)
{
    ReverbeProcessor frais;
    EXPECT_EQ (texteDe (sauver (frais)),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ORVANE>"
               "<PARAM id=\"aigus\" value=\"9000.0\"/>"
               "<PARAM id=\"ducking\" value=\"0.0\"/>"
               "<PARAM id=\"duree\" value=\"1.799999952316284\"/>"
               "<PARAM id=\"graves\" value=\"200.0\"/>"
               "<PARAM id=\"largeur\" value=\"100.0\"/>"
               "<PARAM id=\"mix\" value=\"25.0\"/>"
               "<PARAM id=\"predelai\" value=\"20.0\"/>"
               "<PARAM id=\"synchro\" value=\"0.0\"/>"
               "<PARAM id=\"taille\" value=\"50.0\"/>"
               "<PARAM id=\"toutwet\" value=\"0.0\"/>"
               "<PARAM id=\"type\" value=\"1.0\"/>"
               "</ORVANE>");

    ReverbeProcessor a;
    const std::pair<const char*, float> valeurs[] = {
        { "type", 0.0f },    { "duree", 0.37f },   { "predelai", 7.3f }, { "synchro", 5.0f },
        { "taille", 3.0f },  { "aigus", 1234.0f }, { "graves", 999.0f }, { "largeur", 61.0f },
        { "ducking", 9.0f }, { "mix", 100.0f },    { "toutwet", 0.0f },
    };
    for (const auto& [id, v] : valeurs)
        regler (a, id, v);
    const auto m = sauver (a);
    EXPECT_EQ (texteDe (m),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ORVANE>"
               "<PARAM id=\"aigus\" value=\"1234.0\"/>"
               "<PARAM id=\"ducking\" value=\"9.0\"/>"
               "<PARAM id=\"duree\" value=\"0.3700000047683716\"/>"
               "<PARAM id=\"graves\" value=\"999.0\"/>"
               "<PARAM id=\"largeur\" value=\"61.0\"/>"
               "<PARAM id=\"mix\" value=\"100.0\"/>"
               "<PARAM id=\"predelai\" value=\"7.300000190734863\"/>"
               "<PARAM id=\"synchro\" value=\"5.0\"/>"
               "<PARAM id=\"taille\" value=\"3.0\"/>"
               "<PARAM id=\"toutwet\" value=\"0.0\"/>"
               "<PARAM id=\"type\" value=\"0.0\"/>"
               "</ORVANE>");
    ReverbeProcessor b, c;
    regler (c, "duree", 9.0f);
    regler (c, "type", 2.0f);
    for (auto* p : { &b, &c })
    {
        p->setStateInformation (m.getData(), (int) m.getSize());
        EXPECT_EQ (sauver (*p), m);
    }
    regler (a, "mix", 12.0f);
    regler (c, "mix", 12.0f);
    EXPECT_EQ (sauver (c), sauver (a));
}

// The parser expands entities declared in a DOCTYPE without limit: a block
// with any declaration or entity the processor never writes is ignored
// before it is parsed. The predefined entities and character references
// read as usual.
TEST (Etat, EntitesEtDeclarations)
{
    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const juce::String corps = "<ORVANE><PARAM id=\"type\" value=\"2.0\"/><PARAM id=\"duree\" value=\"4.0\"/>"
                               "<PARAM id=\"mix\" value=\"60.0\"/></ORVANE>";
    struct Cas
    {
        const char* nom;
        juce::String texte;
        bool restaure;
    };
    const Cas table[] = {
        { "entite recursive",
          declaration + "<!DOCTYPE ORVANE [<!ENTITY a \"x&a;\">]><ORVANE><PARAM id=\"mix\" value=\"&a;\"/></ORVANE>",
          false },
        { "entite interne",
          declaration + "<!DOCTYPE ORVANE [<!ENTITY q \"4.0\">]>"
              + xml ("ORVANE", "&q;").fromFirstOccurrenceOf ("?> ", false, false),
          false },
        { "DOCTYPE seul", declaration + "<!DOCTYPE ORVANE>" + corps, false },
        { "reference externe", declaration + "<!DOCTYPE ORVANE SYSTEM \"/etc/passwd\">" + corps, false },
        { "declaration dans la racine", xml ("ORVANE", "4.0", "<!ENTITY a \"b\">"), false },
        { "entite non declaree", xml ("ORVANE", "&a;"), false },
        { "entite dans le texte", xml ("ORVANE", "4.0", "&a;"), false },
        { "entite sans fin", xml ("ORVANE", "4.0", "&amp"), false },
        { "reference au caractere 0", xml ("ORVANE", "4.0&#0;"), false },
        { "reference hors Unicode", xml ("ORVANE", "4.0&#x110000;"), false },
        { "reference a une demi-paire", xml ("ORVANE", "4.0&#xD800;"), false },
        { "reference sans chiffre", xml ("ORVANE", "4.0&#;"), false },
        { "reference non numerique", xml ("ORVANE", "4.0&#1a;"), false },
        { "codage autre qu'UTF", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?> " + corps, false },
        { "entites predefinies", xml ("ORVANE", "4.0", "<y a=\"&amp;&lt;&gt;&quot;&apos;\">&amp;&lt;</y>"), true },
        { "reference decimale", xml ("ORVANE", "&#52;.0"), true },
        { "reference hexadecimale", xml ("ORVANE", "&#x34;.&#x30;"), true },
        { "entite dans un commentaire", xml ("ORVANE", "4.0", "<!-- &a; <!DOCTYPE -->"), true },
    };
    for (const auto& c : table)
        verifierRestauration (bloc (c.texte), c.restaure, c.nom);

    // Not valid UTF-8: not a text the processor wrote.
    auto invalide = bloc (xml ("ORVANE", "4.0", "<y a=\"##\"/>"));
    auto* octets = static_cast<char*> (invalide.getData());
    const auto k = juce::String (octets + 8).indexOf ("##");
    octets[8 + k] = (char) 0xC3;
    octets[8 + k + 1] = (char) 0x28;
    verifierRestauration (invalide, false, "UTF-8 invalide");
}

// Only real nesting counts: open minus close tags, with comments, CDATA,
// processing instructions and attribute values skipped. Run on a 256 KiB
// stack, the deepest accepted state restores and a deeper one is ignored.
TEST (Etat, ProfondeurReelle)
{
    const auto niveauxLibres = profondeurEtatMax - 1; // under the root
    struct Cas
    {
        std::string nom;
        juce::String texte;
        bool restaure;
    };
    const Cas table[] = {
        { "mille elements a plat", xml ("ORVANE", "4.0", juce::String::repeatedString ("<x a=\"1\"/>", 1000)), true },
        { "commentaire de 1001 <", xml ("ORVANE", "4.0", "<!--" + juce::String::repeatedString ("<x>", 1001) + "-->"),
          true },
        { "CDATA de 2000 <", xml ("ORVANE", "4.0", "<![CDATA[" + juce::String::repeatedString ("<x>", 2000) + "]]>"),
          true },
        { "instruction de 2000 <", xml ("ORVANE", "4.0", "<?p " + juce::String::repeatedString ("<x>", 2000) + "?>"),
          true },
        { "valeur de 2000 <", xml ("ORVANE", "4.0", "<y a=\"" + juce::String::repeatedString ("<x>", 2000) + "\"/>"),
          true },
        { "profondeur maximale", xml ("ORVANE", "4.0", imbrication (niveauxLibres)), true },
        { "un niveau de trop", xml ("ORVANE", "4.0", imbrication (niveauxLibres + 1)), false },
        { "990 niveaux", xml ("ORVANE", "4.0", imbrication (989)), false },
        { "balises non refermees", xml ("ORVANE", "4.0", juce::String::repeatedString ("<x>", 10)), false },
        { "fermeture sans ouverture", "</x>" + xml ("ORVANE", "4.0"), false },
        { "commentaire non ferme", xml ("ORVANE", "4.0", "<!-- <x>"), false },
        { "valeur non fermee", xml ("ORVANE", "4.0", "<y a=\"1/>"), false },
    };
    for (const auto& c : table)
        verifierRestauration (bloc (c.texte), c.restaure, c.nom, true);
}

// A block is read only within bounds on its size and its element and
// attribute counts, so that none takes long to restore; at each bound it
// restores, one past it it is ignored.
TEST (Etat, Bornes)
{
    // The root and three PARAMs, then `n` more elements.
    const auto elements = [] (int n) { return xml ("ORVANE", "4.0", juce::String::repeatedString ("<x/>", n)); };
    const auto attributs = [] (int n)
    {
        juce::MemoryOutputStream y; // a juce::String would copy itself at each append
        y << "<y";
        for (int a = 0; a < n; ++a)
            y << " a" << a << "=\"" << a << "\"";
        return xml ("ORVANE", "4.0", y.toString() + "/>");
    };
    // A block of `taille` bytes in all, padded with a comment.
    const auto taille = [] (int octets)
    {
        const auto court = xml ("ORVANE", "4.0", "<!---->");
        const auto remplissage = octets - 9 - (int) court.getNumBytesAsUTF8();
        return xml ("ORVANE", "4.0", "<!--" + juce::String::repeatedString ("x", remplissage) + "-->");
    };
    struct Cas
    {
        std::string nom;
        juce::String texte;
        bool restaure;
    };
    const Cas table[] = {
        { "elements jusqu'a la borne", elements (elementsEtatMax - 4), true },
        { "un element de trop", elements (elementsEtatMax - 3), false },
        { "vingt mille elements a plat", elements (20000), false },
        { "attributs jusqu'a la borne", attributs (attributsElementMax), true },
        { "un attribut de trop", attributs (attributsElementMax + 1), false },
        { "cent mille attributs", attributs (100000), false },
        { "taille maximale", taille (tailleEtatMax), true },
        { "un octet de trop", taille (tailleEtatMax + 1), false },
    };
    ASSERT_EQ (bloc (taille (tailleEtatMax)).getSize(), (size_t) tailleEtatMax);
    for (const auto& c : table)
        verifierRestauration (bloc (c.texte), c.restaure, c.nom);
}

TEST (Etat, TexteEtatSur)
{
    const auto sur = [] (const char* t) { return texteEtatSur (t, std::strlen (t)); };
    EXPECT_TRUE (sur (""));
    EXPECT_TRUE (sur ("<a b='1' c = \"2\"\t/>"));
    EXPECT_TRUE (sur ("<a><b:c d.e-f='&lt;'></b:c></a>"));
    for (const auto* refuse : { "<a b=1/>", "<a b/>", "<a b='1'c='2'/>", "< a/>", "<1a/>", "<a/><b>", "</a>", "<a",
                                "<a b='1", "<!-- -- ", "<? ", "<![CDATA[", "<!doctype a>", "&#x41" })
        EXPECT_FALSE (sur (refuse)) << refuse;
    EXPECT_FALSE (texteEtatSur (nullptr, 0));
    // The parser stops at the first zero byte, and so does the check.
    EXPECT_TRUE (texteEtatSur ("<a/>\0<!DOCTYPE", 14));
    EXPECT_FALSE (texteEtatSur ("<a/><!DOCTYPE", 13));
}

// Thousands of corrupted copies of a real saved state, on a 256 KiB stack:
// none crashes, each either changes nothing or restores valid values, and
// the state saved next is a normal one that reopens with those values.
TEST (Etat, BlocsCorrompus)
{
    ReverbeProcessor p, rouvert;
    const auto neuf = sauver (rouvert);
    ordreSauve();
    const std::pair<const char*, float> valeurs[] = {
        { "type", 3.0f },     { "duree", 6.5f },    { "predelai", 77.7f }, { "synchro", 2.0f },
        { "taille", 31.0f },  { "aigus", 5000.0f }, { "graves", 400.0f },  { "largeur", 12.0f },
        { "ducking", 70.0f }, { "mix", 81.0f },     { "toutwet", 1.0f },
    };
    for (const auto& [id, v] : valeurs)
        regler (p, id, v);
    const auto original = sauver (p);
    std::vector<float> depart;
    for (const auto* id : idsParametres)
        depart.push_back (brut (p, id));

    const std::vector<std::string> inserts = {
        "<!DOCTYPE ORVANE [<!ENTITY a \"x&a;\">]>",
        "<!DOCTYPE ORVANE SYSTEM \"/etc/passwd\">",
        "<!ENTITY b \"b\">",
        "&a;",
        "&amp;",
        "&#52;",
        "&#0;",
        "&#x110000;",
        "&",
        "<",
        ">",
        "/>",
        "</PARAM>",
        "<PARAM id=\"duree\" value=\"1e30\"/>",
        "<PARAM id=\"mix\" value=\"nan\"/>",
        "<!--",
        "-->",
        "<![CDATA[",
        "]]>",
        "<?",
        "?>",
        "\"",
        "'",
        std::string (1, '\0'),
        "\xC3",
        "\xF0\x9F\x8E\xB5",
    };

    std::mt19937 alea (20261216);
    auto entier = [&] (size_t n) { return (size_t) std::uniform_int_distribution<size_t> (0, n - 1) (alea); };

    int restaures = 0, ignores = 0, sauvesFaux = 0;
    std::string premierFaux;
    constexpr int essais = 5000;
    surPetitePile (
        [&]
        {
            for (int essai = 0; essai < essais; ++essai)
            {
                std::string b (static_cast<const char*> (original.getData()), original.getSize());
                const auto mutations = 1 + entier (3);
                bool longueurJuste = entier (2) == 0;
                for (size_t m = 0; m < mutations; ++m)
                {
                    switch (entier (6))
                    {
                        case 0: // bit flips
                            for (size_t k = 1 + entier (8); k > 0 && ! b.empty(); --k)
                                b[entier (b.size())] ^= (char) (1 << entier (8));
                            break;
                        case 1: // a random byte
                            if (! b.empty())
                                b[entier (b.size())] = (char) entier (256);
                            break;
                        case 2: // truncation
                            b.resize (entier (b.size() + 1));
                            longueurJuste = false;
                            break;
                        case 3: // a length field that lies
                            if (b.size() >= 8)
                            {
                                const juce::uint32 lies[] = { 0u,
                                                              0xFFFFFFFFu,
                                                              0x80000000u,
                                                              0x7FFFFFFFu,
                                                              (juce::uint32) (b.size() - 9 + entier (20)) - 10u,
                                                              (juce::uint32) alea() };
                                const auto l = lies[entier (std::size (lies))];
                                for (int o = 0; o < 4; ++o)
                                    b[(size_t) (4 + o)] = (char) ((l >> (8 * o)) & 0xFF);
                                longueurJuste = false;
                            }
                            break;
                        case 4: // deep nesting, closed or not
                        {
                            const auto n = 1 + entier (entier (2) == 0 ? 80 : 3000);
                            std::string s;
                            for (size_t k = 0; k < n; ++k)
                                s += "<x>";
                            if (entier (2) == 0)
                                for (size_t k = 0; k < n; ++k)
                                    s += "</x>";
                            b.insert (juce::jmin (b.size(), 8 + entier (b.size() > 8 ? b.size() - 8 : 1)), s);
                            break;
                        }
                        default: // a declaration, entity or markup fragment
                            b.insert (juce::jmin (b.size(), 8 + entier (b.size() > 8 ? b.size() - 8 : 1)),
                                      inserts[entier (inserts.size())]);
                            break;
                    }
                }
                if (longueurJuste && b.size() >= 9)
                {
                    const auto l = (juce::uint32) (b.size() - 9);
                    for (int o = 0; o < 4; ++o)
                        b[(size_t) (4 + o)] = (char) ((l >> (8 * o)) & 0xFF);
                }

                p.setStateInformation (b.data(), (int) b.size());

                bool inchange = true, valide = true;
                for (size_t i = 0; i < idsParametres.size(); ++i)
                {
                    auto* r = p.arbre.getParameter (idsParametres[i]);
                    const auto v = brut (p, idsParametres[i]);
                    const auto& plage = r->getNormalisableRange();
                    inchange = inchange && v == depart[i];
                    const auto legal = plage.snapToLegalValue (v);
                    valide = valide && std::isfinite (v) && v >= plage.start && v <= plage.end
                        && std::abs (legal - v) <= 1e-4f * (plage.end - plage.start);
                }
                EXPECT_TRUE (inchange || valide) << "essai " << essai;
                ++(inchange ? ignores : restaures);

                // Reopened as a fresh instance would be.
                rouvert.setStateInformation (neuf.getData(), (int) neuf.getSize());
                if (const auto defaut = defautEtatSauve (p, rouvert); ! defaut.empty() && ++sauvesFaux == 1)
                    premierFaux = "essai " + std::to_string (essai) + ": " + defaut;

                p.setStateInformation (original.getData(), (int) original.getSize());
            }
        });
    // Both outcomes occur: the corruption is neither always fatal nor always harmless.
    EXPECT_GT (restaures, 100);
    EXPECT_GT (ignores, 100);
    EXPECT_EQ (sauvesFaux, 0) << premierFaux;
    for (size_t i = 0; i < idsParametres.size(); ++i)
        EXPECT_EQ (brut (p, idsParametres[i]), depart[i]) << idsParametres[i];
}

// The network identifier is the instance's own: no state carries it, and a
// restored instance keeps the fresh one it was built with.
TEST (Etat, RestaurationGardeLIdentifiantReseau)
{
    ReverbeProcessor a;
    const auto m = sauver (a);
    EXPECT_FALSE (texteDe (m).containsIgnoreCase (a.membre.id));

    ReverbeProcessor b;
    const auto avant = b.membre.id;
    b.setStateInformation (m.getData(), (int) m.getSize());
    EXPECT_EQ (b.membre.id, avant);
    EXPECT_NE (b.membre.id, a.membre.id);
    EXPECT_EQ (b.membre.id.length(), 32);
}
