#pragma once

#include <array>
#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/TableParametres.h"

// The eleven host parameters as JUCE sees them (their numbers are in
// TableParametres.h): identifiers in their fixed order (the order of the
// processor's raw value pointers), the sync note values and the layout.

// Index i of this list is index i of ReverbeProcessor::valeursBrutes.
inline constexpr std::array<const char*, 11> idsParametres = []
{
    std::array<const char*, 11> ids {};
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = tableParametres[i].id;
    return ids;
}();

// "Off", "1/128", "1/64", "1/32", "1/16", "1/8" (built once, on first use).
const juce::StringArray& choixSynchro();

// Length in ms of the sync note value `index` (1..5 = 1/128 .. 1/8) at `bpm`,
// at most 500 ms; 0 for index 0 or any other index, or a bpm that is not a
// finite positive number.
double dureeSynchro (int index, double bpm);

// Host value texts (decimal point, no unit: the label carries it).
juce::String texteDuree (float secondes); // 2 decimals below 1 s, else 1
juce::String textePredelai (float ms);    // 1 decimal below 10 ms, else an integer
juce::String texteEntier (float valeur);  // nearest integer (halves to even)

// The layout of the eleven parameters, in host order.
juce::AudioProcessorValueTreeState::ParameterLayout creerParametres();
