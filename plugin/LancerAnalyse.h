#pragma once

#include "autoreglage/Auto.h"

class ReverbeProcessor;

// The Auto's analysis callback (worker thread): takes the "100% Wet" switch,
// the host tempo and the track name from the processor, then analyses.
velmora::autoreglage::Resultat lancerAnalyse (ReverbeProcessor& processeur, const juce::AudioBuffer<float>& audio,
                                              double frequenceEchantillonnage);
