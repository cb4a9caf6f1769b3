/*
 * Turns numbers into the French texts of the knobs and the display, each a rounded value followed
 * by its unit.
 */
#include "editor/Textes.h"

#include "plugin/Parametres.h"

juce::String texteMs (double ms)
{
    if (ms < 10.0)
        return texteAvecVirgule (ms, 1) + " ms";
    // From 10 ms up the decimal is dropped: 12.4 gives "12 ms".
    return juce::String (juce::roundToInt (ms)) + " ms";
}

juce::String texteFrequence (double hz)
{
    // The thresholds look at hz itself: 9999 Hz stays in the middle form.
    if (hz >= 10000.0)
        return juce::String (juce::roundToInt (hz / 1000.0)) + " kHz";
    if (hz >= 1000.0)
        return texteAvecVirgule (hz / 1000.0, 1) + " kHz";
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

juce::String textePourcent (double pourcent) { return juce::String (juce::roundToInt (pourcent)) + " %"; }

juce::String texteSynchroPredelai (int choix, double tempo)
{
    const double bpm = tempo > 0.0 ? tempo : 120.0; // NaN is not above 0
    return texteMs (dureeSynchro (choix, bpm));
}

juce::String sousTitre()
{
    return juce::String::fromUTF8 ("la réverbe : de la petite pièce à la grande salle, simple et propre");
}
