#include <benchmark/benchmark.h>
#include "engine/MoteurReverbe.h"

static void BM_Placeholder (benchmark::State& state)
{
    MoteurReverbe m;
    for (auto _ : state)
        benchmark::DoNotOptimize (&m);
}
BENCHMARK (BM_Placeholder);
BENCHMARK_MAIN();
