// Opening the editor: from createEditor to the end of the first paint of the
// whole window, on the message thread, as a host opens the plug-in's window.
// The goal is well under 100 ms per opening, so that the host never stalls.
//   premiereOuverture: the first window of the process;
//   ouverture:         every later window.
//
// By default the first window opens as a host opens it: the plug-in was
// loaded a moment before, so its warm-up thread has finished and the work it
// posted to the message thread is done (in the VST3 module on Linux, by
// JUCE's own plug-in message thread; here by this thread, before the
// timing). With --sans_attente the window opens right after the processor is
// made, and waits for (or does) what is not done yet.

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Prechauffage.h"
#include "plugin/ReverbeProcessor.h"

namespace juce
{
// JUCE's own loop step (juce_events).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
ReverbeProcessor* instance = nullptr; // made in main, with JUCE running

ReverbeProcessor& processeur() { return *instance; }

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

// The moment between loading the plug-in and opening its window: the
// messages waiting are handled and the warm-up finishes (30 s at most).
void attendreCommeUnHote()
{
    const auto fin = juce::Time::getMillisecondCounter() + 30000;
    while (! velmora::editeur::toutEstPret() && juce::Time::getMillisecondCounter() < fin)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
}
} // namespace

BENCHMARK (premiereOuverture)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (ouverture)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    bool sansAttente = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--sans_attente") == 0)
        {
            sansAttente = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }

#if ! JUCE_WINDOWS
    if (std::getenv ("DISPLAY") == nullptr)
        setenv ("DISPLAY", ":-1", 0); // offscreen: the window is painted into an image
#endif
#if defined(__linux__)
    // A host that shows windows has the X libraries loaded, and so has the
    // VST3 module's JUCE from its start. Offscreen, JUCE finds no X server
    // and unloads them again after each try: held here, they stay loaded
    // as in a host.
    for (const char* nom : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrandr.so.2" })
        dlopen (nom, RTLD_LAZY | RTLD_LOCAL);
#endif
    juce::ScopedJuceInitialiser_GUI juce;
    auto p = std::make_unique<ReverbeProcessor>();
    instance = p.get();
    if (! sansAttente)
        attendreCommeUnHote();

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    instance = nullptr;
    p.reset();
    return 0;
}
