// Behaviour of the processing: the frame of traiter, the mix law on real
// buffers, bad input, decay to silence, crossfades, ducking, mono and chunking.
#include <gtest/gtest.h>

#include "tests/engine/SondeMoteur.h"

#include <limits>

namespace
{
// Quiet NaN and infinity, fed below as settings and as samples to check how non-finite values are
// handled.
constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
constexpr float infF = std::numeric_limits<float>::infinity();

// Two buffers of n samples filled from one Bruit built from graine, with draws alternating between
// g and d. Two Signals built with the same arguments are compared below as if they held the same
// samples.
struct Signal
{
    // g is passed to traiter as channel 0 and d as channel 1.
    std::vector<float> g, d;
    explicit Signal (int n, float amplitude = 0.3f, uint32_t graine = 1) : g ((std::size_t) n), d ((std::size_t) n)
    {
        Bruit b { graine };
        for (int i = 0; i < n; ++i)
        {
            g[(std::size_t) i] = b (amplitude);
            d[(std::size_t) i] = b (amplitude);
        }
    }
};

// Settings with the given type and toutwet on, everything else left at the Reglages defaults.
Reglages mouille (int type = 2)
{
    Reglages r;
    r.type = type;
    r.toutwet = true;
    return r;
}

// Largest absolute step between neighbouring samples over [debut, fin). The start is raised to 1
// so that v[i - 1] stays in range, and an empty range gives 0. Example: {0, 0.5, 0.2} over [0, 3)
// gives max(0.5, 0.3) = 0.5.
float plusGrandSaut (const std::vector<float>& v, std::size_t debut, std::size_t fin)
{
    float s = 0;
    for (std::size_t i = std::max<std::size_t> (debut, 1); i < fin; ++i)
        s = std::max (s, std::fabs (v[i] - v[i - 1]));
    return s;
}
} // namespace

// traiter must change nothing before preparer, or when the sample count is zero or negative, the
// channel array is null, or its first pointer is null.
TEST (Traiter, RienAvantPreparerNiSansCanal)
{
    Signal s (256);
    const Signal avant = s;
    // The -7 fill marks any element that traiter writes.
    std::vector<float> e (256, -7.0f), w (256, -7.0f), k (256, -7.0f);
    MoteurReverbe m;
    float* canaux[2] = { s.g.data(), s.d.data() };
    m.traiter (canaux, 2, 256, mouille(), e.data(), w.data(), k.data());
    EXPECT_TRUE (memesBits (s.g, avant.g));
    EXPECT_TRUE (memesBits (s.d, avant.d));
    EXPECT_EQ (e, std::vector<float> (256, -7.0f));

    // The engine is prepared from here on, so each later call fails only because of its own bad
    // argument.
    m.preparer (48000, 512, 2);
    m.traiter (canaux, 2, 0, mouille(), e.data(), w.data(), k.data());
    m.traiter (canaux, 2, -3, mouille(), e.data(), w.data(), k.data());
    m.traiter (nullptr, 2, 256, mouille(), e.data(), w.data(), k.data());
    float* sansPremier[2] = { nullptr, s.d.data() };
    m.traiter (sansPremier, 2, 256, mouille(), e.data(), w.data(), k.data());
    EXPECT_TRUE (memesBits (s.g, avant.g));
    EXPECT_TRUE (memesBits (s.d, avant.d));
    EXPECT_EQ (w, std::vector<float> (256, -7.0f));
}

