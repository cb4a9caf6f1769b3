#pragma once

// Indices of the engine's twelve smoothed control values (lisses[] and
// their targets cibles[]). The decay time, the high-band crossover and the
// two cut-off frequencies are held as logarithms, so that they glide as
// exponential sweeps.

namespace moteur::controle
{
constexpr int logDuree = 0;         // ln of the decay time
constexpr int multGraves = 1;       // low-band decay time multiplier
constexpr int multAigus = 2;        // high-band decay time multiplier
constexpr int logAmortissement = 3; // ln of the high-band crossover
constexpr int profondeurMod = 4;    // line modulation depth in ms
constexpr int diffusion1 = 5;       // target of the gain of all-pass stages 1 to 4
constexpr int diffusion2 = 6;       // target of the gain of stages 5 and 6
constexpr int niveauPrecoces = 7;   // early-reflection level
constexpr int niveauQueue = 8;      // late level
constexpr int logCoupeBas = 9;      // ln of the low-cut frequency
constexpr int logCoupeHaut = 10;    // ln of the high-cut frequency
constexpr int compensation = 11;    // late level compensation of long decays
constexpr int nombre = 12;
} // namespace moteur::controle
