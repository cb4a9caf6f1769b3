#pragma once

#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "editor/ReverbeEditor.h"

// What every editor of the process shares, made once per process (until
// JUCE shuts down) rather than by the first window on the message thread:
// JUCE's list of the system's fonts, the background texture decoded, and the
// shaded backgrounds. Each piece is made by whichever thread needs it first;
// a thread that needs it while another makes it waits for that one. A
// processor starts a warm-up thread that makes them all before the first
// window opens, so that the window only waits for what is not ready yet.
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

// Returns once JUCE's font list exists (made here if nobody is making it).
// Every thread that may draw or measure text calls it first: the list is
// not built safely by two threads at once.
void assurerPolices();

// The background texture, decoded once; invalid if it does not decode (the
// next call tries again).
juce::Image texture();

// The window's background at pw x ph physical pixels for that scale and
// those cards: the process's copy, else built here (and kept, a few sizes at
// most). `construit`, if given, tells whether this call built it.
juce::Image fond (int pw, int ph, float echelle, const std::vector<ReverbeEditor::Carte>& cartes,
                  bool* construit = nullptr);

// Whether the fonts, the texture and the window's background at scale 1 are
// all ready.
bool toutEstPret();
} // namespace velmora::editeur
