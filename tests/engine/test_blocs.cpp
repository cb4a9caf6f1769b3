// The engine's building blocks on their own: the mixing matrix, the
// all-pass stage, the interpolated reads, the input filter and the decay
// shelves, each against the maths its header states.
#include <gtest/gtest.h>

#include "engine/Cubique.h"
#include "engine/Decroissance.h"
#include "engine/FiltreVariable.h"
#include "engine/Hadamard.h"
#include "engine/PasseTout.h"

#include <complex>
#include <cstdint>
#include <vector>

using namespace moteur;

namespace
{
// Sylvester's Hadamard matrix: H[i][j] = (-1)^(number of bits of i & j).
int signeSylvester (int i, int j)
{
    // Counts the set bits of i & j by shifting one bit at a time; an odd count gives -1. For
    // example, i = 3 and j = 5 give 3 & 5 = 1, which has one bit set, so the sign is -1.
    int bits = 0;
    for (int v = i & j; v != 0; v >>= 1)
        bits += v & 1;
    return (bits & 1) ? -1 : 1;
}

// |H(e^jω)| of (b0 + b1 z^-1) / (1 + a1 z^-1), evaluated as complex numbers.
double gainComplexe (double b0, double b1, double a1, double w)
{
    // z1 is e^(-jω) on the unit circle. The ratio is worked out directly in complex numbers, so it
    // is a reference that does not depend on the closed-form gains the tests check against it.
    const std::complex<double> z1 = std::polar (1.0, -w);
    return std::abs ((b0 + b1 * z1) / (1.0 + a1 * z1));
}
} // namespace

TEST (Hadamard, EstLaMatriceDeSylvesterSurQuatreEtSonPropreInverse)
{
    for (int j = 0; j < 16; ++j)
    {
        // Feeding unit vector j reads column j of the in-place transform. The ±0.25 entries show a
        // 1/4 scale, which makes the matrix orthonormal. Sums of ±0.25 are exact in double
        // precision, so EXPECT_EQ can be used.
        double v[16] = {};
        v[j] = 1;
        hadamard16 (v);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (v[i], 0.25 * signeSylvester (i, j)) << "entry " << i << ", " << j;
        // H·H = 16·I, so (H/4)·(H/4) gives the unit vector back exactly.
        hadamard16 (v);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (v[i], i == j ? 1.0 : 0.0) << "entry " << i << ", " << j;
    }
}

TEST (Hadamard, GardeLEnergie)
{
    uint32_t etat = 1;
    for (int essai = 0; essai < 100; ++essai)
    {
        double v[16], avant = 0, apres = 0;
        for (double& x : v)
        {
            // A linear congruential step with a fixed seed, so every run sees the same 100
            // vectors.
            etat = etat * 1664525u + 1013904223u;
            // Takes the top 24 bits of the state and divides by 2^23, then subtracts 1, which maps
            // the value into [-1, 1). A shifted value of 0 gives -1, and one of 2^24 - 1 gives
            // just under 1.
            x = (double) (etat >> 8) / 8388608.0 - 1;
            avant += x * x;
        }
        hadamard16 (v);
        for (double x : v)
            apres += x * x;
        // The tolerance is relative to the input energy, so it stays meaningful whatever size the
        // random vector has.
        EXPECT_NEAR (apres, avant, 1e-14 * avant);
    }
}

