// The engine object and its processing frame: construction, buffer sizing,
// reset, the clamping of the settings and the dry/wet law. The delay
// geometry is in Geometrie.cpp, the control-rate update in MiseAJour.h,
// the sample loop in TraitementSignal.cpp.
#include "engine/MoteurReverbe.h"

#include "engine/Outils.h"

#include <algorithm>
#include <cmath>

using namespace moteur;

namespace
{
// All-pass diffuser lengths in ms, per channel and stage.
constexpr double msDiffuseurs[2][6] = { { 4.771, 3.595, 12.735, 9.307, 19.31, 27.73 },
                                        { 4.643, 3.391, 13.153, 8.851, 20.17, 26.39 } };

// Smallest power of two not below n, starting from 1: 100.5 gives 128, and any n up to 1 gives 1.
// The buffers are sized this way so that indices can wrap with a mask of size minus one.
int puissanceDeux (double n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}
} // namespace

//==============================================================================
MoteurReverbe::MoteurReverbe() = default;
MoteurReverbe::~MoteurReverbe() = default;

void MoteurReverbe::preparer (double sampleRate, int, int)
{
    // A rate that is not finite or is at most 1000 falls back to 48000, so every length derived
    // below stays positive.
    frequence = (sampleRate > 1000 && std::isfinite (sampleRate)) ? sampleRate : 48000.0;

    // Room past the longest line for the interpolated, block-wise reads.
    const int N = puissanceDeux (plusLongueLigne (frequence) + 64);
    // All 16 lines share one zeroed block of N floats each, with line i starting at i × N. Since N
    // is a power of two, N - 1 wraps any read or write position.
    memoireLignes.assign ((std::size_t) N * nombreLignes, 0.0f);
    for (int i = 0; i < nombreLignes; ++i)
        lignes[i].memoire = memoireLignes.data() + (std::size_t) i * (std::size_t) N;
    masqueLignes = N - 1;

    // The pre-delay ring holds half a second plus 8 samples: at 48000 that is 24008, rounded up to
    // 32768.
    const int P = puissanceDeux (std::ceil (frequence * 0.5) + 8);
    masquePre = P - 1;

    // The early-reflection modulation depth is 0.1 ms in samples, so 4.8 at 48000.
    profondeurPrecoces = frequence * 0.0001;

    // The early ring must reach the widest tap span plus its modulation depth, with 16 samples of
    // margin.
    const int E =
        puissanceDeux (std::ceil (plusGrandeEtenduePrecocesMs() / 1000 * frequence + profondeurPrecoces) + 16);
    masquePrecoces = E - 1;

    for (int c = 0; c < 2; ++c)
    {
        anneauxPre[c].assign ((std::size_t) P, 0.0f);
        anneauxPrecoces[c].assign ((std::size_t) E, 0.0f);
        for (int j = 0; j < 6; ++j)
        {
            // Diffuser lengths are converted from ms to whole samples, never below 1: 4.771 ms at
            // 48000 gives 229.008, rounded to 229.
            longueursDiffuseurs[c][j] = (int) std::max (1L, std::lround (msDiffuseurs[c][j] / 1000 * frequence));
            diffuseurs[c][j].assign ((std::size_t) longueursDiffuseurs[c][j], 0.0f);
        }
    }

    // The smoothing coefficients depend on the rate, so they are recomputed with the stored time.
    definirLissage (tempsLissage);

    // Each coefficient is 1 - exp(-1 / (rate × τ)): a one-pole follower with a time constant of 5,
    // 40, 20 or 120 ms.
    attaqueEnveloppe = 1 - std::exp (-1 / (frequence * 0.005));
    relacheEnveloppe = 1 - std::exp (-1 / (frequence * 0.04));
    attaqueDucking = 1 - std::exp (-1 / (frequence * 0.02));
    relacheDucking = 1 - std::exp (-1 / (frequence * 0.12));

    // traiter does nothing until this flag is set.
    pret = true;
    reinitialiser();
}

