#include "reseau/Messages.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace velmora::reseau
{
namespace
{
void ecrireOctets (juce::MemoryOutputStream& sortie, const char* texte) { sortie.write (texte, std::strlen (texte)); }

void ecrireCaractere (juce::MemoryOutputStream& sortie, juce::juce_wchar c)
{
    char octets[4];
    juce::CharPointer_UTF8 p (octets);
    const auto debut = p.getAddress();
    p.write (c);
    sortie.write (debut, (size_t) (p.getAddress() - debut));
}

void ecrireTexte (juce::MemoryOutputStream& sortie, const juce::String& texte)
{
    sortie.writeByte ('"');

    for (auto p = texte.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case '"': ecrireOctets (sortie, "\\\""); break;
            case '\\': ecrireOctets (sortie, "\\\\"); break;
            case '\b': ecrireOctets (sortie, "\\b"); break;
            case '\t': ecrireOctets (sortie, "\\t"); break;
            case '\n': ecrireOctets (sortie, "\\n"); break;
            case '\f': ecrireOctets (sortie, "\\f"); break;
            case '\r': ecrireOctets (sortie, "\\r"); break;
            default:
                if (c < 32)
                {
                    const char chiffres[] = "0123456789abcdef";
                    const char echappe[] = { '\\', 'u', '0', '0', chiffres[(c >> 4) & 15], chiffres[c & 15], 0 };
                    ecrireOctets (sortie, echappe);
                }
                else
                {
                    ecrireCaractere (sortie, c);
                }
                break;
        }
    }

    sortie.writeByte ('"');
}

// A double as JUCE's JSON writer gives it with at most 15 decimal places: 17
// significant digits (fewer decimals from 100 up, 15 below 10), trailing
// zeros dropped down to one decimal; whole numbers as "n.0"; below 1e-5 and
// from 1e6 up JUCE's exponent form, which already fits that limit.
juce::String texteNombre (double d)
{
    if (! std::isfinite (d))
        return "null";

    const auto a = std::abs (d);

    if (a >= 1.0e6 || a <= 1.0e-5 || (double) (int) d == d)
        return juce::var (d).toString();

    int decimales = 15;

    for (double seuil = 100.0; seuil <= a; seuil *= 10.0)
        --decimales; // 17 significant digits: one decimal fewer per integer digit beyond two

    auto texte = juce::String (d, decimales);
    auto fin = texte.length();

    while (fin > 2 && texte[fin - 1] == '0' && texte[fin - 2] != '.')
        --fin;

    return texte.substring (0, fin);
}

void ecrire (juce::MemoryOutputStream& sortie, const juce::var& v)
{
    if (v.isString())
    {
        ecrireTexte (sortie, v.toString());
    }
    else if (v.isDouble())
    {
        sortie << texteNombre ((double) v);
    }
    else if (v.isInt() || v.isInt64())
    {
        sortie << v.toString();
    }
    else if (v.isBool())
    {
        ecrireOctets (sortie, (bool) v ? "true" : "false");
    }
    else if (auto* tableau = v.getArray())
    {
        sortie.writeByte ('[');

        for (int i = 0; i < tableau->size(); ++i)
        {
            if (i > 0)
                ecrireOctets (sortie, ", ");

            ecrire (sortie, tableau->getReference (i));
        }

        sortie.writeByte (']');
    }
    else if (auto* objet = v.getDynamicObject())
    {
        sortie.writeByte ('{');
        const auto& proprietes = objet->getProperties();

        for (int i = 0; i < proprietes.size(); ++i)
        {
            if (i > 0)
                ecrireOctets (sortie, ", ");

            ecrireTexte (sortie, proprietes.getName (i).toString());
            ecrireOctets (sortie, ": ");
            ecrire (sortie, proprietes.getValueAt (i));
        }

        sortie.writeByte ('}');
    }
    else
    {
        // void, undefined, and kinds that JSON cannot hold
        ecrireOctets (sortie, "null");
    }
}

// The system's keys, with the list that finds one by its text.
struct TableCles
{
    Cles cles;
    const juce::Identifier* const toutes[19] = {
        &cles.type,       &cles.id,        &cles.plugin,  &cles.role,    &cles.version, &cles.piste, &cles.logiciel,
        &cles.parametres, &cles.parametre, &cles.valeur,  &cles.brut,    &cles.nom,     &cles.texte, &cles.pas,
        &cles.entree,     &cles.sec,       &cles.reverbe, &cles.ducking, &cles.tempo,
    };
};

const TableCles& tableCles()
{
    static const TableCles table;
    return table;
}

// The identifier for a key's text: the system's own when it is one of them,
// else one from JUCE's pool.
template <typename Texte> juce::Identifier identifiant (const Texte& texte)
{
    for (const auto* id : tableCles().toutes)
        if (*id == juce::StringRef (texte))
            return *id;

    return juce::Identifier (texte);
}

using Curseur = juce::String::CharPointerType;

// JSONParser's grammar walked with a stack of open levels, one method per
// state: valeur for JSONParser::parseAny, dansObjet and dansTableau for what
// parseObject and parseArray read after an opening bracket or a comma,
// apresValeur for what they read after a value, step for step; the strings
// are read by JUCE's own code, the numbers as JUCE reads them.
class Lecteur
{
public:
    explicit Lecteur (Curseur debut) : p (debut) {}

    // The value, or void for a refused text; profondeurLue as lireJson gives it.
    juce::var lire (int& profondeurLue)
    {
        profondeurLue = -1;

        // JSON::parse reads an object or an array; anything else is void.
        blancs();

        if (*p != '{' && *p != '[')
            return {};

        ouvrir (p.getAndAdvance() == '{');

        for (;;)
        {
            switch (pas())
            {
                case Issue::suite: break;
                case Issue::fini: profondeurLue = plusGrande; return std::move (resultat);
                case Issue::tropProfond: profondeurLue = profondeurMax + 1; return {};
                case Issue::refus: return {};
            }
        }
    }

private:
    enum class Issue
    {
        suite,
        fini, // the outer level closed
        tropProfond,
        refus,
    };

    struct Niveau
    {
        juce::var valeur;
        juce::Identifier cle; // of the value being read, in an object
        bool objet;
    };

    Issue pas()
    {
        if (apresUneValeur)
            return apresValeur();

        return pile.back().objet ? dansObjet() : dansTableau();
    }

    // After a value: a comma, or the level's closing bracket.
    Issue apresValeur()
    {
        blancs();

        if (siCaractere (','))
        {
            apresUneValeur = false;
            return Issue::suite;
        }

        return siCaractere (pile.back().objet ? '}' : ']') ? fermer() : Issue::refus;
    }

    // After '{' or a comma: the closing bracket, or a property: its name in
    // double quotes (not empty), a colon, its value.
    Issue dansObjet()
    {
        blancs();

        if (siCaractere ('}'))
            return fermer();

        juce::var nom;

        if (*p != '"' || juce::JSON::parseQuotedString (p, nom).failed() || nom.toString().isEmpty())
            return Issue::refus;

        pile.back().cle = identifiant (nom.toString());
        blancs();

        if (p.getAndAdvance() != ':')
            return Issue::refus;

        return valeur();
    }

    // After '[' or a comma: the closing bracket, or a value.
    Issue dansTableau()
    {
        blancs();

        if (siCaractere (']'))
            return fermer();

        if (p.isEmpty())
            return Issue::refus;

        return valeur();
    }

    // A value: a level opened, or a scalar placed in the open level.
    Issue valeur()
    {
        blancs();

        if (*p == '{' || *p == '[')
            return ouvrir (p.getAndAdvance() == '{') ? Issue::suite : Issue::tropProfond;

        juce::var v;

        if (! scalaire (v))
            return Issue::refus;

        placer (std::move (v));
        apresUneValeur = true;
        return Issue::suite;
    }

    // A string in either quote, a number, true, false or null (void).
    bool scalaire (juce::var& v)
    {
        const auto debut = p;
        const auto c = p.getAndAdvance();

        if (c == '"' || c == '\'')
        {
            p = debut;
            return juce::JSON::parseQuotedString (p, v).wasOk();
        }

        if (c == '-')
        {
            blancs();
            return ! p.isEmpty() && nombre (true, v);
        }

        if (c >= '0' && c <= '9')
        {
            p = debut;
            return nombre (false, v);
        }

        if (c == 't')
            return mot ("rue", true, v);

        if (c == 'f')
            return mot ("alse", false, v);

        return c == 'n' && mot ("ull", {}, v);
    }

    // The rest of a word, after its first letter.
    bool mot (const char* reste, juce::var lu, juce::var& v)
    {
        for (; *reste != 0; ++reste)
            if (! siCaractere (*reste))
                return false;

        v = std::move (lu);
        return true;
    }

    // What JSONParser::parseNumber makes of the text from p, which is just
    // past the minus sign and its blanks when negatif: the first character
    // counts as a digit whatever it is; digits follow; then either the whole
    // number is read again as a double (at a '.', 'e' or 'E') or it ends
    // before a blank, a comma, a closing bracket or the end. false where JUCE
    // raises its syntax error.
    bool nombre (bool negatif, juce::var& v)
    {
        const auto origine = p;
        juce::int64 entier = p.getAndAdvance() - '0';

        for (;;)
        {
            const auto avant = p;
            const auto c = p.getAndAdvance();
            const auto chiffre = ((int) c) - '0';

            if (juce::isPositiveAndBelow (chiffre, 10))
            {
                // Wraps as JUCE's signed arithmetic does in practice, without its undefined overflow.
                entier = (juce::int64) ((juce::uint64) entier * 10u + (juce::uint64) chiffre);
                continue;
            }

            if (c == 'e' || c == 'E' || c == '.')
            {
                p = origine;
                const auto d = juce::CharacterFunctions::readDoubleValue (p);
                v = negatif ? -d : d;
                return true;
            }

            if (juce::CharacterFunctions::isWhitespace (c) || c == ',' || c == '}' || c == ']' || c == 0)
            {
                p = avant;
                break;
            }

            return false;
        }

        const auto corrige = negatif ? (juce::int64) (0u - (juce::uint64) entier) : entier;
        v = (entier >> 31) != 0 ? juce::var (corrige) : juce::var ((int) corrige);
        return true;
    }

    // After an opening bracket: false past the limit.
    bool ouvrir (bool objet)
    {
        if ((int) pile.size() >= profondeurMax)
            return false;

        pile.push_back (
            { objet ? juce::var (new juce::DynamicObject()) : juce::var (juce::Array<juce::var>()), {}, objet });
        plusGrande = juce::jmax (plusGrande, (int) pile.size());
        return true;
    }

    // After a closing bracket: the level's value placed in the one that holds it.
    Issue fermer()
    {
        auto fait = std::move (pile.back().valeur);
        pile.pop_back();

        if (pile.empty())
        {
            resultat = std::move (fait);
            return Issue::fini;
        }

        placer (std::move (fait));
        apresUneValeur = true;
        return Issue::suite;
    }

    void placer (juce::var&& v)
    {
        auto& n = pile.back();

        if (n.objet)
            n.valeur.getDynamicObject()->getProperties().set (n.cle, std::move (v));
        else
            n.valeur.getArray()->add (std::move (v));
    }

    void blancs() { p = p.findEndOfWhitespace(); }

    bool siCaractere (char c)
    {
        if (*p != (juce::juce_wchar) c)
            return false;

        ++p;
        return true;
    }

    Curseur p;
    std::vector<Niveau> pile;
    int plusGrande = 0;
    bool apresUneValeur = false; // else just after an opening bracket or a comma
    juce::var resultat;
};

// The bytes as UTF-8 text, up to the first zero byte (where JUCE's own reading
// ends). A byte that does not start a well-formed sequence, or a sequence cut
// short (also by the end of the block), becomes U+FFFD and reading goes on
// with the next byte that could start one; nothing past the end is read.
std::string texteUtf8 (const unsigned char* octets, size_t taille)
{
    static constexpr char remplacement[] = "\xef\xbf\xbd";
    std::string texte;
    texte.reserve (taille);

    for (size_t i = 0; i < taille && octets[i] != 0;)
    {
        const auto c = octets[i];

        if (c < 0x80)
        {
            texte += (char) c;
            ++i;
            continue;
        }

        // Length and the range allowed for the second byte (no overlong
        // form, no surrogate, nothing above U+10FFFF).
        size_t longueur = 0;
        unsigned char bas = 0x80, haut = 0xbf;

        if (c >= 0xc2 && c <= 0xdf)
            longueur = 2;
        else if (c == 0xe0)
            longueur = 3, bas = 0xa0;
        else if (c == 0xed)
            longueur = 3, haut = 0x9f;
        else if (c >= 0xe1 && c <= 0xef)
            longueur = 3;
        else if (c == 0xf0)
            longueur = 4, bas = 0x90;
        else if (c >= 0xf1 && c <= 0xf3)
            longueur = 4;
        else if (c == 0xf4)
            longueur = 4, haut = 0x8f;

        size_t bons = longueur > 0 ? 1 : 0;

        while (bons > 0 && bons < longueur && i + bons < taille)
        {
            const auto suite = octets[i + bons];

            if (suite < (bons == 1 ? bas : 0x80) || suite > (bons == 1 ? haut : 0xbf))
                break;

            ++bons;
        }

        if (longueur > 0 && bons == longueur)
        {
            texte.append (reinterpret_cast<const char*> (octets + i), longueur);
            i += longueur;
        }
        else
        {
            texte += remplacement;
            i += juce::jmax ((size_t) 1, bons);
        }
    }

    return texte;
}
} // namespace

