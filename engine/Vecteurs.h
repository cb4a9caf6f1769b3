#pragma once

// Four doubles handled as one value, element by element, for the loops that
// the compiler would not turn into vector code on its own. GCC and Clang map
// it to vector registers; the portable form (other compilers, or
// ORVANE_MOTEUR_PORTABLE) is a plain array with the same element-wise
// operations, so both give the same bits.

#if (defined(__GNUC__) || defined(__clang__)) && ! defined(ORVANE_MOTEUR_PORTABLE)
#define ORVANE_VECTEURS 1
#else
#define ORVANE_VECTEURS 0
#endif

namespace moteur
{
#if ORVANE_VECTEURS
typedef double Double4 __attribute__ ((vector_size (32)));

// The lanes of v in the order (a, b, c, d), as a macro: a function taking a
// vector by value would have another ABI in each instruction set's version.
#if defined(__clang__)
#define ORVANE_MELANGER(v, a, b, c, d) __builtin_shufflevector (v, v, a, b, c, d)
#else
typedef long long Index4 __attribute__ ((vector_size (32)));
#define ORVANE_MELANGER(v, a, b, c, d) __builtin_shuffle (v, moteur::Index4 { a, b, c, d })
#endif
#else
struct Double4
{
    double v[4];
    double& operator[] (int i) { return v[i]; }
    double operator[] (int i) const { return v[i]; }
};
inline Double4 operator+ (Double4 a, Double4 b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] += b.v[i];
    return a;
}
inline Double4 operator- (Double4 a, Double4 b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] -= b.v[i];
    return a;
}
inline Double4 operator* (Double4 a, Double4 b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] *= b.v[i];
    return a;
}
#endif
} // namespace moteur
