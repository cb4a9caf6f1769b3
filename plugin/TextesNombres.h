#pragma once

#include <juce_core/juce_core.h>

// Number texts in the French form the user reads, shared by the editor's
// knobs and display and the Auto's summary sentence: decimal comma, unit
// after a space (*1,8 s*, *0,50 s*).

// x with exactly n decimals and a decimal comma.
juce::String texteAvecVirgule (double x, int n);
// Two decimals below 1 s, else one; " s".
juce::String texteSecondes (double s);