TEST (Traiter, MixZeroRendLeTamponIntact)
{
    Signal s (48000);
    const Signal avant = s;
    Reglages r;
    r.mix = 0;
    r.type = 2;
    MoteurReverbe m;
    m.preparer (48000, 512, 2);
    std::vector<float> e (s.g.size()), w (s.g.size());
    traiterStereo (m, s.g, s.d, r, 512, e.data(), w.data());
    EXPECT_TRUE (memesBits (s.g, avant.g));
    EXPECT_TRUE (memesBits (s.d, avant.d));
    for (std::size_t i = 0; i < e.size(); ++i)
    {
        ASSERT_EQ (w[i], 0.0f);
        // At mix 0 e is still the mean power of the two inputs: g = 0.2 and d = 0.4 give 0.5 ×
        // (0.04 + 0.16) = 0.1.
        ASSERT_FLOAT_EQ (e[i], 0.5f * (avant.g[i] * avant.g[i] + avant.d[i] * avant.d[i]));
    }

    // The reverb kept running inside: raising the mix plays its tail at once.
    std::vector<float> g (4096, 0.0f), d (4096, 0.0f);
    // The same engine goes on from the noise. The input is silent, so any movement after sample
    // 2048 can only be the tail.
    r.mix = 100;
    traiterStereo (m, g, d, r);
    EXPECT_GT (plusGrandSaut (g, 2048, 4096), 1e-4f);
}

TEST (Traiter, ToutWetDonneLaReverbeSeule)
{
    // Same input, two levels: the wet-only output scales exactly with the
    // input, so no dry part is present; and it equals mix 100 %.
    Signal s (24000), s2 (24000);
    // s2 is s at half level, so any response that is linear in the input halves exactly.
    for (std::size_t i = 0; i < s.g.size(); ++i)
    {
        s2.g[i] = s.g[i] * 0.5f;
        s2.d[i] = s.d[i] * 0.5f;
    }
    // cent starts as the same input and goes to a third engine at mix 100 with toutwet off.
    Signal cent = s;
    MoteurReverbe a, b, c;
    for (auto* m : { &a, &b, &c })
        m->preparer (48000, 512, 2);
    // A mix of 3 shows that toutwet overrides mix.
    Reglages r = mouille (0);
    r.mix = 3;
    traiterStereo (a, s.g, s.d, r);
    traiterStereo (b, s2.g, s2.d, r);
    Reglages r100 = mouille (0);
    r100.toutwet = false;
    r100.mix = 100;
    traiterStereo (c, cent.g, cent.d, r100);
    double ecart = 0, energie = 0;
    for (std::size_t i = 0; i < s.g.size(); ++i)
    {
        // s against twice s2: a dry part, or anything nonlinear, would break the factor of 2.
        ecart = std::max (ecart, (double) std::fabs (s.g[i] - 2 * s2.g[i]));
        energie += s.g[i] * s.g[i];
    }
    EXPECT_LT (ecart, 1e-5);
    // Without enough energy an all-zero output would pass the scale check.
    EXPECT_GT (energie, 1.0);
    EXPECT_TRUE (memesBits (s.g, cent.g));
    EXPECT_TRUE (memesBits (s.d, cent.d));
}

TEST (Traiter, ReglagesHorsBornesCommeLeursBornes)
{
    struct Cas
    {
        Reglages fou, sage;
    };
    // avec starts each setting at mix 60 and applies one change, so each pair differs in a single
    // field.
    auto avec = [] (auto f)
    {
        Reglages r;
        r.mix = 60;
        f (r);
        return r;
    };
    // Each pair maps an odd value to the one it must act as. Non-finite values map to a fixed
    // value (NaN duree acts as 1.8, -inf taille as 50), not to a bound.
    const Cas cas[] = {
        { avec ([] (Reglages& r) { r.duree = nanF; }), avec ([] (Reglages& r) { r.duree = 1.8f; }) },
        { avec ([] (Reglages& r) { r.type = 7; }), avec ([] (Reglages& r) { r.type = 3; }) },
        { avec ([] (Reglages& r) { r.type = -2; }), avec ([] (Reglages& r) { r.type = 0; }) },
        { avec ([] (Reglages& r) { r.mix = -5; }), avec ([] (Reglages& r) { r.mix = 0; }) },
        { avec ([] (Reglages& r) { r.aigus = 50; }), avec ([] (Reglages& r) { r.aigus = 1000; }) },
        { avec ([] (Reglages& r) { r.predelai = infF; }), avec ([] (Reglages& r) { r.predelai = 20; }) },
        { avec ([] (Reglages& r) { r.predelai = 900; }), avec ([] (Reglages& r) { r.predelai = 500; }) },
        { avec ([] (Reglages& r) { r.taille = -infF; }), avec ([] (Reglages& r) { r.taille = 50; }) },
        { avec ([] (Reglages& r) { r.graves = 1e6f; }), avec ([] (Reglages& r) { r.graves = 1000; }) },
        { avec ([] (Reglages& r) { r.largeur = 300; }), avec ([] (Reglages& r) { r.largeur = 100; }) },
        { avec ([] (Reglages& r) { r.ducking = nanF; }), avec ([] (Reglages& r) { r.ducking = 0; }) },
        { avec ([] (Reglages& r) { r.duree = 0.01f; }), avec ([] (Reglages& r) { r.duree = 0.2f; }) },
    };
    int n = 0;
    for (const auto& c : cas)
    {
        // Both engines get identical input, so a bit difference can only come from the settings.
        Signal a (6000), b (6000);
        MoteurReverbe ma, mb;
        ma.preparer (48000, 512, 2);
        mb.preparer (48000, 512, 2);
        traiterStereo (ma, a.g, a.d, c.fou);
        traiterStereo (mb, b.g, b.d, c.sage);
        EXPECT_TRUE (memesBits (a.g, b.g)) << "cas " << n;
        EXPECT_TRUE (memesBits (a.d, b.d)) << "cas " << n;
        ++n;
    }
}

