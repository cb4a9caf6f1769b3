#pragma once

#include <juce_core/juce_core.h>
#include "autoreglage/EmpreinteSon.h"

namespace velmora::autoreglage
{
// Kinds of source, by index: an int, so that the numbers stay those below
// whatever reads them; any other index has the default row and no name.
using Instrument = int;

namespace instruments
{
inline constexpr Instrument voixRap = 0;
inline constexpr Instrument voixChantee = 1;
inline constexpr Instrument choeurs = 2;
inline constexpr Instrument caisseClaire = 3;
inline constexpr Instrument kick = 4;
inline constexpr Instrument batterie = 5;
inline constexpr Instrument charleyPercu = 6;
inline constexpr Instrument basse808 = 7;
inline constexpr Instrument nappesAccords = 8;
inline constexpr Instrument instrumentMelodique = 9;
inline constexpr Instrument effets = 10;
inline constexpr int nombre = 11;
} // namespace instruments

// The settings the analysis starts from for one kind of source.
struct ProfilInstrument
{
    int type;           // reverb type 0 Room, 1 Plate, 2 Hall, 3 Vocal
    double temps;       // decay in beats when the tempo is known
    double dureeMin;    // s
    double dureeMax;    // s
    double dureeCible;  // s, without a usable tempo
    double predelaiMs;  // wanted pre-delay
    int synchroMin;     // shortest note value allowed for a synced pre-delay
    int synchroMax;     // longest; 0 = never synced
    double taille;      // %
    double graves;      // low cut, Hz
    double aigus;       // high cut, Hz
    double largeur;     // %
    double ducking;     // %
    double niveauDb;    // wanted reverb level relative to the dry signal
    double mixMax;      // %
    const char* raison; // UTF-8, quoted at the end of the summary
};

// Never choeurs or effets: those come only from a track name.
Instrument instrumentAuSon (const EmpreinteSon& f);
ProfilInstrument profilPourInstrument (Instrument i);
juce::String nomInstrument (Instrument i);
} // namespace velmora::autoreglage
