// Cost of one automatic-setting analysis (fingerprint, two offline renders
// through a private engine, the sentence) on a full 6 s stereo capture at
// 48 kHz: it runs on the Auto's worker and should stay well under a second.

#include <benchmark/benchmark.h>
#include "autoreglage/Analyse.h"
#include "tests/autoreglage/Signaux.h"

namespace
{
void analyseSixSecondes (benchmark::State& etat, juce::AudioBuffer<float> (*source) (int, double, double), bool toutWet)
{
    const double fs = 48000;
    const auto audio = source (2, fs, 6.0);
    for (auto _ : etat)
    {
        auto r = velmora::autoreglage::analyserPiste (audio, fs, "Lead Vox", 120.0, toutWet);
        benchmark::DoNotOptimize (r);
    }
}

void empreinteSixSecondes (benchmark::State& etat)
{
    const double fs = 48000;
    const auto audio = signaux::voixChantee (2, fs, 6.0);
    for (auto _ : etat)
        benchmark::DoNotOptimize (velmora::autoreglage::mesurerSon (audio, fs));
}
} // namespace

BENCHMARK_CAPTURE (analyseSixSecondes, voix_avec_rendu, signaux::voixChantee, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (analyseSixSecondes, batterie_avec_rendu, signaux::boucleBatterie, false)
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (analyseSixSecondes, voix_100_wet, signaux::voixChantee, true)->Unit (benchmark::kMillisecond);
BENCHMARK (empreinteSixSecondes)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
