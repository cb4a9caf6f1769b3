#include "plugin/LancerAnalyse.h"

#include "autoreglage/Analyse.h"
#include "plugin/ReverbeProcessor.h"

velmora::autoreglage::Resultat lancerAnalyse (ReverbeProcessor& processeur, const juce::AudioBuffer<float>& audio,
                                              double frequenceEchantillonnage)
{
    const bool toutWet = processeur.valeursBrutes[parToutwet]->load() > 0.5f;
    const double bpm = processeur.tempo.load();
    juce::String piste; // the host's track name comes from the network member
    return velmora::autoreglage::analyserPiste (audio, frequenceEchantillonnage, piste, bpm, toutWet);
}
