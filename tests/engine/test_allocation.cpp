// traiter runs on the audio thread: it must never allocate, not even when a
// type or size change rebuilds the delay geometry.
#include <gtest/gtest.h>

#include "tests/commun/Allocations.h"
#include "tests/engine/SondeMoteur.h"

#include <optional>

using essais::allocations;

TEST (Allocation, TraiterNAlloueRien)
{
    MoteurReverbe stereo, mono;
    stereo.preparer (48000, 512, 2);
    mono.preparer (44100, 512, 1);
    Bruit bruit;
    std::vector<float> g (512), d (512);
    std::vector<float> e (512), w (512), k (512);
    Reglages r;
    allocations = 0;
    std::optional<essais::Surveillance> surveillance;
    surveillance.emplace();
    for (int bloc = 0; bloc < 400; ++bloc)
    {
        // Every setting moves, the type changes every 40 blocks.
        r.type = bloc / 40 % 4;
        r.taille = (float) (bloc % 100);
        r.duree = 0.2f + (float) (bloc % 37) * 0.25f;
        r.predelai = (float) (bloc * 7 % 500);
        r.ducking = (float) (bloc % 3) * 50;
        r.mix = (float) (bloc % 101);
        r.toutwet = bloc % 50 > 45;
        for (int i = 0; i < 512; ++i)
        {
            g[(std::size_t) i] = bruit (0.5f);
            d[(std::size_t) i] = bruit (0.5f);
        }
        float* deux[2] = { g.data(), d.data() };
        stereo.traiter (deux, 2, 512, r, e.data(), w.data(), k.data());
        mono.traiter (deux, 1, 512, r, nullptr, w.data(), nullptr);
    }
    surveillance.reset();
    EXPECT_EQ (allocations.load(), 0);
}
