#pragma once

#include <juce_core/juce_core.h>

namespace hote
{
// Opens the plug-in's editor in a top-level window at (0, 0) of the display,
// plays the demo phrase through the plug-in in real time from an audio thread
// for `secondes`, then, when `capture` is not empty, saves the whole screen
// with xwd into that file while the audio still plays. Needs a display.
int montrerEditeur (const juce::File& bundle, double secondes, const juce::File& capture);
} // namespace hote
