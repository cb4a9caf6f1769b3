// Tables, pure functions and buffer sizing of the engine.
#include <gtest/gtest.h>

#include "tests/commun/MemesReglages.h"
#include "tests/engine/SondeMoteur.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace
{
// Non-finite values used to check how bounding treats input that is not a number.
constexpr double nanD = std::numeric_limits<double>::quiet_NaN();
constexpr double infD = std::numeric_limits<double>::infinity();
} // namespace

// The engine bounds a default snapshot to itself (every default lies in its
// range) and puts the same defaults in place of values that are not numbers.
TEST (Reglages, LesBornesDuMoteurGardentLesDefauts)
{
    constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
    // Every float setting is NaN; the type is left at its default.
    Reglages nonNombres;
    nonNombres.duree = nonNombres.predelai = nonNombres.taille = nonNombres.aigus = nanF;
    nonNombres.graves = nonNombres.largeur = nonNombres.ducking = nonNombres.mix = nanF;

    // After one block, both snapshots must come out equal to the defaults.
    for (const auto& entree : { Reglages {}, nonNombres })
    {
        MoteurReverbe m;
        m.preparer (48000, 64, 2);
        std::vector<float> g (64, 0.0f), d (64, 0.0f);
        // Processing a silent block is what makes the engine bound the settings it received.
        traiterStereo (m, g, d, entree);
        attendreMemesReglages (SondeMoteur::reglages (m), Reglages {});
    }
}

TEST (Borner, LimiteOuRemplace)
{
    // In-range values are kept and out-of-range values are clamped. Any non-finite value,
    // ±infinity included, takes the fallback instead of an end of the range.
    EXPECT_EQ (borner (5, 0, 10, 7), 5);
    EXPECT_EQ (borner (-1, 0, 10, 7), 0);
    EXPECT_EQ (borner (11, 0, 10, 7), 10);
    EXPECT_EQ (borner (nanD, 0, 10, 7), 7);
    EXPECT_EQ (borner (infD, 0, 10, 7), 7);
    EXPECT_EQ (borner (-infD, 0, 10, 7), 7);
}

// One row per index of the type parameter; any other index takes the
// nearest row.
TEST (Types, UneLigneParType)
{
    const auto& type = descriptionParametre (parType);
    // The table has exactly one row per integer value from the start to the end of the type
    // parameter's range.
    ASSERT_EQ (std::size (profilsTypes), (std::size_t) (type.fin - type.debut + 1));
    for (int t = 0; t < (int) std::size (profilsTypes); ++t)
    {
        // Comparing addresses shows that profilType returns the table row itself.
        EXPECT_EQ (&profilType (t), &profilsTypes[t]);
        EXPECT_STREQ (nomType (t), profilsTypes[t].nom);
    }
    // -2 falls to the first row and 9 to the last.
    EXPECT_EQ (&profilType (-2), &profilsTypes[0]);
    EXPECT_EQ (&profilType (9), &profilsTypes[3]);
}

TEST (Preparer, TaillesDesMemoires)
{
    struct Cas
    {
        double frequence;
        int lignes, pre, precoces;
    };
    // Rates of 48000 Hz and below, as well as 0, NaN and infinity, all get the same sizes, while
    // 96000 Hz doubles every size.
    const Cas cas[] = { { 0, 16384, 32768, 8192 },     { 1000, 16384, 32768, 8192 },  { nanD, 16384, 32768, 8192 },
                        { infD, 16384, 32768, 8192 },  { 44100, 16384, 32768, 8192 }, { 48000, 16384, 32768, 8192 },
                        { 96000, 32768, 65536, 16384 } };
    for (const auto& c : cas)
    {
        MoteurReverbe m;
        m.preparer (c.frequence, 512, 2);
        EXPECT_EQ (SondeMoteur::tailleLignes (m), c.lignes) << c.frequence;
        // The line memory holds 16 rings of tailleLignes samples each.
        EXPECT_EQ (SondeMoteur::memoireLignes (m), 16u * (std::size_t) c.lignes) << c.frequence;
        EXPECT_EQ (SondeMoteur::taillePre (m), c.pre) << c.frequence;
        EXPECT_EQ (SondeMoteur::taillePrecoces (m), c.precoces) << c.frequence;
    }
}

// The bounds that size the buffers hold what the largest settings of every
// type reach: each line with its modulation depth, each early tap.
TEST (Preparer, BornesDesMemoiresTenues)
{
    // Includes rates beyond the sizing table (22050 and 192000 Hz).
    for (double frequence : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int type = 0; type < 4; ++type)
        {
            SCOPED_TRACE (std::to_string (frequence) + " type " + std::to_string (type));
            MoteurReverbe m;
            m.preparer (frequence, 64, 2);
            Reglages r;
            r.type = type;
            // The largest size and decay time come from the ends of the parameter descriptions.
            r.taille = (float) descriptionParametre (parTaille).fin;
            r.duree = (float) descriptionParametre (parDuree).fin;
            std::vector<float> g (64, 0.0f), d (64, 0.0f);
            traiterStereo (m, g, d, r);
            // Converts the depth from ms to samples; for example, 2 ms at 48000 Hz is 96 samples.
            const double modulation = profilsTypes[type].profondeurModMs / 1000 * frequence;
            for (int l = 0; l < 16; ++l)
                EXPECT_LE (SondeMoteur::longueurLigne (m, l) + modulation, plusLongueLigne (frequence)) << l;

            const double echelle = echelleTaille (type, r.taille, r.duree);
            for (int canal = 0; canal < 2; ++canal)
                for (const auto& tap : reflexionsPrecoces (type, echelle, canal))
                    EXPECT_LE (tap.first, plusGrandeEtenduePrecocesMs());
        }
}