TEST (Traiter, EntreesNonFiniesEtExcessives)
{
    // The reverb path takes NaN and infinity as 0 and 20000 as 10000; the dry
    // path passes the raw value times the dry gain.
    const int n = 48000;
    for (bool toutwet : { false, true })
    {
        Signal brut (n), propre (n);
        propre = brut;
        // The bad samples sit at four separate positions, split between the left and right
        // channels.
        const std::size_t iNan = 1000, iInf = 2000, iMoinsInf = 2500, iFort = 3000;
        brut.g[iNan] = nanF;
        brut.d[iInf] = infF;
        brut.g[iMoinsInf] = -infF;
        brut.g[iFort] = 20000.0f;
        // propre holds what the reverb path should see at those positions.
        propre.g[iNan] = 0;
        propre.d[iInf] = 0;
        propre.g[iMoinsInf] = 0;
        propre.g[iFort] = 10000.0f;

        Reglages r;
        r.mix = 50;
        r.toutwet = toutwet;
        MoteurReverbe a, b;
        a.preparer (48000, 512, 2);
        b.preparer (48000, 512, 2);
        std::vector<float> ea (n), eb (n), wa (n), wb (n);
        traiterStereo (a, brut.g, brut.d, r, 512, ea.data(), wa.data());
        traiterStereo (b, propre.g, propre.d, r, 512, eb.data(), wb.data());

        // e and w match bit for bit, so both are derived from the cleaned input.
        EXPECT_TRUE (memesBits (ea, eb));
        EXPECT_TRUE (memesBits (wa, wb));
        // At iFort e uses the clamped 10000, whose square is 1e8, not the raw 20000.
        EXPECT_EQ (ea[iFort], 0.5f * (1e8f + propre.d[iFort] * propre.d[iFort]));
        EXPECT_TRUE (std::isnan (brut.g[iNan]));
        // A NaN on the left must not reach the right channel at the same sample.
        EXPECT_TRUE (std::isfinite (brut.d[iNan]));
        if (toutwet)
        {
            // A dry gain of exactly 0 times infinity is NaN.
            EXPECT_TRUE (std::isnan (brut.d[iInf]));
            EXPECT_TRUE (std::isnan (brut.g[iMoinsInf]));
            // With toutwet the dry gain is 0, so the extra 10000 adds nothing to the output.
            EXPECT_EQ (brut.g[iFort], propre.g[iFort]);
        }
        else
        {
            EXPECT_EQ (brut.d[iInf], infF);
            EXPECT_EQ (brut.g[iMoinsInf], -infF);
            // The dry gain at mix 50 is cos(0.5 · π/2) ≈ 0.7071, so the raw excess of 10000
            // appears as about 7071.
            const double sec = std::cos (0.5 * 1.5707963267948966);
            EXPECT_NEAR (brut.g[iFort] - propre.g[iFort], 10000 * sec, 0.01);
        }
        // Every undamaged sample is bit for bit the same, so one bad sample does not disturb the
        // reverb.
        for (std::size_t i = 0; i < (std::size_t) n; ++i)
        {
            if (i == iNan || i == iInf || i == iMoinsInf || i == iFort)
                continue;
            ASSERT_EQ (brut.g[i], propre.g[i]) << i;
            ASSERT_EQ (brut.d[i], propre.d[i]) << i;
        }
    }
}

