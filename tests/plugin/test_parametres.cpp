/*
 * Checks the plugin's parameter set against fixed tables: order, identifiers, names, defaults,
 * units, ranges and skews, value texts, and how ReverbeProcessor::lireReglages turns the raw
 * parameter values into a Reglages snapshot. Each test builds a fresh ReverbeProcessor and reaches
 * parameters by identifier through its arbre, so these tables are what a change to the parameter
 * layout must be checked against. The sync pre-delay is covered twice: dureeSynchro as a plain
 * function of index and tempo, and lireReglages, which applies it with the processor's tempo, or
 * 120 BPM when there is none.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/ReverbeProcessor.h"
#include "tests/commun/MemesReglages.h"

namespace
{
// Looks a parameter up by identifier and reports that identifier when the tree has none, so a
// failing lookup names the parameter it wanted.
juce::RangedAudioParameter& parametre (ReverbeProcessor& p, const char* id)
{
    auto* r = p.arbre.getParameter (id);
    EXPECT_NE (r, nullptr) << id;
    return *r;
}
} // namespace

// The host-facing parameter list, idsParametres and valeursBrutes must all follow the same
// eleven-entry order: index i in any of them is the parameter whose identifier is table[i].id.
TEST (Parametres, TableDansLOrdreDesIdentifiants)
{
    struct Attendu
    {
        const char* id;
        const char* nom;
        const char* defaut;
        const char* label;
    };
    const Attendu table[] = {
        { "type", "Type", "Plate", "" },         { "duree", "Decay", "1.8", "s" },
        { "predelai", "Pre-Delay", "20", "ms" }, { "synchro", "Pre-Delay Sync", "Off", "" },
        { "taille", "Size", "50", "%" },         { "aigus", "High Cut", "9000", "Hz" },
        { "graves", "Low Cut", "200", "Hz" },    { "largeur", "Width", "100", "%" },
        { "ducking", "Ducking", "0", "%" },      { "mix", "Mix", "25", "%" },
        { "toutwet", "100% Wet", "Off", "" },
    };

    ReverbeProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 11);
    ASSERT_EQ (p.valeursBrutes.size(), 11u);
    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE (table[i].id);
        auto* avecId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (avecId, nullptr);
        EXPECT_EQ (avecId->getParameterID(), juce::String (table[i].id));
        // idsParametres is indexed by the same position as the host's list, so code that indexes
        // one by the other relies on this equality.
        EXPECT_EQ (juce::String (idsParametres[(size_t) i]), juce::String (table[i].id));
        EXPECT_EQ (avecId->getVersionHint(), 1);
        EXPECT_EQ (params[i]->getName (100), juce::String (table[i].nom));
        // On a fresh processor this is the default as the parameter's own text function writes it,
        // e.g. "1.8" for the decay and "Off" for the sync choice.
        EXPECT_EQ (params[i]->getCurrentValueAsText(), juce::String (table[i].defaut));
        EXPECT_EQ (params[i]->getLabel(), juce::String (table[i].label));
        // valeursBrutes holds the same pointers the tree hands out, so storing through
        // valeursBrutes changes the value the tree reports; LireReglagesArrondis relies on this.
        EXPECT_EQ (p.valeursBrutes[(size_t) i], p.arbre.getRawParameterValue (table[i].id));
    }
    // getBypassParameter returns null, so bypass has no entry in this list.
    EXPECT_EQ (p.getBypassParameter(), nullptr);
}

// A choice parameter offers one text per index of its range, and the
// processor reads its last index at the top of the normalised range.
TEST (Parametres, ChoixSelonLaTable)
{
    ReverbeProcessor p;
    for (const auto i : { parType, parSynchro })
    {
        const auto& d = descriptionParametre (i);
        SCOPED_TRACE (d.id);
        auto& r = parametre (p, d.id);
        // A choice running from debut to fin inclusive offers fin − debut + 1 texts, one per
        // index.
        EXPECT_EQ (r.getAllValueStrings().size(), (int) (d.fin - d.debut + 1));
        EXPECT_EQ (r.convertFrom0to1 (1.0f), (float) d.fin);
    }
}

// For each continuous parameter: its ends, step, skew, and the plain value the knob gives at its
// middle.
TEST (Parametres, PlagesEtInclinaisons)
{
    struct Attendu
    {
        const char* id;
        float debut, fin, pas, inclinaison, centre;
    };
    const Attendu table[] = {
        { "duree", 0.2f, 10.0f, 0.01f, 0.356207f, 1.6f },
        { "predelai", 0.0f, 200.0f, 0.1f, 0.5f, 50.0f },
        { "taille", 0.0f, 100.0f, 1.0f, 1.0f, 50.0f },
        { "aigus", 1000.0f, 20000.0f, 1.0f, 0.407813f, 4472.136f },
        { "graves", 20.0f, 1000.0f, 1.0f, 0.331922f, 141.4214f },
        { "largeur", 0.0f, 100.0f, 1.0f, 1.0f, 50.0f },
        { "ducking", 0.0f, 100.0f, 1.0f, 1.0f, 50.0f },
        { "mix", 0.0f, 100.0f, 1.0f, 1.0f, 50.0f },
    };

    ReverbeProcessor p;
    for (const auto& a : table)
    {
        SCOPED_TRACE (a.id);
        const auto& plage = parametre (p, a.id).getNormalisableRange();
        EXPECT_EQ (plage.start, a.debut);
        EXPECT_EQ (plage.end, a.fin);
        EXPECT_EQ (plage.interval, a.pas);
        EXPECT_NEAR (plage.skew, a.inclinaison, 1e-6);
        EXPECT_FALSE (plage.symmetricSkew);
        // Without the interval's snapping, the middle of the knob is the centre.
        auto libre = plage;
        libre.interval = 0.0f;
        // For the pre-delay, a skew of 0.5 squares the knob position, so the middle gives 200 ×
        // 0.5² = 50 ms; the two filter centres are the geometric means of their ends, √(1000 ×
        // 20000) ≈ 4472.136 Hz and √(20 × 1000) ≈ 141.42 Hz.
        EXPECT_NEAR (libre.convertFrom0to1 (0.5f), a.centre, a.centre * 1e-5f);
    }
    // The pre-delay skew must be exactly 0.5, not just within the tolerance used in the loop.
    EXPECT_EQ (parametre (p, "predelai").getNormalisableRange().skew, 0.5f);
}

// Decay reads with two decimals below 1 s and one from 1 s; pre-delay with one decimal below 10 ms
// and none from 10 ms; frequencies and percentages as whole numbers.
TEST (Parametres, TextesDeValeur)
{
    struct Cas
    {
        const char* id;
        float valeur;
        const char* texte;
    };
    const Cas table[] = {
        { "duree", 0.99f, "0.99" },  { "duree", 0.25f, "0.25" },    { "duree", 1.8f, "1.8" },
        { "duree", 2.0f, "2.0" },    { "duree", 5.0f, "5.0" },      { "predelai", 9.9f, "9.9" },
        { "predelai", 10.0f, "10" }, { "predelai", 150.5f, "150" }, { "aigus", 9000.0f, "9000" },
        { "graves", 20.0f, "20" },   { "mix", 100.0f, "100" },
    };

    ReverbeProcessor p;
    for (const auto& c : table)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.valeur));
        auto& r = parametre (p, c.id);
        // The text function itself, unsnapped, then through the parameter.
        EXPECT_EQ (r.getText (r.convertTo0to1 (c.valeur), 2), juce::String (c.texte));
    }
    // texteDuree switches precision at exactly 1.0: 0.99 keeps two decimals, 1.0 gets one.
    EXPECT_EQ (texteDuree (0.99f), "0.99");
    EXPECT_EQ (texteDuree (1.0f), "1.0");
    // The range snaps 1 s to 0.2 + 80 x 0.01 = 0.99999994 in single precision,
    // which is below 1 and so reads with two decimals.
    EXPECT_EQ (parametre (p, "duree").getText (parametre (p, "duree").convertTo0to1 (1.0f), 5), "1.00");
    // Whole-number texts do not round halves up: 150.5 ms reads 150 and 2.5 reads 2.
    EXPECT_EQ (textePredelai (150.5f), "150");
    EXPECT_EQ (texteEntier (2.5f), "2");
    // At the top of their normalised range the 100% Wet switch reads On and the sync choice reads
    // its last entry.
    EXPECT_EQ (parametre (p, "toutwet").getText (1.0f, 10), "On");
    EXPECT_EQ (parametre (p, "synchro").getText (1.0f, 10), "1/8");
}

// A quarter note lasts 60000 / bpm ms, so index 5 (1/8) at 120 BPM gives 500 / 2 = 250 ms and
// index 1 (1/128) gives 500 / 32 = 15.625 ms.
TEST (Parametres, DureeSynchro)
{
    struct Cas
    {
        int index;
        double bpm, ms;
    };
    // At 50 BPM an eighth would last 600 ms and the table expects 500; index 0 (Off), indices past
    // 5 or below 0, and a tempo that is zero, negative or not finite all give 0 ms.
    const Cas table[] = {
        { 5, 120.0, 250.0 },
        { 5, 50.0, 500.0 },
        { 1, 120.0, 15.625 },
        { 4, 120.0, 125.0 },
        { 3, 100.0, 75.0 },
        { 2, 60.0, 62.5 },
        { 0, 120.0, 0.0 },
        { 6, 120.0, 0.0 },
        { -1, 120.0, 0.0 },
        { 5, 0.0, 0.0 },
        { 5, -10.0, 0.0 },
        { 5, std::numeric_limits<double>::quiet_NaN(), 0.0 },
        { 5, std::numeric_limits<double>::infinity(), 0.0 },
    };
    for (const auto& c : table)
        EXPECT_DOUBLE_EQ (dureeSynchro (c.index, c.bpm), c.ms) << c.index << " @ " << c.bpm;

    // The texts in index order, so entry i names the note value dureeSynchro uses for index i.
    EXPECT_EQ (choixSynchro(), juce::StringArray ({ "Off", "1/128", "1/64", "1/32", "1/16", "1/8" }));
}

TEST (Parametres, LireReglages)
{
    ReverbeProcessor p;
    // The parameters at their defaults read as a default snapshot.
    attendreMemesReglages (p.lireReglages(), Reglages {});

    // Takes the plain value; convertTo0to1 maps it into the normalised range, and
    // setValueNotifyingHost stores it as a host change would.
    auto regler = [&p] (const char* id, float brut)
    {
        auto& q = parametre (p, id);
        q.setValueNotifyingHost (q.convertTo0to1 (brut));
    };

    // 1/16 with no tempo from the host: 120 BPM.
    regler ("synchro", 4.0f);
    // 1/16 at 120 BPM is 500 / 4 = 125 ms.
    EXPECT_FLOAT_EQ (p.lireReglages().predelai, 125.0f);

    // 1/8 at 40 BPM: 750 ms, limited to 500.
    regler ("synchro", 5.0f);
    p.tempo = 40.0;
    EXPECT_FLOAT_EQ (p.lireReglages().predelai, 500.0f);

    // Back to Off: the free value again, to the nearest tenth.
    regler ("predelai", 37.3f);
    regler ("synchro", 0.0f);
    EXPECT_FLOAT_EQ (p.lireReglages().predelai, 37.3f);

    // With sync back off, type, decay and the 100% Wet switch read back as set; toutwet is a bool
    // in the snapshot.
    regler ("type", 3.0f);
    regler ("duree", 4.27f);
    regler ("toutwet", 1.0f);
    const auto s = p.lireReglages();
    EXPECT_EQ (s.type, 3);
    EXPECT_FLOAT_EQ (s.duree, 4.27f);
    EXPECT_TRUE (s.toutwet);
}

// Raw values between the parameters' steps (as a host or a restored state
// may leave them): the numbers round halves away from zero, the type and the
// sync index halves to even; indices out of range are bounded.
TEST (Parametres, LireReglagesArrondis)
{
    // Each case stores one raw value and reads one field back through champ, a plain function
    // pointer that the capture-less lambdas below convert to.
    struct Cas
    {
        int index;
        float brut;
        float (*champ) (const Reglages&);
        float attendu;
    };
    const auto type = [] (const Reglages& r) { return (float) r.type; };
    const auto duree = [] (const Reglages& r) { return r.duree; };
    const auto predelai = [] (const Reglages& r) { return r.predelai; };
    const auto taille = [] (const Reglages& r) { return r.taille; };
    const auto aigus = [] (const Reglages& r) { return r.aigus; };
    const auto graves = [] (const Reglages& r) { return r.graves; };
    const auto largeur = [] (const Reglages& r) { return r.largeur; };
    const auto ducking = [] (const Reglages& r) { return r.ducking; };
    const auto mix = [] (const Reglages& r) { return r.mix; };
    const auto toutwet = [] (const Reglages& r) { return r.toutwet ? 1.0f : 0.0f; };
    // Besides the rounding: a type of 7 is bounded to 3, and the 100% Wet switch is off at 0.5 and
    // on at 0.6.
    const Cas table[] = {
        { parType, 2.5f, type, 2.0f },
        { parType, 1.5f, type, 2.0f },
        { parType, -1.0f, type, 0.0f },
        { parType, 7.0f, type, 3.0f },
        { parDuree, 4.267f, duree, 4.27f },
        { parPredelai, 37.26f, predelai, 37.3f },
        { parTaille, 2.5f, taille, 3.0f },
        { parAigus, 1000.5f, aigus, 1001.0f },
        { parGraves, 20.5f, graves, 21.0f },
        { parLargeur, 49.5f, largeur, 50.0f },
        { parDucking, 0.5f, ducking, 1.0f },
        { parMix, 24.5f, mix, 25.0f },
        { parMix, 24.4f, mix, 24.0f },
        { parToutwet, 0.5f, toutwet, 0.0f },
        { parToutwet, 0.6f, toutwet, 1.0f },
        // Sync index: 4.5 is 1/16 (to even), above 5 is 1/8, below 0 is off.
        { parSynchro, 4.5f, predelai, 125.0f },
        { parSynchro, 9.0f, predelai, 250.0f },
        { parSynchro, -1.0f, predelai, 20.0f },
        { parSynchro, 0.4f, predelai, 20.0f },
    };

    for (const auto& c : table)
    {
        // A fresh processor per case, so only the stored value differs from the defaults; with
        // sync off, the pre-delay reads its default of 20 ms.
        ReverbeProcessor p;
        p.valeursBrutes[(size_t) c.index]->store (c.brut);
        EXPECT_FLOAT_EQ (c.champ (p.lireReglages()), c.attendu) << idsParametres[(size_t) c.index] << " " << c.brut;
    }
}
