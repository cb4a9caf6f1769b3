#pragma once

// The control-rate update, every 32 samples: the smoothed control values,
// the dry/wet and width targets, the geometry and pre-delay changes, the
// input filter and decay filter coefficients, the rotor renormalisation and
// the ducking target. Included by the sample loop only (TraitementSignal.cpp),
// so that each version of the loop holds its own copy of the update, built
// for the same instruction set.

#include "engine/Controles.h"
#include "engine/Decroissance.h"
#include "engine/MoteurReverbe.h"
#include "engine/Outils.h"

#include <algorithm>
#include <cmath>

namespace moteur
{
// Diffusion follows the decay time. The first four all-pass stages rise from
// diffusionCourte of the type's diffusion at debutDiffusionS to all of it
// (diffusionCourte + hausseDiffusion) dureeHausseDiffusionS later; the last
// two start at debutDiffusion2S and reach diffusion2Pleine one second later.
constexpr double debutDiffusionS = 0.2;
constexpr double dureeHausseDiffusionS = 0.3;
constexpr double diffusionCourte = 0.55;
constexpr double hausseDiffusion = 0.45;
constexpr double debutDiffusion2S = 0.4;
constexpr double diffusion2Pleine = 0.6;

// A relative size-scale change below this keeps the lines as they are.
constexpr double ecartEchelleMinimal = 0.005;

// Ducking: the input's recent peak falls chuteCreteDbParS dB a second; the
// reduction starts seuilDuckingDb below that peak and is whole largeurDuckingDb
// nearer to it; input below -plancherDuckingDb dB never ducks, and fades in
// over fonduPlancherDb above it.
constexpr double chuteCreteDbParS = 256;
constexpr double seuilDuckingDb = 24;
constexpr double largeurDuckingDb = 12;
constexpr double plancherDuckingDb = 80;
constexpr double fonduPlancherDb = 10;

inline bool ciblesAtteintes (const double* lisses, const double* cibles)
{
    for (int i = 0; i < controle::nombre; ++i)
        if (! cibleAtteinte (lisses[i], cibles[i]))
            return false;
    return true;
}
} // namespace moteur

inline void MoteurReverbe::calculerDecroissance()
{
    using namespace moteur;
    const double fs = frequence;
    const double T = std::exp (lisses[controle::logDuree]);
    const double mG = lisses[controle::multGraves];
    const double mA = lisses[controle::multAigus];
    const double fA = std::exp (lisses[controle::logAmortissement]);
    // The two shelves' corners: 250 Hz and the type's crossover.
    const double gL = std::tan (std::min (0.45 * fs, 250.0) * pi / fs);
    const double gH = std::tan (std::min (0.45 * fs, fA) * pi / fs);
    const double x = limiter (fonduLignes, 0, 1);
    const double c = std::cos (std::min (0.45 * fs, 1000.0) * 2 * pi / fs);

    for (auto& l : lignes)
    {
        const double len = l.longueur + (l.longueurNouvelle - l.longueur) * x;
        const double e = len * -6.907755278982138; // ln 0.001: -60 dB after the decay time
        // Per-pass gains for the decay time in the mid band (gM) and for the
        // low and high bands' times; A² and B² are the latter two relative to
        // gM, the shelves' gains at DC and at Nyquist.
        const double gM = std::exp (e / (T * fs));
        const double A = std::sqrt (std::exp (e / (T * mG * fs)) / gM);
        const double B = std::sqrt (std::exp (e / (T * mA * fs)) / gM);

        const SectionPremierOrdre graves = etagereGraves (A, gL);
        l.b0Grave = graves.b0;
        l.b1Grave = graves.b1;
        l.a1Grave = graves.a1;

        const SectionPremierOrdre aigus = etagereAigus (B, gH);
        l.b0Aigu = aigus.b0;
        l.b1Aigu = aigus.b1;
        l.a1Aigu = aigus.a1;

        // The line's loss at 1 kHz is exactly gM.
        l.gain =
            gM / (gainSection (l.b0Grave, l.b1Grave, l.a1Grave, c) * gainSection (l.b0Aigu, l.b1Aigu, l.a1Aigu, c));
    }
}

