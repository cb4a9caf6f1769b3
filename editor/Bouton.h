#pragma once

#include <functional>

#include "editor/AttacheParametre.h"
#include "editor/ReverbeEditor.h"

// A rotary knob drawn entirely by itself, with an invisible slider over the
// dial bound to its parameter (drags are host gestures, automation moves it).
// Two geometries: the big one (DECAY) and the small one.
class ReverbeEditor::Bouton : public juce::Component, public juce::SettableTooltipClient
{
public:
    Bouton (juce::AudioProcessorValueTreeState& arbre, const juce::String& identifiant, const char* libelle, bool grand,
            std::function<juce::String (double)> versTexte, const char* texteMin, const char* texteMax,
            const char* legende = nullptr);
    ~Bouton() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // While true the knob is drawn dimmed: another control holds its parameter.
    std::function<bool()> remplacementActif;
    // A non-empty text replaces the value text.
    std::function<juce::String()> texteRemplacement;

    juce::Slider curseur;
    std::unique_ptr<AttacheParametre> attache;

    const juce::String libelle, texteMin, texteMax, legende;
    const bool grand;
    const std::function<juce::String (double)> versTexte;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bouton)
};
