#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class AudioPluginInstance;
}

namespace hote
{
// Prints the module's factory as a VST3 host reads it (vendor, flags, and
// every class with its identifier, category, sub-categories and versions).
// Returns false when the module cannot be opened.
bool imprimerUsine (const juce::File& bundle, std::ostream& sortie);

// The shared library inside a bundle (Contents/x86_64-linux/<name>.so).
juce::File bibliothequeDuBundle (const juce::File& bundle);
// Prints the instance's program lists as a VST3 host reads them through the
// component's IUnitInfo: the count, then each list and each program's name.
void imprimerProgrammes (juce::AudioPluginInstance& instance, std::ostream& sortie);
} // namespace hote