TEST (Preparer, LongueursDesDiffuseurs)
{
    MoteurReverbe m;
    m.preparer (48000, 512, 2);
    // Diffuser lengths at 48 kHz, with a different set for each channel.
    const int attendu[2][6] = { { 229, 173, 611, 447, 927, 1331 }, { 223, 163, 631, 425, 968, 1267 } };
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ (SondeMoteur::longueurDiffuseur (m, c, j), attendu[c][j]) << c << " " << j;
}

TEST (Geometrie, EchelleTaille)
{
    // Reference scales: size 50 with 1.8 s gives 1, and doubling the size doubles it. Short decays
    // pull the scale down to duree/0.6, for example 0.5 s gives 0.833 even at size 100.
    EXPECT_DOUBLE_EQ (echelleTaille (2, 50, 1.8), 1);
    EXPECT_DOUBLE_EQ (echelleTaille (2, 100, 1.8), 2);
    EXPECT_DOUBLE_EQ (echelleTaille (2, 100, 0.5), 0.5 / 0.6);
    EXPECT_DOUBLE_EQ (echelleTaille (0, 0, 10), 0.5);
    EXPECT_DOUBLE_EQ (echelleTaille (2, 100, 0.2), 0.2 / 0.6);
    for (int t = 0; t < 4; ++t)
    {
        // NaN size and decay give the same scale as 50 and 1.8 s.
        EXPECT_EQ (echelleTaille (t, nanD, nanD), echelleTaille (t, 50, 1.8));
        for (double taille : { 0.0, 30.0, 100.0 })
            for (double duree : { 0.2, 0.5, 10.0 })
                EXPECT_GE (echelleTaille (t, taille, duree), 0.3);
    }
}

TEST (Geometrie, LongueursEnMs)
{
    const auto ms = longueursLignes (0, 1);
    // The shortest length is the type's shortest delay, on line 0; every
    // line gets a length of its own.
    EXPECT_EQ (ms[0], profilsTypes[0].delaiMinMs);
    auto triees = ms;
    std::sort (triees.begin(), triees.end());
    EXPECT_EQ (triees[0], ms[0]);
    // On the sorted copy, no two neighbours are equal, so all 16 lengths are distinct.
    EXPECT_EQ (std::adjacent_find (triees.begin(), triees.end()), triees.end());
    const auto double_ = longueursLignes (0, 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ (double_[(std::size_t) i], 2 * ms[(std::size_t) i]);
}

TEST (Geometrie, LignesDeRoomA48k)
{
    MoteurReverbe m;
    m.preparer (48000, 512, 2);
    Reglages r;
    r.type = 0;
    std::vector<float> g (32), d (32);
    traiterStereo (m, g, d, r);
    // Sample lengths for type 0 with default settings at 48 kHz; every pair is checked to be
    // coprime.
    const int attendu[16] = {
        672, 1373, 977, 2053, 779, 1627, 1201, 2467, 1579, 755, 2123, 1027, 1847, 901, 2647, 1259
    };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (SondeMoteur::longueurLigne (m, i), attendu[i]) << i;
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j)
            EXPECT_EQ (std::gcd (attendu[i], attendu[j]), 1) << i << " " << j;
}

TEST (Geometrie, LignesToujoursPremieresEntreEllesEtAuMoins8)
{
    // Tiny scales at a low rate push every length to the floor of 8 samples,
    // where the coprime search has to walk far from the rounded value.
    for (double frequence : { 1001.0, 8000.0, 48000.0, 192000.0 })
        for (int type = 0; type < 4; ++type)
            for (double taille : { 0.0, 50.0, 100.0 })
            {
                MoteurReverbe m;
                // A block size of 0 is given to preparer, and then a one-sample block is
                // processed.
                m.preparer (frequence, 0, 2);
                Reglages r;
                r.type = type;
                r.taille = (float) taille;
                r.duree = 0.2f;
                std::vector<float> g (1), d (1);
                traiterStereo (m, g, d, r);
                for (int i = 0; i < 16; ++i)
                {
                    const long li = (long) SondeMoteur::longueurLigne (m, i);
                    EXPECT_GE (li, 8);
                    // Each length leaves more than 64 samples of its ring unused.
                    EXPECT_LT (li + 64, SondeMoteur::tailleLignes (m));
                    for (int j = 0; j < i; ++j)
                        EXPECT_EQ (std::gcd (li, (long) SondeMoteur::longueurLigne (m, j)), 1)
                            << frequence << " " << type << " " << taille;
                }
            }
}

