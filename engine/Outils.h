#pragma once

// Small numeric helpers shared by the engine's files.

#include "plugin/TableParametres.h"

#include <cmath>

namespace moteur
{
constexpr double pi = 3.141592653589793;

inline double limiter (double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A reverb type limited to the type parameter's range (0..3).
inline int typeBorne (int type) { return choixBorne (parType, type); }

// x bounded to the range of parameter i, or its default when not finite.
double bornerReglage (double x, IndexParametre i);

// A pre-delay bounded like a knob value but up to the longest synced one.
double predelaiBorne (double ms);

// Values this small are flushed before they reach any memory or recursion,
// so that decaying tails never turn into denormal numbers.
inline double nettoyer (double x) { return std::fabs (x) < 1e-25 ? 0.0 : x; }

inline bool cibleAtteinte (double s, double t) { return std::fabs (t - s) < 1e-7; }

// One step of a one-pole glide of s towards t, landing on t when close.
inline void lisser (double& s, double t, double k)
{
    s = s + (t - s) * k;
    if (std::fabs (t - s) < 1e-7)
        s = t;
}

// floor (p) without a library call: rounded to an integer by adding and
// taking away 1.5 × 2^52 (exact for |p| < 2^51), then one less when above p.
inline double plancher (double p)
{
    double e = (p + 6755399441055744.0) - 6755399441055744.0;
    e -= (e > p) ? 1.0 : 0.0;
    return e;
}
} // namespace moteur
