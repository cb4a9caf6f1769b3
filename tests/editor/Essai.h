#pragma once

// Shared helpers of the editor tests: a processor holding the plug-in's
// parameters, mouse events, a gesture recorder and picture files.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/Parametres.h"
#include "tests/commun/Attente.h"
#include "tests/commun/Reglage.h"

namespace essai
{
// The eleven parameters without the rest of the plug-in.
struct Processeur : juce::AudioProcessor
{
    Processeur() : arbre (*this, nullptr, "ORVANE", creerParametres()) {}

    const juce::String getName() const override { return "essai"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::RangedAudioParameter& parametre (const char* id) { return *arbre.getParameter (id); }
    float valeur (const char* id) { return arbre.getRawParameterValue (id)->load(); }
    // A change as the host makes it (automation).
    void regler (const char* id, float plain) { essais::regler (*this, id, plain); }

    juce::AudioProcessorValueTreeState arbre;
};

// What the host sees of one parameter: "begin", "set <plain>", "end".
struct Gestes : juce::AudioProcessorParameter::Listener
{
    explicit Gestes (juce::RangedAudioParameter& p) : parametre (p) { parametre.addListener (this); }
    ~Gestes() override { parametre.removeListener (this); }

    void parameterValueChanged (int, float v) override
    {
        journal.add ("set " + juce::String (parametre.convertFrom0to1 (v), 3));
    }
    void parameterGestureChanged (int, bool debut) override { journal.add (debut ? "begin" : "end"); }

    juce::RangedAudioParameter& parametre;
    juce::StringArray journal;
};

// A mouse event on c at p (component coordinates), left button.
inline juce::MouseEvent souris (juce::Component& c, juce::Point<float> p, int clics = 1,
                                juce::Point<float> depart = { -1.0f, -1.0f },
                                int touches = juce::ModifierKeys::leftButtonModifier)
{
    const auto maintenant = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys (touches), 0.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, maintenant, depart.x < 0.0f ? p : depart, maintenant,
                             clics, false);
}

inline void clic (juce::Component& c, juce::Point<float> p)
{
    c.mouseDown (souris (c, p));
    c.mouseUp (souris (c, p));
}

// The component drawn offscreen at its size on the knob panel's card, saved
// as <nom>.png under the build folder.
juce::Image photo (juce::Component& c, const juce::String& nom);
void enregistrer (const juce::Image& image, const juce::String& nom);

// Largest channel difference between two colours.
inline int ecart (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

// Draws `dessin` into a fresh ARGB image of w x h on `fond`.
juce::Image dessiner (int w, int h, juce::Colour fond, const std::function<void (juce::Graphics&)>& dessin);
} // namespace essai
