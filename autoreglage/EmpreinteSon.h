#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace velmora::autoreglage
{
// Seven numbers that describe a captured sound: how its energy splits between
// three bands, how sustained it is, how sharp its peaks are, whether the low
// band moves with the rest, and how many attacks per second it has. The
// default values are those of a sound too short or too quiet to measure.
struct EmpreinteSon
{
    double grave = 0.0;              // share of band energy below 150 Hz
    double medium = 0.0;             // share between 150 Hz and 5 kHz
    double aigu = 0.0;               // share above 5 kHz
    double tenue = 1.0;              // share of active frames within 10 dB of the running maximum
    double attaque = 0.0;            // median peak prominence, dB
    double simultaneite = 1.0;       // share of mid+high energy while the low band is near its maximum
    double attaquesParSeconde = 0.0; // onsets per second of active sound
};

// One second-order section, transposed direct form II; a default one passes through.
struct FiltreBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
};

// Butterworth (Q = 1/sqrt 2) low- or high-pass; the frequency is kept below 0.45 x fs.
FiltreBiquad concevoirFiltre (double frequence, double frequenceEchantillonnage, bool passeHaut);
double filtrer (FiltreBiquad& f, double x);

// Mean power per sample and channel over the current and three previous frames, in dB.
std::vector<double> niveauxDb (const std::vector<double>& energies, int echantillonsParTrame, int canaux);
// Largest of the current and the previous 99 values (0.5 s of 5 ms frames).
std::vector<double> maximumGlissant (const std::vector<double>& valeurs);
// Upper middle value; 0 for an empty list.
double mediane (std::vector<double> valeurs);
// Prominences of the level peaks that reach within 30 dB of the top level;
// a plateau of equal levels counts once, at its first frame.
std::vector<double> prominencesPics (const std::vector<double>& niveaux, double niveauMax);

EmpreinteSon mesurerSon (const juce::AudioBuffer<float>& audio, double frequenceEchantillonnage);
} // namespace velmora::autoreglage
