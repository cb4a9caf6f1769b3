#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace hote
{
// A short stereo phrase made here (no samples): two bars of kick, snare and
// hi-hat at 100 BPM under a sung vowel line, then silence for the tail.
juce::AudioBuffer<float> phraseDemo (double frequence);

// One sample at 0.5 followed by `secondes` of silence.
juce::AudioBuffer<float> impulsion (double frequence, int canaux, double secondes);
} // namespace hote
