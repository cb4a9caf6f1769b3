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
// starts a warm-up thread for the images and posts the rest to the message
// thread, so that the first window finds them made.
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
    void run() override;
};

// The background texture, decoded once; invalid if it does not decode (the
// next call tries again).
juce::Image texture();

// The window's background at pw x ph physical pixels for that scale and
// those cards: the process's copy, else built here (and kept, a few sizes at
// most). `construit`, if given, tells whether this call built it.
juce::Image fond (int pw, int ph, float echelle, const std::vector<ReverbeEditor::Carte>& cartes,
                  bool* construit = nullptr);

// Whether the texture, the window's background at scale 1 and (on Linux)
// the font list and juce::Desktop are all made.
bool toutEstPret();
} // namespace velmora::editeur
