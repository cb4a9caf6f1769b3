#pragma once

// The versions of the engine's sample loop. The loop is built several times
// for wider vectors: the same operations in the same order (no contraction
// into FMA), so every version gives the same bits. The widest one that this
// build holds and the processor runs is chosen once, on the first block,
// from the processor's features (no load-time resolver, which sanitizer
// runtimes and Windows modules do not have).

namespace moteur
{
enum class Boucle
{
    base, // the target's baseline instructions (the only one of a portable build)
    avx2,
    avx512
};

constexpr Boucle toutesLesBoucles[] = { Boucle::base, Boucle::avx2, Boucle::avx512 };

const char* nomBoucle (Boucle b);

// Whether this build holds the version and this processor can run it.
bool boucleDisponible (Boucle b);

// The version every engine uses for its next block.
Boucle boucleEnUsage();

// Makes every engine use that version from its next block (for the tests);
// false, and nothing changes, when it is not available.
bool utiliserBoucle (Boucle b);
} // namespace moteur
