/*
 * Tests analyserPiste, which takes a buffer, its rate, a track name, a tempo and a switch, and
 * returns a Resultat holding ordered id/value pairs, a French sentence and an error string. Most
 * checks flatten the pairs with paires and compare them and the sentence verbatim. The tests cover
 * the tempo-synced pre-delay, tempos that fall back to unsynced values, rows that never sync, the
 * mix computed by mixPourPuissances between its floor and ceiling, naming by track name or by
 * sound, and inputs that yield the error instead of a result.
 */
#include <gtest/gtest.h>
#include "autoreglage/Analyse.h"
#include "tests/autoreglage/Signaux.h"

using namespace velmora::autoreglage;

namespace
{
// Sample rate shared by every synthetic signal and every analysis in this file.
const double fs = 48000;

// The expected sentences hold accented letters and a dash, so they are read as UTF-8 to match the
// message character for character.
juce::String u (const char* texte) { return juce::String::fromUTF8 (texte); }

// Keeps the stored order of valeurs, so a test also fails when the right values come out in a
// different order.
juce::String paires (const Resultat& r)
{
    juce::StringArray t;
    for (const auto& [id, v] : r.valeurs)
        t.add (id + "=" + juce::String (v));
    return t.joinIntoString (" ");
}

// Built once on first call as a function-local static and returned by reference, so the
// five-second stereo voice is synthesised only once for all the tests that use it.
const juce::AudioBuffer<float>& voix()
{
    static const auto b = signaux::voixChantee (2, fs, 5.0);
    return b;
}
} // namespace

TEST (Analyse, ExempleLeadVoxA120Bpm)
{
    // With the switch true the result holds nine pairs and no mix, and the sentence says the mix
    // is left at 100 % Wet.
    const auto r = analyserPiste (voix(), fs, "Lead Vox", 120.0, true);
    EXPECT_TRUE (r.erreur.isEmpty());
    // At 120 BPM a beat lasts 500 ms, so a 1/32 note is 500 / 8 = 62.5 ms: the parameter keeps
    // 62.5 and the sentence shows 62 ms.
    EXPECT_EQ (paires (r),
               "type=1 duree=2 predelai=62.5 synchro=3 taille=50 aigus=9000 graves=200 largeur=100 ducking=25");
    EXPECT_EQ (r.message,
               u ("Voix chantée (nom de la piste) à 120 BPM : Plate, Decay 2,0 s, Pre-Delay 1/32 (62 ms), "
                  "Ducking 25 %, Mix inchangé (100 % Wet) — la voix reste devant"));
}

TEST (Analyse, TempoHorsLimitesEtA21Bpm)
{
    // 20 and 400 BPM are refused like an unknown tempo of 0: no sync, a fixed 45 ms pre-delay and
    // a 1.8 s decay instead of the 2.0 s given at 120 BPM.
    for (const double bpm : { 20.0, 400.0, 0.0 })
    {
        const auto r = analyserPiste (voix(), fs, "Lead Vox", bpm, true);
        EXPECT_EQ (paires (r),
                   "type=1 duree=1.8 predelai=45 synchro=0 taille=50 aigus=9000 graves=200 largeur=100 ducking=25")
            << bpm;
        EXPECT_EQ (r.message,
                   u ("Voix chantée (nom de la piste), tempo inconnu : Plate, Decay 1,8 s, Pre-Delay 45 ms, "
                      "Ducking 25 %, Mix inchangé (100 % Wet) — la voix reste devant"))
            << bpm;
    }

    // At 21 BPM the 1/32 note (357 ms) is closer to the wanted 45 ms than the
    // 1/16 note (714 ms, limited to 500): the parameter takes 200 ms, its
    // upper end, and the sentence the note's own time.
    const auto r = analyserPiste (voix(), fs, "Lead Vox", 21.0, true);
    // The decay also follows the tempo: 2.6 s here against 1.8 s without a tempo.
    EXPECT_EQ (paires (r),
               "type=1 duree=2.6 predelai=200 synchro=3 taille=50 aigus=9000 graves=200 largeur=100 ducking=25");
    EXPECT_EQ (r.message,
               u ("Voix chantée (nom de la piste) à 21 BPM : Plate, Decay 2,6 s, Pre-Delay 1/32 (357 ms), "
                  "Ducking 25 %, Mix inchangé (100 % Wet) — la voix reste devant"));
}

