#include "tools/hote/Fenetre.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "tools/hote/Hote.h"
#include "tools/hote/Signaux.h"

namespace hote
{
namespace
{
// Dispatches messages for ms milliseconds (the editor's timers, painting).
void attendre (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace

int montrerEditeur (const juce::File& bundle, double secondes, const juce::File& capture)
{
    constexpr double frequence = 48000.0;
    constexpr int bloc = 512;

    Hote hote (bundle);
    auto instance = hote.charge() ? hote.creerInstance (frequence, bloc) : nullptr;
    if (instance == nullptr)
    {
        std::cerr << "orvane_hote: " << hote.erreur() << std::endl;
        return 1;
    }

    juce::AudioProcessor::BusesLayout bus;
    bus.inputBuses.add (juce::AudioChannelSet::stereo());
    bus.outputBuses.add (juce::AudioChannelSet::stereo());
    instance->setBusesLayout (bus);
    instance->setRateAndBufferSizeDetails (frequence, bloc);
    instance->prepareToPlay (frequence, bloc);

    std::unique_ptr<juce::AudioProcessorEditor> editeur (instance->createEditorIfNeeded());
    if (editeur == nullptr)
    {
        std::cerr << "orvane_hote: pas d'editeur" << std::endl;
        return 1;
    }
    editeur->setTopLeftPosition (0, 0);
    editeur->addToDesktop (0);
    editeur->setVisible (true);
    std::cout << "editeur " << editeur->getWidth() << "x" << editeur->getHeight() << std::endl;

    // The host's audio thread: the demo phrase in a loop, paced in real time.
    std::atomic<bool> fin { false };
    std::thread audio ([&]
    {
        const auto phrase = phraseDemo (frequence);
        juce::AudioBuffer<float> tampon (2, bloc);
        juce::MidiBuffer midi;
        int position = 0;
        auto echeance = std::chrono::steady_clock::now();
        const auto duree = std::chrono::microseconds ((long long) (1.0e6 * bloc / frequence));
        while (! fin.load())
        {
            for (int i = 0; i < bloc; ++i)
            {
                for (int c = 0; c < 2; ++c)
                    tampon.setSample (c, i, phrase.getSample (juce::jmin (c, phrase.getNumChannels() - 1), position));
                position = (position + 1) % phrase.getNumSamples();
            }
            instance->processBlock (tampon, midi);
            echeance += duree;
            std::this_thread::sleep_until (echeance);
        }
    });

    attendre ((int) (secondes * 1000.0));

    int resultat = 0;
    if (capture != juce::File())
    {
        juce::ChildProcess xwd;
        if (! xwd.start (juce::StringArray { "xwd", "-root", "-silent", "-out", capture.getFullPathName() }))
            resultat = 1;
        else
        {
            while (xwd.isRunning())
                attendre (20);
            resultat = xwd.getExitCode() == 0 && capture.getSize() > 0 ? 0 : 1;
        }
        std::cout << "capture " << capture.getFullPathName() << (resultat == 0 ? "" : " echouee") << std::endl;
    }

    fin = true;
    audio.join();
    editeur.reset();
    instance->releaseResources();
    return resultat;
}
} // namespace hote
