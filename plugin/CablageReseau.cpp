/*
 * Connects the processor's parameters to the instance-network member. brancherReseau gives the
 * member callbacks that list and set parameters, all holding the same parameter tree, then starts
 * the member's thread. listeParametres describes each ranged parameter. reglerNormalise and
 * reglerBrut clamp an incoming value and apply it as one begin, set and end gesture.
 */
#include "plugin/CablageReseau.h"

#include <cmath>

#include "plugin/ReverbeProcessor.h"

using velmora::reseau::creerObjet;

void brancherReseau (velmora::reseau::Membre& membre, juce::AudioProcessorValueTreeState& parametres)
{
    membre.logiciel = juce::PluginHostType().getHostDescription();
    // The lambdas hold the tree by reference, so it must outlive every call the member makes. They
    // are assigned before startThread, so the thread starts with them in place.
    membre.lireParametres = [&parametres] { return listeParametres (parametres); };
    membre.surValeur = [&parametres] (const juce::String& id, float v) { reglerNormalise (parametres, id, v); };
    membre.surBrut = [&parametres] (const juce::String& id, float v) { reglerBrut (parametres, id, v); };
    membre.startThread (juce::Thread::Priority::low);
}

juce::var listeParametres (juce::AudioProcessorValueTreeState& parametres)
{
    juce::Array<juce::var> liste;

    for (auto* p : parametres.processor.getParameters())
    {
        auto* parametre = dynamic_cast<juce::RangedAudioParameter*> (p);

        // Fields below need a range, so parameters that are not RangedAudioParameter are left out
        // of the list.
        if (parametre == nullptr)
            continue;

        const auto valeur = parametre->getValue();
        auto texte = parametre->getCurrentValueAsText();
        const auto label = parametre->getLabel();

        // The unit is appended only when the text lacks it: "2.5" with label "s" becomes "2.5 s",
        // while "2.5 s" stays as it is.
        if (label.isNotEmpty() && ! texte.endsWith (label))
            texte << " " << label;

        liste.add (creerObjet ({ { "id", parametre->getParameterID() },
                                 { "nom", parametre->getName (40) },
                                 { "valeur", (double) valeur },
                                 { "brut", (double) parametre->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, valeur)) },
                                 { "texte", texte },
                                 { "pas", parametre->getNumSteps() } }));
    }

    return liste;
}

namespace
{
void regler (juce::RangedAudioParameter& parametre, float normalise)
{
    parametre.beginChangeGesture();
    parametre.setValueNotifyingHost (normalise);
    parametre.endChangeGesture();
}
} // namespace

// A NaN would pass both clamps and reach the host as an automation value.
void reglerNormalise (juce::AudioProcessorValueTreeState& parametres, const juce::String& id, float valeur)
{
    if (auto* parametre = parametres.getParameter (id); parametre != nullptr && ! std::isnan (valeur))
        regler (*parametre, juce::jlimit (0.0f, 1.0f, valeur));
}

void reglerBrut (juce::AudioProcessorValueTreeState& parametres, const juce::String& id, float valeur)
{
    if (auto* parametre = parametres.getParameter (id); parametre != nullptr && ! std::isnan (valeur))
    {
        const auto& plage = parametre->getNormalisableRange();
        // Clamping happens in raw units before conversion, so an out-of-range raw value lands on
        // the nearer end of the range.
        regler (*parametre, parametre->convertTo0to1 (juce::jlimit (plage.start, plage.end, valeur)));
    }
}

void ReverbeProcessor::updateTrackProperties (const TrackProperties& properties)
{
    // An empty name is ignored, and the member keeps the name it already had.
    if (properties.name.isNotEmpty())
        membre.definirPiste (properties.name);
}
