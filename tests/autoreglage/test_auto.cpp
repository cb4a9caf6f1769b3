/*
 * Tests Auto, the state machine behind the Auto button, with the host's message thread played by
 * hand. cliquer moves between repos, ecoute, calcul, applique and echec; capturer copies incoming
 * audio into a capture buffer sized by preparer; each timerCallback ends listening once the buffer
 * is full or 25 s have passed on the injected clock, then collects the analysis result and applies
 * it to the parameter tree as host gestures, keeping valeursAvant for undo. Banc installs an
 * analysis stub that records its input and returns a prepared Resultat, and ProcesseurEssai
 * records every gesture the host would see.
 */
#include <gtest/gtest.h>
#include "autoreglage/Auto.h"
#include "plugin/ReverbeProcessor.h"
#include "tests/commun/Reglage.h"

#include <chrono>

using velmora::autoreglage::Auto;
using velmora::autoreglage::Resultat;

namespace
{
// "+i", "=i", "-i" for a gesture's begin, a value change and its end on parameter i.
struct Temoin : juce::AudioProcessorListener
{
    // Only the parameter index is recorded; the new value is read back from the tree when needed.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override
    {
        gestes.add ("=" + juce::String (i));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override
    {
        gestes.add ("+" + juce::String (i));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override
    {
        gestes.add ("-" + juce::String (i));
    }
    juce::StringArray gestes;
};

// The plug-in's parameters, with a record of what the host sees.
struct ProcesseurEssai : ReverbeProcessor
{
    // The listener is added once temoin is built and removed before it is destroyed, so no
    // notification reaches a dead member.
    ProcesseurEssai() { addListener (&temoin); }
    ~ProcesseurEssai() override { removeListener (&temoin); }
    // Reads the unnormalised value straight from the tree's atomic.
    float valeur (const char* id) { return arbre.getRawParameterValue (id)->load(); }
    Temoin temoin;
};

// Samples alternate +niveau and -niveau, and channel c is scaled by c + 1: with niveau 0.1,
// channel 1 at an odd index holds -0.2.
juce::AudioBuffer<float> bloc (int canaux, int n, float niveau)
{
    juce::AudioBuffer<float> b (canaux, n);
    for (int c = 0; c < canaux; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, (i % 2 == 0 ? niveau : -niveau) * (float) (c + 1));
    return b;
}

// An Auto ready to listen at a rate, on an injected clock.
struct Banc
{
    // At 1000 Hz the six-second capture is only 6000 samples, keeping the tests fast.
    explicit Banc (double fs = 1000.0, int canaux = 2)
    {
        // The clock is installed before preparer and returns maintenant, so the tests move time by
        // hand in milliseconds: 25 s is +25000.
        a.horloge = [this] { return maintenant; };
        a.preparer (fs, canaux);
        // The stub records the sample count and rate it received and returns a copy of reponse;
        // recu stays -1 when it never runs.
        a.analyse = [this] (const juce::AudioBuffer<float>& audio, double frequence)
        {
            recu = audio.getNumSamples();
            recuFs = frequence;
            return reponse;
        };
    }

    void remplir (int n, float niveau = 0.1f)
    {
        // The block matches the capture's channel count, which preparer set.
        auto b = bloc (a.capture.getNumChannels(), n, niveau);
        a.capturer (b);
    }

    // Ticks until the worker's result is taken.
    void attendreCalcul()
    {
        // A two-minute cap turns a stuck worker into a failure instead of a hung test.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds (120);
        while (a.etat == Auto::calcul && std::chrono::steady_clock::now() < limite)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            // Each tick gives Auto the chance to take the worker's result and leave calcul.
            a.timerCallback();
        }
    }

    ProcesseurEssai p;
    Auto a;
    double maintenant = 1000.0;
    Resultat reponse;
    int recu = -1;
    double recuFs = 0;
};

const juce::String texteRien = juce::String::fromUTF8 (
    "Auto : je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto.");
} // namespace

TEST (Auto, CaptureSeuilMonoVersStereoEtRemplissageExact)
{
    Banc b (1000.0, 2);
    // Six seconds at 1000 Hz.
    ASSERT_EQ (b.a.longueurCapture(), 6000);
    b.a.cliquer (b.p.arbre);
    ASSERT_EQ (b.a.etat, Auto::ecoute);

    // Peak 0.0009 stays under the start threshold and nothing is written; the 0.001 mono block
    // then passes it and is copied to both channels.
    b.remplir (100, 0.0009f / 2); // channel 1 carries twice the level: peak 0.0009
    EXPECT_EQ (b.a.ecrits, 0);
    auto mono = bloc (1, 100, 0.001f);
    b.a.capturer (mono);
    ASSERT_EQ (b.a.ecrits, 100);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (b.a.capture.getSample (0, i), mono.getSample (0, i));
        EXPECT_EQ (b.a.capture.getSample (1, i), mono.getSample (0, i));
    }

