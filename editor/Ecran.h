#pragma once

#include <vector>

#include "editor/ReverbeEditor.h"
#include "plugin/Reglages.h"

// The display panel: on the left the tail view "LA QUEUE", drawn from the
// settings alone; on the right the live view "EN DIRECT" of the last 3.22 s
// of the level histories. Every paint redraws both completely.
class ReverbeEditor::Ecran : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Ecran (ReverbeProcessor& p) : processeur (p) {}
    ~Ecran() override = default;

    void paint (juce::Graphics&) override;
    void resized() override;

    // x of a time (s) on the tail view's square-root time axis.
    float tempsVersX (double t) const;
    // One decay curve of the current tail drawing (its pre-delay and range).
    juce::Path tracerCourbe (double decay) const;
    void dessinerLegende (juce::Graphics&, juce::Rectangle<float>& zone, juce::Colour, const juce::String&);
    void dessinerQueue (juce::Graphics&, const Reglages&);
    void dessinerDirect (juce::Graphics&);
    void dessinerLegendeDirect (juce::Graphics&, juce::Rectangle<float>& zone, juce::Colour, const juce::String&);

    // The tail view's time range for the settings: the first of the fixed
    // ranges that holds the longest decay with some room.
    static double plageTemps (const Reglages&);
    // The time ticks drawn (as indices of the fixed table) at the current
    // range and plot size: the tail view's labels, also for the tests.
    std::vector<int> graduationsVisibles() const;
    static const char* texteGraduation (int index);
    // The tail view's pre-delay tag, from the raw "synchro" value.
    static juce::String etiquettePredelai (float synchroBrut, float predelaiMs);

    // The live view's window, newest step on the right: one column per
    // history step over the plot's width (at most the ring size).
    struct FenetreDirect
    {
        std::vector<float> entree, reverbe, ducking;
        float plusFort = -120.0f;   // loudest input or reverb level of the window
        float duckingRecent = 0.0f; // largest reduction of the last 15 columns
    };
    FenetreDirect lireFenetre() const;

    ReverbeProcessor& processeur;
    int compteurVu = -1;
    double dureeAffichee = 4.0;
    Reglages reglagesVus;
    juce::Rectangle<float> zoneQueue, zoneDirect, zoneDucking;

private:
    float yQueue (double niveauDb) const;
    float yDirect (double niveauDb) const;
    double predelaiTrace = 0.0; // pre-delay (s) of the tail drawing in progress

    // The steps of the tail view, after its title and grid.
    void dessinerGraduationsTemps (juce::Graphics&);
    void dessinerCourbes (juce::Graphics&, double decay, double multGraves, double multAigus);
    void dessinerPrecoces (juce::Graphics&, int type, double echelle, double niveauPrecoces);
    void dessinerEtiquettePredelai (juce::Graphics&, float predelaiMs);
    // The steps of the live view, after its title and grid.
    void dessinerCadreDucking (juce::Graphics&);
    void dessinerNiveaux (juce::Graphics&, const FenetreDirect&);
    void dessinerConseil (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ecran)
};
