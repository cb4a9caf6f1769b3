// Reverb types and delay geometry: the per-type table, the size scale, the
// line lengths (made coprime so that no two lines share a resonance), the
// early-reflection taps, and the pending geometry that the line crossfade
// installs.
#include "engine/MoteurReverbe.h"

#include "engine/Outils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace moteur;

namespace
{
// Line placement: the i-th shortest length goes to line PERM[i].
constexpr int PERM[16] = { 0, 9, 4, 13, 2, 11, 6, 15, 1, 8, 5, 12, 3, 10, 7, 14 };

// Each line length strays from its geometric series by at most this share
// (a ripple fixed per line and type).
constexpr double ondulationLignes = 0.035;

// The search for a length coprime with the lines placed before it moves at
// most this many samples from the wanted one.
constexpr long rechercheCopremiers = 100;

// LFO rate factors of lines 0 to 15.
constexpr double facteursLfo[16] = { 0.55, 1.21, 0.83, 1.45, 0.67, 1.09, 0.97, 1.33,
                                     0.61, 1.15, 0.77, 1.39, 0.91, 1.03, 0.71, 1.27 };

// Linear congruential step modulo 2^32 (the uint32_t product wraps); the top 24 bits of the new
// state, scaled by 2^-24, give a value in [0, 1). Each call advances etat, so one seed always
// yields the same sequence.
double aleatoire (uint32_t& etat)
{
    etat = etat * 1664525u + 1013904223u;
    return (double) (etat >> 8) * (1.0 / 16777216.0);
}

// Binary (Stein) greatest common divisor of the absolute values.
uint32_t pgcd (long a, long b)
{
    uint32_t u = (uint32_t) std::labs (a), v = (uint32_t) std::labs (b);
    // A zero argument returns the other one, so pgcd (0, 0) is 0.
    if (u == 0)
        return v;
    if (v == 0)
        return u;
    // decalage counts the factors of 2 common to both, and the final shift restores them. Example:
    // pgcd (12, 18) halves once to 6 and 9 (decalage 1), strips u to 3, subtracts down to 3, and
    // returns 3 << 1 = 6.
    int decalage = 0;
    while (((u | v) & 1u) == 0)
    {
        u >>= 1;
        v >>= 1;
        ++decalage;
    }
    while ((u & 1u) == 0)
        u >>= 1;
    do
    {
        while ((v & 1u) == 0)
            v >>= 1;
        if (u > v)
            std::swap (u, v);
        v -= u;
    } while (v != 0);
    return u << decalage;
}
} // namespace

const ProfilType profilsTypes[4] = {
    { "Room", 14, 55, 0.70, 0.25, 0.9, 1.0, 0.55, 5000, 0.68, 16, 32, 0.907 },
    { "Plate", 12, 48, 0.78, 0.20, 1.1, 0.8, 0.80, 7500, 0.44, 1, 0, 1.094 },
    { "Hall", 24, 100, 0.68, 0.50, 0.5, 1.3, 0.45, 3500, 0.68, 24, 55, 1.359 },
    { "Vocal", 16, 62, 0.74, 0.35, 0.7, 0.65, 0.65, 5500, 0.46, 8, 24, 1.315 },
};

double moteur::bornerReglage (double x, IndexParametre i)
{
    const auto& d = descriptionParametre (i);
    return borner (x, d.debut, d.fin, d.defaut);
}

double moteur::predelaiBorne (double ms)
{
    const auto& d = descriptionParametre (parPredelai);
    // The upper bound is predelaiSynchroMaxMs, not the parameter's own end.
    return borner (ms, d.debut, predelaiSynchroMaxMs, d.defaut);
}

const ProfilType& profilType (int type) { return profilsTypes[typeBorne (type)]; }

const char* nomType (int type) { return profilType (type).nom; }

// Size 50 gives p = 1, 0 gives 0.5 and 100 gives 2. With delaiMaxMs = 100 and a 1 s decay, plafond
// = 1 / 0.6 ≈ 1.67. The 0.3 floor holds even when plafond is lower.
double echelleTaille (int type, double taille, double duree)
{
    const double s = bornerReglage (taille, parTaille);
    const double d = bornerReglage (duree, parDuree);
    const double p = std::pow (2.0, (s - 50) / 50);
    // The longest line may pass at most the decay time in six trips.
    const double plafond = d / (profilType (type).delaiMaxMs * 6 / 1000);
    return std::max (0.3, p <= plafond ? p : plafond);
}

