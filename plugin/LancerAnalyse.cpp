/*
 * Collects what the track analysis needs besides the audio: the 100% Wet switch, read as on above
 * 0.5, the host tempo, and the track name copied under the member's lock. It then calls
 * analyserPiste with them.
 */
#include "plugin/LancerAnalyse.h"

#include "autoreglage/Analyse.h"
#include "plugin/ReverbeProcessor.h"

velmora::autoreglage::Resultat lancerAnalyse (ReverbeProcessor& processeur, const juce::AudioBuffer<float>& audio,
                                              double frequenceEchantillonnage)
{
    const bool toutWet = processeur.valeursBrutes[parToutwet]->load() > 0.5f;
    const double bpm = processeur.tempo.load();
    juce::String piste;
    {
        // The host reports the name on another thread; only the copy is locked.
        const std::lock_guard<std::mutex> verrou (processeur.membre.verrou);
        piste = processeur.membre.piste;
    }
    return velmora::autoreglage::analyserPiste (audio, frequenceEchantillonnage, piste, bpm, toutWet);
}
