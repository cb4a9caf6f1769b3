// The sample loop: input filters, pre-delay, all-pass diffusers, early
// reflections and the 16-line feedback network, then width, ducking and the
// dry/wet mix. Between two control ticks nothing changes but the per-sample
// state, so each run of at most 32 samples is processed step by step from
// local arrays (MoteurReverbe::Course), every step in the order the samples
// need it.
#include "engine/MoteurReverbe.h"

#include "engine/Controles.h"
#include "engine/Cubique.h"
#include "engine/Hadamard.h"
#include "engine/MiseAJour.h"
#include "engine/Outils.h"
#include "engine/PasseTout.h"
#include "engine/Variantes.h"
#include "engine/Vecteurs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

using namespace moteur;

// The loop's versions for wider vectors exist where the compiler can build
// a function for a chosen instruction set and tell the processor's
// features: GCC and Clang on x86-64, Linux and Windows alike.
#if ORVANE_VECTEURS && defined(__x86_64__)
#define ORVANE_VERSIONS 1
#define ORVANE_EN_LIGNE inline __attribute__ ((always_inline))
#define ORVANE_APLATIE __attribute__ ((flatten))
#define ORVANE_VERSION(cible) __attribute__ ((target (cible), flatten))
#else
#define ORVANE_VERSIONS 0
#define ORVANE_EN_LIGNE inline
#endif

namespace
{
// Signs of the input injected into each line (even lines take the left
// channel, odd lines the right one) and of the two output taps.
constexpr double signesInjection[16] = { +1, +1, -1, +1, -1, -1, +1, -1, +1, -1, +1, +1, -1, +1, -1, -1 };
constexpr double signesGauche[16] = { +1, -1, +1, +1, -1, +1, -1, -1, +1, +1, -1, +1, -1, -1, +1, -1 };
constexpr double signesDroite[16] = { +1, -1, +1, +1, +1, -1, +1, +1, -1, -1, +1, -1, -1, -1, +1, -1 };

constexpr double injection = 0.35355339059327373; // 1 / (2 sqrt 2)

// One early-reflection tap over a run: acc[n] += gain × its read. Each
// sample still adds its taps in order, so the sums are those of a
// sample-by-sample loop.
inline void ajouterTap (const float* R, int masque, int we0, int nombre, double retard, double profondeur,
                        const double* lfo, double gain, double* acc)
{
    lireCourse (R, masque, we0, nombre, retard, profondeur, lfo, [acc, gain] (int n, double v) { acc[n] += v * gain; });
}
} // namespace

