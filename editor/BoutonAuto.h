#pragma once

#include <functional>

#include "editor/ReverbeEditor.h"

// The header's Auto button: starts, cancels or undoes the automatic setting.
// Its label follows the Auto's state with a countdown while it listens; while
// it listens or computes its dot, halo and outline pulse.
class ReverbeEditor::BoutonAuto : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit BoutonAuto (ReverbeProcessor&);
    ~BoutonAuto() override = default;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Rebuilds the label from the Auto's state; repaints when something shown
    // changed, and always while the Auto listens or computes (the pulse).
    void actualiserTexte();
    // The click's action on the Auto for its state, then the refresh and surClic.
    void cliquer();

    // The label for a state, the samples captured and the capture's length.
    static juce::String texteEtat (int etat, int ecrits, int longueur);
    // The captured fraction shown by the progress bar and the countdown.
    static float fraction (int ecrits, int longueur);

    ReverbeProcessor& processeur;
    std::function<void()> surClic;
    juce::String libelle;
    int etatAffiche = 0;
    float fractionAffichee = 0.0f;
    bool survol = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoutonAuto)
};
