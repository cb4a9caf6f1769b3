#pragma once

// Schroeder all-pass stage with its delay in the buffer: with m the sample
// stored `longueur` samples ago, w = x + g m is stored and y = m - g w comes
// out, H(z) = (z^-N - g) / (1 - g z^-N). |H| = 1 at every frequency for
// |g| < 1: the stage smears an impulse in time and keeps its energy.

#include "engine/Outils.h"

#include <algorithm>

namespace moteur
{
// One stage over a run of samples, v in place: m = buffer[pos];
// w = m g + v; v = m - w g; buffer[pos] = w; pos wraps at the length, with
// one gain per sample. Between two wraps every sample reads and writes its
// own slot, so each stretch is independent element by element (vector
// code) and the stretches follow one another in time, as sample by sample.
inline void passeTout (float* buffer, int longueur, int& pos, const double* g, double* v, int nombre)
{
    int n = 0;
    while (n < nombre)
    {
        const int m = std::min (nombre - n, longueur - pos);
        float* b = buffer + pos;
        for (int k = 0; k < m; ++k)
        {
            const double lu = b[k];
            const double w = lu * g[n + k] + v[n + k];
            v[n + k] = lu - w * g[n + k];
            b[k] = (float) nettoyer (w);
        }
        pos += m;
        if (pos == longueur)
            pos = 0;
        n += m;
    }
}
} // namespace moteur
