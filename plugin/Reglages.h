#pragma once

// Snapshot of every setting of one instance, built for each block from the
// parameters and handed to the engine, the tail length, the Auto's render and
// the editor's display. Field names are the parameter identifiers.
struct Reglages
{
    int type = 1;           // 0 Room, 1 Plate, 2 Hall, 3 Vocal
    float duree = 1.8f;     // s
    float predelai = 20.0f; // ms, a synced note value already converted
    float taille = 50.0f;   // %
    float aigus = 9000.0f;  // Hz
    float graves = 200.0f;  // Hz
    float largeur = 100.0f; // %
    float ducking = 0.0f;   // %
    float mix = 25.0f;      // %
    bool toutwet = false;
};
