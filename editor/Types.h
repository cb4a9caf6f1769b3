#pragma once

#include "editor/AttacheParametre.h"
#include "editor/ReverbeEditor.h"

// The four reverb-type cards (ROOM, PLATE, HALL, VOCAL) bound to "type". The
// highlight follows the parameter; a press sets it as one complete gesture.
class ReverbeEditor::Types : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Types (juce::RangedAudioParameter& type);
    ~Types() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The card containing p, or -1 (gaps and outside).
    int carteSous (juce::Point<float> p) const;
    float largeurCarte() const;

    AttacheParametre attache;
    int typeChoisi = 1;   // highlighted type 0..3
    int typeSurvole = -1; // card under the mouse, -1 for none

private:
    void dessinerIcone (juce::Graphics&, int index, float ix, float iy, juce::Colour couleur) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Types)
};