    // A long block fills the buffer exactly, and recording stops.
    b.remplir (10000);
    EXPECT_EQ (b.a.ecrits, 6000);
    EXPECT_FALSE (b.a.enregistre);
    // The 10000-sample block fills positions 100 to 5999 with its samples 0 to 5899; 5899 is odd,
    // so channel 1 holds -0.1 x 2.
    EXPECT_EQ (b.a.capture.getSample (1, 5999), -0.2f); // the block's sample 5899, channel 1
    // Once full, further blocks are ignored.
    b.remplir (100);
    EXPECT_EQ (b.a.ecrits, 6000);

    // The next tick ends the listening at once, long before 25 s.
    b.maintenant += 100;
    b.a.timerCallback();
    EXPECT_NE (b.a.etat, Auto::ecoute);
    b.attendreCalcul();
    EXPECT_EQ (b.recu, 6000);
    EXPECT_EQ (b.recuFs, 1000.0);
}

TEST (Auto, DeuxSecondesTronqueesSuffisentUnEchantillonDeMoinsEchoue)
{
    // 2 x 1000.6 = 2001.2, truncated to 2001.
    for (const int n : { 2001, 2000 })
    {
        // A mono capture at a rate with a fraction, so the two-second minimum depends on
        // truncation.
        Banc b (1000.6, 1);
        b.a.cliquer (b.p.arbre);
        b.remplir (n);

        // A capture that is not full keeps listening until exactly 25 s after the click.
        b.maintenant += 24999;
        b.a.timerCallback();
        EXPECT_EQ (b.a.etat, Auto::ecoute) << "still listening before 25 s";
        EXPECT_TRUE (b.a.isTimerRunning());

        b.maintenant += 1;
        b.a.timerCallback();
        // At 25 s the capture is judged: 2001 samples reach the minimum, 2000 do not, and the
        // analysis never runs.
        if (n == 2001)
        {
            EXPECT_EQ (b.a.etat, Auto::calcul);
            b.attendreCalcul();
            EXPECT_EQ (b.recu, 2001);
            EXPECT_EQ (b.a.etat, Auto::applique);
        }
        else
        {
            EXPECT_EQ (b.a.etat, Auto::echec);
            EXPECT_EQ (b.a.lireStatut(), texteRien);
            EXPECT_FALSE (b.a.isTimerRunning());
            EXPECT_FALSE (b.a.enregistre);
            EXPECT_EQ (b.recu, -1);
        }
    }

    // A rate whose two seconds do not fit an int still needs them all.
    Banc b (1000.0, 1);
    b.a.cliquer (b.p.arbre);
    b.remplir (6000);
    // The rate is changed after capturing, without preparer, so only the minimum's computation
    // sees it.
    b.a.frequenceEchantillonnage = 1e10;
    b.a.timerCallback();
    EXPECT_EQ (b.a.etat, Auto::echec);
    EXPECT_EQ (b.a.lireStatut(), texteRien);
}