TEST (PasseTout, UneImpulsionGardeSonEnergie)
{
    // The negative gain checks the sign handling. A gain of 0 leaves only the delayed copy.
    for (double g : { 0.3, 0.7, -0.5, 0.0 })
    {
        // n is over a thousand times the delay length. At |g| = 0.7 the recirculating tail is far
        // below the test tolerance before the end.
        const int longueur = 37, n = 40000;
        std::vector<float> buffer (longueur, 0.0f);
        std::vector<double> v ((std::size_t) n, 0.0), gains ((std::size_t) n, g);
        v[0] = 1;
        // pos is the ring position, passed by reference and carried from one call to the next.
        int pos = 0;
        // Runs of uneven lengths, wrapping inside some of them.
        const int tailles[] = { 32, 7, 1, 19, 32 };
        for (int i = 0, k = 0; i < n; ++k)
        {
            // The last run is clipped so that it ends exactly at n. The run lengths add up to 91,
            // which is not a multiple of 37, so the ring wraps at different points within runs.
            const int m = std::min (tailles[k % 5], n - i);
            // Processes m samples of v in place, reading the gain for each sample from the same
            // offset i.
            passeTout (buffer.data(), longueur, pos, gains.data() + i, v.data() + i, m);
            i += m;
        }
        double energie = 0;
        for (double x : v)
            energie += x * x;
        // The stored samples are floats: the energy is 1 to float precision.
        EXPECT_NEAR (energie, 1.0, 1e-6) << "g = " << g;
        // With an empty buffer the first output is -g times the unit input. The delayed path first
        // shows up 37 samples later at 1 - g²; for example, g = 0.3 gives -0.3 and then 0.91.
        EXPECT_EQ (v[0], -g);
        EXPECT_NEAR (v[(std::size_t) longueur], 1 - g * g, 1e-7);
    }
}

