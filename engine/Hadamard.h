#pragma once

// Orthonormal Walsh-Hadamard transform of 16 values, the feedback network's
// mixing matrix: butterflies (a, b) -> (a + b, a - b) at strides 1, 2, 4 and
// 8, then the scale 1/4. The unscaled matrix H has entries ±1 and
// H·H = 16·I, so H/4 is its own inverse and keeps the energy of the vector.
// Sylvester's construction; see J. Smith, "Physical Audio Signal
// Processing", feedback delay networks.

#include "engine/Vecteurs.h"

#include <cstring>

namespace moteur
{
#if ORVANE_VECTEURS
// As four vectors of four: strides 4 and 8 pair whole vectors; strides 1
// and 2 pair lanes of one vector, a - c being computed as a + (-1 × c),
// which is the same number.
inline void hadamard16 (double* v)
{
    const Double4 signes1 = { 1, -1, 1, -1 }, signes2 = { 1, 1, -1, -1 };
    Double4 q[4];
    std::memcpy (q, v, sizeof q);
    for (int k = 0; k < 4; ++k)
    {
        q[k] = ORVANE_MELANGER (q[k], 0, 0, 2, 2) + ORVANE_MELANGER (q[k], 1, 1, 3, 3) * signes1;
        q[k] = ORVANE_MELANGER (q[k], 0, 1, 0, 1) + ORVANE_MELANGER (q[k], 2, 3, 2, 3) * signes2;
    }
    const Double4 a0 = q[0] + q[1], a1 = q[0] - q[1], a2 = q[2] + q[3], a3 = q[2] - q[3];
    const Double4 quart = { 0.25, 0.25, 0.25, 0.25 };
    q[0] = (a0 + a2) * quart;
    q[1] = (a1 + a3) * quart;
    q[2] = (a0 - a2) * quart;
    q[3] = (a1 - a3) * quart;
    std::memcpy (v, q, sizeof q);
}
#else
inline void hadamard16 (double* v)
{
    for (int h = 1; h < 16; h *= 2)
        for (int b = 0; b < 16; b += 2 * h)
            for (int j = b; j < b + h; ++j)
            {
                const double a = v[j], c = v[j + h];
                v[j] = a + c;
                v[j + h] = a - c;
            }
    for (int j = 0; j < 16; ++j)
        v[j] *= 0.25;
}
#endif
} // namespace moteur
