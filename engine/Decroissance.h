#pragma once

// The frequency-dependent decay of a delay line: two first-order shelving
// sections from the bilinear transform (s = (1 - z^-1) / (1 + z^-1), the
// corner prewarped as g = tan(π f / fs)), each
//   H(z) = (b0 + b1 z^-1) / (1 + a1 z^-1).

#include <cmath>

namespace moteur
{
struct SectionPremierOrdre
{
    double b0, b1, a1;
};

// Low shelf H(s) = (s + A g) / (s + g / A): gain A² at DC, A at the
// corner, 1 at Nyquist.
inline SectionPremierOrdre etagereGraves (double A, double g)
{
    const double C = g / A;
    return { (A * g + 1) / (C + 1), (A * g - 1) / (C + 1), (C - 1) / (C + 1) };
}

// High shelf H(s) = (B s + g) / (s / B + g): gain 1 at DC, B at the corner,
// B² at Nyquist.
inline SectionPremierOrdre etagereAigus (double B, double g)
{
    const double D = 1 / B;
    return { (B + g) / (D + g), (g - B) / (D + g), (g - D) / (D + g) };
}

// |H(e^jω)| of a first-order section, c = cos ω:
//   sqrt ((b0² + b1² + 2 b0 b1 c) / (a1² + 1 + 2 a1 c)).
inline double gainSection (double b0, double b1, double a1, double c)
{
    return std::sqrt ((b0 * b0 + b1 * b1 + 2 * b0 * b1 * c) / (a1 * a1 + 1 + 2 * a1 * c));
}
} // namespace moteur