TEST (PasseTout, ParCourseOuEchantillonParEchantillonMemesBits)
{
    const int longueur = 23, n = 500;
    std::vector<float> b1 (longueur, 0.0f), b2 (longueur, 0.0f);
    std::vector<double> v1 ((std::size_t) n), v2, gains ((std::size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // A 100-sample burst followed by silence, so most of the output is recirculation. The
        // slowly varying gains mean any misalignment of the gain index between the two runs
        // changes the bits.
        v1[(std::size_t) i] = std::sin (i * 0.37) * (i < 100 ? 1 : 0);
        gains[(std::size_t) i] = 0.5 + 0.2 * std::sin (i * 0.01);
    }
    v2 = v1;
    int p1 = 0, p2 = 0;
    // Runs of 32 samples; the last run is 500 - 480 = 20 samples.
    for (int i = 0; i < n; i += 32)
        passeTout (b1.data(), longueur, p1, gains.data() + i, v1.data() + i, std::min (32, n - i));
    for (int i = 0; i < n; ++i)
        passeTout (b2.data(), longueur, p2, gains.data() + i, v2.data() + i, 1);
    // Vector equality compares every double exactly, so the two ways of running must agree bit for
    // bit.
    EXPECT_EQ (v1, v2);
    EXPECT_EQ (p1, p2);
}

TEST (Cubique, PasseParLesPointsEtReproduitLesParaboles)
{
    // Integer-valued samples of q(x) = 3x² - 5x + 2 at x = -1, 0, 1, 2.
    auto q = [] (double x) { return 3 * x * x - 5 * x + 2; };
    // The four points sit at x = -1, 0, 1, 2, and t is the fraction between the second and the
    // third.
    for (int k = 0; k < 16; ++k)
    {
        const double t = k / 16.0;
        EXPECT_NEAR (cubique (q (-1), q (0), q (1), q (2), t), q (t), 1e-12) << "t = " << t;
    }
    // At t = 0 the result is the second point exactly, whatever the other three are.
    EXPECT_EQ (cubique (1.5, -2.25, 7, 3, 0), -2.25);
    // A general cubic is not reproduced: x³ at t = 1/4 reads 7/64, not 1/64.
    EXPECT_EQ (cubique (-1, 0, 1, 8, 0.25), 7.0 / 64);
}

TEST (Cubique, PlancherEstLeFloorDeLaBibliotheque)
{
    // Covers signed zeros, halves, values just under an integer, large magnitudes and tiny
    // magnitudes (for which floor gives 0 and -1). EXPECT_EQ treats -0.0 and 0.0 as equal.
    for (double p : { 0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 2.999999999, -2.999999999, 1e6 + 0.25, -1e6 - 0.25, 4095.5,
                      -4096.0, 1e-300, -1e-300, 123456.9999999 })
        EXPECT_EQ (plancher (p), std::floor (p)) << p;
}

TEST (Cubique, LecturesGroupeesOuEnCourseCommeUneParUne)
{
    // Four rings of 64 samples one after the other, read at positions that
    // straddle the ends and positions that do not.
    const int taille = 64, masque = taille - 1;
    std::vector<float> R (4 * taille);
    for (std::size_t i = 0; i < R.size(); ++i)
        R[i] = (float) std::sin ((double) i * 0.7) * 0.5f;
    // A reference read of a single ring: floor, the four masked neighbours, and the fraction p -
    // f.
    auto uneLecture = [&] (const float* anneau, double p)
    {
        const double f = std::floor (p);
        const int j = (int) f;
        return cubique (anneau[(j - 1) & masque], anneau[j & masque], anneau[(j + 1) & masque],
                        anneau[(j + 2) & masque], p - f);
    };
    // The offsets -3.125 and 63.5 make the four-point window straddle an end of the ring. For
    // example, 63.5 reads samples 62, 63, 0 and 1.
    for (double decalage : { 10.25, 0.5, 62.75, -3.125, 63.5 })
    {
        double positions[4], sorties[4];
        // A step of 1.5 gives the rings alternating fractions of 0.25 and 0.75 for the first
        // offset.
        for (int k = 0; k < 4; ++k)
            positions[k] = decalage + 1.5 * k;
        // Ring k starts at R + k·taille, and the reference reads at that same offset.
        lireCubiques<4> (R.data(), taille, masque, positions, 4, sorties);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (sorties[k], uneLecture (R.data() + k * taille, positions[k])) << decalage << ", ring " << k;
    }

    // Along a run: a steady delay (contiguous window), a modulated one, and
    // one whose window wraps round the ring.
    double lfo[longueurRun];
    for (int n = 0; n < longueurRun; ++n)
        lfo[n] = std::sin (n * 0.3);
    struct Cas
    {
        int w0;
        double retard, profondeur;
        int nombre;
    };
    for (const Cas& c :
         { Cas { 40, 5.25, 0.0, longueurRun }, Cas { 40, 5.25, 0.0, 7 }, Cas { 50, 9.5, 3.0, longueurRun },
           Cas { 3, 20.75, 0.0, longueurRun }, Cas { 63, 1.5, 0.5, 13 } })
    {
        // Prefilled with -99, so any index that the callback never writes fails the comparison.
        std::vector<double> lus ((std::size_t) c.nombre, -99.0);
        lireCourse (R.data(), masque, c.w0, c.nombre, c.retard, c.profondeur, lfo,
                    [&] (int n, double v) { lus[(std::size_t) n] = v; });
        for (int n = 0; n < c.nombre; ++n)
        {
            // The expected position is the masked write index minus the modulated delay, and it
            // may be negative. For example, w0 = 3 with a delay of 20.75 gives p = -17.75, which
            // wraps to samples 45 to 48.
            const double p = (double) ((c.w0 + n) & masque) - (c.retard + c.profondeur * lfo[n]);
            EXPECT_EQ (lus[(std::size_t) n], uneLecture (R.data(), p)) << "w0 " << c.w0 << ", n " << n;
        }
    }
}

TEST (FiltreVariable, ReponseDeButterworth)
{
    const double fs = 48000;
    for (double fc : { 200.0, 1000.0, 5000.0 })
    {
        FiltreVariable f;
        // Sets the filter coefficients for cutoff fc at rate fs.
        coefficientsFiltre (f, fc, fs);
        // Impulse responses of the low and high pass, long enough to die out.
        const int n = 1 << 15;
        std::vector<double> bas ((std::size_t) n), haut ((std::size_t) n);
        // Two state values that avancer updates for every sample, giving the band-pass and
        // low-pass outputs.
        double s[2] = { 0, 0 };
        for (int i = 0; i < n; ++i)
        {
            const double x = i == 0 ? 1 : 0;
            double bp, lp;
            f.avancer (x, s, bp, lp);
            bas[(std::size_t) i] = lp;
            // The high-pass output is rebuilt from the other two outputs as x - damping·bp - lp.
            haut[(std::size_t) i] = x - f.amortissement * bp - lp;
        }
        for (double fr : { 50.0, fc / 3, fc, fc * 2, 15000.0 })
        {
            const double w = 2 * pi * fr / fs;
            std::complex<double> hb = 0, hh = 0;
            // A DFT of the impulse response at fr approximates the frequency response, because the
            // 32768-sample response has decayed by the end.
            for (int i = 0; i < n; ++i)
            {
                const std::complex<double> z = std::polar (1.0, -w * i);
                hb += bas[(std::size_t) i] * z;
                hh += haut[(std::size_t) i] * z;
            }
            // W is the ratio of prewarped frequencies. The expected magnitudes are the
            // second-order Butterworth forms. At fr = fc, W = 1, so both responses equal √0.5.
            const double W = std::tan (pi * fr / fs) / std::tan (pi * fc / fs);
            EXPECT_NEAR (std::abs (hb), 1 / std::sqrt (1 + W * W * W * W), 1e-9) << fc << " Hz at " << fr;
            EXPECT_NEAR (std::abs (hh), W * W / std::sqrt (1 + W * W * W * W), 1e-9) << fc << " Hz at " << fr;
            if (fr == fc)
            {
                EXPECT_NEAR (std::abs (hb), std::sqrt (0.5), 1e-9);
            }
        }
    }
}

TEST (FiltreVariable, FrequenceBorneeEntreDixHertzEtQuaranteCinqCentiemesDeFs)
{
    const double fs = 44100;
    FiltreVariable a, b, c, d;
    // Cutoffs of 1 Hz and 10 Hz give the same coefficients, and so do 1 MHz and 0.45·fs (19845 Hz
    // here), so the cutoff is clamped to that range before use.
    coefficientsFiltre (a, 1, fs);
    coefficientsFiltre (b, 10, fs);
    coefficientsFiltre (c, 1e6, fs);
    coefficientsFiltre (d, 0.45 * fs, fs);
    EXPECT_EQ (a.a1, b.a1);
    EXPECT_EQ (a.a3, b.a3);
    EXPECT_EQ (c.a1, d.a1);
    EXPECT_EQ (c.a3, d.a3);
}

TEST (Decroissance, LesEtageresOntLesGainsAnnonces)
{
    for (double fs : { 44100.0, 96000.0 })
        for (double coin : { 250.0, 3500.0 })
            for (double G : { 0.5, 0.93, 1.0, 1.2 })
            {
                // g is the prewarped crossover and w the crossover as an angular frequency.
                const double g = std::tan (pi * coin / fs);
                const double w = 2 * pi * coin / fs;
                const SectionPremierOrdre bas = etagereGraves (G, g);
                // At DC (z = 1) the gain is (b0 + b1)/(1 + a1), and at Nyquist (z = -1) it is (b0
                // - b1)/(1 - a1). So the bass shelf goes from G² to 1 and passes through G at the
                // crossover. G = 1 must come out flat, and 1.2 a boost.
                EXPECT_NEAR ((bas.b0 + bas.b1) / (1 + bas.a1), G * G, 1e-12); // DC
                EXPECT_NEAR ((bas.b0 - bas.b1) / (1 - bas.a1), 1.0, 1e-12);   // Nyquist
                EXPECT_NEAR (gainComplexe (bas.b0, bas.b1, bas.a1, w), G, 1e-12);

                const SectionPremierOrdre haut = etagereAigus (G, g);
                EXPECT_NEAR ((haut.b0 + haut.b1) / (1 + haut.a1), 1.0, 1e-12);
                EXPECT_NEAR ((haut.b0 - haut.b1) / (1 - haut.a1), G * G, 1e-12);
                EXPECT_NEAR (gainComplexe (haut.b0, haut.b1, haut.a1, w), G, 1e-12);
            }
}

TEST (Decroissance, GainSectionEstLeModuleDeLaReponse)
{
    // Includes the identity section and one with a pole at -0.9, close to the unit circle, where
    // errors in the closed form would show up most.
    const SectionPremierOrdre sections[] = { { 1, 0, 0 }, { 0.8, -0.3, 0.25 }, { 1.7, 0.4, -0.6 }, { 0.2, 0.2, 0.9 } };
    for (const SectionPremierOrdre& s : sections)
        for (double w : { 0.0, 0.1, 1.0, 2.5, pi })
            EXPECT_NEAR (gainSection (s.b0, s.b1, s.a1, std::cos (w)), gainComplexe (s.b0, s.b1, s.a1, w), 1e-12)
                << s.b0 << ", " << s.b1 << ", " << s.a1 << " at " << w;
}