TEST (Reflexions, NombreEnergieEtPremieresValeurs)
{
    // Number of early taps for each type, index 0 to 3.
    const int nombres[4] = { 16, 1, 24, 8 };
    for (int type = 0; type < 4; ++type)
        for (int canal = 0; canal < 2; ++canal)
            for (double echelle : { 0.3, 1.0, 2.0 })
            {
                const auto liste = reflexionsPrecoces (type, echelle, canal);
                ASSERT_EQ (liste.size(), nombres[type]);
                double energie = 0;
                for (const auto& p : liste)
                {
                    energie += p.second * p.second;
                    EXPECT_GE (p.first, 0);
                    EXPECT_LE (p.first, profilsTypes[type].etenduePrecocesMs * echelle + 1e-9);
                }
                // The tap gains are normalised to unit total energy.
                EXPECT_NEAR (energie, 1, 1e-12);
                EXPECT_EQ (liste[0].first, 0);
            }

    const auto plate = reflexionsPrecoces (1, 1.7, 1);
    // Type 1 has a single tap at time 0 with gain 1, even at scale 1.7 and on channel 1.
    EXPECT_EQ (plate[0], std::make_pair (0.0, 1.0));

    const auto room = reflexionsPrecoces (0, 1, 0);
    // The first four taps of type 0 at scale 1 on channel 0, to four decimals.
    const double attendu[4][2] = { { 0, 0.3110 }, { 3.2091, -0.4412 }, { 6.1321, 0.2949 }, { 7.9299, 0.3462 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (room[i].first, attendu[i][0], 5e-5) << i;
        EXPECT_NEAR (room[i].second, attendu[i][1], 5e-5) << i;
    }

    // Scaling moves the times, not the gains.
    const auto room2 = reflexionsPrecoces (0, 2, 0);
    for (int i = 0; i < room.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (room2[i].first, 2 * room[i].first);
        // The gains are compared exactly: scaling touches only the times.
        EXPECT_EQ (room2[i].second, room[i].second);
    }
}

TEST (Reflexions, CanauxDifferentsEtBitDePoidsFaible)
{
    for (int type : { 0, 2, 3 })
    {
        const auto g = reflexionsPrecoces (type, 1, 0), d = reflexionsPrecoces (type, 1, 1);
        // Channel 3 must match channel 1, so only the lowest bit of the channel number picks the
        // tap set.
        const auto d3 = reflexionsPrecoces (type, 1, 3);
        bool differe = false;
        // Starts from tap 1, since both channels begin with a tap at time 0.
        for (int i = 1; i < g.size(); ++i)
            differe = differe || g[i] != d[i];
        EXPECT_TRUE (differe) << type;
        for (int i = 0; i < d.size(); ++i)
            EXPECT_EQ (d[i], d3[i]);
    }
}

TEST (DureeQueue, ValeursDeReference)
{
    Reglages r;
    EXPECT_NEAR (dureeQueue (r), 2.18, 1e-6); // 1.8 is a float
    r.type = 2;
    r.duree = 10;
    r.predelai = 500;
    // Type 2 with a 10 s decay and a 500 ms pre-delay gives 16.1 s.
    EXPECT_NEAR (dureeQueue (r), 16.1, 1e-12);
    // Out-of-range settings are bounded like the engine bounds them.
    r.duree = std::numeric_limits<float>::quiet_NaN();
    r.predelai = 9000;
    r.type = 3;
    // The NaN decay falls back to 1.8 s and the 9000 ms pre-delay is bounded to 0.5 s, giving 1.8
    // × 1.2 + 0.5 for type 3.
    EXPECT_NEAR (dureeQueue (r), 1.8 * 1.2 + 0.5, 1e-12);
}

TEST (LoiMelange, BoutsExactsEtCentre)
{
    double s = -1, m = -1;
    // Mix 0 gives only dry signal and 100 only wet. At 50 both gains are √0.5, apart from their
    // last bit, consistent with dry = cos(mix/100 · π/2). toutwet forces dry 0 and wet 1 whatever
    // the mix.
    MoteurReverbe::loiMelange (0, false, s, m);
    EXPECT_EQ (s, 1.0);
    EXPECT_EQ (m, 0.0);
    MoteurReverbe::loiMelange (100, false, s, m);
    EXPECT_EQ (s, 0.0);
    EXPECT_EQ (m, 1.0);
    MoteurReverbe::loiMelange (50, false, s, m);
    EXPECT_EQ (s, 0.7071067811865476);
    EXPECT_EQ (m, 0.7071067811865475);
    MoteurReverbe::loiMelange (10, true, s, m);
    EXPECT_EQ (s, 0.0);
    EXPECT_EQ (m, 1.0);
    MoteurReverbe::loiMelange (nanD, false, s, m);
    // A NaN mix is replaced by a value whose dry gain is the one that mix 25 gives under that law.
    EXPECT_EQ (s, std::cos (0.25 * 1.5707963267948966));
}