TEST (Auto, ApplicationEnGestesPuisAnnulationEtNouvelleEcoute)
{
    Banc b;
    // "inconnu" names no parameter and a mix of 140 is out of range.
    b.reponse.valeurs = {
        { "type", 3.0f }, { "duree", 2.0f }, { "inconnu", 5.0f }, { "mix", 140.0f }, { "toutwet", 0.0f }
    };
    b.reponse.message = juce::String::fromUTF8 ("Voix chantée : c'est fait");
    // Values set before the click, so undo has something to restore besides defaults.
    essais::regler (b.p, "duree", 0.73f);
    b.p.arbre.getParameter ("toutwet")->setValueNotifyingHost (1.0f);

    b.a.cliquer (b.p.arbre);
    b.remplir (6000);
    // Drops the gestures from the setup above so only the Auto's own are compared.
    b.p.temoin.gestes.clear();
    b.a.timerCallback();
    b.attendreCalcul();

    ASSERT_EQ (b.a.etat, Auto::applique);
    EXPECT_FALSE (b.a.isTimerRunning());
    EXPECT_EQ (b.a.lireStatut(), b.reponse.message);
    EXPECT_EQ (b.p.valeur ("type"), 3.0f);
    EXPECT_FLOAT_EQ (b.p.valeur ("duree"), 2.0f);
    EXPECT_EQ (b.p.valeur ("mix"), 100.0f); // limited to the range
    EXPECT_EQ (b.p.valeur ("toutwet"), 0.0f);
    // Each value is one complete gesture, in the result's order; the unknown id is skipped.
    EXPECT_EQ (b.p.temoin.gestes.joinIntoString (" "), "+0 =0 -0 +1 =1 -1 +9 =9 -9 +10 =10 -10");
    // One saved value for each parameter actually applied: four, the unknown id excluded.
    ASSERT_EQ (b.a.valeursAvant.size(), 4u);

    b.p.temoin.gestes.clear();
    // A click in applique restores valeursAvant, again as one gesture per value in the same order,
    // and returns to repos.
    b.a.cliquer (b.p.arbre); // undo
    EXPECT_EQ (b.a.etat, Auto::repos);
    EXPECT_EQ (b.a.lireStatut(), juce::String::fromUTF8 ("Réglages d'avant l'Auto remis."));
    EXPECT_EQ (b.p.valeur ("type"), 1.0f);
    EXPECT_FLOAT_EQ (b.p.valeur ("duree"), 0.73f);
    EXPECT_EQ (b.p.valeur ("mix"), 25.0f);
    EXPECT_EQ (b.p.valeur ("toutwet"), 1.0f);
    EXPECT_EQ (b.p.temoin.gestes.joinIntoString (" "), "+0 =0 -0 +1 =1 -1 +9 =9 -9 +10 =10 -10");
    EXPECT_TRUE (b.a.valeursAvant.empty());

    // From repos a click starts a fresh listening, with the status and the written count reset.
    b.a.cliquer (b.p.arbre); // a new listening, status cleared at once
    EXPECT_EQ (b.a.etat, Auto::ecoute);
    EXPECT_TRUE (b.a.lireStatut().isEmpty());
    EXPECT_EQ (b.a.ecrits, 0);
}

TEST (Auto, AnnulerPendantLEcouteNeToucheRien)
{
    Banc b;
    // A value ready to apply, to prove a cancelled listening never applies it.
    b.reponse.valeurs = { { "mix", 50.0f } };
    b.a.cliquer (b.p.arbre);
    b.remplir (3000);
    // A click while listening stops recording: later blocks leave ecrits at 3000 and the analysis
    // is never called.
    b.a.cliquer (b.p.arbre);
    EXPECT_EQ (b.a.etat, Auto::repos);
    EXPECT_FALSE (b.a.enregistre);
    EXPECT_FALSE (b.a.isTimerRunning());
    EXPECT_EQ (b.a.lireStatut(), juce::String::fromUTF8 ("Auto arrêté."));
    b.remplir (3000);
    EXPECT_EQ (b.a.ecrits, 3000);
    EXPECT_EQ (b.p.valeur ("mix"), 25.0f);
    EXPECT_EQ (b.recu, -1);
}