void MoteurReverbe::definirLissage (double T)
{
    T = std::max (T, 0.0);
    tempsLissage = T;
    if (T > 0)
    {
        // The -32 matches the 32-sample control interval. coefLent is three times slower, and
        // coefEchantillon is per sample with half of T. The line crossfade lasts 2.5 T and the
        // pre-delay crossfade 1.5 T: at T = 0.02 and 48000, the line step is 1 / 2400.
        coefRapide = 1 - std::exp (-32 / (frequence * T));
        coefLent = 1 - std::exp (-32 / (T * 3 * frequence));
        coefEchantillon = 1 - std::exp (-1 / (T * 0.5 * frequence));
        pasFonduLignes = 1 / ((T * 0.05 / 0.02) * frequence);
        pasFonduPre = 1 / ((T * 0.03 / 0.02) * frequence);
    }
    else
    {
        // With T at 0, every glide lands on its target at once. A step of 2 ends any crossfade in
        // one sample.
        coefRapide = coefLent = coefEchantillon = 1;
        pasFonduLignes = pasFonduPre = 2;
    }
}

void MoteurReverbe::reinitialiser()
{
    // Only clears and never resizes: before preparer the vectors are empty and these fills do
    // nothing.
    std::fill (memoireLignes.begin(), memoireLignes.end(), 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        std::fill (anneauxPre[c].begin(), anneauxPre[c].end(), 0.0f);
        std::fill (anneauxPrecoces[c].begin(), anneauxPrecoces[c].end(), 0.0f);
        for (int j = 0; j < 6; ++j)
        {
            std::fill (diffuseurs[c][j].begin(), diffuseurs[c][j].end(), 0.0f);
            positionsDiffuseurs[c][j] = 0;
        }
        etatsCoupeBas[c][0] = etatsCoupeBas[c][1] = 0;
        etatsCoupeHaut[c][0] = etatsCoupeHaut[c][1] = 0;
    }
    for (int i = 0; i < nombreLignes; ++i)
    {
        lignes[i].etatGrave = lignes[i].etatAigu = 0;
        // Golden-angle phases spread the 16 LFOs out.
        lignes[i].lfoCos = std::cos (i * 2.399963229728653);
        lignes[i].lfoSin = std::sin (i * 2.399963229728653);
    }
    creteDb = -200;
    ecritureLignes = ecriturePrecoces = ecriturePre = 0;
    enveloppe = 0;
    reductionDb = 0;
    // Both crossfades start as finished, and the ducking gain starts at unity.
    fonduPre = 1;
    fonduLignes = 1;
    gainDuckingCible = 1;
    gainDucking = 1;
    compteurEchantillons = 0;
    premiereMiseAJour = true;
    enMouvement = false;
}

void MoteurReverbe::traiter (float* const* canaux, int channelCount, int sampleCount, const Reglages& r,
                             float* puissanceEntree, float* puissanceMouillee, float* duckingDb)
{
    if (! pret || sampleCount <= 0 || canaux == nullptr || canaux[0] == nullptr)
        return;

    // Every setting is bounded to its parameter's range, so a non-finite value becomes that
    // parameter's default. toutwet is copied as is.
    reglages.type = typeBorne (r.type);
    reglages.duree = (float) bornerReglage (r.duree, parDuree);
    reglages.predelai = (float) predelaiBorne (r.predelai);
    reglages.taille = (float) bornerReglage (r.taille, parTaille);
    reglages.aigus = (float) bornerReglage (r.aigus, parAigus);
    reglages.graves = (float) bornerReglage (r.graves, parGraves);
    reglages.largeur = (float) bornerReglage (r.largeur, parLargeur);
    reglages.ducking = (float) bornerReglage (r.ducking, parDucking);
    reglages.mix = (float) bornerReglage (r.mix, parMix);
    reglages.toutwet = r.toutwet;

    // A second channel counts only when it is present and non-null; otherwise channel 0 alone runs
    // the mono path.
    if (channelCount >= 2 && canaux[1] != nullptr)
        traiterStereo (canaux[0], canaux[1], sampleCount, puissanceEntree, puissanceMouillee, duckingDb);
    else
        traiterMono (canaux[0], sampleCount, puissanceEntree, puissanceMouillee, duckingDb);
}

void MoteurReverbe::loiMelange (double mix, bool toutwet, double& s, double& m)
{
    if (toutwet)
    {
        s = 0;
        m = 1;
        return;
    }
    // The mix in percent becomes w in 0..1, and exactly 0 or 1 bypasses the trigonometry.
    const double w = bornerReglage (mix, parMix) / 100;
    if (w <= 0)
    {
        s = 1;
        m = 0;
    }
    else if (w >= 1)
    {
        s = 0;
        m = 1;
    }
    else
    {
        // cos² + sin² = 1 keeps the power constant: mix 50 gives w = 0.5, so both gains are about
        // 0.7071.
        s = std::cos (w * 1.5707963267948966);
        m = std::sin (w * 1.5707963267948966);
    }
}