//==============================================================================
// One run: `nombre` samples from index i of the block, with no control tick
// and no line crossfade end inside. Compte is std::integral_constant<int, 32>
// for a full run, whose count known at compile time makes every loop vector
// code without remainders, and int for a shorter one.
template <bool stereo, typename Compte> struct MoteurReverbe::Course
{
    static constexpr int L = nombreLignes;
    static constexpr int S = intervalleControle;

    MoteurReverbe& m;
    float* const gauche;
    float* const droite;
    const int i;
    const Compte nombre;
    float* const puissanceEntree;
    float* const puissanceMouillee;
    float* const duckingDb;
    const bool X;         // a line crossfade runs: every read is made at both geometries
    const double* fondus; // its position per sample

    // The lines' state for the run.
    alignas (32) double lfoC[L], lfoS[L], pasC[L], pasS[L], lon[L], lonN[L];
    alignas (32) double b0G[L], b1G[L], a1G[L], b0A[L], b1A[L], a1A[L], etG[L], etA[L], gainL[L];
    // Each sample's LFO values before its rotation, per line.
    alignas (32) double lfoSinus[L][S], lfoCosinus[L][S];
    // Per channel: the pre-delay's output, then stage 4's (which feeds the
    // early reflections); stage 6's (which feeds the lines).
    alignas (32) double apres4[2][S], diffuse[2][S];
    alignas (32) double gains1[S], gains3[S], gains5[S]; // stages 1-2, 3-4, 5-6
    // Early-reflection sums, at the current and at the pending geometry.
    alignas (32) double precoces[2][S], nouveaux[2][S];
    // Line reads made ahead for the whole run, when none reaches its writes.
    alignas (32) double lus[L][S], lusNouveaux[L][S];
    bool lignesEnBloc = false;

    // The arrays are left uninitialised: every step writes before it reads.
    ORVANE_EN_LIGNE Course (MoteurReverbe& moteur, float* g, float* d, int debut, Compte compte, float* e, float* w,
                            float* k, bool enFondu, const double* f)
        : m (moteur), gauche (g), droite (d), i (debut), nombre (compte), puissanceEntree (e), puissanceMouillee (w),
          duckingDb (k), X (enFondu), fondus (f)
    {
    }

    ORVANE_EN_LIGNE void traiter()
    {
        chargerLignes();
        entreeEtPreDelai();
        diffuser();
        tournerLfo();
        reflexionsPrecoces();
        lireLignesEnBloc();
        reseauEtSortie();
        rangerLignes();
    }

    ORVANE_EN_LIGNE void chargerLignes()
    {
        for (int n = 0; n < L; ++n)
        {
            const LigneRetard& l = m.lignes[n];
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
    }

    // Sample by sample: bounded input, its power and envelope, the all-pass
    // gains' glide, the low and high cuts and the pre-delay.
    ORVANE_EN_LIGNE void entreeEtPreDelai()
    {
        const int compte = nombre;
        const int masqueP = m.masquePre;
        const double cible1 = m.lisses[controle::diffusion1], cible2 = m.lisses[controle::diffusion2];
        const double kEch = m.coefEchantillon;
        for (int n = 0; n < compte; ++n)
        {
            const double xL = gauche[i + n];
            const double xR = stereo ? (double) droite[i + n] : xL;
            const double entree[2] = { borner (xL, -10000, 10000, 0), borner (xR, -10000, 10000, 0) };

            const double p = stereo ? 0.5 * (entree[0] * entree[0] + entree[1] * entree[1]) : entree[0] * entree[0];
            if (puissanceEntree != nullptr)
                puissanceEntree[i + n] = (float) p;

            m.enveloppe += (p - m.enveloppe) * (p > m.enveloppe ? m.attaqueEnveloppe : m.relacheEnveloppe);

            m.diffusion1 += (cible1 - m.diffusion1) * kEch;
            m.diffusion2 += (cible2 - m.diffusion2) * kEch;

            // Both channel paths side by side: they share nothing, and running
            // them together lets the two dependency chains overlap.
            double y[2], z[2], a[2];
            for (int c = 0; c < 2; ++c)
            {
                const double x = entree[c];
                double bp, lp;
                m.coupeBas.avancer (x, m.etatsCoupeBas[c], bp, lp);
                y[c] = x - m.coupeBas.amortissement * bp - lp; // high pass
            }
            for (int c = 0; c < 2; ++c)
            {
                double bp, lp;
                m.coupeHaut.avancer (y[c], m.etatsCoupeHaut[c], bp, lp);
                z[c] = lp;
            }
            for (int c = 0; c < 2; ++c)
            {
                // The write comes first, so a pre-delay of 0 passes this sample.
                float* pre = m.anneauxPre[c].data();
                pre[m.ecriturePre] = (float) nettoyer (z[c]);
                a[c] = pre[(m.ecriturePre - m.retardPre) & masqueP];
                if (m.fonduPre < 1)
                {
                    const double b = pre[(m.ecriturePre - m.retardPreSuivant) & masqueP];
                    a[c] = a[c] + (b - a[c]) * m.fonduPre;
                }
            }
            apres4[0][n] = a[0];
            apres4[1][n] = a[1];
            gains1[n] = m.diffusion1;
            gains3[n] = 0.7 * m.diffusion1;
            gains5[n] = m.diffusion2;

            m.ecriturePre = (m.ecriturePre + 1) & masqueP;
            if (m.fonduPre < 1)
            {
                m.fonduPre += m.pasFonduPre;
                if (m.fonduPre >= 1)
                {
                    m.fonduPre = 1;
                    m.retardPre = m.retardPreSuivant;
                }
            }
        }
    }

    // The all-pass stages one after the other over the whole run: stage 4's
    // output feeds the early reflections, stage 6's the lines.
    ORVANE_EN_LIGNE void diffuser()
    {
        const int compte = nombre;
        for (int c = 0; c < 2; ++c)
        {
            const double* gains[6] = { gains1, gains1, gains3, gains3, gains5, gains5 };
            for (int j = 0; j < 6; ++j)
            {
                if (j == 4)
                    std::copy (apres4[c], apres4[c] + compte, diffuse[c]);
                double* v = j < 4 ? apres4[c] : diffuse[c];
                passeTout (m.diffuseurs[c][j].data(), m.longueursDiffuseurs[c][j], m.positionsDiffuseurs[c][j],
                           gains[j], v, compte);
            }
        }
    }

    // The LFO rotors, whose values before each sample's rotation feed the
    // taps and the line reads: rotated four lines at a time, each lane stored
    // straight into its line's row, since the taps and the reads run along
    // the samples.
    ORVANE_EN_LIGNE void tournerLfo()
    {
        const int compte = nombre;
        for (int q = 0; q < L; q += 4)
        {
            Double4 c, s, pc, ps;
            std::memcpy (&c, lfoC + q, sizeof c);
            std::memcpy (&s, lfoS + q, sizeof s);
            std::memcpy (&pc, pasC + q, sizeof pc);
            std::memcpy (&ps, pasS + q, sizeof ps);
            for (int n = 0; n < compte; ++n)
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
    }

    // The sums er[c][n0 .. n0 + compte) of one geometry's taps, the write of
    // each of those samples already made.
    ORVANE_EN_LIGNE void sommesTaps (const int (*retards)[maxTaps], const double (*gains)[maxTaps], int taps, int n0,
                                     int compte, double (*er)[S])
    {
        const int masqueE = m.masquePrecoces, we0 = m.ecriturePrecoces;
        const double profondeur = m.profondeurPrecoces;
        for (int c = 0; c < 2; ++c)
        {
            const float* R = m.anneauxPrecoces[c].data();
            for (int n = n0; n < n0 + compte; ++n)
                er[c][n] = R[(((we0 + n) & masqueE) - retards[c][0]) & masqueE] * gains[c][0];
            for (int k = 1; k < taps; ++k)
            {
                const double* lfo = ((k < 16) == (c == 0)) ? lfoSinus[k & 15] : lfoCosinus[k & 15];
                ajouterTap (R, masqueE, we0 + n0, compte, retards[c][k], profondeur, lfo + n0, gains[c][k], er[c] + n0);
            }
        }
    }

    ORVANE_EN_LIGNE void ecrirePrecoce (int n)
    {
        const int masqueE = m.masquePrecoces, we0 = m.ecriturePrecoces;
        for (int c = 0; c < 2; ++c)
            m.anneauxPrecoces[c][(std::size_t) ((we0 + n) & masqueE)] = (float) nettoyer (apres4[c][n]);
    }

    // Early reflections. The direct tap as is, the others read with a small
    // modulation from the line LFOs (sine for the left channel's first 16
    // taps, cosine for the right's, the other way round beyond). When no tap
    // reaches back to where this run writes, the run's samples are stored
    // first and every tap is read over the whole run at once; otherwise
    // sample by sample, each write before its reads.
    ORVANE_EN_LIGNE void reflexionsPrecoces()
    {
        const int compte = nombre;
        const int margePrecoces = (int) std::ceil (m.profondeurPrecoces);
        int plusLoin = 0;
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < m.nombreTaps; ++k)
                plusLoin = std::max (plusLoin, m.retardsTaps[c][k]);
        if (X)
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < m.nombreTapsNouveau; ++k)
                    plusLoin = std::max (plusLoin, m.retardsTapsNouveaux[c][k]);
        if (plusLoin + margePrecoces + compte < m.masquePrecoces)
        {
            for (int n = 0; n < compte; ++n)
                ecrirePrecoce (n);
            sommesTaps (m.retardsTaps, m.gainsTaps, m.nombreTaps, 0, compte, precoces);
            if (X)
                sommesTaps (m.retardsTapsNouveaux, m.gainsTapsNouveaux, m.nombreTapsNouveau, 0, compte, nouveaux);
        }
        else
        {
            for (int n = 0; n < compte; ++n)
            {
                ecrirePrecoce (n);
                sommesTaps (m.retardsTaps, m.gainsTaps, m.nombreTaps, n, 1, precoces);
                if (X)
                    sommesTaps (m.retardsTapsNouveaux, m.gainsTapsNouveaux, m.nombreTapsNouveau, n, 1, nouveaux);
            }
        }
        if (X)
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < compte; ++n)
                    precoces[c][n] = precoces[c][n] + (nouveaux[c][n] - precoces[c][n]) * fondus[n];
        m.ecriturePrecoces = (m.ecriturePrecoces + compte) & m.masquePrecoces;
    }

    // The line reads of the whole run come first, line by line along the
    // samples, when none of them reaches a sample that the run writes (every
    // line longer than the run plus the modulation) nor one that it
    // overwrites; otherwise each sample reads its 16 lines in turn.
    ORVANE_EN_LIGNE void lireLignesEnBloc()
    {
        const int compte = nombre;
        const int masqueM = m.masqueLignes;
        const double profM = m.profondeurMod;
        double plusCourte = lon[0], plusLongue = lon[0];
        for (int l = 0; l < L; ++l)
        {
            plusCourte = std::min (plusCourte, X ? std::min (lon[l], lonN[l]) : lon[l]);
            plusLongue = std::max (plusLongue, X ? std::max (lon[l], lonN[l]) : lon[l]);
        }
        lignesEnBloc = plusCourte - std::fabs (profM) - 4 > compte
            && plusLongue + std::fabs (profM) + 4 + compte < (double) masqueM;
        if (! lignesEnBloc)
            return;
        const std::size_t tailleLigne = (std::size_t) masqueM + 1;
        const int w0 = m.ecritureLignes;
        for (int l = 0; l < L; ++l)
        {
            const float* R = m.memoireLignes.data() + (std::size_t) l * tailleLigne;
            double* sortie = lus[l];
            lireCourse (R, masqueM, w0, compte, lon[l], profM, lfoSinus[l],
                        [sortie] (int n, double v) { sortie[n] = v; });
            if (X)
            {
                double* sortieN = lusNouveaux[l];
                lireCourse (R, masqueM, w0, compte, lonN[l], profM, lfoSinus[l],
                            [sortieN] (int n, double v) { sortieN[n] = v; });
            }
        }
    }

    // Sample n's 16 modulated line reads, crossfaded while X.
    ORVANE_EN_LIGNE void lireLignes (int n, double* o)
    {
        const double fondu = m.fonduLignes;
        if (lignesEnBloc)
        {
            for (int l = 0; l < L; ++l)
                o[l] = lus[l][n];
            if (X)
                for (int l = 0; l < L; ++l)
                    o[l] = o[l] + (lusNouveaux[l][n] - o[l]) * fondu;
            return;
        }
        const int w = m.ecritureLignes, masqueM = m.masqueLignes;
        const double profM = m.profondeurMod;
        float* const memoire = m.memoireLignes.data();
        alignas (16) double sinus[L], positions[L];
        for (int l = 0; l < L; ++l)
        {
            sinus[l] = lfoSinus[l][n];
            positions[l] = w - (lon[l] + profM * sinus[l]);
        }
        lireCubiques<L> (memoire, masqueM + 1, masqueM, positions, L, o);
        if (X)
        {
            alignas (16) double o2[L];
            for (int l = 0; l < L; ++l)
                positions[l] = w - (lonN[l] + profM * sinus[l]);
            lireCubiques<L> (memoire, masqueM + 1, masqueM, positions, L, o2);
            for (int l = 0; l < L; ++l)
                o[l] = o[l] + (o2[l] - o[l]) * fondu;
        }
    }

    // Sample by sample: the 16 lines through their decay filters, the output
    // taps, the mixing matrix and the writes back with the input injected,
    // the crossfade's end, then width, ducking and the dry/wet mix.
    ORVANE_EN_LIGNE void reseauEtSortie()
    {
        const int compte = nombre;
        const double niveauPrecoces = m.lisses[controle::niveauPrecoces];
        const double niveauQueue = m.lisses[controle::compensation] * m.lisses[controle::niveauQueue];
        const double kEch = m.coefEchantillon;
        const int masqueM = m.masqueLignes;
        const std::size_t tailleLigne = (std::size_t) masqueM + 1;
        float* const memoire = m.memoireLignes.data();
        for (int n = 0; n < compte; ++n)
        {
            const int ie = i + n;
            const int w = m.ecritureLignes;
            alignas (16) double o[L];
            lireLignes (n, o);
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
            m.ecritureLignes = (w + 1) & masqueM;

            if (X)
            {
                m.fonduLignes += m.pasFonduLignes;
                if (m.fonduLignes >= 1)
                {
                    // The next sample reads only the new geometry.
                    m.fonduLignes = 1;
                    m.installerGeometrie();
                    for (int l = 0; l < L; ++l)
                        lon[l] = lonN[l];
                }
            }

            const double wL = niveauPrecoces * precoces[0][n] + niveauQueue * qL;
            const double wR = niveauPrecoces * precoces[1][n] + niveauQueue * qR;
            sortie (ie, wL, wR, kEch);
        }
    }

    // Width, ducking, the dry/wet glide and mix of sample ie, and its two
    // output measures.
    ORVANE_EN_LIGNE void sortie (int ie, double wL, double wR, double kEch)
    {
        m.largeurCourante += (m.largeurCible - m.largeurCourante) * kEch;
        if (std::fabs (m.largeurCible - m.largeurCourante) < 1e-7)
            m.largeurCourante = m.largeurCible;

        m.gainDucking += (m.gainDuckingCible - m.gainDucking)
            * (m.gainDucking > m.gainDuckingCible ? m.attaqueDucking : m.relacheDucking);
        if (std::fabs (m.gainDuckingCible - m.gainDucking) < 1e-9)
            m.gainDucking = m.gainDuckingCible;

        const double mid = 0.5 * (wL + wR);
        const double side = 0.5 * (wL - wR) * m.largeurCourante;
        const double oL = (mid + side) * m.gainDucking;
        const double oR = (mid - side) * m.gainDucking;

        if (duckingDb != nullptr)
            duckingDb[ie] = (float) m.reductionDb;

        lisser (m.sec, m.secCible, kEch);
        lisser (m.mouille, m.mouilleCible, kEch);
        const double gainSec = m.sec, gainMouille = m.mouille;

        const double xL = gauche[ie];
        if constexpr (stereo)
        {
            const double xR = droite[ie];
            if (puissanceMouillee != nullptr)
                puissanceMouillee[ie] = (float) (0.5 * (gainMouille * gainMouille) * (oL * oL + oR * oR));
            // Mix 0 leaves the buffer untouched, bit for bit.
            if (! (gainMouille == 0 && gainSec == 1))
            {
                gauche[ie] = (float) (xL * gainSec + oL * gainMouille);
                droite[ie] = (float) (xR * gainSec + oR * gainMouille);
            }
        }
        else
        {
            const double om = (oL + oR) * 0.7071067811865476;
            if (puissanceMouillee != nullptr)
                puissanceMouillee[ie] = (float) ((gainMouille * gainMouille) * (om * om));
            if (! (gainMouille == 0 && gainSec == 1))
                gauche[ie] = (float) (xL * gainSec + om * gainMouille);
        }
    }

    ORVANE_EN_LIGNE void rangerLignes()
    {
        for (int l = 0; l < L; ++l)
        {
            LigneRetard& ligne = m.lignes[l];
            ligne.lfoCos = lfoC[l];
            ligne.lfoSin = lfoS[l];
            ligne.etatGrave = etG[l];
            ligne.etatAigu = etA[l];
        }
    }
};

