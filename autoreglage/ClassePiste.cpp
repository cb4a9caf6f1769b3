/*
 * Sorts a track name into a coarse source class. ASCII letters are lower-cased, then the name is
 * tested against substrings and prefixes in a fixed order, and the first rule that matches wins,
 * so the order settles overlaps. Bus names are tested first, with the same test that estBus uses.
 */
#include "autoreglage/ClassePiste.h"

#include <initializer_list>

namespace velmora::autoreglage
{
namespace
{
// Hosts' names mix cases; non-ASCII bytes stay as they are.
std::string minuscules (const std::string& s)
{
    std::string r = s;
    // Only A to Z are changed; the bytes of multibyte UTF-8 characters stay as they are, which is
    // why both "choeur" and "chœur" are listed.
    for (auto& octet : r)
        if (octet >= 'A' && octet <= 'Z')
            octet = (char) (octet - 'A' + 'a');
    return r;
}

bool contientUn (const std::string& s, std::initializer_list<const char*> mots)
{
    for (auto* mot : mots)
        if (s.find (mot) != std::string::npos)
            return true;
    return false;
}

bool commenceParUn (const std::string& s, std::initializer_list<const char*> mots)
{
    for (auto* mot : mots)
        if (s.rfind (mot, 0) == 0)
            return true;
    return false;
}

bool lettreAscii (char octet) { return octet >= 'a' && octet <= 'z'; }

// "rim" as the start of a word, so that "Hi rim" matches and "Prime" does not.
bool rimEnDebutDeMot (const std::string& s)
{
    // A name shorter than 3 bytes cannot contain "rim", and this check keeps s.size() - 3 from
    // wrapping around as a size_t.
    if (s.size() < 3)
        return false;
    size_t debut = 0;
    while (debut <= s.size() - 3)
    {
        const auto position = s.find ("rim", debut);
        if (position == std::string::npos)
            return false;
        // A match counts when it opens the name or follows a byte that is not a lowercase letter.
        // In "prime" the match at position 1 follows 'p' and is rejected.
        if (position == 0 || ! lettreAscii (s[position - 1]))
            return true;
        debut = position + 1;
    }
    return false;
}

bool busMinuscules (const std::string& s)
{
    // Any name containing a slash counts as a bus.
    return contientUn (s, { "st out", "stereo out", "master", "/", "bus", "aux", "somme", "sum", "stack", "group" })
        || commenceParUn (s, { "out ", "out1", "output", "grp", "fx bus" });
}
} // namespace

bool estBus (const std::string& nom) { return busMinuscules (minuscules (nom)); }

ClassePiste classerPiste (const std::string& nom)
{
    const auto s = minuscules (nom);
    if (busMinuscules (s))
        return classesPiste::bus;
    // Order example: "808 bass" matches "808" in the sub rule before the bass rule is tried, and
    // "snare drum" becomes caisseClaire before the batterie rule sees "drum".
    if (contientUn (s, { "kick", "kck", "kic" }) || commenceParUn (s, { "bd" }))
        return classesPiste::kick;
    if (contientUn (s, { "snare", "snr", "clap", "clp", "snap" }) || rimEnDebutDeMot (s) || commenceParUn (s, { "sn" }))
        return classesPiste::caisseClaire;
    if (contientUn (s, { "kit", "drum", "drm", "batterie", "loop", "break" }))
        return classesPiste::batterie;
    if (contientUn (
            s, { "hh", "h-h", "hat", "cym", "ride", "crash", "shak", "shk", "tamb", "perc", "conga", "bongo", "toms" }))
        return classesPiste::percussions;
    if (contientUn (s, { "sub", "808" }))
        return classesPiste::sub;
    if (contientUn (s, { "bass", "bss" }))
        return classesPiste::basse;
    if (contientUn (s, { "choir", "choeur", "chœur", "bvox", "bgv", "back", "adlib", "ad lib", "harmo" }))
        return classesPiste::choeurs;
    // Choirs are tested first, so "rap adlib" becomes choeurs. "trap" also contains "rap".
    if (contientUn (s, { "vox", "voc", "voix", "vocal", "chant", "rap" }))
        return classesPiste::voixLead;
    if (contientUn (s, { "fx", "riser", "sweep", "impact", "noise", "uplift", "downlift", "whoosh", "atmo", "amb" }))
        return classesPiste::effets;
    if (contientUn (s,
                    { "pad", "string", "str", "violin", "viol", "cello", "chord", "piano", "pno", "keys", "organ",
                      "orgue", "harp", "glsp", "glock", "bell", "orch", "rhodes" }))
        return classesPiste::nappes;
    // "harp" contains "arp" but is already caught by the nappes rule above.
    if (contientUn (s,
                    { "lead", "trmpt", "trump", "trp", "sax", "flute", "flsolo", "solo", "gtr", "guit", "pluck",
                      "brass", "brs", "horn", "tbn", "trombone", "melo", "arp" }))
        return classesPiste::instrumentLead;
    return classesPiste::inconnue;
}
} // namespace velmora::autoreglage
