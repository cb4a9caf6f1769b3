#pragma once

#include <functional>

#include "editor/AttacheParametre.h"
#include "editor/ReverbeEditor.h"

// The "SYNC : " pill under the PRE-DELAY knob, bound to "synchro": a release
// on it opens a menu of the free pre-delay and the note values.
class ReverbeEditor::Synchro : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Synchro (juce::RangedAudioParameter& parametre);
    ~Synchro() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The menu for a shown choice: id 1 "Off (en ms)", ids 2..6 the note
    // values 1/128..1/8; the item of `choix` ticked.
    static juce::PopupMenu menu (int choix);

    AttacheParametre attache;
    int choix = 0; // 0 = off, 1..5 = 1/128..1/8
    bool survol = false;
    // Called after each new value, for the owner to repaint the PRE-DELAY
    // knob, whose text and dimming follow choix; may be empty.
    std::function<void()> apresChangement;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Synchro)
};

// The "100 % WET" switch, bound to "toutwet": a release on its box toggles it.
// The editor builds it, then has the attachment show the current value.
class ReverbeEditor::Interrupteur : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Interrupteur (juce::RangedAudioParameter& toutwet);
    ~Interrupteur() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    AttacheParametre attache;
    bool actif = false;
    bool survol = false;
    // Called after each new value (the MIX knob follows actif); may be empty.
    std::function<void()> apresChangement;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Interrupteur)
};
