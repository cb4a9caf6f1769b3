#pragma once

#include <string>

namespace velmora::autoreglage
{
// Coarse source class of a track name: 0 kick, 1 snare/clap/rim, 2 hats and
// percussion, 3 bass, 4 sub/808, 5 lead vocal, 6 backing vocals/choir,
// 7 melodic lead, 8 pads/keys/strings, 9 effects, 10 drum kit/loop,
// 11 not recognised, 12 bus/group/master.
using ClassePiste = int;

// The name is UTF-8; only ASCII letters are lower-cased before matching.
ClassePiste classerPiste (const std::string& nom);
bool estBus (const std::string& nom);
} // namespace velmora::autoreglage
