/*
 * Drives the plug-in's real Auto end to end through ReverbeProcessor: processBlock and
 * processBlockBypassed feed its reglageAuto member, the real analysis runs (wrapped to record its
 * thread or slow it), and the result lands in the parameters the host reads. TeteDeLecture
 * supplies the tempo through the play head; jouerPendantLEcoute feeds looped audio until the
 * capture is full, and attendreCalcul ticks the timer by hand. The last tests check destruction
 * during the computation, a concurrent audio thread, and what lancerAnalyse reads from the
 * processor: the toutwet switch, the tempo and the network member's track name.
 */
#include <gtest/gtest.h>
#include "plugin/LancerAnalyse.h"
#include "plugin/ReverbeProcessor.h"
#include "tests/autoreglage/Signaux.h"

#include <chrono>

using velmora::autoreglage::Auto;
using velmora::autoreglage::Resultat;

namespace
{
struct TeteDeLecture : juce::AudioPlayHead
{
    // A fixed tempo with the transport playing, so the processor can read a BPM during
    // processBlock.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        return info;
    }
    double bpm = 120.0;
};

// Reads each value as the host does, through the normalised getValue converted back to its range;
// an unknown id fails the test and returns -1.
float valeurHote (ReverbeProcessor& p, const char* id)
{
    for (auto* parametre : p.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (parametre); r != nullptr && r->getParameterID() == id)
            return r->convertFrom0to1 (r->getValue());
    ADD_FAILURE() << id;
    return -1.0f;
}

// Plays the audio through the processor in host blocks, from the start again
// whenever it runs out, until Auto has captured its six seconds.
void jouerPendantLEcoute (ReverbeProcessor& p, const juce::AudioBuffer<float>& audio, int tailleBloc)
{
    // The block always has two channels, so the source audio needs at least two.
    juce::AudioBuffer<float> bloc (2, tailleBloc);
    juce::MidiBuffer midi;
    int position = 0;
    while (p.reglageAuto.enregistre)
    {
        // The last block before the end of the audio is shortened; setSize keeps its allocation,
        // so shrinking and growing back does not reallocate.
        const int n = std::min (tailleBloc, audio.getNumSamples() - position);
        bloc.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            bloc.copyFrom (c, 0, audio, c, position, n);
        p.processBlock (bloc, midi);
        // Wraps to the start, so a four-second signal can fill the six-second capture.
        position = (position + n) % audio.getNumSamples();
    }
}

void attendreCalcul (Auto& a)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    while (a.etat == Auto::calcul && std::chrono::steady_clock::now() < limite)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        a.timerCallback();
    }
}
} // namespace

