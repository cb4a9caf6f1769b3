/*
 * Builds the test signals in code. phraseDemo clears a stereo buffer, mixes in a 16-step drum
 * pattern, then a vowel melody made of sawtooth notes passed through three formant filters, and
 * scales the result so its peak is 0.5. The noise uses a fixed seed, so every call with the same
 * rate gives the same samples. impulsion returns one click per channel followed by silence.
 */
#include "tools/hote/Signaux.h"

#include <cmath>

namespace hote
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// A resonant band-pass (two-pole) used to shape the vowel's formants.
struct Formant
{
    double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
    Formant (double f, double largeur, double fs, double g)
    {
        // The pole radius r sets the bandwidth: f=750, largeur=90, fs=44100 gives r≈0.9936. The
        // factor (1-r) on the gain tempers the peak, which grows as r nears 1.
        const double r = std::exp (-pi * largeur / fs);
        a1 = 2 * r * std::cos (2 * pi * f / fs);
        a2 = -r * r;
        gain = g * (1 - r);
    }
    double operator() (double x)
    {
        // Two-pole recursion y[n] = gain·x + a1·y[n-1] + a2·y[n-2]; y1 and y2 carry state between
        // calls, so each note needs its own filters.
        const double y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

void ajouterBatterie (juce::AudioBuffer<float>& a, double fs, double battement, juce::Random& bruit)
{
    // Sixteen eighths of half a beat make two 4/4 bars. Kicks fall on steps 0, 4, 8, 12 and 10,
    // snares on 2, 6, 10 and 14. Each hit rings up to 0.4 s, cut at the buffer's end.
    const auto croche = battement / 2;
    for (int pas = 0; pas < 16; ++pas)
    {
        const auto debut = (int) (pas * croche * fs);
        const bool grosse = pas % 4 == 0 || pas == 10;
        const bool caisse = pas % 4 == 2;

        double phase = 0;
        double passeHaut = 0, precedent = 0;
        for (int i = 0; i < (int) (0.4 * fs) && debut + i < a.getNumSamples(); ++i)
        {
            const double t = i / fs;
            double g = 0, d = 0;
            if (grosse)
            {
                // The kick's pitch glides from 140 Hz down toward 50 Hz; summing per-sample
                // increments keeps the phase continuous.
                phase += 2 * pi * (50 + 90 * std::exp (-t * 30)) / fs;
                const double k = 0.7 * std::sin (phase) * std::exp (-t * 9);
                g += k;
                d += k;
            }
            if (caisse)
            {
                const double s =
                    (0.35 * (bruit.nextDouble() * 2 - 1) + 0.25 * std::sin (2 * pi * 185 * t)) * std::exp (-t * 18);
                g += s * 0.9;
                d += s;
            }
            if (t < 0.06) // hi-hat on every eighth: high-passed noise
            {
                const double n = bruit.nextDouble() * 2 - 1;
                passeHaut = 0.6 * (passeHaut + n - precedent);
                precedent = n;
                const double h = 0.12 * passeHaut * std::exp (-t * 70);
                g += h * 0.7;
                d += h;
            }
            a.addSample (0, debut + i, (float) g);
            a.addSample (1, debut + i, (float) d);
        }
    }
}

void ajouterVoix (juce::AudioBuffer<float>& a, double fs, double battement)
{
    // Notes (MIDI number, start and length in beats) on an "ah" vowel.
    const struct
    {
        int note;
        double debut, duree;
    } notes[] = {
        { 64, 0.0, 1.5 }, { 67, 1.5, 0.5 }, { 69, 2.0, 1.0 }, { 67, 3.0, 1.0 },
        { 64, 4.0, 1.0 }, { 62, 5.0, 1.0 }, { 60, 6.0, 2.0 },
    };
    for (const auto& n : notes)
    {
        Formant f1 (750, 90, fs, 1.0), f2 (1150, 110, fs, 0.5), f3 (2600, 160, fs, 0.25);
        // Equal temperament from A4 = 69: note 64 gives 440·2^(-5/12) ≈ 329.6 Hz.
        const double frequence = 440 * std::pow (2.0, (n.note - 69) / 12.0);
        const auto debut = (int) (n.debut * battement * fs);
        const auto longueur = (int) (n.duree * battement * fs);
        double phase = 0;
        for (int i = 0; i < longueur && debut + i < a.getNumSamples(); ++i)
        {
            const double t = i / fs;
            const double vibrato = 1 + 0.006 * std::sin (2 * pi * 5.5 * t) * std::min (1.0, t * 2);
            phase += frequence * vibrato / fs;
            phase -= std::floor (phase);
            const double source = 2 * phase - 1; // sawtooth: a glottal-like buzz
            // 40 ms fade-in and 80 ms fade-out keep note edges from clicking.
            const double enveloppe = std::min (1.0, t / 0.04) * std::min (1.0, (longueur - i) / (0.08 * fs));
            const double v = (f1 (source) + f2 (source) + f3 (source)) * enveloppe * 0.9;
            a.addSample (0, debut + i, (float) (v * 0.9));
            a.addSample (1, debut + i, (float) (v * 1.1));
        }
    }
}
} // namespace

juce::AudioBuffer<float> phraseDemo (double fs)
{
    const double battement = 60.0 / 100.0;
    // Eight beats of 0.6 s plus 0.5 s of tail: 5.3 s, or 233730 samples at 44100 Hz.
    juce::AudioBuffer<float> a (2, (int) ((8 * battement + 0.5) * fs));
    a.clear();
    juce::Random bruit (1234);
    ajouterBatterie (a, fs, battement, bruit);
    ajouterVoix (a, fs, battement);

    // Leave headroom for the reverb: peak at -6 dBFS.
    const auto crete = a.getMagnitude (0, a.getNumSamples());
    // A silent buffer would divide by zero, so it is left unscaled.
    if (crete > 0)
        a.applyGain (0.5f / crete);
    return a;
}

juce::AudioBuffer<float> impulsion (double fs, int canaux, double secondes)
{
    // At 44100 Hz and 0.25 s: 11026 samples, the click plus 0.25 s of silence.
    juce::AudioBuffer<float> a (canaux, 1 + (int) (secondes * fs));
    a.clear();
    for (int c = 0; c < canaux; ++c)
        a.setSample (c, 0, 0.5f);
    return a;
}
} // namespace hote