TEST (Traiter, LaQueueDecroitJusquAuZeroExactSansDenormaux)
{
    for (int type = 0; type < 4; ++type)
    {
        MoteurReverbe m;
        m.preparer (48000, 512, 2);
        Reglages r = mouille (type);
        // A decay of 0.3 s makes the 5 s of silence many decay times long.
        r.duree = 0.3f;
        r.ducking = 50;
        r.predelai = 100;
        Signal s (24000, 0.9f);
        traiterStereo (m, s.g, s.d, r);

        int denormaux = 0;
        // Taking auto lets the same counter visit both float and double values.
        auto compter = [&denormaux] (auto v) { denormaux += std::fpclassify (v) == FP_SUBNORMAL; };
        std::vector<float> g (4800), d (4800);
        // 50 blocks of 4800 samples at 48 kHz make 5 s.
        for (int bloc = 0; bloc < 50; ++bloc) // 5 s of silence
        {
            std::fill (g.begin(), g.end(), 0.0f);
            std::fill (d.begin(), d.end(), 0.0f);
            traiterStereo (m, g, d, r);
            for (float v : g)
                compter (v);
            // The internal memory and state are scanned only every fifth block.
            if (bloc % 5 == 0)
            {
                SondeMoteur::pourChaqueMemoire (m, compter);
                SondeMoteur::pourChaqueEtat (m, compter);
            }
        }
        EXPECT_EQ (denormaux, 0) << type;
        int nonNuls = 0;
        SondeMoteur::pourChaqueMemoire (m, [&] (float v) { nonNuls += v != 0.0f; });
        SondeMoteur::pourChaqueEtat (m, [&] (double v) { nonNuls += v != 0.0; });
        // Every memory and state value must reach exactly zero, not merely something small.
        EXPECT_EQ (nonNuls, 0) << type;
        for (float v : g)
            ASSERT_EQ (v, 0.0f);
    }
}

namespace
{
// Wet output of a 150 Hz tone (smooth, so that any jump stands out), with
// the settings switched from `avant` to `apres` at sample `bascule`.
std::vector<float> sortieTon (const Reglages& avant, const Reglages& apres, int bascule, int n, double lissage = 0.02)
{
    MoteurReverbe m;
    m.preparer (48000, 512, 2);
    // The run without smoothing passes lissage 0.
    m.definirLissage (lissage);
    std::vector<float> g ((std::size_t) n), d ((std::size_t) n);
    for (int i = 0; i < n; ++i)
        g[(std::size_t) i] = d[(std::size_t) i] = (float) (0.5 * std::sin (i * 2 * 3.141592653589793 * 150 / 48000));
    // Blocks are 64 samples long, and 24000 = 375 × 64, so the switch happens exactly at bascule.
    for (int i = 0; i < n; i += 64)
    {
        float* canaux[2] = { g.data() + i, d.data() + i };
        // With null analysis pointers nothing is written besides the channels. Only the left
        // channel is returned.
        m.traiter (canaux, 2, std::min (64, n - i), i < bascule ? avant : apres, nullptr, nullptr, nullptr);
    }
    return g;
}
} // namespace

