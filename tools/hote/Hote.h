#pragma once

#include <optional>
#include <ostream>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace hote
{
// Stands in for a DAW: loads one VST3 bundle by path through JUCE's own VST3
// hosting and drives instances of its plug-in on the calling (message) thread.
class Hote
{
public:
    explicit Hote (const juce::File& bundle);

    // False when the bundle holds no plug-in; erreur() says why.
    bool charge() const { return description != nullptr; }
    const juce::String& erreur() const { return texteErreur; }
    const juce::PluginDescription& plugin() const { return *description; }

    // A fresh instance, not prepared; null on failure (see erreur()).
    std::unique_ptr<juce::AudioPluginInstance> creerInstance (double frequence = 44100.0, int bloc = 512);

private:
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    const juce::PluginDescription* description = nullptr;
    juce::String texteErreur;
};

// The host's transport: a fixed tempo, or none.
class TeteLecture : public juce::AudioPlayHead
{
public:
    std::optional<double> tempo;
    juce::int64 position = 0;
    juce::Optional<PositionInfo> getPosition() const override;
};

// "id=texte": sets the plug-in's parameter `id` from its value text (a choice
// text such as "Hall", a number such as "3.5", "On"/"Off"). The plug-in lists
// its parameters in the order of idsParametres.
bool appliquerReglage (juce::AudioPluginInstance& instance, const juce::String& affectation, juce::String& erreur);

// One line per host parameter: index, name, default text, current text, label, steps.
void imprimerParametres (juce::AudioPluginInstance& instance, std::ostream& sortie);

// Buses, accepted layouts, latency, tail, MIDI and editor.
void imprimerProprietes (juce::AudioPluginInstance& instance, std::ostream& sortie);

// The plug-in's component state, as a DAW stores it with a project.
juce::MemoryBlock lireEtat (juce::AudioPluginInstance& instance);
void ecrireEtat (juce::AudioPluginInstance& instance, const juce::MemoryBlock& etat);

// Renders `entree` through a prepared-here instance in blocks of `bloc`
// samples, then its reported tail (read after the input), into `sortie`.
struct Rendu
{
    juce::AudioBuffer<float> sortie;
    double queueSecondes = 0.0;
    int echantillonsEntree = 0;
};
Rendu rendre (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& entree, double frequence, int bloc,
              TeteLecture& tete);

// RMS level in dB of [debut, fin) over all channels (-200 for silence).
double niveauDb (const juce::AudioBuffer<float>& audio, int debut, int fin);

bool lireWav (const juce::File& fichier, juce::AudioBuffer<float>& audio, double& frequence, juce::String& erreur);
// 24-bit integer samples, or the floats themselves with bits = 32.
bool ecrireWav (const juce::File& fichier, const juce::AudioBuffer<float>& audio, double frequence,
                juce::String& erreur, int bits = 24);
} // namespace hote
