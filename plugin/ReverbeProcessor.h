#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "autoreglage/Auto.h"
#include "engine/MoteurReverbe.h"
#include "plugin/Parametres.h"
#include "plugin/Reglages.h"
#include "reseau/Membre.h"

namespace velmora::editeur
{
class Prechauffage;
}

// The plug-in as the host sees it: buses, parameters, the block path through
// the engine, the level histories and the saved state.
//
// The members that other threads read (the editor, the measurement thread,
// the network, the Auto) are public; they are atomics or fixed after
// construction.
class ReverbeProcessor : public juce::AudioProcessor
{
public:
    static constexpr int tailleHistorique = 1024;     // entries per level history
    static constexpr int tailleTroncon = 1024;        // largest chunk given to the engine
    static constexpr const char* typeEtat = "ORVANE"; // the parameter tree's type, the saved root

    ReverbeProcessor();
    ~ReverbeProcessor() override;

    const juce::String getName() const override { return "Orvane"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // "Par défaut" for the one program: hosts and the format's validator
    // refuse a program list whose program has no name.
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // Hands a reported track name to the network member (host thread).
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Settings snapshot from the raw parameter values and the tempo; any thread.
    Reglages lireReglages() const;

    // Runs the engine over the block in chunks of at most 1024 samples and
    // feeds the histories and the measurement sums (audio thread).
    void traiterBloc (juce::AudioBuffer<float>& buffer, int nombreCanaux, const Reglages& r);

    // Main input channels limited to 1..2.
    int nombreCanaux() const;

    // Declaration order is construction order: keep it.
    juce::AudioProcessorValueTreeState arbre;
    MoteurReverbe moteur;
    // The instance-network member; its thread runs from the end of the
    // constructor (brancherReseau) to the destruction of this member.
    velmora::reseau::Membre membre { "Orvane", "plugin", JucePlugin_VersionString };

    std::atomic<double> tempo { 0.0 };           // BPM, 0 until the host gives one
    std::atomic<double> dernierSignalMs { 0.0 }; // Time::getMillisecondCounterHiRes
    std::atomic<float> crete { 0.0f };           // input peak since last taken
    std::atomic<double> sommeEntree { 0.0 };     // per-sample input power
    std::atomic<double> sommeReverbe { 0.0 };    // per-sample wet power
    std::atomic<double> sommeDucking { 0.0 };    // per-sample reduction, dB
    std::atomic<std::int64_t> nombreEchantillons { 0 };

    // One entry per 10 ms; the newest at (compteurHistorique - 1) & 1023.
    // The counter is stored with release ordering after the entries.
    std::array<std::atomic<float>, tailleHistorique> historiqueEntree {};  // dB
    std::array<std::atomic<float>, tailleHistorique> historiqueReverbe {}; // dB
    std::array<std::atomic<float>, tailleHistorique> historiqueDucking {}; // dB reduction
    std::atomic<int> compteurHistorique { 0 };

    // Raw plain values in the order of idsParametres.
    std::vector<std::atomic<float>*> valeursBrutes;

    // Every 300 ms takes the measurement sums and, while the member is
    // connected and input was heard within the last second, sends "mesures".
    class FilMesures : public juce::Thread
    {
    public:
        explicit FilMesures (ReverbeProcessor& proprietaire);
        void run() override;

        // The message for one pass's takings (n samples in the sums).
        static juce::var messageMesures (float crete, double sommeEntree, double sommeReverbe, double sommeDucking,
                                         std::int64_t n, double tempo);

    private:
        ReverbeProcessor& processeur;
    };
    std::unique_ptr<FilMesures> filMesures;

    // The editor's process-wide warm-up, shared with the other instances
    // (editor/Prechauffage.h): started with the first one so that the first
    // window finds its fonts and background made; null once all is made.
    std::shared_ptr<velmora::editeur::Prechauffage> prechauffage;

private:
    // Clears the channels beyond the main input and hands the block to the
    // Auto; returns the channel count, or 0 when the block is to be left alone.
    int debutBloc (juce::AudioBuffer<float>& buffer);

    float tamponEntree[tailleTroncon] {};
    float tamponReverbe[tailleTroncon] {};
    float tamponDucking[tailleTroncon] {};
    int pasHistorique = 480;
    int compteurPas = 0;
    double cumulEntree = 0.0;
    double cumulReverbe = 0.0;
    float maxDucking = 0.0f;

public:
    // Last member: destroyed first, so that its worker, which reads the
    // members above, has finished before they go.
    velmora::autoreglage::Auto reglageAuto;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbeProcessor)
};
