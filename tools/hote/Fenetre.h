#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

namespace hote
{
// What happens in the window at a time (seconds after it opened): a left
// click at a point of the screen, a screenshot of the whole screen, or a wait
// until a point of the screen shows the accent blue (or stops showing it),
// so that a screenshot shows a state whatever the machine's speed. Events
// run in time order, those of the same time in the order given; a wait
// holds back the events after it.
struct Evenement
{
    enum Sorte
    {
        clic,
        capture,
        attenteBleu,
        attenteAutre
    };
    double temps = 0.0;
    Sorte sorte = clic;
    int x = 0, y = 0;   // click or watched position on the screen
    juce::File fichier; // screenshot (xwd format; PNG or JPEG on Windows)
};

// How long a wait may last before its event fails.
constexpr int attenteMaxMs = 60000;

// A left click at (x, y) of the screen: the pointer moved there, a press and
// a release sent to the deepest window there (the plug-in's own child window).
// False without a display.
bool cliquer (int x, int y);

// The plug-in's editor in a top-level window at (0, 0) of the display,
// shown; null when the plug-in has none.
std::unique_ptr<juce::AudioProcessorEditor> ouvrirFenetre (juce::AudioPluginInstance& instance);

// Opens the plug-in's editor in a top-level window at (0, 0) of the display
// and plays the demo phrase through the plug-in in real time from an audio
// thread for `secondes`, performing the events on the way (clicks go to the
// plug-in's own window as X events, or through the system's input queue on
// Windows; screenshots are taken while the audio plays, with xwd, or through
// GDI as PNG or JPEG on Windows). Needs a display. Returns 0 when every event succeeded.
int montrerEditeur (const juce::File& bundle, double secondes, std::vector<Evenement> evenements);

// Times, in milliseconds, what a host waits for: making the first instance
// of the process, and after `attente` seconds of its message loop, opening
// the editor up to the moment its window shows on the screen (most of the
// points sampled across it changed). Prints "creation <ms>" and
// "fenetre <ms>". Needs a display; Linux only.
int mesurerOuverture (const juce::File& bundle, double attente);
} // namespace hote
