#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::autoreglage
{
// (parameter id, plain value) pairs.
using ValeursParametres = std::vector<std::pair<juce::String, float>>;

// What an analysis gives back: values to apply and the sentence that explains
// them, or a failure text (not empty: nothing is applied).
struct Resultat
{
    ValeursParametres valeurs;
    juce::String message;
    juce::String erreur;
};

// The automatic setting: listens to up to 6 s of the playing input (captured
// on the audio thread), analyses it on a worker thread and applies the result
// to the host-visible parameters, keeping the previous values for one undo.
// Everything but capturer() runs on the message thread, apart from
// preparer(), which the processor's prepareToPlay calls.
class Auto : public juce::Timer
{
public:
    enum Etat : int
    {
        repos = 0,    // idle
        ecoute = 1,   // listening
        calcul = 2,   // the worker computes
        applique = 3, // values applied, undo available
        echec = 4     // stopped with a message
    };

    static constexpr double secondesCapture = 6.0;
    static constexpr double secondesMinimum = 2.0;
    static constexpr double secondesAttente = 25.0;
    static constexpr int intervalleMs = 100;

    Auto();
    ~Auto() override;

    void timerCallback() override;

    // Audio thread, lock-free: appends a block that is not nearly silent while listening.
    void capturer (const juce::AudioBuffer<float>& bloc);

    // From prepareToPlay: sizes the capture for the rate and channel count
    // (1 or 2); a change stops an ongoing recording.
    void preparer (double frequence, int canaux);

    // The Auto button's click: start, cancel or undo depending on the state.
    void cliquer (juce::AudioProcessorValueTreeState& arbre);

    void appliquer (const ValeursParametres& valeurs);
    void echouer (const juce::String& texte);
    void definirStatut (const juce::String& texte);

    // The status text, copied under verrouAuto.
    juce::String lireStatut();
    // Samples the capture holds when full (0 before the first preparer).
    int longueurCapture() const { return capacite.load (std::memory_order_acquire); }

    std::function<Resultat (const juce::AudioBuffer<float>&, double)> analyse;
    std::mutex verrouAuto;
    juce::AudioBuffer<float> capture;
    juce::AudioBuffer<float> copieAnalyse;
    double frequenceEchantillonnage = 0.0;
    double debutMs = 0.0;
    std::atomic<int> ecrits { 0 };
    std::atomic<bool> enregistre { false };
    std::atomic<bool> resultatPret { false };
    std::atomic<int> etat { repos };
    juce::AudioProcessorValueTreeState* arbreParametres = nullptr;
    std::thread filCalcul;
    Resultat resultat;
    ValeursParametres valeursAvant;
    juce::String statut;

    // Millisecond clock of the 25 s limit; tests replace it.
    std::function<double()> horloge = [] { return juce::Time::getMillisecondCounterHiRes(); };

private:
    void demarrer();
    void annuler();
    void defaire();
    void calculer (double frequence);
    // The end of the listening: the capture copied and the worker started,
    // or the failure when too little was heard.
    void finirEcoute();
    // The capture copied for the worker under verrouAuto, with its rate;
    // false when it holds less than secondesMinimum.
    bool copierCapture (double& frequence);

    // The capture's channel pointers, taken once in preparer so that the audio
    // thread writes samples without touching the buffer object itself.
    float* canauxCapture[2] {};
    std::atomic<int> capacite { 0 };

    JUCE_DECLARE_NON_COPYABLE (Auto)
};
} // namespace velmora::autoreglage