juce::var creerObjet (std::initializer_list<std::pair<const char*, juce::var>> paires)
{
    auto* objet = new juce::DynamicObject();
    juce::var message (objet);

    for (const auto& [cle, valeur] : paires)
        objet->setProperty (cle != nullptr && cle[0] != 0 ? identifiant (cle) : juce::Identifier(), valeur);

    return message;
}

juce::String texteJson (const juce::var& valeur)
{
    juce::MemoryOutputStream sortie;
    ecrire (sortie, valeur);
    return juce::String::fromUTF8 (static_cast<const char*> (sortie.getData()), (int) sortie.getDataSize());
}

juce::MemoryBlock versBloc (const juce::var& message)
{
    juce::MemoryOutputStream sortie;
    ecrire (sortie, message);
    return sortie.getMemoryBlock();
}

const Cles& cles() { return tableCles().cles; }

juce::var lireJson (const juce::String& texte, int* profondeurLue)
{
    int profondeur = -1;
    auto v = Lecteur (texte.getCharPointer()).lire (profondeur);

    if (profondeurLue != nullptr)
        *profondeurLue = profondeur;

    return v;
}

juce::var lireMessage (const juce::MemoryBlock& bloc)
{
    const auto texte = texteUtf8 (static_cast<const unsigned char*> (bloc.getData()), bloc.getSize());
    int profondeur = -1;
    return Lecteur (Curseur (texte.c_str())).lire (profondeur);
}
} // namespace velmora::reseau
