#pragma once

// The eleven parameters, once: host identifier, name, range, knob curve,
// default, unit and step, in host order. Plain C++ so that the engine bounds
// its settings by the same numbers the host's layout is built from.

#include <array>
#include <cstddef>

// Index i of the table is the i-th host parameter (and the i-th raw value
// pointer of the processor).
enum IndexParametre
{
    parType = 0,
    parDuree,
    parPredelai,
    parSynchro,
    parTaille,
    parAigus,
    parGraves,
    parLargeur,
    parDucking,
    parMix,
    parToutwet
};

enum class GenreParametre
{
    choix,       // an index from debut to fin
    reel,        // a number on a knob
    interrupteur // off (0) or on (1)
};

struct DescriptionParametre
{
    const char* id;  // host identifier, also the key of the saved state
    const char* nom; // host name
    GenreParametre genre;
    double debut, fin; // plain range (a choice: its first and last index)
    double milieu;     // value at the middle of the knob, which sets its skew (a number only)
    double defaut;
    const char* unite; // host label
    double pas;        // snapping interval (1 for a choice or a switch)
};

inline constexpr std::array<DescriptionParametre, 11> tableParametres { {
    { "type", "Type", GenreParametre::choix, 0, 3, 0, 1, "", 1 },
    { "duree", "Decay", GenreParametre::reel, 0.2, 10, 1.6, 1.8, "s", 0.01 },
    { "predelai", "Pre-Delay", GenreParametre::reel, 0, 200, 50, 20, "ms", 0.1 },
    { "synchro", "Pre-Delay Sync", GenreParametre::choix, 0, 5, 0, 0, "", 1 },
    { "taille", "Size", GenreParametre::reel, 0, 100, 50, 50, "%", 1 },
    // The two filters turn geometrically: the middle is the geometric mean
    // of the ends, √(1000 × 20000) and √(20 × 1000).
    { "aigus", "High Cut", GenreParametre::reel, 1000, 20000, 4472.135954999579, 9000, "Hz", 1 },
    { "graves", "Low Cut", GenreParametre::reel, 20, 1000, 141.4213562373095, 200, "Hz", 1 },
    { "largeur", "Width", GenreParametre::reel, 0, 100, 50, 100, "%", 1 },
    { "ducking", "Ducking", GenreParametre::reel, 0, 100, 50, 0, "%", 1 },
    { "mix", "Mix", GenreParametre::reel, 0, 100, 50, 25, "%", 1 },
    { "toutwet", "100% Wet", GenreParametre::interrupteur, 0, 1, 0, 0, "", 1 },
} };

inline constexpr const DescriptionParametre& descriptionParametre (IndexParametre i)
{
    return tableParametres[(std::size_t) i];
}

// A pre-delay synced to the tempo reaches beyond the knob's range, up to
// this many ms (a 1/8 note at 60 BPM).
inline constexpr double predelaiSynchroMaxMs = 500;

// A choice index limited to the parameter's range.
inline constexpr int choixBorne (IndexParametre i, int v)
{
    const int debut = (int) descriptionParametre (i).debut, fin = (int) descriptionParametre (i).fin;
    return v < debut ? debut : (v > fin ? fin : v);
}
