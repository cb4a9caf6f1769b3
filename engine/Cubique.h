#pragma once

// Interpolated reads of the delay memories: the Catmull-Rom cubic through
// four neighbouring samples, a cubic Hermite spline whose slopes are the
// central differences (y2 - y0) / 2 and (y3 - y1) / 2. It passes through y1
// at t = 0 and y2 at t = 1 and reproduces any polynomial of degree 2 or less
// exactly; on a general cubic those slopes are off by f''' / 6, so it is
// not exact there.

#include "engine/Outils.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace moteur
{
// The cubic through four samples, at t in [0, 1) between y1 and y2 (t = 0
// gives y1), in Horner form.
inline double cubique (double y0, double y1, double y2, double y3, double t)
{
    return ((((y1 - y2) * 1.5 + (y3 - y0) * 0.5) * t + (y0 - 2.5 * y1 + 2 * y2 - 0.5 * y3)) * t + (y2 - y0) * 0.5) * t
        + y1;
}

// Interpolated reads (the write index minus a delay reads the sample written
// that many samples ago), several at once: sorties[k] is the cubic through
// ring k's samples floor(p) - 1 .. floor(p) + 2 at p = positions[k], for k
// below nombre (a multiple of 4), ring k starting at R + k * pas. Done in
// passes (floor and fraction, the four samples, the curve) so that the
// arithmetic runs as vector code; reading one at a time gives the same bits.
template <std::size_t maximum>
inline void lireCubiques (const float* R, int pas, int masque, const double* positions, int nombre, double* sorties)
{
    static_assert (maximum % 4 == 0, "reads run in groups of 4");
    alignas (32) double t[maximum];
    alignas (32) int j[maximum], index[maximum];
    alignas (32) float y[maximum][4];
    int bord = 0;
    for (int k = 0; k < nombre; ++k)
    {
        const double p = positions[k];
        const double e = plancher (p);
        t[k] = p - e;
        j[k] = (int) e;
        const int base = (j[k] - 1) & masque;
        index[k] = k * pas + base;
        bord |= base > masque - 3 ? 1 : 0;
    }
    if (bord == 0)
    {
        for (int k = 0; k < nombre; ++k)
        {
            std::memcpy (y[k], R + index[k], sizeof (y[k]));
        }
    }
    else
    {
        // Some read straddles the end of its ring.
        for (int k = 0; k < nombre; ++k)
        {
            const float* anneau = R + (std::size_t) k * (std::size_t) pas;
            y[k][0] = anneau[(j[k] - 1) & masque];
            y[k][1] = anneau[j[k] & masque];
            y[k][2] = anneau[(j[k] + 1) & masque];
            y[k][3] = anneau[(j[k] + 2) & masque];
        }
    }
    for (int k = 0; k < nombre; ++k)
        sorties[k] = cubique (y[k][0], y[k][1], y[k][2], y[k][3], t[k]);
}

// Longest run between two control ticks.
constexpr int longueurRun = 32;

// Interpolated reads along a run of samples: rendre (n, v) receives the
// read at (w0 + n) - (retard + profondeur × lfo[n]), the write index masked
// as the sample loop has it, for n below nombre. Running one delay over the
// whole run (rather than all delays of one sample) makes the arithmetic
// vector code, and while the read advances one sample per sample its four
// points for every sample come from one contiguous window, with no shuffle.
template <typename Rendre>
inline void lireCourseDe (const float* R, int masque, int w0, int nombre, double retard, double profondeur,
                          const double* lfo, Rendre&& rendre)
{
    alignas (32) double t[longueurRun];
    alignas (32) int base[longueurRun];
    // Contiguous when every read starts one sample after the previous one
    // (the least and the greatest of base - n agree) and none wraps.
    int moins = masque, plus = -masque;
    for (int n = 0; n < nombre; ++n)
    {
        const double p = (double) ((w0 + n) & masque) - (retard + profondeur * lfo[n]);
        const double e = plancher (p);
        t[n] = p - e;
        base[n] = ((int) e - 1) & masque;
        moins = std::min (moins, base[n] - n);
        plus = std::max (plus, base[n] - n);
    }
    if (moins == plus && base[0] + nombre + 2 <= masque)
    {
        const float* y = R + base[0];
        for (int n = 0; n < nombre; ++n)
            rendre (n, cubique (y[n], y[n + 1], y[n + 2], y[n + 3], t[n]));
    }
    else
    {
        for (int n = 0; n < nombre; ++n)
        {
            const int b = base[n];
            rendre (n, cubique (R[b], R[(b + 1) & masque], R[(b + 2) & masque], R[(b + 3) & masque], t[n]));
        }
    }
}

// A full run has a count known at compile time, which makes its loops vector
// code without remainders.
template <typename Rendre>
inline void lireCourse (const float* R, int masque, int w0, int nombre, double retard, double profondeur,
                        const double* lfo, Rendre&& rendre)
{
    if (nombre == longueurRun)
        lireCourseDe (R, masque, w0, longueurRun, retard, profondeur, lfo, rendre);
    else
        lireCourseDe (R, masque, w0, nombre, retard, profondeur, lfo, rendre);
}
} // namespace moteur
