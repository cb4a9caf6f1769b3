#pragma once

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Binds one editor control to one parameter. It keeps no listener on the
// parameter: a parameter notifies its listeners on the thread that changes
// it, the audio thread for host automation, and nothing of the editor may run
// there. Its owner polls it instead on the message thread (the editor's
// timer), and the control is updated only when the value moved. The user's
// edits reach the host as change gestures, with the parameter's own value
// conversions, and show in the control at once.
class AttacheParametre : private juce::Slider::Listener
{
public:
    // `montrer` receives the parameter's plain value.
    AttacheParametre (juce::RangedAudioParameter& parametre, std::function<void (float)> montrer);
    // The slider takes the parameter's range, texts and current value; each
    // drag, double click or Alt click is one gesture. The slider's
    // double-click value is its owner's to set.
    AttacheParametre (juce::RangedAudioParameter& parametre, juce::Slider& curseur);
    ~AttacheParametre() override;

    // Shows the parameter's value, whatever was shown before.
    void montrerValeur();
    // Shows the parameter's value if it moved since it was last shown.
    void relire();
    // Sets the plain value v as one complete gesture (begin, set, end);
    // nothing when the parameter already holds it.
    void reglerEnUnGeste (float v);

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    // Sends the plain value v to the host when it changes the parameter, and
    // shows what the parameter then holds.
    void envoyer (float v);

    juce::RangedAudioParameter& parametre;
    std::function<void (float)> montrer;
    juce::Slider* curseur = nullptr;
    // The normalised value last shown, as bits (a NaN equals itself); none
    // before the first showing.
    juce::uint32 valeurMontree = 0;
    bool valeurConnue = false;
    // Set while the slider is moved to the parameter's value, so that the
    // move is not sent back.
    bool enAffichage = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AttacheParametre)
};