template <bool stereo>
ORVANE_EN_LIGNE void MoteurReverbe::traiterBoucle (float* gauche, float* droite, int sampleCount,
                                                   float* puissanceEntree, float* puissanceMouillee, float* duckingDb)
{
    constexpr int S = intervalleControle;
    int i = 0;
    while (i < sampleCount)
    {
        const int phase = (int) (compteurEchantillons % intervalleControle);
        if (phase == 0)
        {
            mettreAJour (premiereMiseAJour);
            reductionDb = std::max (0.0, -20 * std::log10 (std::max (1e-6, gainDucking)));
        }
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

        if (nombreRun == S)
        {
            Course<stereo, std::integral_constant<int, S>> course (*this, gauche, droite, i, {}, puissanceEntree,
                                                                   puissanceMouillee, duckingDb, X, fondus);
            course.traiter();
        }
        else
        {
            Course<stereo, int> course (*this, gauche, droite, i, nombreRun, puissanceEntree, puissanceMouillee,
                                        duckingDb, X, fondus);
            course.traiter();
        }
        i = fin;
    }
}

//==============================================================================
// The versions of the loop, one function each for stereo and mono: the same
// code inlined whole into each, built for its instruction set.
struct MoteurReverbe::Versions
{
#define ORVANE_PARAMETRES MoteurReverbe &m, float *g, float *d, int n, float *e, float *w, float *k
#if ORVANE_VERSIONS
    ORVANE_APLATIE static void stereoBase (ORVANE_PARAMETRES) { m.traiterBoucle<true> (g, d, n, e, w, k); }
    ORVANE_APLATIE static void monoBase (ORVANE_PARAMETRES) { m.traiterBoucle<false> (g, d, n, e, w, k); }
    ORVANE_VERSION ("avx2") static void stereoAvx2 (ORVANE_PARAMETRES) { m.traiterBoucle<true> (g, d, n, e, w, k); }
    ORVANE_VERSION ("avx2") static void monoAvx2 (ORVANE_PARAMETRES) { m.traiterBoucle<false> (g, d, n, e, w, k); }
    ORVANE_VERSION ("avx512f") static void stereoAvx512 (ORVANE_PARAMETRES)
    {
        m.traiterBoucle<true> (g, d, n, e, w, k);
    }
    ORVANE_VERSION ("avx512f") static void monoAvx512 (ORVANE_PARAMETRES) { m.traiterBoucle<false> (g, d, n, e, w, k); }
#else
    static void stereoBase (ORVANE_PARAMETRES) { m.traiterBoucle<true> (g, d, n, e, w, k); }
    static void monoBase (ORVANE_PARAMETRES) { m.traiterBoucle<false> (g, d, n, e, w, k); }
#endif
#undef ORVANE_PARAMETRES
};

