#include <gtest/gtest.h>

#include "plugin/ReverbeProcessor.h"

namespace
{
void regler (ReverbeProcessor& p, const char* id, float brut)
{
    auto* r = p.arbre.getParameter (id);
    r->setValueNotifyingHost (r->convertTo0to1 (brut));
}

float brut (ReverbeProcessor& p, const char* id)
{
    return p.arbre.getRawParameterValue (id)->load();
}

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

juce::MemoryBlock bloc (const juce::String& texte)
{
    return bloc (texte, (int) texte.getNumBytesAsUTF8());
}

juce::String xml (const juce::String& racine, const juce::String& valeurDuree)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + racine
           + "><PARAM id=\"type\" value=\"2.0\"/><PARAM id=\"duree\" value=\"" + valeurDuree
           + "\"/><PARAM id=\"mix\" value=\"60.0\"/></" + racine + ">";
}
} // namespace

TEST (Etat, FormatDuBloc)
{
    ReverbeProcessor p;
    juce::MemoryBlock m;
    p.getStateInformation (m);
    ASSERT_GT (m.getSize(), 9u);
    const auto* o = static_cast<const juce::uint8*> (m.getData());
    EXPECT_EQ (o[0], 0x56);
    EXPECT_EQ (o[1], 0x43);
    EXPECT_EQ (o[2], 0x32);
    EXPECT_EQ (o[3], 0x21);
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (o + 4), m.getSize() - 9);
    EXPECT_EQ (o[m.getSize() - 1], 0);

    const juce::String texte (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (o + 8)), m.getSize() - 9);
    EXPECT_TRUE (texte.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ORVANE>")) << texte;
    EXPECT_FALSE (texte.containsAnyOf ("\r\n"));
    for (const auto* id : idsParametres)
        EXPECT_TRUE (texte.contains ("id=\"" + juce::String (id) + "\"")) << id;
}

TEST (Etat, SauverPuisRestaurer)
{
    ReverbeProcessor a;
    const std::pair<const char*, float> valeurs[] = {
        { "type", 2.0f }, { "duree", 3.5f }, { "predelai", 42.5f }, { "synchro", 3.0f },
        { "taille", 80.0f }, { "aigus", 12000.0f }, { "graves", 90.0f }, { "largeur", 60.0f },
        { "ducking", 30.0f }, { "mix", 45.0f }, { "toutwet", 1.0f },
    };
    for (const auto& [id, v] : valeurs)
        regler (a, id, v);

    juce::MemoryBlock m;
    a.getStateInformation (m);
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
        { "imbrication profonde", bloc ("<ORVANE>" + juce::String::repeatedString ("<x>", 100000)
                                        + juce::String::repeatedString ("</x>", 100000) + "</ORVANE>") },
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