// Lengths rise geometrically from delaiMinMs (i = 0) to delaiMaxMs (i = 15). Each is multiplied by
// a ripple of 1 ± 0.035 and by echelle. PERM spreads neighbouring lengths over non-adjacent lines.
std::array<double, 16> longueursLignes (int type, double echelle)
{
    const ProfilType& row = profilType (type);
    const double t = (double) typeBorne (type);
    std::array<double, 16> ms {};
    for (int i = 0; i < 16; ++i)
        ms[(std::size_t) PERM[i]] = std::pow (row.delaiMaxMs / row.delaiMinMs, i / 15.0) * row.delaiMinMs
            * (std::sin (i * 2.3 + t) * ondulationLignes + 1) * echelle;
    return ms;
}

// The list starts with a direct tap at 0 ms. When nombrePrecoces > 1, n - 1 further taps follow.
// Each lands between 6% and 100% of the span with a jitter of ±0.35 span / e, clamped to [0.4,
// span] in unscaled ms. Each gets a random sign, a level of 0.75 to 1.25, and a fall of exp (-t /
// (0.55 span)). The seed depends on the type and on the channel's parity, so the two channels
// differ.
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
    // The gains are normalised to unit energy: a lone direct tap keeps gain 1. Only after that are
    // the times multiplied by echelle.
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

// The worst case in samples over all four types, at maximum size and decay, adds the ripple and
// the modulation depth. The extra rechercheCopremiers covers calculerLongueurs choosing up to c +
// 100.
int plusLongueLigne (double frequence)
{
    const auto& taille = descriptionParametre (parTaille);
    const auto& duree = descriptionParametre (parDuree);
    double ms = 0;
    for (int t = 0; t < 4; ++t)
    {
        const ProfilType& row = profilsTypes[t];
        const double echelle = echelleTaille (t, taille.fin, duree.fin);
        ms = std::max (ms, row.delaiMaxMs * (1 + ondulationLignes) * echelle + row.profondeurModMs);
    }
    return (int) std::ceil (ms / 1000 * frequence) + (int) rechercheCopremiers;
}

double plusGrandeEtenduePrecocesMs()
{
    const auto& taille = descriptionParametre (parTaille);
    const auto& duree = descriptionParametre (parDuree);
    double ms = 0;
    for (int t = 0; t < 4; ++t)
        ms = std::max (ms, profilsTypes[t].etenduePrecocesMs * echelleTaille (t, taille.fin, duree.fin));
    return ms;
}

// Example: a 2 s decay with multGraves 1.3 gives 1.3 × 2 × 1.2 = 3.12 s, plus the pre-delay.
double dureeQueue (const Reglages& r)
{
    // 72 / 60: the time to fall 72 dB at the decay time's slope of 60 dB.
    return std::max (profilType (r.type).multGraves, 1.0) * bornerReglage (r.duree, parDuree) * 72 / 60
        + predelaiBorne (r.predelai) / 1000;
}

// Copies the pending lengths, taps, type and scale over the ones in use.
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
        // Lines are taken in PERM order, so shortest first, each checked against those already
        // placed. Candidates run c, c+1, c-1, c+2, c-2, … down to c-99. If none is coprime, c +
        // 100 is taken unchecked. The floor of 8 can repeat a candidate.
        const long c = std::max (8L, std::lround (L[(std::size_t) ligne] / 1000 * frequence));
        long choisi = c + rechercheCopremiers;
        for (int k = 0; k < 2 * rechercheCopremiers - 1; ++k)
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

    // The list's length depends only on the type, so both channels leave the same count. Slots
    // beyond it get zero delay and gain. The direct tap (j = 0) keeps its rounded delay unclamped.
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

    // Each line's rotor turns w = 2π × rate × facteursLfo[i] / fs radians a sample; the step is
    // stored as its cosine and sine.
    const double omega = profilType (type).vitesseLfoHz * (2 * pi);
    for (int i = 0; i < nombreLignes; ++i)
    {
        const double w = omega * facteursLfo[i] / frequence;
        lignes[i].pasCos = std::cos (w);
        lignes[i].pasSin = std::sin (w);
    }

    // On the first call, or when the crossfade completes in one step, the new geometry takes
    // effect at once. Otherwise fonduLignes = 0 starts the crossfade and leaves the current
    // geometry in place. Meanwhile suivreGeometrie makes no new request until fonduLignes reaches
    // 1 again.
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
