/*
 * Sorts a sound fingerprint into an instrument index with a fixed decision tree, then gives each
 * index its starting settings and display name. Percussive sounds are split by low-band share and
 * by whether the low band moves with the rest. Sustained sounds are split by low share, then
 * attack rate, then sustain. Rows and names are tables read by index, and any index outside them
 * gets the default row and an empty name.
 */
#include "autoreglage/Instruments.h"

#include <iterator>

namespace velmora::autoreglage
{
Instrument instrumentAuSon (const EmpreinteSon& f)
{
    // Both tests must hold: tenue 0.4 with attaque 15 dB is percussive, but tenue 0.4 with attaque
    // 10 dB goes on to the sustained branches.
    const bool percussif = f.tenue < 0.55 && f.attaque >= 12.0;
    if (percussif)
    {
        // For example grave 0.6 with aigu + medium at 0.1 is a kick, even with low simultaneite.
        if (f.grave >= 0.5 && (f.aigu + f.medium < 0.15 || f.simultaneite >= 0.7))
            return instruments::kick;
        // Low content that does not move with the upper bands reads as a whole kit.
        if (f.grave >= 0.15 && f.simultaneite < 0.7)
            return instruments::batterie;
        if (f.aigu > f.medium)
            return instruments::charleyPercu;
        return instruments::caisseClaire;
    }
    if (f.grave >= 0.5)
        return instruments::basse808;
    // For example 2 attacks a second gives voixChantee, and 4 gives voixRap.
    if (f.attaquesParSeconde >= 1.5)
        return f.attaquesParSeconde >= 3.5 ? instruments::voixRap : instruments::voixChantee;
    if (f.tenue >= 0.8)
        return instruments::nappesAccords;
    return instruments::instrumentMelodique;
}

namespace
{
// Rows by Instrument index.
const ProfilInstrument profils[] = {
    { 3, 3, 0.9, 1.6, 1.2, 60, 3, 4, 40, 250, 8000, 100, 40, -17, 30, "la diction reste nette" },
    { 1, 4, 1.4, 2.6, 1.8, 45, 3, 4, 50, 200, 9000, 100, 25, -14, 30, "la voix reste devant" },
    { 2, 6, 2.0, 3.5, 2.6, 25, 2, 3, 65, 250, 8000, 100, 0, -9, 40, "les chœurs passent derrière" },
    { 1, 2, 0.8, 1.3, 1.0, 12, 1, 2, 45, 300, 9000, 100, 0, -11, 35, "une queue qui suit le tempo" },
    { 0, 1, 0.4, 0.6, 0.5, 0, 0, 0, 30, 500, 6000, 60, 0, -20, 12, "juste un peu d'air, le grave reste sec" },
    { 0, 2, 0.6, 1.0, 0.8, 10, 1, 1, 40, 400, 8000, 100, 0, -14, 30, "une pièce autour du kit" },
    { 0, 2, 0.5, 1.0, 0.7, 10, 1, 1, 40, 600, 12000, 100, 0, -14, 35, "de l'air autour des charleys" },
    { 0, 1, 0.4, 0.6, 0.5, 0, 0, 0, 30, 600, 5000, 50, 0, -22, 10, "presque rien : le grave reste net" },
    { 2, 8, 2.8, 4.5, 3.5, 30, 2, 3, 75, 200, 7000, 100, 0, -7, 45, "une grande salle" },
    { 2, 5, 1.8, 3.0, 2.2, 40, 2, 3, 60, 250, 8000, 100, 20, -11, 35, "de l'espace, sans noyer les notes" },
    { 2, 8, 3.0, 5.0, 4.0, 30, 2, 3, 80, 200, 8000, 100, 0, -6, 50, "une longue queue" },
};

const ProfilInstrument profilParDefaut { 1, 4, 1.0, 2.0, 1.5, 20, 0, 0, 50, 200, 9000, 100, 0, -12, 35, "" };

const char* const noms[] = {
    "Voix rap",        "Voix chantée", "Chœurs",           "Caisse claire",        "Kick",   "Batterie",
    "Charley / percu", "Basse / 808",  "Nappes / accords", "Instrument mélodique", "Effets",
};

// Adding a kind to instruments needs a row here and a name below, or this fails to compile.
static_assert (std::size (profils) == instruments::nombre && std::size (noms) == instruments::nombre);

bool connu (Instrument i) { return i >= 0 && i < instruments::nombre; }
} // namespace

// For example -1 or 11 gets profilParDefaut.
ProfilInstrument profilPourInstrument (Instrument i) { return connu (i) ? profils[i] : profilParDefaut; }

juce::String nomInstrument (Instrument i) { return connu (i) ? juce::String::fromUTF8 (noms[i]) : juce::String(); }
} // namespace velmora::autoreglage