TEST (Auto, EchecsDuCalculEtDemarrageTropTot)
{
    const juce::String echoue = juce::String::fromUTF8 ("Auto : le calcul a échoué.");
    struct Cas
    {
        const char* quoi;
        // A std::function, so nullptr stands for no analysis installed.
        std::function<Resultat (const juce::AudioBuffer<float>&, double)> analyse;
        juce::String statut;
    };
    const Cas cas[] = {
        { "exception", [] (const juce::AudioBuffer<float>&, double) -> Resultat { throw std::runtime_error ("x"); },
          echoue },
        { "exception d'un autre type", [] (const juce::AudioBuffer<float>&, double) -> Resultat { throw 3; }, echoue },
        { "erreur de l'analyse",
          [] (const juce::AudioBuffer<float>&, double)
          {
              Resultat r;
              r.valeurs = { { "mix", 80.0f } };
              // An error wins over any values returned with it: mix stays 25 and the status
              // becomes "Auto : " + the error + ".".
              r.erreur = "je n'ai rien entendu";
              return r;
          },
          "Auto : je n'ai rien entendu." },
        { "analyse vide", nullptr, echoue },
    };
    for (const auto& c : cas)
    {
        Banc b;
        b.a.cliquer (b.p.arbre);
        // Swapped after the click, because cliquer refuses to start without an analysis, as the
        // last cases show.
        b.a.analyse = c.analyse; // replaced once listening has started
        b.remplir (6000);
        b.a.timerCallback();
        EXPECT_EQ (b.a.etat, Auto::calcul);
        // A click during calcul is ignored; the worker keeps its result to deliver.
        b.a.cliquer (b.p.arbre); // a click while computing changes nothing
        EXPECT_EQ (b.a.etat, Auto::calcul);
        b.attendreCalcul();
        EXPECT_EQ (b.a.etat, Auto::echec) << c.quoi;
        EXPECT_EQ (b.a.lireStatut(), c.statut) << c.quoi;
        EXPECT_EQ (b.p.valeur ("mix"), 25.0f) << c.quoi;
        EXPECT_FALSE (b.a.isTimerRunning());
        // From the failure a click starts again (given an analysis to run).
        b.a.analyse = [] (const juce::AudioBuffer<float>&, double) { return Resultat(); };
        b.a.cliquer (b.p.arbre);
        EXPECT_EQ (b.a.etat, Auto::ecoute) << c.quoi;
    }

    const juce::String pasPret =
        juce::String::fromUTF8 ("Auto : le plugin n'est pas encore prêt : relance la lecture.");
    {
        ProcesseurEssai p;
        Auto a;
        a.analyse = [] (const juce::AudioBuffer<float>&, double) { return Resultat(); };
        // Without preparer, or without an analysis, a click fails at once with the not-ready
        // status.
        a.cliquer (p.arbre); // never prepared
        EXPECT_EQ (a.etat, Auto::echec);
        EXPECT_EQ (a.lireStatut(), pasPret);
    }
    {
        Banc b;
        b.a.analyse = nullptr; // prepared, but no analysis installed
        b.a.cliquer (b.p.arbre);
        EXPECT_EQ (b.a.etat, Auto::echec);
        EXPECT_EQ (b.a.lireStatut(), pasPret);
    }
}

TEST (Auto, DetruitPendantLeCalculAttendLeFil)
{
    std::atomic<bool> fini { false };
    {
        // The Auto is destroyed while its worker sleeps; fini being set afterwards shows the
        // destructor waits for the worker to finish.
        Banc b;
        b.a.analyse = [&fini] (const juce::AudioBuffer<float>&, double)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            fini = true;
            return Resultat();
        };
        b.a.cliquer (b.p.arbre);
        b.remplir (6000);
        b.a.timerCallback();
        ASSERT_EQ (b.a.etat, Auto::calcul);
    }
    EXPECT_TRUE (fini);
}

TEST (Auto, PreparerPendantLEcoute)
{
    Banc b (1000.0, 2);
    b.a.cliquer (b.p.arbre);
    b.remplir (2500);

    // Same rate (within 0.5 Hz) and channels: the capture goes on.
    b.a.preparer (999.9, 2);
    EXPECT_TRUE (b.a.enregistre);
    EXPECT_EQ (b.a.ecrits, 2500);

    // A new rate stops the recording and empties it; listening then ends at 25 s.
    b.a.preparer (2000.0, 2);
    EXPECT_FALSE (b.a.enregistre);
    EXPECT_EQ (b.a.ecrits, 0);
    EXPECT_EQ (b.a.longueurCapture(), 12000);
    b.remplir (5000);
    EXPECT_EQ (b.a.ecrits, 0);
    b.a.timerCallback();
    EXPECT_EQ (b.a.etat, Auto::ecoute);
    b.maintenant += 25000;
    b.a.timerCallback();
    EXPECT_EQ (b.a.etat, Auto::echec);
    EXPECT_EQ (b.a.lireStatut(), texteRien);

    // A change of channels alone resizes too.
    b.a.preparer (2000.0, 1);
    EXPECT_EQ (b.a.capture.getNumChannels(), 1);
}
