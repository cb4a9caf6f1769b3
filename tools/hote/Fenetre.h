#pragma once

#include <vector>

#include <juce_core/juce_core.h>

namespace hote
{
// What happens in the window at a time (seconds after it opened): a left
// click at a point of the screen, or a screenshot of the whole screen.
struct Evenement
{
    double temps = 0.0;
    bool capture = false;       // else a click
    int x = 0, y = 0;           // click position on the screen
    juce::File fichier;         // screenshot (xwd format)
};

// A left click at (x, y) of the screen: the pointer moved there, a press and
// a release sent to the deepest window there (the plug-in's own child window).
// False without a display.
bool cliquer (int x, int y);

// Opens the plug-in's editor in a top-level window at (0, 0) of the display
// and plays the demo phrase through the plug-in in real time from an audio
// thread for `secondes`, performing the events on the way (clicks go to the
// plug-in's own window as X events; screenshots are taken with xwd while the
// audio plays). Needs a display. Returns 0 when every event succeeded.
int montrerEditeur (const juce::File& bundle, double secondes, std::vector<Evenement> evenements);
} // namespace hote