inline void MoteurReverbe::calculerCibles()
{
    using namespace moteur;
    static_assert (sizeof lisses / sizeof lisses[0] == controle::nombre, "one smoothed value per index");
    static_assert (sizeof cibles / sizeof cibles[0] == controle::nombre, "one target per index");
    const ProfilType& row = profilType (reglages.type);
    const double d = reglages.duree;

    cibles[controle::logDuree] = std::log (d);
    cibles[controle::multGraves] = row.multGraves;
    cibles[controle::multAigus] = row.multAigus;
    cibles[controle::logAmortissement] = std::log (row.amortissementHz);
    cibles[controle::profondeurMod] = row.profondeurModMs;
    cibles[controle::diffusion1] = row.diffusion
        * limiter ((d - debutDiffusionS) * hausseDiffusion / dureeHausseDiffusionS + diffusionCourte, diffusionCourte,
                   1);
    cibles[controle::diffusion2] = limiter (d - debutDiffusion2S, 0, 1) * diffusion2Pleine;
    cibles[controle::niveauPrecoces] = row.niveauPrecoces;
    cibles[controle::niveauQueue] = row.niveauQueue;
    cibles[controle::logCoupeBas] = std::log (reglages.graves);
    cibles[controle::logCoupeHaut] = std::log (reglages.aigus);
    // Longer decays than the default are played softer, shorter ones louder.
    cibles[controle::compensation] = std::pow (d / descriptionParametre (parDuree).defaut, -0.35);
}

inline bool MoteurReverbe::lisserControles (bool premier)
{
    using namespace moteur;
    if (premier)
    {
        std::copy (cibles, cibles + controle::nombre, lisses);
    }
    else if (! ciblesAtteintes (lisses, cibles))
    {
        // The decay time and its level compensation glide three times slower.
        for (int i = 0; i < controle::nombre; ++i)
            lisser (lisses[i], cibles[i],
                    (i == controle::logDuree || i == controle::compensation) ? coefLent : coefRapide);
        enMouvement = true;
    }

    const bool actif = premier || enMouvement;
    enMouvement = ! ciblesAtteintes (lisses, cibles);
    return actif;
}

inline void MoteurReverbe::ciblesSortie (bool premier)
{
    using namespace moteur;
    loiMelange (reglages.mix, reglages.toutwet, secCible, mouilleCible);
    largeurCible = reglages.largeur / 100.0;
    profondeurDucking = reglages.ducking / 100.0 * 20;

    if (premier)
    {
        sec = secCible;
        mouille = mouilleCible;
        diffusion1 = lisses[controle::diffusion1];
        diffusion2 = lisses[controle::diffusion2];
        largeurCourante = largeurCible;
    }
}

inline void MoteurReverbe::suivreGeometrie (bool premier)
{
    const double e = echelleTaille (reglages.type, reglages.taille, reglages.duree);
    if (premier)
        calculerLongueurs (reglages.type, e, true);
    else if (fonduLignes >= 1
             && (reglages.type != typeCourant || std::fabs (e / echelleCourante - 1) > moteur::ecartEchelleMinimal))
        calculerLongueurs (reglages.type, e, false);
}

inline void MoteurReverbe::suivrePredelai (bool premier)
{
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
}

inline void MoteurReverbe::nettoyerEtats()
{
    using namespace moteur;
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
}

inline void MoteurReverbe::cibleDucking()
{
    using namespace moteur;
    // Ducking follows the input level relative to its recent peak.
    const double niveau = 10 * std::log10 (enveloppe + 1e-30);
    creteDb = std::max (niveau, creteDb - chuteCreteDbParS / frequence);
    const double k = limiter ((niveau - (creteDb - seuilDuckingDb)) / largeurDuckingDb, 0, 1);
    const double m = limiter ((niveau + plancherDuckingDb) / fonduPlancherDb, 0, 1);
    gainDuckingCible = std::pow (10.0, -(k * m) * profondeurDucking / 20);
}

inline void MoteurReverbe::mettreAJour (bool premier)
{
    using namespace moteur;
    calculerCibles();
    const bool actif = lisserControles (premier);
    ciblesSortie (premier);
    suivreGeometrie (premier);
    suivrePredelai (premier);

    if (actif || enMouvement)
    {
        coefficientsFiltre (coupeBas, std::exp (lisses[controle::logCoupeBas]), frequence);
        coefficientsFiltre (coupeHaut, std::exp (lisses[controle::logCoupeHaut]), frequence);
        profondeurMod = lisses[controle::profondeurMod] / 1000 * frequence;
    }

    if (actif || enMouvement || fonduLignes < 1)
        calculerDecroissance();

    nettoyerEtats();
    cibleDucking();

    premiereMiseAJour = false;
    if (premier)
        gainDucking = gainDuckingCible;
}
