#include "engine/MoteurReverbe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

// The sample loop is also built for AVX-512 and AVX2 where the compiler can
// pick the version at load time: wider vectors, the same operations in the
// same order (no contraction into FMA), so every version gives the same bits.
// Sanitizer builds take the plain version: their runtimes crash on the
// load-time resolvers before main.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) \
    && ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
#define ORVANE_VERSIONS_SIMD __attribute__ ((target_clones ("avx512f", "avx2", "default"), flatten))
#define ORVANE_EN_LIGNE inline __attribute__ ((always_inline))
#else
#define ORVANE_VERSIONS_SIMD
#define ORVANE_EN_LIGNE inline
#endif

namespace
{
constexpr double pi = 3.141592653589793;

// Four doubles handled as one value, element by element, for the loops that
// the compiler would not turn into vector code on its own. GCC and Clang map
// it to vector registers; elsewhere it is a plain array with the same
// element-wise operations, so both give the same bits.
#if defined(__GNUC__)
typedef double Double4 __attribute__ ((vector_size (32)));
#else
struct Double4
{
    double v[4];
    double& operator[] (int i) { return v[i]; }
    double operator[] (int i) const { return v[i]; }
};
inline Double4 operator+ (Double4 a, Double4 b) { for (int i = 0; i < 4; ++i) a.v[i] += b.v[i]; return a; }
inline Double4 operator- (Double4 a, Double4 b) { for (int i = 0; i < 4; ++i) a.v[i] -= b.v[i]; return a; }
inline Double4 operator* (Double4 a, Double4 b) { for (int i = 0; i < 4; ++i) a.v[i] *= b.v[i]; return a; }
#endif

// Line placement: the i-th shortest length goes to line PERM[i].
constexpr int PERM[16] = { 0, 9, 4, 13, 2, 11, 6, 15, 1, 8, 5, 12, 3, 10, 7, 14 };

// LFO rate factors of lines 0 to 15.
constexpr double facteursLfo[16] = { 0.55, 1.21, 0.83, 1.45, 0.67, 1.09, 0.97, 1.33,
                                     0.61, 1.15, 0.77, 1.39, 0.91, 1.03, 0.71, 1.27 };

// All-pass diffuser lengths in ms, per channel and stage.
constexpr double msDiffuseurs[2][6] = { { 4.771, 3.595, 12.735, 9.307, 19.31, 27.73 },
                                        { 4.643, 3.391, 13.153, 8.851, 20.17, 26.39 } };

// Signs of the input injected into each line (even lines take the left
// channel, odd lines the right one) and of the two output taps.
constexpr double signesInjection[16] = { +1, +1, -1, +1, -1, -1, +1, -1, +1, -1, +1, +1, -1, +1, -1, -1 };
constexpr double signesGauche[16] = { +1, -1, +1, +1, -1, +1, -1, -1, +1, +1, -1, +1, -1, -1, +1, -1 };
constexpr double signesDroite[16] = { +1, -1, +1, +1, +1, -1, +1, +1, -1, -1, +1, -1, -1, -1, +1, -1 };

constexpr double injection = 0.35355339059327373; // 1 / (2 sqrt 2)

int puissanceDeux (double n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

double limiter (double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

int typeBorne (int type) { return type < 0 ? 0 : (type > 3 ? 3 : type); }

double aleatoire (uint32_t& etat)
{
    etat = etat * 1664525u + 1013904223u;
    return (double) (etat >> 8) * (1.0 / 16777216.0);
}

// Binary (Stein) greatest common divisor of the absolute values.
uint32_t pgcd (long a, long b)
{
    uint32_t u = (uint32_t) std::labs (a), v = (uint32_t) std::labs (b);
    if (u == 0) return v;
    if (v == 0) return u;
    int decalage = 0;
    while (((u | v) & 1u) == 0) { u >>= 1; v >>= 1; ++decalage; }
    while ((u & 1u) == 0) u >>= 1;
    do
    {
        while ((v & 1u) == 0) v >>= 1;
        if (u > v) std::swap (u, v);
        v -= u;
    } while (v != 0);
    return u << decalage;
}

// Values this small are flushed before they reach any memory or recursion,
// so that decaying tails never turn into denormal numbers.
inline double nettoyer (double x) { return std::fabs (x) < 1e-25 ? 0.0 : x; }

inline void lisser (double& s, double t, double k)
{
    s = s + (t - s) * k;
    if (std::fabs (t - s) < 1e-7)
        s = t;
}

inline bool cibleAtteinte (double s, double t) { return std::fabs (t - s) < 1e-7; }

bool ciblesAtteintes (const double* lisses, const double* cibles)
{
    for (int i = 0; i < 12; ++i)
        if (! cibleAtteinte (lisses[i], cibles[i]))
            return false;
    return true;
}

inline double gainSection (double b0, double b1, double a1, double c)
{
    return std::sqrt ((b0 * b0 + b1 * b1 + 2 * b0 * b1 * c) / (a1 * a1 + 1 + 2 * a1 * c));
}

// Catmull-Rom cubic through four samples, at t in [0, 1) between y1 and y2
// (t = 0 gives y1).
inline double cubique (double y0, double y1, double y2, double y3, double t)
{
    return ((((y1 - y2) * 1.5 + (y3 - y0) * 0.5) * t + (y0 - 2.5 * y1 + 2 * y2 - 0.5 * y3)) * t
            + (y2 - y0) * 0.5) * t + y1;
}

// Interpolated reads (the write index minus a delay reads the sample written
// that many samples ago), several at once: sorties[k] is the cubic through
// ring k's samples floor(p) - 1 .. floor(p) + 2 at p = positions[k], for k
// below nombre (a multiple of 4), ring k starting at R + k * pas. Done in
// passes (floor and fraction, the four samples, the curve) so that the
// arithmetic runs as vector code; reading one at a time gives the same bits.
template <int maximum>
inline void lireCubiques (const float* R, int pas, int masque, const double* positions, int nombre, double* sorties)
{
    static_assert (maximum % 4 == 0, "reads run in groups of 4");
    alignas (32) double t[maximum];
    alignas (32) int j[maximum], index[maximum];
    alignas (32) float y[maximum][4];
    int bord = 0;
    for (int k = 0; k < nombre; ++k)
    {
        // floor without a library call: round to an integer by the 1.5 * 2^52
        // shift (exact for these magnitudes), then step down when above.
        const double p = positions[k];
        double e = (p + 6755399441055744.0) - 6755399441055744.0;
        e -= (e > p) ? 1.0 : 0.0;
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
// Used for the early-reflection taps and for the lines when no read of the
// run reaches what the run writes.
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
        // floor without a library call, as in lireCubiques.
        double e = (p + 6755399441055744.0) - 6755399441055744.0;
        e -= (e > p) ? 1.0 : 0.0;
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

// One early-reflection tap over a run: acc[n] += gain × its read. Each
// sample still adds its taps in order, so the sums are those of a
// sample-by-sample loop.
inline void ajouterTap (const float* R, int masque, int we0, int nombre, double retard, double profondeur,
                        const double* lfo, double gain, double* acc)
{
    lireCourse (R, masque, we0, nombre, retard, profondeur, lfo, [acc, gain] (int n, double v) { acc[n] += v * gain; });
}

// One all-pass stage over a run of samples, v in place: m = buffer[pos];
// w = m g + v; v = m - w g; buffer[pos] = w; pos wraps at the length. Between
// two wraps every sample reads and writes its own slot, so each stretch is
// independent element by element (vector code) and the stretches follow one
// another in time, as sample by sample.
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

// Orthonormal Walsh-Hadamard transform of 16 values: butterflies at strides
// 1, 2, 4 and 8, then the scale 1/4.
#if defined(__GNUC__)
// As four vectors of four: strides 4 and 8 pair whole vectors; strides 1
// and 2 pair lanes of one vector, a - c being computed as a + (-1 × c),
// which is the same number.
inline void hadamard16 (double* v)
{
    typedef long long Index4 __attribute__ ((vector_size (32)));
    const Double4 signes1 = { 1, -1, 1, -1 }, signes2 = { 1, 1, -1, -1 };
    Double4 q[4];
    std::memcpy (q, v, sizeof q);
    for (int k = 0; k < 4; ++k)
    {
        q[k] = __builtin_shuffle (q[k], Index4 { 0, 0, 2, 2 }) + __builtin_shuffle (q[k], Index4 { 1, 1, 3, 3 }) * signes1;
        q[k] = __builtin_shuffle (q[k], Index4 { 0, 1, 0, 1 }) + __builtin_shuffle (q[k], Index4 { 2, 3, 2, 3 }) * signes2;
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
    for (int b = 0; b < 16; b += 2)
    {
        const double a = v[b], c = v[b + 1];
        v[b] = a + c;
        v[b + 1] = a - c;
    }
    for (int b = 0; b < 16; b += 4)
        for (int j = b; j < b + 2; ++j)
        {
            const double a = v[j], c = v[j + 2];
            v[j] = a + c;
            v[j + 2] = a - c;
        }
    for (int b = 0; b < 16; b += 8)
        for (int j = b; j < b + 4; ++j)
        {
            const double a = v[j], c = v[j + 4];
            v[j] = a + c;
            v[j + 4] = a - c;
        }
    for (int j = 0; j < 8; ++j)
    {
        const double a = v[j], c = v[j + 8];
        v[j] = a + c;
        v[j + 8] = a - c;
    }
    for (int j = 0; j < 16; ++j)
        v[j] *= 0.25;
}
#endif
} // namespace

double borner (double x, double lo, double hi, double d)
{
    if (! std::isfinite (x))
        return d;
    return x > hi ? hi : (x < lo ? lo : x);
}

const ProfilType profilsTypes[4] = {
    { "Room", 14, 55, 0.70, 0.25, 0.9, 1.0, 0.55, 5000, 0.68, 16, 32, 0.907 },
    { "Plate", 12, 48, 0.78, 0.20, 1.1, 0.8, 0.80, 7500, 0.44, 1, 0, 1.094 },
    { "Hall", 24, 100, 0.68, 0.50, 0.5, 1.3, 0.45, 3500, 0.68, 24, 55, 1.359 },
    { "Vocal", 16, 62, 0.74, 0.35, 0.7, 0.65, 0.65, 5500, 0.46, 8, 24, 1.315 },
};

const ProfilType& profilType (int type) { return profilsTypes[typeBorne (type)]; }

const char* nomType (int type) { return profilType (type).nom; }

double echelleTaille (int type, double taille, double duree)
{
    const double s = borner (taille, 0, 100, 50);
    const double d = borner (duree, 0.2, 10, 1.8);
    const double p = std::pow (2.0, (s - 50) / 50);
    // The longest line may pass at most the decay time in six trips.
    const double plafond = d / (profilType (type).delaiMaxMs * 6 / 1000);
    return std::max (0.3, p <= plafond ? p : plafond);
}

std::array<double, 16> longueursLignes (int type, double echelle)
{
    const ProfilType& row = profilType (type);
    const double t = (double) typeBorne (type);
    std::array<double, 16> ms {};
    for (int i = 0; i < 16; ++i)
        ms[(std::size_t) PERM[i]] = std::pow (row.delaiMaxMs / row.delaiMinMs, i / 15.0) * row.delaiMinMs
                                    * (std::sin (i * 2.3 + t) * 0.035 + 1) * echelle;
    return ms;
}

ListeReflexions reflexionsPrecoces (int type, double echelle, int canal)
{
    const int t = typeBorne (type);
    const ProfilType& row = profilsTypes[t];
    ListeReflexions liste;
    liste.ajouter (0, 1);
    const int c = row.nombrePrecoces;
    if (c > 1)
    {
        const int n = std::min (c, ListeReflexions::capacite);
        const double e = n - 1;
        const double span = row.etenduePrecocesMs;
        uint32_t etat = (uint32_t) t * 977u + 12345u + (uint32_t) (canal & 1) * 31u;
        for (int i = 1; i <= n - 1; ++i)
        {
            const double u1 = aleatoire (etat), u2 = aleatoire (etat), u3 = aleatoire (etat);
            double temps = (i / e * 0.94 + 0.06) * span + (u1 - 0.5) * 0.7 * (span / e);
            if (temps > span)
                temps = span;
            else if (temps < 0.4)
                temps = 0.4;
            const double signe = u2 < 0.5 ? -1.0 : 1.0;
            liste.ajouter (temps, std::exp (-temps / (span * 0.55)) * signe * (u3 * 0.5 + 0.75));
        }
        liste[0].second = 0.6;
    }
    double energie = 0;
    for (const auto& p : liste)
        energie += p.second * p.second;
    const double norme = std::sqrt (energie);
    for (int i = 0; i < liste.size(); ++i)
    {
        liste[i].second /= norme;
        liste[i].first *= echelle;
    }
    return liste;
}

double dureeQueue (const Reglages& r)
{
    // 72 / 60: the time to fall 72 dB at the decay time's slope of 60 dB.
    return std::max (profilType (r.type).multGraves, 1.0) * borner (r.duree, 0.2, 10, 1.8) * 72 / 60
           + borner (r.predelai, 0, 500, 20) / 1000;
}

//==============================================================================
MoteurReverbe::MoteurReverbe() = default;
MoteurReverbe::~MoteurReverbe() = default;

void MoteurReverbe::preparer (double sampleRate, int, int)
{
    frequence = (sampleRate > 1000 && std::isfinite (sampleRate)) ? sampleRate : 48000.0;

    // Longest line (Hall at size scale 2 with its modulation): 209 ms.
    const int N = puissanceDeux (std::ceil (209.0 / 1000 * frequence) + 64);
    memoireLignes.assign ((std::size_t) N * nombreLignes, 0.0f);
    for (int i = 0; i < nombreLignes; ++i)
        lignes[i].memoire = memoireLignes.data() + (std::size_t) i * (std::size_t) N;
    masqueLignes = N - 1;

    const int P = puissanceDeux (std::ceil (frequence * 0.5) + 8);
    masquePre = P - 1;

    profondeurPrecoces = frequence * 0.0001;

    // Widest early-reflection span (Hall at size scale 2): 110 ms.
    const int E = puissanceDeux (std::ceil (110.0 / 1000 * frequence + profondeurPrecoces) + 16);
    masquePrecoces = E - 1;

    for (int c = 0; c < 2; ++c)
    {
        anneauxPre[c].assign ((std::size_t) P, 0.0f);
        anneauxPrecoces[c].assign ((std::size_t) E, 0.0f);
        for (int j = 0; j < 6; ++j)
        {
            longueursDiffuseurs[c][j] = std::max (1L, std::lround (msDiffuseurs[c][j] / 1000 * frequence));
            diffuseurs[c][j].assign ((std::size_t) longueursDiffuseurs[c][j], 0.0f);
        }
    }

    definirLissage (tempsLissage);

    attaqueEnveloppe = 1 - std::exp (-1 / (frequence * 0.005));
    relacheEnveloppe = 1 - std::exp (-1 / (frequence * 0.04));
    attaqueDucking = 1 - std::exp (-1 / (frequence * 0.02));
    relacheDucking = 1 - std::exp (-1 / (frequence * 0.12));

    pret = true;
    reinitialiser();
}

void MoteurReverbe::definirLissage (double T)
{
    T = std::max (T, 0.0);
    tempsLissage = T;
    if (T > 0)
    {
        coefRapide = 1 - std::exp (-32 / (frequence * T));
        coefLent = 1 - std::exp (-32 / (T * 3 * frequence));
        coefEchantillon = 1 - std::exp (-1 / (T * 0.5 * frequence));
        pasFonduLignes = 1 / ((T * 0.05 / 0.02) * frequence);
        pasFonduPre = 1 / ((T * 0.03 / 0.02) * frequence);
    }
    else
    {
        coefRapide = coefLent = coefEchantillon = 1;
        pasFonduLignes = pasFonduPre = 2;
    }
}

void MoteurReverbe::reinitialiser()
{
    std::fill (memoireLignes.begin(), memoireLignes.end(), 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        std::fill (anneauxPre[c].begin(), anneauxPre[c].end(), 0.0f);
        std::fill (anneauxPrecoces[c].begin(), anneauxPrecoces[c].end(), 0.0f);
        for (int j = 0; j < 6; ++j)
        {
            std::fill (diffuseurs[c][j].begin(), diffuseurs[c][j].end(), 0.0f);
            positionsDiffuseurs[c][j] = 0;
        }
        etatsCoupeBas[c][0] = etatsCoupeBas[c][1] = 0;
        etatsCoupeHaut[c][0] = etatsCoupeHaut[c][1] = 0;
    }
    for (int i = 0; i < nombreLignes; ++i)
    {
        lignes[i].etatGrave = lignes[i].etatAigu = 0;
        // Golden-angle phases spread the 16 LFOs out.
        lignes[i].lfoCos = std::cos (i * 2.399963229728653);
        lignes[i].lfoSin = std::sin (i * 2.399963229728653);
    }
    creteDb = -200;
    ecritureLignes = ecriturePrecoces = ecriturePre = 0;
    enveloppe = 0;
    reductionDb = 0;
    fonduPre = 1;
    fonduLignes = 1;
    gainDuckingCible = 1;
    gainDucking = 1;
    compteurEchantillons = 0;
    premiereMiseAJour = true;
    enMouvement = false;
}

void MoteurReverbe::traiter (float* const* canaux, int channelCount, int sampleCount, const Reglages& r,
                             float* puissanceEntree, float* puissanceMouillee, float* duckingDb)
{
    if (! pret || sampleCount <= 0 || canaux == nullptr || canaux[0] == nullptr)
        return;

    reglages.type = typeBorne (r.type);
    reglages.duree = (float) borner (r.duree, 0.2, 10, 1.8);
    reglages.predelai = (float) borner (r.predelai, 0, 500, 20);
    reglages.taille = (float) borner (r.taille, 0, 100, 50);
    reglages.aigus = (float) borner (r.aigus, 1000, 20000, 9000);
    reglages.graves = (float) borner (r.graves, 20, 1000, 200);
    reglages.largeur = (float) borner (r.largeur, 0, 100, 100);
    reglages.ducking = (float) borner (r.ducking, 0, 100, 0);
    reglages.mix = (float) borner (r.mix, 0, 100, 25);
    reglages.toutwet = r.toutwet;

    if (channelCount >= 2 && canaux[1] != nullptr)
        traiterStereo (canaux[0], canaux[1], sampleCount, puissanceEntree, puissanceMouillee, duckingDb);
    else
        traiterMono (canaux[0], sampleCount, puissanceEntree, puissanceMouillee, duckingDb);
}

void MoteurReverbe::loiMelange (double mix, bool toutwet, double& s, double& m)
{
    if (toutwet)
    {
        s = 0;
        m = 1;
        return;
    }
    const double w = borner (mix, 0, 100, 25) / 100;
    if (w <= 0) { s = 1; m = 0; }
    else if (w >= 1) { s = 0; m = 1; }
    else
    {
        s = std::cos (w * 1.5707963267948966);
        m = std::sin (w * 1.5707963267948966);
    }
}

//==============================================================================
void MoteurReverbe::coefficientsFiltre (FiltreVariable& f, double fc) const
{
    fc = fc < 10 ? 10 : (fc > 0.45 * frequence ? 0.45 * frequence : fc);
    const double g = std::tan (fc * pi / frequence);
    f.a1 = 1 / ((g + f.amortissement) * g + 1);
    f.a2 = f.a1 * g;
    f.a3 = f.a2 * g;
}

void MoteurReverbe::calculerDecroissance()
{
    const double fs = frequence;
    const double T = std::exp (lisses[0]);
    const double mG = lisses[1];
    const double mA = lisses[2];
    const double fA = std::exp (lisses[3]);
    const double gL = std::tan (std::min (0.45 * fs, 250.0) * pi / fs);
    const double gH = std::tan (std::min (0.45 * fs, fA) * pi / fs);
    const double x = limiter (fonduLignes, 0, 1);
    const double c = std::cos (std::min (0.45 * fs, 1000.0) * 2 * pi / fs);

    for (auto& l : lignes)
    {
        const double len = l.longueur + (l.longueurNouvelle - l.longueur) * x;
        const double e = len * -6.907755278982138; // ln 0.001: -60 dB after the decay time
        const double gM = std::exp (e / (T * fs));
        const double A = std::sqrt (std::exp (e / (T * mG * fs)) / gM);
        const double B = std::sqrt (std::exp (e / (T * mA * fs)) / gM);

        const double C = gL / A;
        l.b0Grave = (A * gL + 1) / (C + 1);
        l.b1Grave = (A * gL - 1) / (C + 1);
        l.a1Grave = (C - 1) / (C + 1);

        const double D = 1 / B;
        l.b0Aigu = (B + gH) / (D + gH);
        l.b1Aigu = (gH - B) / (D + gH);
        l.a1Aigu = (gH - D) / (D + gH);

        // The line's loss at 1 kHz is exactly gM.
        l.gain = gM / (gainSection (l.b0Grave, l.b1Grave, l.a1Grave, c) * gainSection (l.b0Aigu, l.b1Aigu, l.a1Aigu, c));
    }
}

void MoteurReverbe::installerGeometrie()
{
    for (auto& l : lignes)
        l.longueur = l.longueurNouvelle;
    nombreTaps = nombreTapsNouveau;
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < maxTaps; ++j)
        {
            retardsTaps[c][j] = retardsTapsNouveaux[c][j];
            gainsTaps[c][j] = gainsTapsNouveaux[c][j];
        }
    typeCourant = typeNouveau;
    echelleCourante = echelleNouvelle;
}

void MoteurReverbe::calculerLongueurs (int type, double echelle, bool premier)
{
    // Fixed-size storage: this runs on the audio thread.
    const std::array<double, 16> L = longueursLignes (type, echelle);
    long places[16];
    for (int n = 0; n < 16; ++n)
    {
        const int ligne = PERM[n];
        const long c = std::max (8L, std::lround (L[(std::size_t) ligne] / 1000 * frequence));
        long choisi = c + 100;
        for (int k = 0; k < 199; ++k)
        {
            const long pas = (long) ((k + 1) / 2);
            const long candidat = std::max (8L, c + ((k & 1) ? pas : -pas));
            bool premierEntreEux = true;
            for (int m = 0; m < n && premierEntreEux; ++m)
                premierEntreEux = pgcd (candidat, places[m]) == 1;
            if (premierEntreEux)
            {
                choisi = candidat;
                break;
            }
        }
        places[n] = choisi;
        lignes[ligne].longueurNouvelle = (double) choisi;
    }

    nombreTapsNouveau = 1;
    const int d = (int) std::ceil (profondeurPrecoces);
    for (int canal = 0; canal < 2; ++canal)
    {
        const ListeReflexions liste = reflexionsPrecoces (type, echelle, canal);
        const int nombre = std::min (liste.size(), maxTaps);
        nombreTapsNouveau = nombre;
        for (int j = 0; j < maxTaps; ++j)
        {
            if (j >= nombre)
            {
                retardsTapsNouveaux[canal][j] = 0;
                gainsTapsNouveaux[canal][j] = 0;
                continue;
            }
            long retard = std::lround (liste[j].first / 1000 * frequence);
            // Keep modulated, interpolated reads inside the ring.
            if (j > 0)
                retard = std::min (std::max (retard, (long) d + 3), (long) (masquePrecoces - d - 4));
            retardsTapsNouveaux[canal][j] = (int) retard;
            gainsTapsNouveaux[canal][j] = liste[j].second;
        }
    }

    typeNouveau = type;
    echelleNouvelle = echelle;

    const double omega = profilType (type).vitesseLfoHz * (2 * pi);
    for (int i = 0; i < nombreLignes; ++i)
    {
        const double w = omega * facteursLfo[i] / frequence;
        lignes[i].pasCos = std::cos (w);
        lignes[i].pasSin = std::sin (w);
    }

    if (premier || pasFonduLignes >= 1)
    {
        installerGeometrie();
        fonduLignes = 1;
    }
    else
    {
        fonduLignes = 0;
    }
}

void MoteurReverbe::mettreAJour (bool premier)
{
    const ProfilType& row = profilType (reglages.type);
    const double d = reglages.duree;

    cibles[0] = std::log (d);
    cibles[1] = row.multGraves;
    cibles[2] = row.multAigus;
    cibles[3] = std::log (row.amortissementHz);
    cibles[4] = row.profondeurModMs;
    cibles[5] = row.diffusion * limiter ((d - 0.2) * 0.45 / 0.3 + 0.55, 0.55, 1);
    cibles[6] = limiter (d - 0.4, 0, 1) * 0.6;
    cibles[7] = row.niveauPrecoces;
    cibles[8] = row.niveauQueue;
    cibles[9] = std::log (reglages.graves);
    cibles[10] = std::log (reglages.aigus);
    cibles[11] = std::pow (d / 1.8, -0.35); // longer decays are played softer

    if (premier)
    {
        std::copy (cibles, cibles + 12, lisses);
    }
    else if (! ciblesAtteintes (lisses, cibles))
    {
        for (int i = 0; i < 12; ++i)
            lisser (lisses[i], cibles[i], (i == 0 || i == 11) ? coefLent : coefRapide);
        enMouvement = true;
    }

    const bool actif = premier || enMouvement;
    enMouvement = ! ciblesAtteintes (lisses, cibles);

    loiMelange (reglages.mix, reglages.toutwet, secCible, mouilleCible);
    largeurCible = reglages.largeur / 100.0;
    profondeurDucking = reglages.ducking / 100.0 * 20;

    if (premier)
    {
        sec = secCible;
        mouille = mouilleCible;
        diffusion1 = lisses[5];
        diffusion2 = lisses[6];
        largeurCourante = largeurCible;
    }

    const double e = echelleTaille (reglages.type, reglages.taille, reglages.duree);
    if (premier)
        calculerLongueurs (reglages.type, e, true);
    else if (fonduLignes >= 1 && (reglages.type != typeCourant || std::fabs (e / echelleCourante - 1) > 0.005))
        calculerLongueurs (reglages.type, e, false);

    int n = (int) std::lround (reglages.predelai / 1000.0 * frequence);
    n = std::max (0, std::min (n, masquePre - 4));
    if (premier)
    {
        retardPre = retardPreSuivant = n;
        fonduPre = 1;
    }
    else if (fonduPre >= 1 && n != retardPre)
    {
        retardPreSuivant = n;
        if (pasFonduPre >= 1)
            retardPre = n;
        else
            fonduPre = 0;
    }

    if (actif || enMouvement)
    {
        coefficientsFiltre (coupeBas, std::exp (lisses[9]));
        coefficientsFiltre (coupeHaut, std::exp (lisses[10]));
        profondeurMod = lisses[4] / 1000 * frequence;
    }

    if (actif || enMouvement || fonduLignes < 1)
        calculerDecroissance();

    for (auto& l : lignes)
    {
        // One Newton step keeps the rotor on the unit circle.
        const double k = 1.5 - 0.5 * (l.lfoCos * l.lfoCos + l.lfoSin * l.lfoSin);
        l.lfoCos *= k;
        l.lfoSin *= k;
        l.etatGrave = nettoyer (l.etatGrave);
        l.etatAigu = nettoyer (l.etatAigu);
    }
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 2; ++j)
        {
            etatsCoupeBas[c][j] = nettoyer (etatsCoupeBas[c][j]);
            etatsCoupeHaut[c][j] = nettoyer (etatsCoupeHaut[c][j]);
        }
    enveloppe = nettoyer (enveloppe);

    // Ducking follows the input level relative to its recent peak.
    const double niveau = 10 * std::log10 (enveloppe + 1e-30);
    creteDb = std::max (niveau, creteDb - 256 / frequence);
    const double k = limiter ((niveau - (creteDb - 24)) / 12, 0, 1);
    const double m = limiter ((niveau + 80) / 10, 0, 1);
    gainDuckingCible = std::pow (10.0, -(k * m) * profondeurDucking / 20);

    premiereMiseAJour = false;
    if (premier)
        gainDucking = gainDuckingCible;
}

//==============================================================================
ORVANE_VERSIONS_SIMD void MoteurReverbe::traiterStereo (float* gauche, float* droite, int sampleCount,
                                                        float* puissanceEntree, float* puissanceMouillee,
                                                        float* duckingDb)
{
    traiterBoucle<true> (gauche, droite, sampleCount, puissanceEntree, puissanceMouillee, duckingDb);
}

ORVANE_VERSIONS_SIMD void MoteurReverbe::traiterMono (float* canal, int sampleCount, float* puissanceEntree,
                                                      float* puissanceMouillee, float* duckingDb)
{
    traiterBoucle<false> (canal, nullptr, sampleCount, puissanceEntree, puissanceMouillee, duckingDb);
}

template <bool stereo>
ORVANE_EN_LIGNE void MoteurReverbe::traiterBoucle (float* gauche, float* droite, int sampleCount,
                                                   float* puissanceEntree, float* puissanceMouillee,
                                                   float* duckingDb)
{
    constexpr int L = nombreLignes;
    constexpr int S = intervalleControle;
    const int masqueP = masquePre, masqueE = masquePrecoces, masqueM = masqueLignes;
    const std::size_t tailleLigne = (std::size_t) masqueLignes + 1;
    float* const memoire = memoireLignes.data();
    const int margePrecoces = (int) std::ceil (profondeurPrecoces);

    int i = 0;
    while (i < sampleCount)
    {
        const int phase = (int) (compteurEchantillons % intervalleControle);
        if (phase == 0)
        {
            mettreAJour (premiereMiseAJour);
            reductionDb = std::max (0.0, -20 * std::log10 (std::max (1e-6, gainDucking)));
        }
        // Until the next control tick nothing below changes but the per-sample
        // state, so the run is processed stage by stage from local arrays.
        int fin = std::min (sampleCount, i + (intervalleControle - phase));

        // A line crossfade that ends inside the run cuts it there: the samples
        // after it read only the new geometry.
        const bool X = fonduLignes < 1;
        alignas (32) double fondus[S];
        if (X)
        {
            double f = fonduLignes;
            for (int n = i; n < fin; ++n)
            {
                fondus[n - i] = f;
                f += pasFonduLignes;
                if (f >= 1)
                {
                    fin = n + 1;
                    break;
                }
            }
        }
        const int nombreRun = fin - i;
        compteurEchantillons += nombreRun;

        // The run's stages, built twice: for a full run of 32 samples, whose
        // count known at compile time makes every loop vector code without
        // remainders, and for any shorter run.
        auto course = [&] (auto compte)
        {
            const int nombre = compte;
            alignas (16) double lfoC[L], lfoS[L], pasC[L], pasS[L], lon[L], lonN[L];
            alignas (16) double b0G[L], b1G[L], a1G[L], b0A[L], b1A[L], a1A[L], etG[L], etA[L], gainL[L];
            for (int n = 0; n < L; ++n)
            {
                const LigneRetard& l = lignes[n];
                lfoC[n] = l.lfoCos;
                lfoS[n] = l.lfoSin;
                pasC[n] = l.pasCos;
                pasS[n] = l.pasSin;
                lon[n] = l.longueur;
                lonN[n] = l.longueurNouvelle;
                b0G[n] = l.b0Grave;
                b1G[n] = l.b1Grave;
                a1G[n] = l.a1Grave;
                b0A[n] = l.b0Aigu;
                b1A[n] = l.b1Aigu;
                a1A[n] = l.a1Aigu;
                etG[n] = l.etatGrave;
                etA[n] = l.etatAigu;
                gainL[n] = l.gain;
            }
            const double cible1 = lisses[5], cible2 = lisses[6];
            const double niveauPrecoces = lisses[7], niveauQueue = lisses[11] * lisses[8];
            const double kEch = coefEchantillon, profM = profondeurMod, profE = profondeurPrecoces;

            // Pass 1, sample by sample: input filters, pre-delay, the all-pass
            // chains and the LFO rotors (each sample's values before its rotation
            // are kept per line for the taps and the line reads).
            alignas (32) double lfoSinus[L][S], lfoCosinus[L][S];
            alignas (32) double apres4[2][S], diffuse[2][S];
            alignas (32) double gains1[S], gains3[S], gains5[S]; // stages 1-2, 3-4, 5-6
            for (int n = 0; n < nombre; ++n)
            {
                const double xL = gauche[i + n];
                const double xR = stereo ? (double) droite[i + n] : xL;
                const double entree[2] = { borner (xL, -10000, 10000, 0), borner (xR, -10000, 10000, 0) };

                const double p = stereo ? 0.5 * (entree[0] * entree[0] + entree[1] * entree[1]) : entree[0] * entree[0];
                if (puissanceEntree != nullptr)
                    puissanceEntree[i + n] = (float) p;

                enveloppe += (p - enveloppe) * (p > enveloppe ? attaqueEnveloppe : relacheEnveloppe);

                diffusion1 += (cible1 - diffusion1) * kEch;
                diffusion2 += (cible2 - diffusion2) * kEch;

                // Both channel paths side by side: they share nothing, and running
                // them together lets the two dependency chains overlap.
                double y[2], z[2], a[2];
                for (int c = 0; c < 2; ++c)
                {
                    const double x = entree[c];
                    double* s = etatsCoupeBas[c];
                    const double e = x - s[1];
                    const double bp = coupeBas.a1 * s[0] + coupeBas.a2 * e;
                    const double lp = s[1] + coupeBas.a2 * s[0] + coupeBas.a3 * e;
                    s[0] = 2 * bp - s[0];
                    s[1] = 2 * lp - s[1];
                    y[c] = x - coupeBas.amortissement * bp - lp;
                }
                for (int c = 0; c < 2; ++c)
                {
                    double* s = etatsCoupeHaut[c];
                    const double e = y[c] - s[1];
                    const double bp = coupeHaut.a1 * s[0] + coupeHaut.a2 * e;
                    const double lp = s[1] + coupeHaut.a2 * s[0] + coupeHaut.a3 * e;
                    s[0] = 2 * bp - s[0];
                    s[1] = 2 * lp - s[1];
                    z[c] = lp;
                }
                for (int c = 0; c < 2; ++c)
                {
                    // The write comes first, so a pre-delay of 0 passes this sample.
                    float* pre = anneauxPre[c].data();
                    pre[ecriturePre] = (float) nettoyer (z[c]);
                    a[c] = pre[(ecriturePre - retardPre) & masqueP];
                    if (fonduPre < 1)
                    {
                        const double b = pre[(ecriturePre - retardPreSuivant) & masqueP];
                        a[c] = a[c] + (b - a[c]) * fonduPre;
                    }
                }
                apres4[0][n] = a[0];
                apres4[1][n] = a[1];
                gains1[n] = diffusion1;
                gains3[n] = 0.7 * diffusion1;
                gains5[n] = diffusion2;

                ecriturePre = (ecriturePre + 1) & masqueP;
                if (fonduPre < 1)
                {
                    fonduPre += pasFonduPre;
                    if (fonduPre >= 1)
                    {
                        fonduPre = 1;
                        retardPre = retardPreSuivant;
                    }
                }

            }
            // The all-pass stages one after the other over the whole run: stage
            // 4's output feeds the early reflections, stage 6's the lines.
            for (int c = 0; c < 2; ++c)
            {
                const double* gains[6] = { gains1, gains1, gains3, gains3, gains5, gains5 };
                for (int j = 0; j < 6; ++j)
                {
                    if (j == 4)
                        std::copy (apres4[c], apres4[c] + nombre, diffuse[c]);
                    double* v = j < 4 ? apres4[c] : diffuse[c];
                    passeTout (diffuseurs[c][j].data(), longueursDiffuseurs[c][j], positionsDiffuseurs[c][j], gains[j], v, nombre);
                }
            }

            // The LFO rotors, whose values before each sample's rotation feed
            // the taps and the line reads: rotated four lines at a time, each
            // lane stored straight into its line's row, since the taps and the
            // reads run along the samples.
            for (int q = 0; q < L; q += 4)
            {
                Double4 c, s, pc, ps;
                std::memcpy (&c, lfoC + q, sizeof c);
                std::memcpy (&s, lfoS + q, sizeof s);
                std::memcpy (&pc, pasC + q, sizeof pc);
                std::memcpy (&ps, pasS + q, sizeof ps);
                for (int n = 0; n < nombre; ++n)
                {
                    for (int k = 0; k < 4; ++k)
                    {
                        lfoSinus[q + k][n] = s[k];
                        lfoCosinus[q + k][n] = c[k];
                    }
                    const Double4 c1 = c * pc - s * ps;
                    s = s * pc + c * ps;
                    c = c1;
                }
                std::memcpy (lfoC + q, &c, sizeof c);
                std::memcpy (lfoS + q, &s, sizeof s);
            }

            // Pass 2: early reflections. The direct tap as is, the others read
            // with a small modulation from the line LFOs (sine for the left
            // channel's first 16 taps, cosine for the right's, the other way
            // round beyond). No tap reaches back to where this run writes, so the
            // run's samples are stored first and every tap is read over the whole
            // run at once; otherwise sample by sample, each write before its reads.
            const int we0 = ecriturePrecoces;
            const float* const anneaux[2] = { anneauxPrecoces[0].data(), anneauxPrecoces[1].data() };
            alignas (32) double precoces[2][S], nouveaux[2][S];
            auto sommes = [&] (const int (*retards)[maxTaps], const double (*gains)[maxTaps], int taps, int n0,
                               int compte, double (*er)[S])
            {
                for (int c = 0; c < 2; ++c)
                {
                    const float* R = anneaux[c];
                    for (int n = n0; n < n0 + compte; ++n)
                        er[c][n] = R[(((we0 + n) & masqueE) - retards[c][0]) & masqueE] * gains[c][0];
                    for (int k = 1; k < taps; ++k)
                    {
                        const double* lfo = ((k < 16) == (c == 0)) ? lfoSinus[k & 15] : lfoCosinus[k & 15];
                        ajouterTap (R, masqueE, we0 + n0, compte, retards[c][k], profE, lfo + n0, gains[c][k], er[c] + n0);
                    }
                }
            };
            auto ecrire = [&] (int n)
            {
                for (int c = 0; c < 2; ++c)
                    anneauxPrecoces[c][(std::size_t) ((we0 + n) & masqueE)] = (float) nettoyer (apres4[c][n]);
            };
            int plusLoin = 0;
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < nombreTaps; ++k)
                    plusLoin = std::max (plusLoin, retardsTaps[c][k]);
            if (X)
                for (int c = 0; c < 2; ++c)
                    for (int k = 0; k < nombreTapsNouveau; ++k)
                        plusLoin = std::max (plusLoin, retardsTapsNouveaux[c][k]);
            if (plusLoin + margePrecoces + nombre < masqueE)
            {
                for (int n = 0; n < nombre; ++n)
                    ecrire (n);
                sommes (retardsTaps, gainsTaps, nombreTaps, 0, nombre, precoces);
                if (X)
                    sommes (retardsTapsNouveaux, gainsTapsNouveaux, nombreTapsNouveau, 0, nombre, nouveaux);
            }
            else
            {
                for (int n = 0; n < nombre; ++n)
                {
                    ecrire (n);
                    sommes (retardsTaps, gainsTaps, nombreTaps, n, 1, precoces);
                    if (X)
                        sommes (retardsTapsNouveaux, gainsTapsNouveaux, nombreTapsNouveau, n, 1, nouveaux);
                }
            }
            if (X)
                for (int c = 0; c < 2; ++c)
                    for (int n = 0; n < nombre; ++n)
                        precoces[c][n] = precoces[c][n] + (nouveaux[c][n] - precoces[c][n]) * fondus[n];
            ecriturePrecoces = (we0 + nombre) & masqueE;

            // The line reads of the whole run come first, line by line along the
            // samples, when none of them reaches a sample that the run writes
            // (every line longer than the run plus the modulation) nor one that
            // it overwrites; otherwise each sample reads its 16 lines in turn.
            double plusCourte = lon[0], plusLongue = lon[0];
            for (int l = 0; l < L; ++l)
            {
                plusCourte = std::min (plusCourte, X ? std::min (lon[l], lonN[l]) : lon[l]);
                plusLongue = std::max (plusLongue, X ? std::max (lon[l], lonN[l]) : lon[l]);
            }
            const bool lignesEnBloc = plusCourte - std::fabs (profM) - 4 > nombre
                                      && plusLongue + std::fabs (profM) + 4 + nombre < (double) masqueM;
            alignas (32) double lus[L][S], lusNouveaux[L][S];
            if (lignesEnBloc)
            {
                const int w0 = ecritureLignes;
                for (int l = 0; l < L; ++l)
                {
                    const float* R = memoire + (std::size_t) l * tailleLigne;
                    double* sortie = lus[l];
                    lireCourse (R, masqueM, w0, nombre, lon[l], profM, lfoSinus[l], [sortie] (int n, double v) { sortie[n] = v; });
                    if (X)
                    {
                        double* sortieN = lusNouveaux[l];
                        lireCourse (R, masqueM, w0, nombre, lonN[l], profM, lfoSinus[l], [sortieN] (int n, double v) { sortieN[n] = v; });
                    }
                }
            }

            // Pass 3, sample by sample: the 16 lines, then width, ducking and mix.
            for (int n = 0; n < nombre; ++n)
            {
                const int ie = i + n;
                const double fondu = fonduLignes;

                // Modulated reads and decay filters.
                const int w = ecritureLignes;
                alignas (16) double o[L];
                if (lignesEnBloc)
                {
                    for (int l = 0; l < L; ++l)
                        o[l] = lus[l][n];
                    if (X)
                        for (int l = 0; l < L; ++l)
                            o[l] = o[l] + (lusNouveaux[l][n] - o[l]) * fondu;
                }
                else
                {
                    alignas (16) double sinus[L], positions[L];
                    for (int l = 0; l < L; ++l)
                    {
                        sinus[l] = lfoSinus[l][n];
                        positions[l] = w - (lon[l] + profM * sinus[l]);
                    }
                    lireCubiques<L> (memoire, (int) tailleLigne, masqueM, positions, L, o);
                    if (X)
                    {
                        alignas (16) double o2[L];
                        for (int l = 0; l < L; ++l)
                            positions[l] = w - (lonN[l] + profM * sinus[l]);
                        lireCubiques<L> (memoire, (int) tailleLigne, masqueM, positions, L, o2);
                        for (int l = 0; l < L; ++l)
                            o[l] = o[l] + (o2[l] - o[l]) * fondu;
                    }
                }
                for (int l = 0; l < L; ++l)
                {
                    const double y = o[l];
                    const double tg = b0G[l] * y + etG[l];
                    etG[l] = b1G[l] * y - a1G[l] * tg;
                    const double u = b0A[l] * tg + etA[l];
                    etA[l] = b1A[l] * tg - a1A[l] * u;
                    o[l] = u * gainL[l];
                }

                double sommeL = 0, sommeR = 0;
                for (int l = 0; l < L; ++l)
                {
                    sommeL += signesGauche[l] * o[l];
                    sommeR += signesDroite[l] * o[l];
                }
                const double qL = 0.25 * sommeL, qR = 0.25 * sommeR;

                hadamard16 (o);
                for (int l = 0; l < L; ++l)
                    memoire[(std::size_t) l * tailleLigne + (std::size_t) w] =
                        (float) nettoyer (o[l] + signesInjection[l] * injection * diffuse[l & 1][n]);
                ecritureLignes = (w + 1) & masqueM;

                if (X)
                {
                    fonduLignes += pasFonduLignes;
                    if (fonduLignes >= 1)
                    {
                        // The next sample reads only the new geometry.
                        fonduLignes = 1;
                        installerGeometrie();
                        for (int l = 0; l < L; ++l)
                            lon[l] = lonN[l];
                    }
                }

                const double wL = niveauPrecoces * precoces[0][n] + niveauQueue * qL;
                const double wR = niveauPrecoces * precoces[1][n] + niveauQueue * qR;

                largeurCourante += (largeurCible - largeurCourante) * kEch;
                if (std::fabs (largeurCible - largeurCourante) < 1e-7)
                    largeurCourante = largeurCible;

                gainDucking += (gainDuckingCible - gainDucking) * (gainDucking > gainDuckingCible ? attaqueDucking : relacheDucking);
                if (std::fabs (gainDuckingCible - gainDucking) < 1e-9)
                    gainDucking = gainDuckingCible;

                const double mid = 0.5 * (wL + wR);
                const double side = 0.5 * (wL - wR) * largeurCourante;
                const double oL = (mid + side) * gainDucking;
                const double oR = (mid - side) * gainDucking;

                if (duckingDb != nullptr)
                    duckingDb[ie] = (float) reductionDb;

                lisser (sec, secCible, kEch);
                lisser (mouille, mouilleCible, kEch);

                const double xL = gauche[ie];
                if constexpr (stereo)
                {
                    const double xR = droite[ie];
                    if (puissanceMouillee != nullptr)
                        puissanceMouillee[ie] = (float) (0.5 * (mouille * mouille) * (oL * oL + oR * oR));
                    // Mix 0 leaves the buffer untouched, bit for bit.
                    if (! (mouille == 0 && sec == 1))
                    {
                        gauche[ie] = (float) (xL * sec + oL * mouille);
                        droite[ie] = (float) (xR * sec + oR * mouille);
                    }
                }
                else
                {
                    const double om = (oL + oR) * 0.7071067811865476;
                    if (puissanceMouillee != nullptr)
                        puissanceMouillee[ie] = (float) ((mouille * mouille) * (om * om));
                    if (! (mouille == 0 && sec == 1))
                        gauche[ie] = (float) (xL * sec + om * mouille);
                }
            }

            for (int l = 0; l < L; ++l)
            {
                LigneRetard& ligne = lignes[l];
                ligne.lfoCos = lfoC[l];
                ligne.lfoSin = lfoS[l];
                ligne.etatGrave = etG[l];
                ligne.etatAigu = etA[l];
            }
        };
        if (nombreRun == S)
            course (std::integral_constant<int, S>());
        else
            course (nombreRun);
        i = fin;
    }
}