namespace
{
// The version in use (a Boucle), or -1 before the first choice.
std::atomic<int> boucleChoisie { -1 };

bool processeurPeut (Boucle b)
{
#if ORVANE_VERSIONS
    __builtin_cpu_init();
    switch (b)
    {
        case Boucle::base: return true;
        case Boucle::avx2: return __builtin_cpu_supports ("avx2");
        case Boucle::avx512: return __builtin_cpu_supports ("avx512f");
    }
    return false;
#else
    return b == Boucle::base;
#endif
}

int boucleCourante()
{
    int b = boucleChoisie.load (std::memory_order_relaxed);
    if (b < 0)
    {
        b = (int) (processeurPeut (Boucle::avx512) ? Boucle::avx512
                                                   : (processeurPeut (Boucle::avx2) ? Boucle::avx2 : Boucle::base));
        boucleChoisie.store (b, std::memory_order_relaxed);
    }
    return b;
}
} // namespace

namespace moteur
{
const char* nomBoucle (Boucle b)
{
    switch (b)
    {
        case Boucle::base: return "base";
        case Boucle::avx2: return "avx2";
        case Boucle::avx512: return "avx512";
    }
    return "?";
}

bool boucleDisponible (Boucle b) { return processeurPeut (b); }

Boucle boucleEnUsage() { return (Boucle) boucleCourante(); }

bool utiliserBoucle (Boucle b)
{
    if (! boucleDisponible (b))
        return false;
    boucleChoisie.store ((int) b, std::memory_order_relaxed);
    return true;
}
} // namespace moteur

