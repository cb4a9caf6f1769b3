/*
 * Screens a saved state's XML text in one forward pass before the parser reads it. texteEtatSur
 * cuts the text at its first zero byte, checks that the length fits an int and that the bytes are
 * valid UTF-8, then hands the text to a Lecteur. The Lecteur first checks the encoding of any XML
 * declaration, then walks the text. It checks references, skips comments, CDATA and processing
 * instructions whole, refuses every other "<!", and reads tags while counting depth and elements.
 * Its position only moves forward, so each refusal or acceptance comes within one pass.
 */
#include "plugin/TexteEtat.h"

#include <cstring>
#include <limits>
#include <string_view>

#include <juce_core/juce_core.h>

namespace
{
bool estEspace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// ASCII XML names: what juce::XmlDocument reads as a name and juce::
// XmlElement takes as a valid one.
bool debutDeNom (char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }

bool suiteDeNom (char c) noexcept { return debutDeNom (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Returns the digit's value, or -1 when it is no digit of that base; e.g. 'f' in base 10 gives 15,
// which is not below 10, so -1.
int valeurChiffre (char c, int base) noexcept
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

// A left-to-right reader of the text; every step either advances or refuses.
class Lecteur
{
public:
    explicit Lecteur (std::string_view t) : texte (t) {}

    bool lire()
    {
        if (! declarationLisible())
            return false;

        // profondeur is open minus close tags; elements counts every start tag, empty ones
        // included.
        int profondeur = 0, elements = 0;
        while (i < texte.size())
        {
            const char c = texte[i];
            if (c == '&')
            {
                if (! reference())
                    return false;
            }
            else if (c != '<')
            {
                // Plain text, including a stray ">", just advances; only "&" and "<" need a look.
                ++i;
            }
            else if (commencePar ("<!--"))
            {
                // The search for "-->" starts after the opener, so "<!-->" does not count as a
                // closed comment.
                if (! sauterApres (4, "-->"))
                    return false;
            }
            else if (commencePar ("<![CDATA["))
            {
                if (! sauterApres (9, "]]>"))
                    return false;
            }
            else if (commencePar ("<?"))
            {
                if (! sauterApres (2, "?>"))
                    return false;
            }
            else if (commencePar ("<!"))
            {
                return false; // DOCTYPE, ENTITY and every other declaration
            }
            else if (commencePar ("</"))
            {
                // A close tag only lowers the depth and its name is not compared with the open
                // one; a close with nothing open refuses.
                if (--profondeur < 0 || ! sauterApres (2, ">"))
                    return false;
            }
            else
            {
                // Both counts rise before the tag is read, so a 65th nested level or a 1025th
                // element is refused outright.
                if (++profondeur > profondeurEtatMax || ++elements > elementsEtatMax)
                    return false;
                bool vide = false;
                if (! balise (vide))
                    return false;
                // A "/>" tag opens and closes at once, so the depth returns to its level before
                // the tag.
                if (vide)
                    --profondeur;
            }
        }
        // A text ending inside an open element is refused; a text with no element at all passes.
        return profondeur == 0;
    }

private:
    bool commencePar (std::string_view motif) const { return texte.compare (i, motif.size(), motif) == 0; }

    // Moves past the first `fin` found `debut` characters from here.
    bool sauterApres (std::size_t debut, std::string_view fin)
    {
        const auto p = texte.find (fin, i + debut);
        if (p == std::string_view::npos)
            return false;
        i = p + fin.size();
        return true;
    }

    // The declaration's encoding, read as juce::XmlDocument reads it: the
    // parser takes the text as UTF-8 whatever it says.
    bool declarationLisible() const
    {
        auto debut = texte.find_first_not_of (" \t\r\n");
        // Without "<?xml" as the first non-space there is nothing to check, and an all-space text
        // is accepted too.
        if (debut == std::string_view::npos || texte.compare (debut, 5, "<?xml") != 0)
            return true;
        const auto fin = texte.find ("?>", debut);
        if (fin == std::string_view::npos)
            return false;
        const auto codage = juce::String::fromUTF8 (texte.data() + debut, (int) (fin - debut))
                                .fromFirstOccurrenceOf ("encoding", false, true)
                                .fromFirstOccurrenceOf ("=", false, false)
                                .fromFirstOccurrenceOf ("\"", false, false)
                                .upToFirstOccurrenceOf ("\"", false, false)
                                .trim();
        // With encoding="UTF-16", the text passes; with "ISO-8859-1" it is refused; a declaration
        // with no encoding yields an empty string and passes.
        return codage.isEmpty() || codage.startsWithIgnoreCase ("utf-");
    }

    // An entity or character reference starting at the "&" here.
    bool reference()
    {
        for (std::string_view nom : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (commencePar (nom))
            {
                i += nom.size();
                return true;
            }

        if (! commencePar ("&#"))
            return false;
        i += 2;
        int base = 10;
        // The digit limits keep the code far inside a long: at most 9999999, or 0xFFFFFF in hex,
        // before the range check.
        int chiffresMax = 7; // 1114111 = 0x10FFFF
        if (i < texte.size() && texte[i] == 'x')
        {
            base = 16;
            chiffresMax = 6;
            ++i;
        }
        long code = 0;
        int chiffres = 0;
        for (; i < texte.size() && texte[i] != ';'; ++i)
        {
            const auto v = valeurChiffre (texte[i], base);
            // A non-digit fails here, including an upper-case 'X' after "&#", since only 'x'
            // switches to hex.
            if (v < 0 || ++chiffres > chiffresMax)
                return false;
            code = code * base + v;
        }
        // Running out of text before the ';', or "&#;" with no digits, refuses.
        if (i >= texte.size() || chiffres == 0)
            return false;
        ++i; // ';'
        // Zero, values past 0x10FFFF and UTF-16 surrogates are refused; e.g. "&#xD800;" gives
        // 55296, a surrogate.
        return code > 0 && code <= 0x10FFFF && ! (code >= 0xD800 && code <= 0xDFFF);
    }

    // A start tag at the "<" here: a name, then name="value" pairs, then ">"
    // or "/>" (`vide`).
    bool balise (bool& vide)
    {
        ++i;
        if (! nom())
            return false;
        // attributs counts the pairs already read; the pair after attributsElementMax of them
        // refuses.
        for (int attributs = 0;; ++attributs)
        {
            const bool espace = espaces();
            if (i >= texte.size())
                return false;
            if (texte[i] == '>')
            {
                ++i;
                return true;
            }
            if (commencePar ("/>"))
            {
                i += 2;
                vide = true;
                return true;
            }
            // An attribute must follow whitespace, so in <a b="1"c="2"> the c is refused.
            if (! espace || attributs == attributsElementMax || ! nom())
                return false;
            espaces();
            if (i >= texte.size() || texte[i] != '=')
                return false;
            ++i;
            espaces();
            if (! valeur())
                return false;
        }
    }

    bool nom()
    {
        if (i >= texte.size() || ! debutDeNom (texte[i]))
            return false;
        while (i < texte.size() && suiteDeNom (texte[i]))
            ++i;
        return true;
    }

    bool espaces()
    {
        const auto debut = i;
        while (i < texte.size() && estEspace (texte[i]))
            ++i;
        return i > debut;
    }

    // A quoted attribute value; its references are checked like the text's.
    bool valeur()
    {
        // Either quote opens a value, and only the same quote closes it; a '<' inside is passed
        // over.
        if (i >= texte.size() || (texte[i] != '"' && texte[i] != '\''))
            return false;
        const char guillemet = texte[i++];
        while (i < texte.size() && texte[i] != guillemet)
        {
            if (texte[i] == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++i;
            }
        }
        if (i >= texte.size())
            return false;
        ++i;
        return true;
    }

    std::string_view texte;
    std::size_t i = 0;
};
} // namespace

bool texteEtatSur (const char* texte, std::size_t longueur)
{
    if (texte == nullptr)
        return false;
    // The parser's text ends at the first zero byte.
    const auto* zero = static_cast<const char*> (std::memchr (texte, 0, longueur));
    // Only the bytes before the zero are screened, the same ones the parser reads.
    if (zero != nullptr)
        longueur = (std::size_t) (zero - texte);
    // isValidString takes an int length, hence the bound before the cast.
    if (longueur > (std::size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (texte, (int) longueur))
        return false;
    return Lecteur ({ texte, longueur }).lire();
}
