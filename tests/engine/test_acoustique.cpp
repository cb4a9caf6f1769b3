// Decay times measured from impulse responses: octave bands, backward
// (Schroeder) integration of the band energy, slope fitted from -5 to -35 dB.
#include <gtest/gtest.h>

#include "tests/engine/SondeMoteur.h"

namespace
{
constexpr double fs = 48000;
constexpr double pi = 3.141592653589793;

// Wet impulse responses from each input to each output (four paths), with
// flat input filters and no pre-delay.
std::vector<std::vector<float>> reponsesImpulsionnelles (int type, float duree, double secondes)
{
    std::vector<std::vector<float>> reponses;
    for (int entree = 0; entree < 2; ++entree)
    {
        MoteurReverbe m;
        m.preparer (fs, 4096, 2);
        Reglages r;
        r.type = type;
        r.duree = duree;
        r.predelai = 0;
        r.graves = 20;
        r.aigus = 20000;
        r.toutwet = true;
        const int n = (int) (secondes * fs);
        std::vector<float> g ((std::size_t) n, 0.0f), d ((std::size_t) n, 0.0f);
        (entree == 0 ? g : d)[0] = 1.0f;
        traiterStereo (m, g, d, r, 4096);
        reponses.push_back (std::move (g));
        reponses.push_back (std::move (d));
    }
    return reponses;
}

// Octave band around fc: two cascaded band-pass biquads (constant peak gain).
std::vector<double> bandeOctave (const std::vector<float>& x, double fc)
{
    const double w = 2 * pi * fc / fs;
    const double alpha = std::sin (w) * std::sinh (std::log (2.0) / 2 * w / std::sin (w));
    const double a0 = 1 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos (w) / a0, a2 = (1 - alpha) / a0;
    std::vector<double> y (x.begin(), x.end());
    for (int passe = 0; passe < 2; ++passe)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y)
        {
            const double out = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    return y;
}

// Decay time in one band from the energy decay curve between -5 and -35 dB.
// The four paths are summed in energy: a low band holds few modes, and one
// path alone beats too much for a steady slope.
double tempsDeDecroissance (const std::vector<std::vector<float>>& reponses, double fc, double debut)
{
    std::vector<double> energie (reponses[0].size(), 0.0);
    for (const auto& ri : reponses)
    {
        const auto bande = bandeOctave (ri, fc);
        for (std::size_t i = 0; i < bande.size(); ++i)
            energie[i] += bande[i] * bande[i];
    }
    energie.erase (energie.begin(), energie.begin() + (std::ptrdiff_t) (debut * fs));
    std::vector<double> edc (energie.size());
    double somme = 0;
    for (std::size_t i = energie.size(); i-- > 0;)
    {
        somme += energie[i];
        edc[i] = somme;
    }
    const double total = edc[0];
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (std::size_t i = 0; i < edc.size(); ++i)
    {
        const double db = 10 * std::log10 (edc[i] / total);
        if (db > -5)
            continue;
        if (db < -35)
            break;
        const double t = (double) i / fs;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++n;
    }
    const double pente = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return -60 / pente;
}
} // namespace

TEST (Acoustique, TempsDeReverberationParBande)
{
    for (int type = 0; type < 4; ++type)
        for (float duree : { 0.5f, 2.0f, 6.0f })
        {
            const ProfilType& row = profilsTypes[type];
            const double plusLong = duree * std::max ({ 1.0, row.multGraves, row.multAigus });
            const auto ri = reponsesImpulsionnelles (type, duree, plusLong * 1.1 + 0.2);

            // The late decay: integrate from the end of the early reflections.
            const double debut = row.etenduePrecocesMs * echelleTaille (type, 50, duree) / 1000;
            const double t1k = tempsDeDecroissance (ri, 1000, debut) / duree;
            const double t125 = tempsDeDecroissance (ri, 125, debut) / (duree * row.multGraves);
            const double t8k = tempsDeDecroissance (ri, 8000, debut) / (duree * row.multAigus);
            const auto nom = ::testing::Message()
                << row.nom << " " << duree << " s: 125 Hz " << t125 << ", 1 kHz " << t1k << ", 8 kHz " << t8k;
            EXPECT_NEAR (t1k, 1.0, 0.10) << nom;
            // The shelving filters reach their end gains only well away from
            // their crossovers (250 Hz, and 3.5 to 7.5 kHz), so the outer
            // bands decay a little slower than their targets; at 8 kHz the
            // modulated cubic reads also add some loss on long decays.
            EXPECT_GE (t125, 1.0) << nom;
            EXPECT_LE (t125, 1.20) << nom;
            EXPECT_GE (t8k, 0.90) << nom;
            EXPECT_LE (t8k, 1.35) << nom;
        }
}
