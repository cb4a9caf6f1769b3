#pragma once

#include <ostream>

#include <juce_core/juce_core.h>

namespace hote
{
// Plays audio through one instance of the bundle from a thread of its own,
// as a DAW's audio thread, and counts what that thread does inside the
// plug-in's process calls (see Comptage.h), every call but the first after
// each preparation. The instance goes through mono and stereo at several
// rates and maximum block sizes, with shorter blocks among the full ones, and
// in each of them through parameter changes (the four types among them) and
// state restores made from the message thread while it plays. With
// `editeur`, the plug-in's window is open all along (a display is needed)
// and an Auto run is started from its button and followed to its end.
// One line per case: the blocks counted and their heap calls, how many of
// them may carry a parameter change the host delivers, the locks of the
// other blocks and of those apart, and the changes the host made:
//   cas <configuration> <phase> blocs=N allocations=N liberations=N blocs_reglage=N
//       verrous=N verrous_reglage=N reglages=N   (one line)
// then "auto applique=oui|non" with `editeur`. Returns 0 when it could play
// every case, whatever it counted (the caller judges the counts); 1 when the
// bundle, its instance or its editor could not be had, 3 when this build
// cannot count ("comptage indisponible").
int essaiTempsReel (const juce::File& bundle, bool editeur, std::ostream& sortie);
} // namespace hote
