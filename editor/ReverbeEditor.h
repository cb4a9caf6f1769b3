#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

class ReverbeProcessor;

// The plug-in's own window. Its parts are nested classes, each defined in its
// own header (editor/Types.h, editor/Bouton.h, ...).
class ReverbeEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    class Ecran;
    class Types;
    class Bouton;
    class Synchro;
    class Interrupteur;
    class BoutonAuto;

    explicit ReverbeEditor (ReverbeProcessor&);
    ~ReverbeEditor() override;

    // The type tabs and the sync pill, bound to their parameter and showing
    // its value (editor/Types.cpp, editor/Synchro.cpp).
    static std::unique_ptr<Types> creerTypes (juce::RangedAudioParameter& type);
    static std::unique_ptr<Synchro> creerSynchro (juce::RangedAudioParameter& synchro);

private:
    void timerCallback() override {}
};