TEST (Traiter, ChangementsDeTypeEtDeTailleSansClic)
{
    const int n = 48000, bascule = 24000;
    struct Cas
    {
        Reglages avant, apres;
    };
    Reglages room = mouille (0), hall = mouille (2), plate = mouille (1), vocal = mouille (3);
    Reglages grand = room;
    grand.taille = 90;
    Reglages petit = vocal;
    petit.taille = 5;
    // Three type changes and two size changes, one of them in each direction.
    const Cas cas[] = { { room, hall }, { plate, hall }, { hall, plate }, { room, grand }, { vocal, petit } };
    for (const auto& c : cas)
    {
        const auto change = sortieTon (c.avant, c.apres, bascule, n);
        const auto avant = sortieTon (c.avant, c.avant, bascule, n);
        const auto apres = sortieTon (c.apres, c.apres, bascule, n);
        // The crossfade lasts 50 ms (2400 samples); look a little beyond.
        const std::size_t debut = bascule, fin = bascule + 4000;
        // The reference is the largest natural slope of the tone in the same window with no
        // switch, so the tone itself does not count as a click.
        const float reference = std::max (plusGrandSaut (avant, debut, fin), plusGrandSaut (apres, debut, fin));
        // The new geometry's tone builds up after the crossfade, which may
        // raise the slope somewhat; a jump is 20 to 80 times the reference.
        EXPECT_LE (plusGrandSaut (change, debut, fin), 3 * reference)
            << c.avant.type << "/" << c.avant.taille << " -> " << c.apres.type << "/" << c.apres.taille;

        // Without smoothing the same change jumps: the measure does see clicks.
        const auto sec = sortieTon (c.avant, c.apres, bascule, n, 0);
        // The reference is taken again without smoothing, because lissage 0 changes the output
        // too.
        const float refSec = std::max (plusGrandSaut (sortieTon (c.avant, c.avant, bascule, n, 0), debut, fin),
                                       plusGrandSaut (sortieTon (c.apres, c.apres, bascule, n, 0), debut, fin));
        EXPECT_GT (plusGrandSaut (sec, debut, fin), 8 * refSec);
    }
}

TEST (Traiter, PetitChangementDeTailleSansReconstruction)
{
    MoteurReverbe m;
    m.preparer (48000, 512, 2);
    Reglages r = mouille (2);
    std::vector<float> g (4096), d (4096);
    traiterStereo (m, g, d, r);
    // Line index 3 serves as a probe for whether the geometry was rebuilt.
    const double avant = SondeMoteur::longueurLigne (m, 3);
    r.taille = 50.3f; // scale change below 0.5 %
    traiterStereo (m, g, d, r);
    // A crossfade amount of 1.0 means no crossfade is running.
    EXPECT_EQ (SondeMoteur::fonduLignes (m), 1.0);
    EXPECT_EQ (SondeMoteur::longueurLigne (m, 3), avant);
    // 51 is 2 % above 50, enough to force a rebuild.
    r.taille = 51;
    traiterStereo (m, g, d, r);
    EXPECT_NE (SondeMoteur::longueurLigne (m, 3), avant);

    // A type change during a crossfade waits for its end.
    r.type = 0;
    std::vector<float> g1 (32), d1 (32);
    traiterStereo (m, g1, d1, r);
    EXPECT_LT (SondeMoteur::fonduLignes (m), 1.0);
    r.type = 3;
    traiterStereo (m, g1, d1, r);
    // During the 2 → 0 crossfade the current type is still 2, and the request for 3 waits.
    EXPECT_EQ (SondeMoteur::typeCourant (m), 2);
    std::vector<float> g2 (2400), d2 (2400);
    traiterStereo (m, g2, d2, r);
    // 32 + 2400 samples finish the 50 ms crossfade. Type 0 is then current and the pending 3
    // starts its own crossfade, which the next 2400 samples complete.
    EXPECT_EQ (SondeMoteur::typeCourant (m), 0);
    traiterStereo (m, g2, d2, r);
    EXPECT_EQ (SondeMoteur::typeCourant (m), 3);
}