void MoteurReverbe::traiterStereo (float* gauche, float* droite, int sampleCount, float* puissanceEntree,
                                   float* puissanceMouillee, float* duckingDb)
{
#if ORVANE_VERSIONS
    switch ((Boucle) boucleCourante())
    {
        case Boucle::avx512:
            Versions::stereoAvx512 (*this, gauche, droite, sampleCount, puissanceEntree, puissanceMouillee, duckingDb);
            return;
        case Boucle::avx2:
            Versions::stereoAvx2 (*this, gauche, droite, sampleCount, puissanceEntree, puissanceMouillee, duckingDb);
            return;
        case Boucle::base: break;
    }
#endif
    Versions::stereoBase (*this, gauche, droite, sampleCount, puissanceEntree, puissanceMouillee, duckingDb);
}

void MoteurReverbe::traiterMono (float* canal, int sampleCount, float* puissanceEntree, float* puissanceMouillee,
                                 float* duckingDb)
{
#if ORVANE_VERSIONS
    switch ((Boucle) boucleCourante())
    {
        case Boucle::avx512:
            Versions::monoAvx512 (*this, canal, nullptr, sampleCount, puissanceEntree, puissanceMouillee, duckingDb);
            return;
        case Boucle::avx2:
            Versions::monoAvx2 (*this, canal, nullptr, sampleCount, puissanceEntree, puissanceMouillee, duckingDb);
            return;
        case Boucle::base: break;
    }
#endif
    Versions::monoBase (*this, canal, nullptr, sampleCount, puissanceEntree, puissanceMouillee, duckingDb);
}
