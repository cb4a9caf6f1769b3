/*
 * Test helpers for the reverb engine: a probe that reads its ring sizes, delay memories and
 * recursive states, a repeatable noise source, a stereo driver that feeds the engine in blocks,
 * and a bit-exact buffer comparison. Tests feed the same noise through traiterStereo, then check
 * the outputs or the probed state.
 */
#pragma once

#include "engine/MoteurReverbe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>

// Read-only view of an engine's internals for the tests.
struct SondeMoteur
{
    // Sizes are the stored masks plus one, so a mask of 4095 means a ring of 4096 samples.
    static int tailleLignes (const MoteurReverbe& m) { return m.masqueLignes + 1; }
    static int taillePre (const MoteurReverbe& m) { return m.masquePre + 1; }
    static int taillePrecoces (const MoteurReverbe& m) { return m.masquePrecoces + 1; }
    static std::size_t memoireLignes (const MoteurReverbe& m) { return m.memoireLignes.size(); }
    static int longueurDiffuseur (const MoteurReverbe& m, int canal, int etage)
    {
        return m.longueursDiffuseurs[canal][etage];
    }
    static double longueurLigne (const MoteurReverbe& m, int ligne) { return m.lignes[ligne].longueur; }
    static int typeCourant (const MoteurReverbe& m) { return m.typeCourant; }
    static const Reglages& reglages (const MoteurReverbe& m) { return m.reglages; }
    static double fonduLignes (const MoteurReverbe& m) { return m.fonduLignes; }
    static double gainDuckingCible (const MoteurReverbe& m) { return m.gainDuckingCible; }

    // Calls f on every float of every delay memory.
    template <typename F> static void pourChaqueMemoire (const MoteurReverbe& m, F&& f)
    {
        // Visits the line memory, then, for each of the two channels, its anneauxPre and
        // anneauxPrecoces rings and its six diffuser memories.
        for (float v : m.memoireLignes)
            f (v);
        for (int c = 0; c < 2; ++c)
        {
            for (float v : m.anneauxPre[c])
                f (v);
            for (float v : m.anneauxPrecoces[c])
                f (v);
            for (int j = 0; j < 6; ++j)
                for (float v : m.diffuseurs[c][j])
                    f (v);
        }
    }

    // Calls f on every recursive state (filters and envelope).
    template <typename F> static void pourChaqueEtat (const MoteurReverbe& m, F&& f)
    {
        for (const auto& l : m.lignes)
        {
            f (l.etatGrave);
            f (l.etatAigu);
        }
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < 2; ++j)
            {
                f (m.etatsCoupeBas[c][j]);
                f (m.etatsCoupeHaut[c][j]);
            }
        f (m.enveloppe);
    }
};

// Deterministic white noise in [-a, a].
struct Bruit
{
    uint32_t etat = 12345;
    float operator() (float a)
    {
        // The fixed seed and linear congruential step give the same sequence on every run. The top
        // 24 bits divided by 2^24 lie in [0, 1), and doubling then subtracting 1 gives [-1, 1)
        // before scaling by a.
        etat = etat * 1664525u + 1013904223u;
        return a * ((float) (etat >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
};

// Runs a stereo engine over two buffers in chunks of at most `bloc` samples.
inline void traiterStereo (MoteurReverbe& m, std::vector<float>& g, std::vector<float>& d, const Reglages& r,
                           int bloc = 512, float* entree = nullptr, float* mouillee = nullptr, float* ducking = nullptr)
{
    const int n = (int) g.size();
    // The last chunk may be short: 1000 samples with bloc 512 run as 512 and then 488. The
    // optional per-sample buffers are offset by the same i, so they stay aligned with the audio.
    for (int i = 0; i < n; i += bloc)
    {
        float* canaux[2] = { g.data() + i, d.data() + i };
        const int k = std::min (bloc, n - i);
        m.traiter (canaux, 2, k, r, entree ? entree + i : nullptr, mouillee ? mouillee + i : nullptr,
                   ducking ? ducking + i : nullptr);
    }
}

// Raw bits are compared, so 0.0 and -0.0 differ and a NaN matches only a NaN with identical bits.
// Using memcpy reads the bits without breaking aliasing rules.
inline bool memesBits (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        uint32_t x, y;
        std::memcpy (&x, &a[i], 4);
        std::memcpy (&y, &b[i], 4);
        if (x != y)
            return false;
    }
    return true;
}
