#pragma once

#include <string>

namespace velmora::autoreglage
{
// Coarse source class of a track name. An int, so that the numbers stay
// those below whatever reads them.
using ClassePiste = int;

namespace classesPiste
{
inline constexpr ClassePiste kick = 0;
inline constexpr ClassePiste caisseClaire = 1; // snare, clap, rim
inline constexpr ClassePiste percussions = 2;  // hi-hats, cymbals, percussion
inline constexpr ClassePiste basse = 3;
inline constexpr ClassePiste sub = 4; // sub, 808
inline constexpr ClassePiste voixLead = 5;
inline constexpr ClassePiste choeurs = 6; // backing vocals, choir
inline constexpr ClassePiste instrumentLead = 7;
inline constexpr ClassePiste nappes = 8; // pads, keys, strings
inline constexpr ClassePiste effets = 9;
inline constexpr ClassePiste batterie = 10; // drum kit, loop
inline constexpr ClassePiste inconnue = 11;
inline constexpr ClassePiste bus = 12; // bus, group, master
} // namespace classesPiste

// The name is UTF-8; only ASCII letters are lower-cased before matching.
ClassePiste classerPiste (const std::string& nom);
bool estBus (const std::string& nom);
} // namespace velmora::autoreglage
