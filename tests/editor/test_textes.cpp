/*
 * Checks the editor's value texts: the number formatters with a decimal comma and a unit, the
 * subtitle, each knob's text through its configuration, and the texts that replace the pre-delay
 * and mix knobs' own. The replacement test binds the buttons to owning pointers that are still
 * empty and fills those pointers afterwards, so the replacements must read through the pointers
 * every time they are asked.
 */
#include "Essai.h"

#include "editor/Bouton.h"
#include "editor/ConfigBoutons.h"
#include "editor/Synchro.h"
#include "editor/Textes.h"

namespace
{
// juce::String made from a plain char pointer expects ASCII, so texts with accented letters are
// decoded from UTF-8 here.
juce::String u8 (const char* t) { return juce::String::fromUTF8 (t); }
} // namespace

TEST (Textes, texteDesBoutons)
{
    struct Cas
    {
        juce::String (*fonction) (double);
        double x;
        const char* attendu;
    };
    // The cases pin each range's edges. Seconds get two decimals below 1 s and one decimal from 1
    // s. Milliseconds get one decimal below 10 ms and none from 10 ms, chosen on the input, so
    // 9.96 reads 10,0 ms. Hertz switch to kHz at 1000, so 999.5 gives 1000 Hz, and kHz drop their
    // decimal at 10 kHz. Halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14.
    const Cas cas[] = {
        { texteSecondes, 0.2, "0,20 s" },
        { texteSecondes, 0.85, "0,85 s" },
        { texteSecondes, 1.0, "1,0 s" },
        { texteSecondes, 1.8, "1,8 s" },
        { texteSecondes, 10.0, "10,0 s" },
        { texteMs, 0.0, "0,0 ms" },
        { texteMs, 7.5, "7,5 ms" },
        { texteMs, 9.96, "10,0 ms" },
        { texteMs, 10.0, "10 ms" },
        { texteMs, 12.5, "12 ms" },
        { texteMs, 13.5, "14 ms" },
        { texteMs, 199.9, "200 ms" },
        { texteFrequence, 20.0, "20 Hz" },
        { texteFrequence, 200.0, "200 Hz" },
        { texteFrequence, 999.5, "1000 Hz" },
        { texteFrequence, 1000.0, "1,0 kHz" },
        { texteFrequence, 9000.0, "9,0 kHz" },
        { texteFrequence, 9999.0, "10,0 kHz" },
        { texteFrequence, 10000.0, "10 kHz" },
        { texteFrequence, 12500.0, "12 kHz" },
        { texteFrequence, 13500.0, "14 kHz" },
        { texteFrequence, 20000.0, "20 kHz" },
        { textePourcent, 0.0, "0 %" },
        { textePourcent, 12.5, "12 %" },
        { textePourcent, 13.5, "14 %" },
        { textePourcent, 99.5, "100 %" },
        { textePourcent, 100.0, "100 %" },
    };
    for (const auto& k : cas)
        EXPECT_EQ (k.fonction (k.x), k.attendu) << k.x;

    // Negative values keep their sign and the two decimals asked for.
    EXPECT_EQ (texteAvecVirgule (-0.5, 2), "-0,50");
    EXPECT_EQ (sousTitre(), u8 ("la réverbe : de la petite pièce à la grande salle, simple et propre"));

    // The knobs' own value texts through their configuration.
    struct Bouton
    {
        int index;
        double v;
        const char* attendu;
    };
    const Bouton boutons[] = {
        { 0, 1.8, "1,8 s" },    { 1, 20.0, "20 ms" },  { 2, 50.0, "50 %" }, { 3, 9000.0, "9,0 kHz" },
        { 4, 200.0, "200 Hz" }, { 5, 100.0, "100 %" }, { 6, 0.0, "0 %" },   { 7, 25.0, "25 %" },
    };
    for (const auto& b : boutons)
        EXPECT_EQ (configBoutons()[(size_t) b.index].versTexte (b.v), b.attendu) << b.index;
}

TEST (Textes, remplacementsDePreDelayEtMix)
{
    essai::Processeur proc;
    std::atomic<double> tempo { 0.0 };
    std::unique_ptr<ReverbeEditor::Synchro> synchro;
    std::unique_ptr<ReverbeEditor::Interrupteur> interrupteur;
    auto predelai = creerBouton (proc.arbre, configBoutons()[1]);
    auto mix = creerBouton (proc.arbre, configBoutons()[7]);
    // The replacements hold the pointers and the tempo rather than the objects, so they follow
    // whatever the pointers hold later.
    remplacerPredelai (*predelai, synchro, tempo);
    remplacerMix (*mix, interrupteur);

    // Before the pill and the switch exist, nothing is replaced.
    EXPECT_FALSE (predelai->remplacementActif());
    EXPECT_TRUE (predelai->texteRemplacement().isEmpty());
    EXPECT_FALSE (mix->remplacementActif());

    synchro = ReverbeEditor::creerSynchro (proc.parametre ("synchro"));
    interrupteur = std::make_unique<ReverbeEditor::Interrupteur> (proc.parametre ("toutwet"));
    interrupteur->attache.montrerValeur();

    struct Cas
    {
        int choix;
        double tempo;
        const char* attendu;
    };
    // At 120 BPM, each step from choice 1 to choice 5 doubles the delay, from 16 to 250 ms. At 240
    // BPM, choice 1 is 7.8125 ms, shown with a decimal because it is under 10 ms. A tempo of 0 or
    // NaN gives the 120 BPM texts. Choice 0 turns the replacement off.
    const Cas cas[] = {
        { 1, 120.0, "16 ms" },  { 2, 120.0, "31 ms" },
        { 3, 120.0, "62 ms" },  { 4, 120.0, "125 ms" },
        { 5, 120.0, "250 ms" }, { 1, 0.0, "16 ms" },
        { 5, 0.0, "250 ms" },   { 3, std::numeric_limits<double>::quiet_NaN(), "62 ms" },
        { 5, 40.0, "500 ms" },  { 1, 240.0, "7,8 ms" },
        { 0, 120.0, "" },
    };
    for (const auto& k : cas)
    {
        proc.regler ("synchro", (float) k.choix);
        // The attachment is read again after each change, so the pill holds the new choice before
        // the button is asked.
        synchro->attache.relire();
        tempo = k.tempo;
        EXPECT_EQ (predelai->remplacementActif(), k.choix > 0) << k.choix << " @ " << k.tempo;
        EXPECT_EQ (predelai->texteRemplacement(), k.attendu) << k.choix << " @ " << k.tempo;
    }

    EXPECT_EQ (proc.valeur ("mix"), 25.0f);
    EXPECT_FALSE (mix->remplacementActif());
    EXPECT_TRUE (mix->texteRemplacement().isEmpty());
    // Whatever the mix value, the all-wet switch shows 100 %, and turning the switch off gives
    // back the knob's own text.
    for (float valeur : { 0.0f, 25.0f, 73.0f })
    {
        proc.regler ("mix", valeur);
        proc.regler ("toutwet", 1.0f);
        interrupteur->attache.relire();
        EXPECT_TRUE (mix->remplacementActif());
        EXPECT_EQ (mix->texteRemplacement(), "100 %");
        proc.regler ("toutwet", 0.0f);
        interrupteur->attache.relire();
        EXPECT_FALSE (mix->remplacementActif());
        EXPECT_TRUE (mix->texteRemplacement().isEmpty());
    }
}
