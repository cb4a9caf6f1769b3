#pragma once

#include "plugin/TableParametres.h"

// Snapshot of every setting of one instance, built for each block from the
// parameters and handed to the engine, the tail length, the Auto's render and
// the editor's display. Field names are the parameter identifiers; each
// starts at its parameter's default.
struct Reglages
{
    int type = (int) descriptionParametre (parType).defaut;             // 0 Room, 1 Plate, 2 Hall, 3 Vocal
    float duree = (float) descriptionParametre (parDuree).defaut;       // s
    float predelai = (float) descriptionParametre (parPredelai).defaut; // ms, a synced note value already converted
    float taille = (float) descriptionParametre (parTaille).defaut;     // %
    float aigus = (float) descriptionParametre (parAigus).defaut;       // Hz
    float graves = (float) descriptionParametre (parGraves).defaut;     // Hz
    float largeur = (float) descriptionParametre (parLargeur).defaut;   // %
    float ducking = (float) descriptionParametre (parDucking).defaut;   // %
    float mix = (float) descriptionParametre (parMix).defaut;           // %
    bool toutwet = descriptionParametre (parToutwet).defaut != 0;
};
