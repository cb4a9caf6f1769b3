#pragma once

#include <juce_core/juce_core.h>
#include "autoreglage/EmpreinteSon.h"

namespace velmora::autoreglage
{
// Kinds of source, by index: 0 rap voice, 1 sung voice, 2 choir, 3 snare,
// 4 kick, 5 drum kit, 6 hi-hat/percussion, 7 bass/808, 8 pads/chords,
// 9 melodic instrument, 10 effects.
using Instrument = int;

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

// Never 2 (choir) or 10 (effects): those come only from a track name.
Instrument instrumentAuSon (const EmpreinteSon& f);
ProfilInstrument profilPourInstrument (Instrument i);
juce::String nomInstrument (Instrument i);
} // namespace velmora::autoreglage
