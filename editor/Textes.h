#pragma once

#include <juce_core/juce_core.h>
#include "plugin/TextesNombres.h"

// Number texts of the knobs and the display: French decimal comma, with unit
// (*1,8 s*, *9,0 kHz*, *25 %*). The host's own value texts are the parameters'.
// The comma and seconds texts are shared with the Auto's sentence.

// One decimal below 10 ms, else the nearest integer; " ms".
juce::String texteMs (double ms);
// "Hz" below 1 kHz, one decimal of kHz up to 10 kHz, whole kHz from there.
juce::String texteFrequence (double hz);
// Nearest integer (halves to even) and " %".
juce::String textePourcent (double pourcent);

// PRE-DELAY's text while a sync note value (choix 1..5) is chosen, at the
// host tempo (a tempo not above 0 counts as 120 BPM).
juce::String texteSynchroPredelai (int choix, double tempo);

// The header's subtitle.
juce::String sousTitre();
