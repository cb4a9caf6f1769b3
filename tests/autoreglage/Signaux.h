#pragma once

// Synthetic test sources: no sample files, every signal is generated.

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>
#include <random>

namespace signaux
{
constexpr double pi = 3.14159265358979323846;

inline juce::AudioBuffer<float> vide (int canaux, double fs, double secondes)
{
    juce::AudioBuffer<float> b (canaux, (int) std::lround (fs * secondes));
    b.clear();
    return b;
}

// Copies channel 0 to the other channels.
inline void dupliquer (juce::AudioBuffer<float>& b)
{
    for (int c = 1; c < b.getNumChannels(); ++c)
        b.copyFrom (c, 0, b, 0, 0, b.getNumSamples());
}

inline juce::AudioBuffer<float> ton (int canaux, double fs, double secondes, double frequence, float amplitude = 0.5f)
{
    auto b = vide (canaux, fs, secondes);
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (0, i, amplitude * (float) std::sin (2 * pi * frequence * i / fs));
    dupliquer (b);
    return b;
}

// Decaying sine bursts, one every `periode` seconds.
inline juce::AudioBuffer<float> salves (int canaux, double fs, double secondes, double periode, double frequence,
                                        double amplitude, double decroissance)
{
    auto b = vide (canaux, fs, secondes);
    const int pas = (int) std::lround (periode * fs);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = (i % pas) / fs;
        b.setSample (0, i, (float) (amplitude * std::exp (-t / decroissance) * std::sin (2 * pi * frequence * t)));
    }
    dupliquer (b);
    return b;
}

// Short 1 kHz hits with a fast decay.
inline juce::AudioBuffer<float> coups (int canaux, double fs, double secondes, double periode)
{
    return salves (canaux, fs, secondes, periode, 1000, 0.8, 0.012);
}

// A low sine kick (55 Hz, 80 ms decay) every half second.
inline juce::AudioBuffer<float> kick (int canaux, double fs, double secondes)
{
    return salves (canaux, fs, secondes, 0.5, 55, 0.9, 0.08);
}

// White noise differenced twice (energy pushed to the top octaves), in short
// bursts every quarter second: closed hi-hats.
inline juce::AudioBuffer<float> charleys (int canaux, double fs, double secondes)
{
    auto b = vide (canaux, fs, secondes);
    std::minstd_rand gen (7);
    std::uniform_real_distribution<double> bruit (-1.0, 1.0);
    const int pas = (int) std::lround (0.25 * fs);
    double x1 = 0, x2 = 0;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double x = bruit (gen);
        const double haut = x - 2 * x1 + x2;
        x2 = x1;
        x1 = x;
        const double t = (i % pas) / fs;
        b.setSample (0, i, (float) (0.2 * std::exp (-t / 0.015) * haut));
    }
    dupliquer (b);
    return b;
}

// A sung-like line: 220 Hz with harmonics and a 5.5 Hz vibrato, notes of
// 400 ms joined by short 15 dB dips (2.5 syllables per second).
inline juce::AudioBuffer<float> voixChantee (int canaux, double fs, double secondes)
{
    auto b = vide (canaux, fs, secondes);
    double phase = 0;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = i / fs;
        const double f = 220.0 * (1.0 + 0.015 * std::sin (2 * pi * 5.5 * t));
        phase += 2 * pi * f / fs;
        const double dansNote = std::fmod (t, 0.4);
        const double enveloppe = dansNote < 0.06 ? 0.18 : 1.0;
        const double s = std::sin (phase) + 0.5 * std::sin (2 * phase) + 0.25 * std::sin (3 * phase);
        b.setSample (0, i, (float) (0.3 * enveloppe * s));
    }
    dupliquer (b);
    return b;
}

// At 120 BPM: kick on the beats, snare on the off-beats,
// hats on every quarter second.
inline juce::AudioBuffer<float> boucleBatterie (int canaux, double fs, double secondes)
{
    auto b = kick (canaux, fs, secondes);
    b.applyGain (0.35f);
    auto h = charleys (1, fs, secondes);
    std::minstd_rand gen (11);
    std::uniform_real_distribution<double> bruit (-1.0, 1.0);
    const int pas = (int) std::lround (0.5 * fs);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double tCaisse = ((i + pas / 2) % pas) / fs;
        const double caisse =
            0.5 * std::exp (-tCaisse / 0.05) * (0.6 * bruit (gen) + 0.4 * std::sin (2 * pi * 200 * tCaisse));
        const double hat = h.getSample (0, i);
        for (int c = 0; c < canaux; ++c)
            b.addSample (c, i, (float) (caisse + hat));
    }
    return b;
}
} // namespace signaux
