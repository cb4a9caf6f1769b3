#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "reseau/Membre.h"

// The processor's side of the instance network: what the member publishes of
// the parameters and how the leader's "regler" sets them.

// Gives the member the host's description and the three parameter callbacks,
// then starts its thread at low priority.
void brancherReseau (velmora::reseau::Membre& membre, juce::AudioProcessorValueTreeState& parametres);

// One object per parameter, in the processor's order: "id", "nom", "valeur",
// "brut", "texte" (with its unit), "pas". Runs on the member thread.
juce::var listeParametres (juce::AudioProcessorValueTreeState& parametres);

// One complete change gesture each; an unknown identifier, or a value that is
// not a number, changes nothing. On the message thread: JUCE's VST3 wrapper
// hands begin, perform and end edit to the host's component handler only
// from there (on Linux with no editor open that thread is JUCE's own; from
// any other thread the change would reach the host as an output value of
// the next audio call, with no gesture).
void reglerNormalise (juce::AudioProcessorValueTreeState& parametres, const juce::String& id, float valeur);
void reglerBrut (juce::AudioProcessorValueTreeState& parametres, const juce::String& id, float valeur);