TEST (AutoBoutEnBout, EcouteAnalyseEtApplique)
{
    const double fs = 48000;
    struct Cas
    {
        const char* quoi;
        juce::AudioBuffer<float> audio;
        std::vector<std::pair<const char*, float>> attendu;
        const char* debut;
        const char* fin;
    };
    // At 120 BPM a 1/128 note lasts 500 / 32 = 15.625 ms: the drum row keeps 15.6 and the sentence
    // shows 16 ms; the mix is measured, so it is checked apart.
    Cas cas[] = {
        { "voix chantee",
          signaux::voixChantee (2, fs, 4.0),
          { { "type", 1 },
            { "duree", 2.0f },
            { "predelai", 62.5f },
            { "synchro", 3 },
            { "taille", 50 },
            { "aigus", 9000 },
            { "graves", 200 },
            { "largeur", 100 },
            { "ducking", 25 } },
          "Voix chantée (reconnu au son) à 120 BPM : Plate, Decay 2,0 s, Pre-Delay 1/32 (62 ms), Ducking 25 %, Mix ",
          " % — la voix reste devant" },
        { "boucle de batterie",
          signaux::boucleBatterie (2, fs, 4.0),
          { { "type", 0 },
            { "duree", 1.0f },
            { "predelai", 15.6f },
            { "synchro", 1 },
            { "taille", 40 },
            { "aigus", 8000 },
            { "graves", 400 },
            { "largeur", 100 },
            { "ducking", 0 } },
          "Batterie (reconnu au son) à 120 BPM : Room, Decay 1,0 s, Pre-Delay 1/128 (16 ms), Mix ",
          " % — une pièce autour du kit" },
    };

    for (auto& c : cas)
    {
        ReverbeProcessor p;
        TeteDeLecture tete;
        p.setPlayHead (&tete);
        // Prepared before the click, otherwise cliquer fails with the not-ready status.
        p.prepareToPlay (fs, 512);

        // The analysis must run on a worker, never on this (message and audio) thread.
        std::thread::id filAnalyse;
        // The real analysis is kept and wrapped, so the result is still genuine while the calling
        // thread is recorded.
        auto analyse = p.reglageAuto.analyse;
        p.reglageAuto.analyse = [&] (const juce::AudioBuffer<float>& audio, double frequence)
        {
            filAnalyse = std::this_thread::get_id();
            return analyse (audio, frequence);
        };

        p.reglageAuto.cliquer (p.arbre);
        ASSERT_EQ (p.reglageAuto.etat, Auto::ecoute);
        jouerPendantLEcoute (p, c.audio, 512);
        // The capture ends at exactly six seconds even though 512-sample blocks do not divide
        // 288000.
        EXPECT_EQ (p.reglageAuto.ecrits, (int) std::ceil (6 * fs));

        // The tick after the capture fills starts the computation.
        p.reglageAuto.timerCallback();
        ASSERT_EQ (p.reglageAuto.etat, Auto::calcul) << c.quoi;
        attendreCalcul (p.reglageAuto);
        ASSERT_EQ (p.reglageAuto.etat, Auto::applique) << c.quoi << ": " << p.reglageAuto.lireStatut();
        EXPECT_NE (filAnalyse, std::this_thread::get_id());
        EXPECT_NE (filAnalyse, std::thread::id());

        for (const auto& [id, v] : c.attendu)
            EXPECT_FLOAT_EQ (valeurHote (p, id), v) << c.quoi << " " << id;
        const float mix = valeurHote (p, "mix");
        EXPECT_GE (mix, 3.0f);
        EXPECT_LE (mix, 30.0f);
        // The switch was off, so the result also set toutwet to 0.
        EXPECT_EQ (valeurHote (p, "toutwet"), 0.0f);
        EXPECT_EQ (p.reglageAuto.lireStatut(),
                   juce::String::fromUTF8 (c.debut) + juce::String (juce::roundToInt (mix))
                       + juce::String::fromUTF8 (c.fin));

        // Undo gives the host the previous values back.
        p.reglageAuto.cliquer (p.arbre);
        EXPECT_EQ (valeurHote (p, "type"), 1.0f);
        EXPECT_FLOAT_EQ (valeurHote (p, "duree"), 1.8f);
        EXPECT_EQ (valeurHote (p, "mix"), 25.0f);
        // The play head is a local, so the processor must stop pointing at it before it goes out
        // of scope.
        p.setPlayHead (nullptr);
    }
}

TEST (AutoBoutEnBout, CaptureEnBypassEtPreparationEnCoursDEcoute)
{
    ReverbeProcessor p;
    p.prepareToPlay (48000, 256);
    p.reglageAuto.cliquer (p.arbre);
    auto audio = signaux::ton (2, 48000, 0.1, 440);
    juce::MidiBuffer midi;
    // Bypassed blocks still reach the capture.
    p.processBlockBypassed (audio, midi);
    EXPECT_EQ (p.reglageAuto.ecrits, audio.getNumSamples());

    p.prepareToPlay (48000, 1024); // same format: the capture goes on
    EXPECT_TRUE (p.reglageAuto.enregistre);
    // Same checks as Auto's own preparer test, here reached through prepareToPlay.
    p.prepareToPlay (44100, 256); // a new rate stops it
    EXPECT_FALSE (p.reglageAuto.enregistre);
    EXPECT_EQ (p.reglageAuto.ecrits, 0);
    EXPECT_EQ (p.reglageAuto.longueurCapture(), 6 * 44100);
}