TEST (Analyse, KickJamaisSynchroniseEtMixMesurePlafonne)
{
    const auto kick = signaux::kick (2, fs, 3.0);
    const auto r = analyserPiste (kick, fs, "Kick", 120.0, false);
    // With the switch false two more pairs follow the nine: mix at index 9 and toutwet at index
    // 10.
    ASSERT_EQ (r.valeurs.size(), 11u);
    EXPECT_EQ (r.valeurs[3], std::make_pair (juce::String ("synchro"), 0.0f));
    EXPECT_EQ (r.valeurs[2], std::make_pair (juce::String ("predelai"), 0.0f));
    EXPECT_EQ (r.valeurs[9].first, "mix");
    // The measured mix lies between the kick profile's floor of 3 and its ceiling of 12, checked
    // in MixDesPuissancesPlancherEtPlafond.
    EXPECT_GE (r.valeurs[9].second, 3.0f);
    EXPECT_LE (r.valeurs[9].second, 12.0f);
    EXPECT_EQ (r.valeurs[10], std::make_pair (juce::String ("toutwet"), 0.0f));
    // The sentence rounds the mix to a whole percent, so the expectation is built from the
    // measured value.
    EXPECT_EQ (r.message,
               u ("Kick (nom de la piste) à 120 BPM : Room, Decay 0,50 s, Mix ")
                   + juce::String (juce::roundToInt (r.valeurs[9].second))
                   + u (" % — juste un peu d'air, le grave reste sec"));

    // The bass row is never synced either, at any tempo.
    const auto basse = analyserPiste (signaux::ton (1, fs, 3.0, 50), fs, "Sub", 90.0, true);
    // A 50 Hz mono tone named "Sub" gets no pre-delay and no sync even at a valid 90 BPM.
    EXPECT_EQ (paires (basse),
               "type=0 duree=0.6 predelai=0 synchro=0 taille=30 aigus=5000 graves=600 largeur=50 ducking=0");
}

TEST (Analyse, MixDesPuissancesPlancherEtPlafond)
{
    const auto voixChantee = profilPourInstrument (1); // -14 dB, at most 30 %
    const auto kick = profilPourInstrument (4);        // -20 dB, at most 12 %
    // Equal powers: x = 10^(-14/20) = 0.1995, V = 12.54 -> 13.
    EXPECT_EQ (mixPourPuissances (1.0, 1.0, voixChantee), 13.0);
    EXPECT_EQ (mixPourPuissances (1.0, 1000.0, voixChantee), 3.0); // V = 0.4: the floor
    EXPECT_EQ (mixPourPuissances (100.0, 1.0, voixChantee), 30.0); // V = 70: mixMax
    EXPECT_EQ (mixPourPuissances (100.0, 1.0, kick), 12.0);
    // A render that produced nothing: x = 0.3, V = 19.
    EXPECT_EQ (mixPourPuissances (1.0, 0.0, voixChantee), 19.0);
    // A near-zero first power is handled apart from the ratio: it ends at the kick's ceiling,
    // whereas (1, 1000) falls to the floor.
    EXPECT_EQ (mixPourPuissances (1e-21, 1.0, kick), 12.0);
}

TEST (Analyse, NomDeLaPisteOuSon)
{
    const auto charleys = signaux::charleys (2, fs, 3.0);
    const auto coups = signaux::coups (2, fs, 3.0, 0.2); // five syllables a second
    // Holds a reference, so each buffer must outlive the table; voix() is static and the others
    // live to the end of the test.
    struct Cas
    {
        const juce::AudioBuffer<float>& audio;
        const char* nom;
        const char* debut;
    };
    // A recognised name wins ("Hats"), but when the sound contradicts it ("Kick" with no low end)
    // the sound decides; "Vocal" is settled by the sound, five hits a second meaning rap; names
    // are trimmed, and a blank or unknown name ("Bus 1", "Singer") leaves the sound alone to
    // decide.
    const Cas cas[] = {
        { charleys, "Kick", "Charley / percu (reconnu au son)" }, // a kick name without low end
        { charleys, "Bus 1", "Charley / percu (reconnu au son)" },
        { charleys, "   ", "Charley / percu (reconnu au son)" },
        { charleys, "  Hats  ", "Charley / percu (nom de la piste)" },
        { voix(), "Rap 2", "Voix rap (nom de la piste)" },
        { coups, "Chant lead", "Voix chantée (nom de la piste)" },
        { coups, "Vocal", "Voix rap (nom de la piste)" },
        { voix(), "Vocal", "Voix chantée (nom de la piste)" },
        { voix(), "Singer", "Voix chantée (reconnu au son)" },
        { voix(), "Choir", "Chœurs (nom de la piste)" },
        { voix(), "Riser FX", "Effets (nom de la piste)" },
    };
    for (const auto& c : cas)
    {
        // Tempo 0 and a prefix match keep these cases about naming only.
        const auto r = analyserPiste (c.audio, fs, c.nom, 0.0, true);
        EXPECT_TRUE (r.message.startsWith (u (c.debut))) << c.nom << ": " << r.message;
    }

    // The rap row without tempo: 1.2 s, one decimal from 1 s up.
    const auto rap = analyserPiste (voix(), fs, "rap", 0.0, true);
    // Decays of one second and more take one decimal, written with a comma.
    EXPECT_TRUE (rap.message.contains (", Decay 1,2 s, Pre-Delay 60 ms, Ducking 40 %,")) << rap.message;
}

TEST (Analyse, SilenceOuRienDonneLErreur)
{
    // A silent buffer, a buffer with no channels, one with channels but no samples, and a tone of
    // only 50 ms.
    const juce::AudioBuffer<float> rien[] = { signaux::vide (2, fs, 2.0), juce::AudioBuffer<float> (0, 0),
                                              juce::AudioBuffer<float> (2, 0), signaux::ton (2, fs, 0.05, 440) };
    for (const auto& audio : rien)
    {
        const auto r = analyserPiste (audio, fs, "Lead Vox", 120.0, false);
        // This exact text is reused by Auto's status line, as test_auto.cpp shows.
        EXPECT_EQ (r.erreur, "je n'ai rien entendu");
        EXPECT_TRUE (r.valeurs.empty());
        EXPECT_TRUE (r.message.isEmpty());
    }
}
