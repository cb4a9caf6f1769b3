/*
 * Checks three tables: the decision tree that turns a sound fingerprint into an instrument, the
 * settings profile and name of each instrument, and the classifier that turns a track name into a
 * track class. Each case sits on or just past a threshold, so flipping a strict comparison to a
 * non-strict one, or the reverse, fails at least one named case.
 */
#include <gtest/gtest.h>
#include "autoreglage/ClassePiste.h"
#include "autoreglage/Instruments.h"

using namespace velmora::autoreglage;

namespace
{
// Arguments follow the aggregate order of EmpreinteSon, with the last one being attacks per
// second, so a positional mix-up silently swaps two measures.
EmpreinteSon empreinte (double grave, double medium, double aigu, double tenue, double attaque, double simultaneite,
                        double aps)
{
    return { grave, medium, aigu, tenue, attaque, simultaneite, aps };
}
} // namespace

TEST (Instruments, ArbreDeDecisionAuxSeuilsExacts)
{
    struct Cas
    {
        const char* quoi;
        EmpreinteSon f;
        Instrument attendu;
    };
    // Paired cases pin each boundary: tenue 0.55 with attaque 20 gives 7, while tenue 0.5 with
    // attaque exactly 12 gives 5, and 11.999 gives 9. Likewise 3.5 attacks per second gives 0 but
    // 3.49 gives 1.
    const Cas cas[] = {
        // Percussive needs tenue < 0.55 and attaque >= 12.
        { "tenue 0.55 n'est pas percussif", empreinte (0.6, 0.3, 0.1, 0.55, 20, 0.5, 0), 7 },
        { "attaque 12 est percussif", empreinte (0.6, 0.3, 0.1, 0.5, 12, 0.5, 0), 5 },
        { "attaque juste sous 12", empreinte (0.05, 0.45, 0.5, 0.5, 11.999, 0.5, 0), 9 },
        // Kick: a lot of low end with a thin top or a co-occurring low band.
        { "kick, haut mince", empreinte (0.86, 0.1, 0.04, 0.3, 20, 0.1, 0), 4 },
        { "kick, haut 0.15 exactement n'est plus mince", empreinte (0.85, 0.1, 0.05, 0.3, 20, 0.1, 0), 5 },
        { "kick, simultaneite 0.7", empreinte (0.5, 0.3, 0.2, 0.3, 20, 0.7, 0), 4 },
        { "batterie, grave 0.6 et simultaneite 0.5", empreinte (0.6, 0.2, 0.1, 0.3, 20, 0.5, 0), 5 },
        { "batterie, grave 0.15", empreinte (0.15, 0.45, 0.4, 0.3, 20, 0.69, 0), 5 },
        { "grave 0.15 mais simultaneite 0.7", empreinte (0.15, 0.45, 0.4, 0.3, 20, 0.7, 0), 3 },
        { "charley, plus d'aigu que de medium", empreinte (0.1, 0.4, 0.5, 0.3, 20, 0.5, 0), 6 },
        { "caisse claire, aigu egal au medium", empreinte (0.1, 0.45, 0.45, 0.3, 20, 0.5, 0), 3 },
        // Sustained or soft-edged.
        { "basse, grave 0.5", empreinte (0.5, 0.4, 0.1, 0.9, 3, 0.5, 5), 7 },
        { "voix, 1.5 attaques par seconde", empreinte (0.1, 0.8, 0.1, 0.9, 3, 0.5, 1.5), 1 },
        { "voix rap, 3.5 attaques par seconde", empreinte (0.1, 0.8, 0.1, 0.9, 3, 0.5, 3.5), 0 },
        { "voix chantee juste sous 3.5", empreinte (0.1, 0.8, 0.1, 0.9, 3, 0.5, 3.49), 1 },
        { "nappe, tenue 0.8", empreinte (0.1, 0.8, 0.1, 0.8, 3, 0.5, 1.49), 8 },
        { "instrument, tenue sous 0.8", empreinte (0.1, 0.8, 0.1, 0.79, 3, 0.5, 1), 9 },
        { "empreinte par defaut", EmpreinteSon(), 8 },
    };
    // Streaming quoi into the expectation names the failing case, since the loop otherwise reports
    // only the values.
    for (const auto& c : cas)
        EXPECT_EQ (instrumentAuSon (c.f), c.attendu) << c.quoi;
}

