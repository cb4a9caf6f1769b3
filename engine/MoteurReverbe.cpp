#include "engine/MoteurReverbe.h"

#include <cmath>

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

const ProfilType& profilType (int type) { return profilsTypes[type < 0 ? 0 : (type > 3 ? 3 : type)]; }
const char* nomType (int type) { return profilType (type).nom; }
double echelleTaille (int, double, double) { return 1; }
std::array<double, 16> longueursLignes (int, double) { return {}; }
ListeReflexions reflexionsPrecoces (int, double, int) { ListeReflexions l; l.ajouter (0, 1); return l; }
double dureeQueue (const Reglages&) { return 2.18; }

MoteurReverbe::MoteurReverbe() = default;
MoteurReverbe::~MoteurReverbe() = default;
void MoteurReverbe::preparer (double, int, int) {}
void MoteurReverbe::reinitialiser() {}
void MoteurReverbe::traiter (float* const*, int, int, const Reglages&, float*, float*, float*) {}
void MoteurReverbe::definirLissage (double T) { tempsLissage = T > 0 ? T : 0; }
void MoteurReverbe::loiMelange (double, bool, double& s, double& m) { s = 1; m = 0; }
