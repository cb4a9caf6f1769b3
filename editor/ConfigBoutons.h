#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "editor/ReverbeEditor.h"

// What makes each of the editor's eight knobs, in the order the editor
// creates, tooltips and adds them: DECAY, PRE-DELAY, SIZE, HIGH CUT, LOW CUT,
// WIDTH, DUCKING, MIX.
struct ConfigBouton
{
    const char* identifiant;
    const char* libelle;
    bool grand;
    juce::String (*versTexte) (double);
    const char* texteMin; // UTF-8
    const char* texteMax;
    const char* legende; // nullptr for none
};

const std::array<ConfigBouton, 8>& configBoutons();

// A knob on its parameter of `arbre`, as `config` describes it.
std::unique_ptr<ReverbeEditor::Bouton> creerBouton (juce::AudioProcessorValueTreeState& arbre,
                                                    const ConfigBouton& config);

// PRE-DELAY shows the synced note time, dimmed, while the pill holds a note
// value; MIX shows "100 %", dimmed, while the switch is on. The pointers are
// the owner's members (they may still be empty) and must outlive the knob.
void remplacerPredelai (ReverbeEditor::Bouton& predelai, const std::unique_ptr<ReverbeEditor::Synchro>& synchro,
                        const std::atomic<double>& tempo);
void remplacerMix (ReverbeEditor::Bouton& mix, const std::unique_ptr<ReverbeEditor::Interrupteur>& interrupteur);
