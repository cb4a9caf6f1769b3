#include <gtest/gtest.h>
#include "autoreglage/EmpreinteSon.h"
#include "autoreglage/Instruments.h"
#include "tests/autoreglage/Signaux.h"

#include <random>

using namespace velmora::autoreglage;

namespace
{
void attendreParDefaut (const EmpreinteSon& f)
{
    EXPECT_EQ (f.grave, 0.0);
    EXPECT_EQ (f.medium, 0.0);
    EXPECT_EQ (f.aigu, 0.0);
    EXPECT_EQ (f.tenue, 1.0);
    EXPECT_EQ (f.attaque, 0.0);
    EXPECT_EQ (f.simultaneite, 1.0);
    EXPECT_EQ (f.attaquesParSeconde, 0.0);
}
} // namespace

TEST (Empreinte, SonTropCourtMuetOuSansCanalDonneLEmpreinteParDefaut)
{
    const double fs = 48000;
    // 11 frames of 240 samples: one frame short of a measure.
    auto court = signaux::coups (2, fs, 11 * 240 / fs, 0.2);
    attendreParDefaut (mesurerSon (court, fs));
    attendreParDefaut (mesurerSon (signaux::vide (2, fs, 1.0), fs));
    attendreParDefaut (mesurerSon (juce::AudioBuffer<float> (0, 48000), fs));

    // Twelve frames are enough.
    auto assez = signaux::ton (1, fs, 12 * 240 / fs, 1000);
    EXPECT_NEAR (mesurerSon (assez, fs).medium, 1.0, 0.05);
}

TEST (Empreinte, ToneTenueSansAttaqueAutreQueSonDebut)
{
    const double fs = 48000;
    auto b = signaux::ton (2, fs, 3.0, 1000);
    const auto f = mesurerSon (b, fs);
    EXPECT_NEAR (f.grave + f.medium + f.aigu, 1.0, 1e-12);
    EXPECT_GT (f.medium, 0.95);
    EXPECT_GT (f.tenue, 0.99);
    EXPECT_LT (f.attaque, 1.0);
    // The four-frame level window fills over the first frames, so the sound's
    // own start is the one onset found: 1 over the 596 active frames.
    const int trames = b.getNumSamples() / 240;
    EXPECT_NEAR (f.attaquesParSeconde, 1.0 / ((trames - 4) * 0.005), 1e-9);
}

TEST (Empreinte, CoupsToutesLes200msDonnentCinqAttaquesParSeconde)
{
    const double fs = 44100;
    const auto f = mesurerSon (signaux::coups (1, fs, 4.0, 0.2), fs);
    EXPECT_NEAR (f.attaquesParSeconde, 5.0, 0.3);
    EXPECT_LT (f.tenue, 0.55);
    EXPECT_GE (f.attaque, 12.0);
}

TEST (Empreinte, NiveauxParCanalEtTroisiemeCanalIgnore)
{
    const double fs = 48000;
    auto mono = signaux::voixChantee (1, fs, 2.0);
    auto trois = signaux::voixChantee (3, fs, 2.0);
    trois.applyGain (2, 0, trois.getNumSamples(), 0.0f); // a silent third channel changes nothing
    const auto a = mesurerSon (mono, fs);
    const auto b = mesurerSon (trois, fs);
    EXPECT_NEAR (a.grave, b.grave, 1e-9);
    EXPECT_NEAR (a.tenue, b.tenue, 1e-9);
    EXPECT_NEAR (a.attaque, b.attaque, 1e-6);
    EXPECT_NEAR (a.attaquesParSeconde, b.attaquesParSeconde, 1e-9);
}

TEST (Empreinte, SamplesNonFinisComptentZero)
{
    const double fs = 48000;
    auto propre = signaux::ton (1, fs, 1.0, 300);
    auto sale = propre;
    for (int i = 0; i < sale.getNumSamples(); i += 97)
    {
        sale.setSample (0, i, std::numeric_limits<float>::quiet_NaN());
        propre.setSample (0, i, 0.0f);
    }
    sale.setSample (0, 5, std::numeric_limits<float>::infinity());
    propre.setSample (0, 5, 0.0f);
    const auto a = mesurerSon (propre, fs);
    const auto b = mesurerSon (sale, fs);
    EXPECT_EQ (a.medium, b.medium);
    EXPECT_EQ (a.tenue, b.tenue);
}

