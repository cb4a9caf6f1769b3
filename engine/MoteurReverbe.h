#pragma once

#include "plugin/Reglages.h"

// Reverberation engine (placeholder until the engine lands).
class MoteurReverbe
{
public:
    void preparer (double sampleRate, int blockSize, int channelCount);
    void reinitialiser();
    void traiter (float* const* canaux, int channelCount, int sampleCount, const Reglages& r,
                  float* puissanceEntree, float* puissanceMouillee, float* duckingDb);
};
