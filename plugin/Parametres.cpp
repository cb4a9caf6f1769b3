#include "plugin/Parametres.h"

#include <cmath>

const juce::StringArray& choixSynchro()
{
    static const juce::StringArray choix { "Off", "1/128", "1/64", "1/32", "1/16", "1/8" };
    return choix;
}

double dureeSynchro (int index, double bpm)
{
    static constexpr double diviseurs[] = { 0.0, 128.0, 64.0, 32.0, 16.0, 8.0 };

    if (index < 1 || index > 5 || ! std::isfinite (bpm) || bpm <= 0.0)
        return 0.0;

    // A whole note lasts 240000 / bpm ms.
    return std::min (240000.0 / (diviseurs[index] * bpm), 500.0);
}

juce::String texteDuree (float secondes)
{
    return juce::String (secondes, secondes < 1.0f ? 2 : 1);
}

juce::String textePredelai (float ms)
{
    return ms < 10.0f ? juce::String (ms, 1) : juce::String (juce::roundToInt (ms));
}

juce::String texteEntier (float valeur)
{
    return juce::String (juce::roundToInt (valeur));
}

namespace
{
// Skew that puts the normalised value 0.5 on `centre`.
float inclinaison (float debut, float fin, float centre)
{
    return std::log (0.5f) / std::log ((centre - debut) / (fin - debut));
}

juce::ParameterID id (const char* nom)
{
    return juce::ParameterID { nom, 1 };
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout creerParametres()
{
    using Attributs = juce::AudioParameterFloatAttributes;
    using Plage = juce::NormalisableRange<float>;

    const auto attributsDuree = Attributs().withLabel ("s").withStringFromValueFunction (
        [] (float v, int) { return texteDuree (v); });
    const auto attributsPredelai = Attributs().withLabel ("ms").withStringFromValueFunction (
        [] (float v, int) { return textePredelai (v); });
    const auto attributsHz = Attributs().withLabel ("Hz").withStringFromValueFunction (
        [] (float v, int) { return texteEntier (v); });
    const auto attributsPourcent = Attributs().withLabel ("%").withStringFromValueFunction (
        [] (float v, int) { return texteEntier (v); });

    const Plage plageDuree (0.2f, 10.0f, 0.01f, inclinaison (0.2f, 10.0f, 1.6f));
    const Plage plagePredelai (0.0f, 200.0f, 0.1f, inclinaison (0.0f, 200.0f, 50.0f));
    const Plage plageAigus (1000.0f, 20000.0f, 1.0f,
                            inclinaison (1000.0f, 20000.0f, std::sqrt (1000.0f * 20000.0f)));
    const Plage plageGraves (20.0f, 1000.0f, 1.0f,
                             inclinaison (20.0f, 1000.0f, std::sqrt (20.0f * 1000.0f)));
    const Plage plagePourcent (0.0f, 100.0f, 1.0f, 1.0f);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        id ("type"), "Type", juce::StringArray { "Room", "Plate", "Hall", "Vocal" }, 1));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id ("duree"), "Decay", plageDuree, 1.8f, attributsDuree));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id ("predelai"), "Pre-Delay", plagePredelai, 20.0f, attributsPredelai));
    layout.add (std::make_unique<juce::AudioParameterChoice> (id ("synchro"), "Pre-Delay Sync", choixSynchro(), 0));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id ("taille"), "Size", plagePourcent, 50.0f, attributsPourcent));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id ("aigus"), "High Cut", plageAigus, 9000.0f, attributsHz));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id ("graves"), "Low Cut", plageGraves, 200.0f, attributsHz));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id ("largeur"), "Width", plagePourcent, 100.0f, attributsPourcent));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id ("ducking"), "Ducking", plagePourcent, 0.0f, attributsPourcent));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id ("mix"), "Mix", plagePourcent, 25.0f, attributsPourcent));
    layout.add (std::make_unique<juce::AudioParameterBool> (id ("toutwet"), "100% Wet", false));
    return layout;
}