TEST (AutoBoutEnBout, ProcesseurDetruitPendantLeCalculAttendLeFil)
{
    std::atomic<bool> fini { false };
    {
        ReverbeProcessor p;
        p.prepareToPlay (48000, 512);
        // Delays the real analysis so the processor is destroyed while it runs.
        auto analyse = p.reglageAuto.analyse;
        p.reglageAuto.analyse = [&] (const juce::AudioBuffer<float>& audio, double frequence)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            auto r = analyse (audio, frequence);
            fini = true;
            return r;
        };
        p.reglageAuto.cliquer (p.arbre);
        jouerPendantLEcoute (p, signaux::coups (2, 48000, 1.0, 0.2), 480);
        p.reglageAuto.timerCallback();
        ASSERT_EQ (p.reglageAuto.etat, Auto::calcul);
    }
    EXPECT_TRUE (fini);
}

TEST (AutoBoutEnBout, AudioSurSonPropreFil)
{
    // The host's audio thread plays while this thread, the message thread,
    // starts, cancels, restarts and ticks the Auto.
    ReverbeProcessor p;
    p.prepareToPlay (48000, 256);
    const auto audio = signaux::voixChantee (2, 48000, 1.0);
    std::atomic<bool> arret { false };
    // Steps through the voice 256 samples at a time, wrapping modulo length minus 256 so every
    // copy stays inside the buffer.
    std::thread audioHote (
        [&]
        {
            juce::AudioBuffer<float> bloc (2, 256);
            juce::MidiBuffer midi;
            for (int position = 0; ! arret; position = (position + 256) % (audio.getNumSamples() - 256))
            {
                for (int c = 0; c < 2; ++c)
                    bloc.copyFrom (c, 0, audio, c, position, 256);
                p.processBlock (bloc, midi);
            }
        });

    p.reglageAuto.cliquer (p.arbre);
    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    // Cancelled about 5 ms in, while the audio thread is still writing.
    p.reglageAuto.cliquer (p.arbre); // cancel
    EXPECT_EQ (p.reglageAuto.etat, Auto::repos);
    p.reglageAuto.cliquer (p.arbre);
    // Generous cap, since the real analysis competes with the audio thread.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds (180);
    while (p.reglageAuto.etat != Auto::applique && p.reglageAuto.etat != Auto::echec
           && std::chrono::steady_clock::now() < limite)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        p.reglageAuto.timerCallback();
    }
    // The audio thread is stopped and joined before checking, so it never outlives p.
    arret = true;
    audioHote.join();
    EXPECT_EQ (p.reglageAuto.etat, Auto::applique) << p.reglageAuto.lireStatut();
    EXPECT_TRUE (p.reglageAuto.lireStatut().startsWith (juce::String::fromUTF8 ("Voix chantée (reconnu au son)")));
}

TEST (AutoBoutEnBout, LancerAnalyseLitLeSwitchLeTempoEtLeNom)
{
    ReverbeProcessor p;
    const auto audio = signaux::voixChantee (2, 48000, 3.0);
    // The tempo is set directly and toutwet is on: nine values and an unchanged mix.
    p.tempo = 90.0;
    p.arbre.getParameter ("toutwet")->setValueNotifyingHost (1.0f);
    auto r = lancerAnalyse (p, audio, 48000);
    EXPECT_TRUE (r.message.startsWith (juce::String::fromUTF8 ("Voix chantée (reconnu au son) à 90 BPM : ")))
        << r.message;
    EXPECT_TRUE (r.message.contains (juce::String::fromUTF8 ("Mix inchangé (100 % Wet)"))) << r.message;
    EXPECT_EQ (r.valeurs.size(), 9u);

    p.tempo = 0.0;
    p.arbre.getParameter ("toutwet")->setValueNotifyingHost (0.0f);
    r = lancerAnalyse (p, audio, 48000);
    EXPECT_TRUE (r.message.contains (", tempo inconnu : ")) << r.message;
    // With the switch off the mix and toutwet are added: eleven values.
    EXPECT_EQ (r.valeurs.size(), 11u);

    // The track name that the host gave the network member decides.
    p.membre.definirPiste ("Lead Vox");
    r = lancerAnalyse (p, audio, 48000);
    EXPECT_TRUE (r.message.startsWith (juce::String::fromUTF8 ("Voix chantée (nom de la piste), tempo inconnu")))
        << r.message;
}
