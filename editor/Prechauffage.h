#pragma once

#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "editor/ReverbeEditor.h"

// What every editor of the process shares, made once per process (until
// JUCE shuts down) rather than by the first window: the background texture
// decoded and the shaded backgrounds, made by whichever thread needs them
// first (another thread needing one meanwhile waits for it); and on Linux
// JUCE's list of the system's fonts and juce::Desktop. The first processor
// starts a warm-up: two threads, a moment later, make the images and the
// font list, then juce::Desktop is posted to the message thread, so that the
// first window finds them made and a host's call never waits on the message
// thread for them.
namespace velmora::editeur
{
class Prechauffage : private juce::Thread
{
public:
    // The warm-up thread running now, a new one if work remains and none
    // runs, or null when everything is ready. Every holder shares it; the
    // last one to let go stops it after the piece it is making and joins it.
    static std::shared_ptr<Prechauffage> lancer();
    ~Prechauffage() override;

private:
    Prechauffage();
    void run() override; // the images

    // The font list, beside the images: the longest piece, and one that
    // cannot be given up.
    struct Polices : juce::Thread
    {
        Polices();
        void run() override;
    };
    Polices polices;
};

// The background texture, decoded once; invalid if it does not decode (the
// next call tries again).
juce::Image texture();

// The window's background at pw x ph physical pixels for that scale and
// those cards: the process's copy, else built here (and kept, a few sizes at
// most). `construit`, if given, tells whether this call built it.
juce::Image fond (int pw, int ph, float echelle, const std::vector<ReverbeEditor::Carte>& cartes,
                  bool* construit = nullptr);

// Before a window's first use of fonts or of juce::Desktop (on the message
// thread): the font list and juce::Desktop made, here if no other thread is
// making them, else after waiting for it.
void preparerFenetre();

// Whether the texture, the window's background at scale 1 and (on Linux)
// the font list and juce::Desktop are all made.
bool toutEstPret();

// Whether the font list is made.
bool policesPretes();
} // namespace velmora::editeur