TEST (Empreinte, UnPlateauCompteUnSeulPic)
{
    // 60 frames at -60 dB with one plateau of five equal frames at -10 dB.
    std::vector<double> L (60, -60.0);
    for (size_t k = 25; k < 30; ++k)
        L[k] = -10.0;
    const auto pics = prominencesPics (L, -10.0);
    ASSERT_EQ (pics.size(), 1u);
    EXPECT_DOUBLE_EQ (pics[0], 50.0);

    // A peak must stand above the previous ten frames strictly and not below the next ten.
    L[20] = -10.0;
    EXPECT_TRUE (prominencesPics (L, -10.0).size() == 1u); // now frame 20 is the peak, 25 follows an equal one
    // Peaks below H - 30 and in the first ten or last ten frames are not counted.
    std::vector<double> bords (40, -60.0);
    bords[9] = 0.0;
    bords[30] = 0.0;
    bords[20] = -31.0;
    EXPECT_TRUE (prominencesPics (bords, 0.0).empty());
    EXPECT_EQ (mediane ({}), 0.0);
    EXPECT_EQ (mediane ({ 4.0, 1.0, 3.0, 2.0 }), 3.0);
}

TEST (Empreinte, FiltresEtNiveaux)
{
    FiltreBiquad neutre;
    EXPECT_EQ (filtrer (neutre, 0.7), 0.7);

    // At 8 kHz the 5 kHz edge is limited to 3.6 kHz.
    const auto limite = concevoirFiltre (5000, 8000, true);
    const auto attendu = concevoirFiltre (3600, 8000, true);
    EXPECT_DOUBLE_EQ (limite.b0, attendu.b0);
    EXPECT_DOUBLE_EQ (limite.a2, attendu.a2);

    // A low-pass passes DC with unit gain.
    auto passeBas = concevoirFiltre (150, 48000, false);
    double y = 0;
    for (int i = 0; i < 20000; ++i)
        y = filtrer (passeBas, 1.0);
    EXPECT_NEAR (y, 1.0, 1e-9);

    // Frame energies 1 per sample (h = 2, one channel): 0 dB once four frames are summed.
    const auto L = niveauxDb ({ 2, 2, 2, 2, 2, 0 }, 2, 1);
    EXPECT_NEAR (L[0], 10 * std::log10 (0.25), 1e-9);
    EXPECT_NEAR (L[3], 0.0, 1e-9);
    EXPECT_NEAR (L[5], 10 * std::log10 (0.75), 1e-9);

    std::vector<double> v (150, 0.0);
    v[0] = 5.0;
    const auto M = maximumGlissant (v);
    EXPECT_EQ (M[99], 5.0);
    EXPECT_EQ (M[100], 0.0);
}

TEST (Empreinte, SourcesSynthetiquesReconnues)
{
    const double fs = 48000;
    struct Cas
    {
        const char* nom;
        juce::AudioBuffer<float> audio;
        Instrument attendu;
    };
    Cas cas[] = {
        { "kick grave", signaux::kick (2, fs, 4.0), 4 },
        { "charleys", signaux::charleys (2, fs, 4.0), 6 },
        { "coups medium", signaux::coups (2, fs, 4.0, 0.2), 3 },
        { "boucle de batterie", signaux::boucleBatterie (2, fs, 4.0), 5 },
        { "basse tenue", signaux::ton (2, fs, 4.0, 50), 7 },
        { "voix chantee", signaux::voixChantee (1, fs, 5.0), 1 },
        { "nappe", signaux::ton (2, fs, 4.0, 440), 8 },
    };
    for (auto& c : cas)
    {
        const auto f = mesurerSon (c.audio, fs);
        EXPECT_EQ (instrumentAuSon (f), c.attendu)
            << c.nom << ": grave " << f.grave << " medium " << f.medium << " aigu " << f.aigu << " tenue " << f.tenue
            << " attaque " << f.attaque << " simultaneite " << f.simultaneite << " aps " << f.attaquesParSeconde;
    }
}

// Each squared sample goes straight into its frame's entry, the second
// channel on top of the first: rounding makes any other order differ in the
// last bits, and on sparse stereo hits the level residues of the silent
// frames carry that into the peak prominences by many dB (adding each
// frame's squares in a local sum first gives 186.1 dB here).
TEST (Empreinte, AttaqueDesCoupsEpars)
{
    // 45 frames of 221 samples at 44.1 kHz; independent noise on each channel
    // in frames 2-3 and 30-31, digital silence elsewhere.
    const int h = 221;
    juce::AudioBuffer<float> coups (2, 45 * h);
    coups.clear();
    // minstd_rand's own values (1 .. 2^31 - 2): the same with every library.
    std::minstd_rand gen (4);
    for (int canal = 0; canal < 2; ++canal)
        for (int trame : { 2, 3, 30, 31 })
            for (int i = trame * h; i < (trame + 1) * h; ++i)
                coups.setSample (canal, i, (float) (0.5 * ((double) gen() / 1073741823.5 - 1.0)));

    EXPECT_NEAR (mesurerSon (coups, 44100).attaque, 160.055, 0.001);
}
