// Opening the editor: from createEditor to the end of the first paint of the
// whole window, on the message thread, as a host opens the plug-in's window.
// The goal is well under 100 ms per opening, so that the host never stalls.
//   premiereOuverture: the first window of the process (fonts found, the
//                      background texture decoded and shaded);
//   ouverture:         every later window.

#include <cstdlib>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/ReverbeProcessor.h"

namespace
{
ReverbeProcessor* instance = nullptr; // made in main, with JUCE running

ReverbeProcessor& processeur()
{
    return *instance;
}

// One opening: the editor built, its first tick, its whole window painted,
// then closed as a host closes it.
void ouvrirPeindreFermer (ReverbeProcessor& p, juce::Image& ecran)
{
    std::unique_ptr<juce::AudioProcessorEditor> e (p.createEditorIfNeeded());
    juce::Graphics g (ecran);
    e->paintEntireComponent (g, true);
    p.editorBeingDeleted (e.get());
    e.reset();
}

void premiereOuverture (benchmark::State& etat)
{
    auto& p = processeur();
    juce::Image ecran (juce::Image::RGB, 1000, 716, false);
    for (auto _ : etat)
        ouvrirPeindreFermer (p, ecran);
}

void ouverture (benchmark::State& etat)
{
    auto& p = processeur();
    juce::Image ecran (juce::Image::RGB, 1000, 716, false);
    ouvrirPeindreFermer (p, ecran);
    for (auto _ : etat)
        ouvrirPeindreFermer (p, ecran);
}
} // namespace

BENCHMARK (premiereOuverture)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (ouverture)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
   #if ! JUCE_WINDOWS
    if (std::getenv ("DISPLAY") == nullptr)
        setenv ("DISPLAY", ":-1", 0); // offscreen: the window is painted into an image
   #endif
    juce::ScopedJuceInitialiser_GUI juce;
    auto p = std::make_unique<ReverbeProcessor>();
    instance = p.get();

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    instance = nullptr;
    p.reset();
    return 0;
}
