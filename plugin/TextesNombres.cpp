/*
 * Formats numbers with a decimal comma, and seconds with their unit.
 */
#include "plugin/TextesNombres.h"

juce::String texteAvecVirgule (double x, int n) { return juce::String (x, n).replace (".", ","); }

juce::String texteSecondes (double s) { return texteAvecVirgule (s, s < 1.0 ? 2 : 1) + " s"; }