TEST (Traiter, Ducking)
{
    const int n = 96000;
    for (float ducking : { 0.0f, 40.0f, 100.0f })
    {
        MoteurReverbe m;
        m.preparer (48000, 512, 2);
        Reglages r;
        r.ducking = ducking;
        // 1 s of steady noise at about -15 dB, then 1 s 40 dB lower.
        Signal s (n, 0.3f);
        // Scaling by 0.01 puts the second half 40 dB lower.
        for (int i = n / 2; i < n; ++i)
        {
            s.g[(std::size_t) i] *= 0.01f;
            s.d[(std::size_t) i] *= 0.01f;
        }
        // Filling with -1 makes any element left unwritten fail the GE 0 check.
        std::vector<float> k ((std::size_t) n, -1.0f);
        // Blocks of 300 are not a multiple of 32, so control periods straddle the block
        // boundaries.
        traiterStereo (m, s.g, s.d, r, 300, nullptr, nullptr, k.data());
        // The largest reduction scales with ducking: 40 gives 8, 100 gives 20, and 0 allows none.
        const float plafond = ducking / 100 * 20;
        for (int i = 0; i < n; ++i)
        {
            ASSERT_GE (k[(std::size_t) i], 0.0f) << i;
            ASSERT_LE (k[(std::size_t) i], plafond + 1e-4f) << i;
        }
        // Constant over the 32 samples of each control period.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (k[(std::size_t) i], k[(std::size_t) (i / 32 * 32)]) << i;
        // Loud and steady: the full reduction; far below the recent peak the
        // target is back to no reduction and the gain has nearly returned.
        EXPECT_NEAR (k[n / 2 - 1], plafond, 0.01f * plafond + 1e-6f);
        EXPECT_EQ (SondeMoteur::gainDuckingCible (m), 1.0);
        EXPECT_LT (k[n - 1], 0.1f);
    }

    // Below -80 dB the input never ducks.
    MoteurReverbe m;
    m.preparer (48000, 512, 2);
    Reglages r;
    r.ducking = 100;
    // Noise of amplitude 1e-5 stays below the -80 dB threshold.
    Signal s (48000, 1e-5f);
    std::vector<float> k (48000);
    traiterStereo (m, s.g, s.d, r, 512, nullptr, nullptr, k.data());
    EXPECT_EQ (*std::max_element (k.begin(), k.end()), 0.0f);
}

TEST (Traiter, LargeurEtChemins)
{
    // Width 0: both wet outputs are the mid signal.
    {
        MoteurReverbe m;
        m.preparer (48000, 512, 2);
        Reglages r = mouille (2);
        r.largeur = 0;
        Signal s (24000);
        traiterStereo (m, s.g, s.d, r);
        EXPECT_TRUE (memesBits (s.g, s.d));
    }
    // Mono: the same as the sum of a stereo engine fed twice the channel,
    // scaled by sqrt(1/2), whatever the width.
    for (float largeur : { 0.0f, 100.0f })
    {
        Reglages r = mouille (0);
        r.largeur = largeur;
        Signal s (24000);
        // The stereo engine gets the left channel on both inputs.
        std::vector<float> mono = s.g, g = s.g, d = s.g;
        MoteurReverbe a, b;
        a.preparer (48000, 512, 1);
        b.preparer (48000, 512, 2);
        std::vector<float> e (mono.size()), w (mono.size());
        for (std::size_t i = 0; i < mono.size(); i += 512)
        {
            float* canaux[1] = { mono.data() + i };
            // The last block is partial: 24000 = 46 × 512 + 448.
            a.traiter (canaux, 1, (int) std::min<std::size_t> (512, mono.size() - i), r, e.data() + i, w.data() + i,
                       nullptr);
        }
        traiterStereo (b, g, d, r);
        double ecart = 0;
        for (std::size_t i = 0; i < mono.size(); ++i)
        {
            ecart = std::max (ecart, std::fabs ((double) mono[i] - ((double) g[i] + d[i]) * 0.7071067811865476));
            ASSERT_EQ (e[i], s.g[i] * s.g[i]) << i;
            const double somme = (double) g[i] + d[i];
            // 0.5 · (g + d)² equals ((g + d) · √½)², the square of the mono output, so w is the
            // power of the output.
            ASSERT_NEAR (w[i], 0.5 * somme * somme, 1e-7 + 1e-4 * w[i]) << i;
        }
        EXPECT_LT (ecart, 1e-5) << largeur;
    }
    // channelCount 2 with a null second pointer, or channelCount 1 with two
    // pointers, runs the mono path on channel 0 and leaves the rest alone.
    {
        Signal s (4096), t (4096), u (4096);
        // droite keeps t.d so that the test can check the unused second channel stays as it was.
        std::vector<float> droite = t.d;
        MoteurReverbe a, b, c;
        for (auto* m : { &a, &b, &c })
            m->preparer (48000, 512, 2);
        float* ca[2] = { s.g.data(), nullptr };
        float* cb[2] = { t.g.data(), t.d.data() };
        float* cc[1] = { u.g.data() };
        // The three runs have identical inputs and Reglages defaults, and all three engines were
        // prepared for two channels.
        a.traiter (ca, 2, 4096, Reglages(), nullptr, nullptr, nullptr);
        b.traiter (cb, 1, 4096, Reglages(), nullptr, nullptr, nullptr);
        c.traiter (cc, 1, 4096, Reglages(), nullptr, nullptr, nullptr);
        EXPECT_TRUE (memesBits (s.g, u.g));
        EXPECT_TRUE (memesBits (t.g, u.g));
        EXPECT_TRUE (memesBits (t.d, droite));
    }
}

