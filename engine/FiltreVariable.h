#pragma once

// The input filters: a trapezoidal (TPT, zero-delay feedback) state-variable
// filter, after V. Zavalishin, "The Art of VA Filter Design", and A. Simper,
// "Linear Trapezoidal Integrated SVF". With g = tan(π fc / fs) (the
// bilinear transform's prewarp) and damping k = 1/Q:
//   a1 = 1 / (1 + g (g + k)), a2 = g a1, a3 = g a2;
// per sample, from the two integrator states s1, s2:
//   e = x - s2, bp = a1 s1 + a2 e, lp = s2 + a2 s1 + a3 e,
//   s1 = 2 bp - s1, s2 = 2 lp - s2, hp = x - k bp - lp.
// k = √2 (Q = 1/√2) makes the low and high pass second-order Butterworth:
// |H| = 1/√2 at fc, and at the prewarped ratio W = tan(π f / fs) / g,
// |LP| = 1 / sqrt(1 + W^4) and |HP| = W^2 / sqrt(1 + W^4).

#include "engine/Outils.h"

namespace moteur
{
struct FiltreVariable
{
    double a1 = 0, a2 = 0, a3 = 0;
    double amortissement = 1.4142135623730951;

    // One sample x through the states s[0], s[1]; the band-pass and
    // low-pass outputs (the high pass is x - amortissement × bp - lp).
    void avancer (double x, double* s, double& bp, double& lp) const
    {
        const double e = x - s[1];
        bp = a1 * s[0] + a2 * e;
        lp = s[1] + a2 * s[0] + a3 * e;
        s[0] = 2 * bp - s[0];
        s[1] = 2 * lp - s[1];
    }
};

// The coefficients for a cut-off fc at the rate fs, fc kept inside
// [10 Hz, 0.45 fs].
inline void coefficientsFiltre (FiltreVariable& f, double fc, double fs)
{
    fc = fc < 10 ? 10 : (fc > 0.45 * fs ? 0.45 * fs : fc);
    const double g = std::tan (fc * pi / fs);
    f.a1 = 1 / ((g + f.amortissement) * g + 1);
    f.a2 = f.a1 * g;
    f.a3 = f.a2 * g;
}
} // namespace moteur
