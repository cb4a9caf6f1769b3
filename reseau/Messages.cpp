#include "reseau/Messages.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace velmora::reseau
{
namespace
{
void ecrireOctets (juce::MemoryOutputStream& sortie, const char* texte)
{
    sortie.write (texte, std::strlen (texte));
}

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
            case '"':  ecrireOctets (sortie, "\\\""); break;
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

// Deepest nesting of brackets and braces outside strings.
int profondeur (const std::string& texte)
{
    int courante = 0, plusGrande = 0;
    bool dansTexte = false, echappement = false;

    for (const auto c : texte)
    {
        if (dansTexte)
        {
            if (echappement)
                echappement = false;
            else if (c == '\\')
                echappement = true;
            else if (c == '"')
                dansTexte = false;
        }
        else if (c == '"')
        {
            dansTexte = true;
        }
        else if (c == '{' || c == '[')
        {
            plusGrande = std::max (plusGrande, ++courante);
        }
        else if (c == '}' || c == ']')
        {
            --courante;
        }
    }

    return plusGrande;
}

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

        if (c >= 0xc2 && c <= 0xdf)      longueur = 2;
        else if (c == 0xe0)              longueur = 3, bas = 0xa0;
        else if (c == 0xed)              longueur = 3, haut = 0x9f;
        else if (c >= 0xe1 && c <= 0xef) longueur = 3;
        else if (c == 0xf0)              longueur = 4, bas = 0x90;
        else if (c >= 0xf1 && c <= 0xf3) longueur = 4;
        else if (c == 0xf4)              longueur = 4, haut = 0x8f;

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
        objet->setProperty (cle != nullptr && cle[0] != 0 ? juce::Identifier (cle) : juce::Identifier(), valeur);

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

juce::var lireMessage (const juce::MemoryBlock& bloc)
{
    const auto texte = texteUtf8 (static_cast<const unsigned char*> (bloc.getData()), bloc.getSize());

    if (texte.empty() || texte.size() > (size_t) std::numeric_limits<int>::max() || profondeur (texte) > profondeurMax)
        return {};

    return juce::JSON::parse (juce::String::fromUTF8 (texte.data(), (int) texte.size()));
}
} // namespace velmora::reseau
