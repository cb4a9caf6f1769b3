#include "engine/MoteurReverbe.h"

void MoteurReverbe::preparer (double, int, int) {}
void MoteurReverbe::reinitialiser() {}
void MoteurReverbe::traiter (float* const*, int, int, const Reglages&, float*, float*, float*) {}