TEST (Instruments, TableDesReglagesEtNoms)
{
    // Instrument 1 is the one the name table below calls "Voix chantée"; every field of its
    // profile is pinned, including the reason string.
    const auto voix = profilPourInstrument (1);
    EXPECT_EQ (voix.type, 1);
    EXPECT_EQ (voix.temps, 4.0);
    EXPECT_EQ (voix.predelaiMs, 45.0);
    EXPECT_EQ (voix.synchroMin, 3);
    EXPECT_EQ (voix.synchroMax, 4);
    EXPECT_EQ (voix.niveauDb, -14.0);
    EXPECT_STREQ (voix.raison, "la voix reste devant");

    // The two profiles named Kick and Basse / 808 both get no pre-delay and a synchroMax of 0.
    for (Instrument i : { 4, 7 })
    {
        EXPECT_EQ (profilPourInstrument (i).synchroMax, 0) << i;
        EXPECT_EQ (profilPourInstrument (i).predelaiMs, 0.0) << i;
    }
    EXPECT_EQ (profilPourInstrument (4).mixMax, 12.0);
    EXPECT_EQ (profilPourInstrument (10).dureeMax, 5.0);
    EXPECT_STREQ (profilPourInstrument (2).raison, "les chœurs passent derrière");

    // An index past either end of the table, 11 or -1, falls back to one default profile, with an
    // empty reason and an empty name.
    for (Instrument i : { 11, -1 })
    {
        const auto p = profilPourInstrument (i);
        EXPECT_EQ (p.type, 1);
        EXPECT_EQ (p.dureeCible, 1.5);
        EXPECT_EQ (p.mixMax, 35.0);
        EXPECT_STREQ (p.raison, "");
        EXPECT_TRUE (nomInstrument (i).isEmpty());
    }

    // Indices 0 to 10 follow this order. The literals go through fromUTF8 so that the accented and
    // œ characters compare as decoded text.
    const char* noms[] = { "Voix rap", "Voix chantée",    "Chœurs",      "Caisse claire",    "Kick",
                           "Batterie", "Charley / percu", "Basse / 808", "Nappes / accords", "Instrument mélodique",
                           "Effets" };
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (nomInstrument (i), juce::String::fromUTF8 (noms[i])) << i;
}

TEST (ClassePiste, TableDesNoms)
{
    // The expectations pin the subtle matches: "Snare drum" gives 1 but "Bass drum" gives 10,
    // "Output 1" and "out 2" give 12 while "Outro" gives 11, "Chœurs" gives 6 but "CHŒURS" gives
    // 11, and "Primrim" and "ri" fall to 11.
    const std::pair<const char*, ClassePiste> cas[] = {
        { "Kick", 0 },        { "BD 1", 0 },      { "Snare Top", 1 },   { "Rimshot", 1 },
        { "Hi rim", 1 },      { "Prime", 11 },    { "SN2", 1 },         { "Synth", 11 },
        { "Drum Bus", 12 },   { "Drums", 10 },    { "Snare drum", 1 },  { "Bass drum", 10 },
        { "Sub Bass", 4 },    { "808 kick", 0 },  { "Lead Vox", 5 },    { "Backing vocals", 6 },
        { "Trap loop", 10 },  { "Trap beat", 5 }, { "Ambient pad", 9 }, { "Harmonica", 6 },
        { "Output 1", 12 },   { "out 2", 12 },    { "Outro", 11 },      { "Chœurs", 6 },
        { "CHŒURS", 11 },     { "", 11 },         { "Primrim", 11 },    { "ri", 11 },
        { "Pad strings", 8 }, { "FX bus", 12 },   { "BGV 2", 6 },       { "Guitar", 7 },
    };
    for (const auto& [nom, classe] : cas)
        EXPECT_EQ (classerPiste (nom), classe) << nom;

    // estBus is checked on its own, both on a plain name and on one with a slash.
    EXPECT_TRUE (estBus ("MASTER"));
    EXPECT_TRUE (estBus ("Drums/Room"));
    EXPECT_FALSE (estBus ("Outro"));
    // Mixed case means any in-place lower-casing by classerPiste would show in the caller's
    // string.
    std::string nom = "Lead VOX";
    classerPiste (nom);
    EXPECT_EQ (nom, "Lead VOX"); // the caller's string is left alone
}
