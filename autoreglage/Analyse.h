#pragma once

#include "autoreglage/Auto.h"
#include "autoreglage/Instruments.h"
#include "plugin/Reglages.h"

#include <utility>

namespace velmora::autoreglage
{
// The whole automatic-setting decision for captured audio: recognises the
// source by its track name or its sound, fits decay and pre-delay to the
// tempo (bpm 0: none), measures a mix by rendering the audio through a
// private engine unless toutWet is on, and explains the choice in one French
// sentence. Runs on the Auto's worker thread; touches nothing shared.
Resultat analyserPiste (const juce::AudioBuffer<float>& audio, double frequenceEchantillonnage,
                        const juce::String& nomPiste, double bpm, bool toutWet);

// Renders the audio twice through a private engine with r (the first pass
// settles its delay lines) and returns the dry and wet powers of the second.
std::pair<double, double> puissancesRendu (const juce::AudioBuffer<float>& audio, double frequenceEchantillonnage,
                                           const Reglages& r);

// The mix (%) that puts the reverb p.niveauDb from the dry signal, given the
// dry and wet powers of the render; between 3 and p.mixMax.
double mixPourPuissances (double puissanceSeche, double puissanceMouillee, const ProfilInstrument& p);
} // namespace velmora::autoreglage
