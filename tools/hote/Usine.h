#pragma once

#include <juce_core/juce_core.h>

namespace hote
{
// Prints the module's factory as a VST3 host reads it (vendor, flags, and
// every class with its identifier, category, sub-categories and versions).
// Returns false when the module cannot be opened.
bool imprimerUsine (const juce::File& bundle, std::ostream& sortie);

// The shared library inside a bundle (Contents/x86_64-linux/<name>.so, or
// Contents/x86_64-win/<name>.vst3 on Windows).
juce::File bibliothequeDuBundle (const juce::File& bundle);
} // namespace hote
