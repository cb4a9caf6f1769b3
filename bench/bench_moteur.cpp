// Cost of MoteurReverbe::traiter on 48 kHz stereo noise in 512-sample blocks.
// The counter par_trame is the time per stereo frame (printed in ns). The
// context line "boucle" names the version of the sample loop in use;
// BM_SignalParBoucle runs Hall with each version this processor runs.
#include <benchmark/benchmark.h>

#include "engine/MoteurReverbe.h"
#include "engine/Variantes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int taille = 512;
constexpr int nombreBlocs = 64; // a few seconds of distinct noise, reused in a loop

std::vector<float> bruit (uint32_t graine)
{
    std::vector<float> v ((std::size_t) taille * nombreBlocs);
    for (float& x : v)
    {
        graine = graine * 1664525u + 1013904223u;
        x = 0.25f * ((float) (graine >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
    return v;
}

enum class Scenario
{
    signal,
    reglageEnMouvement,
    silence
};

void mesurer (benchmark::State& state, Scenario scenario)
{
    const int type = (int) state.range (0);
    const auto sourceG = bruit (1), sourceD = bruit (2);
    std::vector<float> g (taille), d (taille);
    std::vector<float> entree (taille), mouillee (taille), ducking (taille);
    MoteurReverbe m;
    m.preparer (48000, taille, 2);
    Reglages r;
    r.type = type;
    r.ducking = 30;
    r.mix = 30;

    auto bloc = [&] (int n, bool silence)
    {
        const std::size_t debut = (std::size_t) (n % nombreBlocs) * taille;
        for (int i = 0; i < taille; ++i)
        {
            g[(std::size_t) i] = silence ? 0.0f : sourceG[debut + (std::size_t) i];
            d[(std::size_t) i] = silence ? 0.0f : sourceD[debut + (std::size_t) i];
        }
        if (scenario == Scenario::reglageEnMouvement)
        {
            // A slow automation sweep: decay, size (geometry crossfades),
            // cut-offs and width keep gliding.
            const float phase = (float) (n % 200) / 200.0f;
            const float tri = phase < 0.5f ? 2 * phase : 2 - 2 * phase;
            r.duree = 0.5f + 5 * tri;
            r.taille = 20 + 60 * tri;
            r.aigus = 3000 + 12000 * tri;
            r.graves = 40 + 300 * tri;
            r.largeur = 100 * tri;
        }
        float* canaux[2] = { g.data(), d.data() };
        m.traiter (canaux, 2, taille, r, entree.data(), mouillee.data(), ducking.data());
        benchmark::DoNotOptimize (g.data());
        benchmark::ClobberMemory();
    };

    // Warm up with signal; the silence case then runs on a tail that has
    // decayed towards nothing (where denormal numbers would appear).
    int n = 0;
    for (; n < 400; ++n)
        bloc (n, false);
    if (scenario == Scenario::silence)
        for (int k = 0; k < 2000; ++k, ++n)
            bloc (n, true);

    int64_t trames = 0;
    for (auto _ : state)
    {
        bloc (n++, scenario == Scenario::silence);
        trames += taille;
    }
    state.counters["par_trame"] =
        benchmark::Counter ((double) trames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (nomType (type));
}

void BM_Signal (benchmark::State& state) { mesurer (state, Scenario::signal); }
void BM_ReglageEnMouvement (benchmark::State& state) { mesurer (state, Scenario::reglageEnMouvement); }
void BM_ApresSilence (benchmark::State& state) { mesurer (state, Scenario::silence); }

void BM_SignalParBoucle (benchmark::State& state)
{
    const moteur::Boucle avant = moteur::boucleEnUsage();
    const moteur::Boucle b = moteur::toutesLesBoucles[state.range (1)];
    if (! moteur::utiliserBoucle (b))
    {
        state.SkipWithError ("version not in this build or not run by this processor");
        return;
    }
    mesurer (state, Scenario::signal);
    state.SetLabel (std::string (nomType ((int) state.range (0))) + " " + moteur::nomBoucle (b));
    moteur::utiliserBoucle (avant);
}
} // namespace

BENCHMARK (BM_Signal)->DenseRange (0, 3);
BENCHMARK (BM_ReglageEnMouvement)->DenseRange (0, 3);
BENCHMARK (BM_ApresSilence)->DenseRange (0, 3);
BENCHMARK (BM_SignalParBoucle)->ArgsProduct ({ { 2 }, { 0, 1, 2 } });

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::AddCustomContext ("boucle", moteur::nomBoucle (moteur::boucleEnUsage()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