TEST (Traiter, LeDecoupageNeDeplacePasLesTopsDeControle)
{
    Reglages r;
    r.type = 2;
    r.ducking = 60;
    r.predelai = 37;
    r.mix = 40;
    // Three identical copies, one for each way of cutting the buffer.
    Signal bloc (4096), unParUn = bloc, hasard = bloc;
    std::vector<float> e1 (4096), w1 (4096), k1 (4096), e2 (4096), w2 (4096), k2 (4096);
    MoteurReverbe a, b, c;
    for (auto* m : { &a, &b, &c })
        m->preparer (44100, 512, 2);
    traiterStereo (a, bloc.g, bloc.d, r, 4096, e1.data(), w1.data(), k1.data());
    // One sample per call: the output must stay bit-identical, and so must e, w and k, so control
    // ticks never depend on where blocks start.
    traiterStereo (b, unParUn.g, unParUn.d, r, 1, e2.data(), w2.data(), k2.data());
    EXPECT_TRUE (memesBits (bloc.g, unParUn.g));
    EXPECT_TRUE (memesBits (bloc.d, unParUn.d));
    EXPECT_TRUE (memesBits (e1, e2));
    EXPECT_TRUE (memesBits (w1, w2));
    EXPECT_TRUE (memesBits (k1, k2));

    Bruit tailles;
    for (std::size_t i = 0; i < hasard.g.size();)
    {
        // Block sizes come from tailles(1), shifted by 1 and scaled by 350; min keeps the last
        // block inside the buffer.
        const int k = std::min ((int) (hasard.g.size() - i), 1 + (int) ((tailles (1) + 1) * 350));
        float* canaux[2] = { hasard.g.data() + i, hasard.d.data() + i };
        c.traiter (canaux, 2, k, r, nullptr, nullptr, nullptr);
        i += (std::size_t) k;
    }
    EXPECT_TRUE (memesBits (bloc.g, hasard.g));
    EXPECT_TRUE (memesBits (bloc.d, hasard.d));
}

TEST (Traiter, PreparerDeuxFoisRepartDuSilence)
{
    Signal a (8192), b = a, sale (8192);
    MoteurReverbe m1, m2;
    m1.preparer (48000, 512, 2);
    // m2 runs at 96 kHz with audio before it is prepared again at 48 kHz, and must then match the
    // fresh m1 bit for bit.
    m2.preparer (96000, 512, 2);
    traiterStereo (m2, sale.g, sale.d, mouille());
    m2.preparer (48000, 512, 2);
    // Calling preparer again with the same arguments must also reset the state.
    m2.preparer (48000, 512, 2);
    traiterStereo (m1, a.g, a.d, mouille());
    traiterStereo (m2, b.g, b.d, mouille());
    EXPECT_TRUE (memesBits (a.g, b.g));
    EXPECT_TRUE (memesBits (a.d, b.d));

    // reinitialiser clears the audio state the same way.
    Signal c = Signal (8192), sale2 (8192);
    traiterStereo (m1, sale2.g, sale2.d, mouille());
    m1.reinitialiser();
    traiterStereo (m1, c.g, c.d, mouille());
    EXPECT_TRUE (memesBits (a.g, c.g));
}
