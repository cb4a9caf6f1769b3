/*
 * Builds the host parameter layout from tableParametres. Each entry becomes a choice, bool or
 * float parameter according to its kind. Float parameters get a range skewed so that its midpoint
 * falls on the entry's middle value, plus a value text chosen per parameter. The file also
 * provides the sync note names, their length in milliseconds and the text formatters.
 */
#include "plugin/Parametres.h"

#include "engine/MoteurReverbe.h"

#include <cmath>

const juce::StringArray& choixSynchro()
{
    static const juce::StringArray choix { "Off", "1/128", "1/64", "1/32", "1/16", "1/8" };
    return choix;
}

double dureeSynchro (int index, double bpm)
{
    static constexpr double diviseurs[] = { 0.0, 128.0, 64.0, 32.0, 16.0, 8.0 };

    // The upper bound is the sync parameter's range end, so diviseurs needs that many entries plus
    // one.
    if (index < 1 || index > (int) descriptionParametre (parSynchro).fin || ! std::isfinite (bpm) || bpm <= 0.0)
        return 0.0;

    // A whole note lasts 240000 / bpm ms.
    return std::min (240000.0 / (diviseurs[index] * bpm), predelaiSynchroMaxMs);
}

// 0.5 s shows as "0.50" and 2.5 s as "2.5".
juce::String texteDuree (float secondes) { return juce::String (secondes, secondes < 1.0f ? 2 : 1); }

juce::String textePredelai (float ms)
{
    return ms < 10.0f ? juce::String (ms, 1) : juce::String (juce::roundToInt (ms));
}

juce::String texteEntier (float valeur) { return juce::String (juce::roundToInt (valeur)); }

namespace
{
// Skew that puts the normalised value 0.5 on `centre`.
float inclinaison (float debut, float fin, float centre)
{
    // JUCE raises the proportion (v − start) / (end − start) to the skew. Solving p^skew = 0.5
    // gives this formula: a range of 0..100 with centre 25 gives p = 0.25 and skew 0.5. The centre
    // must lie strictly inside the range.
    return std::log (0.5f) / std::log ((centre - debut) / (fin - debut));
}

// The value text of a number parameter, chosen by its unit's resolution.
juce::String texteValeur (IndexParametre i, float v)
{
    if (i == parDuree)
        return texteDuree (v);
    if (i == parPredelai)
        return textePredelai (v);
    return texteEntier (v);
}

juce::StringArray textesChoix (IndexParametre i)
{
    if (i == parSynchro)
        return choixSynchro();
    // The type names are the engine's.
    juce::StringArray noms;
    // One name per type, from 0 up to and including the end of the type range.
    for (int t = 0; t <= (int) descriptionParametre (parType).fin; ++t)
        noms.add (nomType (t));
    return noms;
}

std::unique_ptr<juce::RangedAudioParameter> creerParametre (IndexParametre i)
{
    const auto& d = descriptionParametre (i);
    // Every parameter ID carries version hint 1.
    const juce::ParameterID id { d.id, 1 };

    switch (d.genre)
    {
        case GenreParametre::choix:
            return std::make_unique<juce::AudioParameterChoice> (id, d.nom, textesChoix (i), (int) d.defaut);
        case GenreParametre::interrupteur: return std::make_unique<juce::AudioParameterBool> (id, d.nom, d.defaut != 0);
        // Only real-valued entries fall through to the float parameter below.
        case GenreParametre::reel: break;
    }

    const auto debut = (float) d.debut, fin = (float) d.fin;
    const juce::NormalisableRange<float> plage (debut, fin, (float) d.pas, inclinaison (debut, fin, (float) d.milieu));
    const auto attributs = juce::AudioParameterFloatAttributes().withLabel (d.unite).withStringFromValueFunction (
        [i] (float v, int) { return texteValeur (i, v); });
    return std::make_unique<juce::AudioParameterFloat> (id, d.nom, plage, (float) d.defaut, attributs);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout creerParametres()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Table order sets host order, so the table index is the parameter index.
    for (std::size_t i = 0; i < tableParametres.size(); ++i)
        layout.add (creerParametre ((IndexParametre) i));
    return layout;
}
