// Restoring a state block, on the thread a host restores it from: the
// processor's own, the largest accepted and the refused kinds. The goal is
// that any block is refused or restored well under a second.
//   reel:                   the block the processor writes (440 bytes)
//   pleinsElements:         1 MiB at most, of as many elements as accepted,
//                           each with as many attributes as accepted
//   texteLong:              one attribute value filling the largest block
//   donneesCdata:           the largest block, of CDATA sections under the root
//   commentaires:           the largest block, of comments
//   imbrications:           subtrees as deep as accepted, as many as accepted
//   tropDElements:          1 MiB of PARAM elements: refused at the first one too many
//   tropDAttributs:         100,000 attributes on the root: refused likewise
//   bloc64Mio:              2.1 million PARAM elements in 64 MiB: refused by size
// Each case reports the process's peak resident memory ("rss_max_Mio"): run
// one case per process (--benchmark_filter) for the case's own peak.

#if ! defined(_WIN32)
#include <sys/resource.h>
#endif

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "plugin/Parametres.h"
#include "plugin/ReverbeProcessor.h"
#include "plugin/TexteEtat.h"

namespace
{
ReverbeProcessor* instance = nullptr; // made in main, with JUCE running

// A block as the processor's XML wrapper writes it.
juce::MemoryBlock bloc (const juce::String& texte)
{
    juce::MemoryOutputStream m;
    m.writeInt (0x21324356);
    m.writeInt ((int) texte.getNumBytesAsUTF8() + 1);
    m << texte;
    m.writeByte (0);
    return m.getMemoryBlock();
}

const juce::String entete = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ORVANE>";
const juce::String fin = "</ORVANE>";

// The root holding `interieur`, then filler of `motif` up to the largest
// block accepted (or up to `taille` bytes).
juce::MemoryBlock remplir (const juce::String& interieur, const juce::String& motif, int taille = tailleEtatMax)
{
    juce::String t = entete + interieur;
    const auto place = taille - 9 - (int) (t.getNumBytesAsUTF8() + fin.getNumBytesAsUTF8());
    if (motif.isNotEmpty() && place > 0)
        t += juce::String::repeatedString (motif, place / motif.length());
    return bloc (t + fin);
}

double rssMaxMio()
{
#if defined(_WIN32)
    return 0.0; // not measured there
#else
    rusage r {};
    getrusage (RUSAGE_SELF, &r);
    return (double) r.ru_maxrss / 1024.0; // kilobytes on Linux
#endif
}

void restaurer (benchmark::State& etat, const juce::MemoryBlock& donnees)
{
    auto& p = *instance;
    juce::MemoryBlock propre;
    p.getStateInformation (propre);
    for (auto _ : etat)
    {
        p.setStateInformation (donnees.getData(), (int) donnees.getSize());
        etat.PauseTiming();
        p.setStateInformation (propre.getData(), (int) propre.getSize());
        etat.ResumeTiming();
    }
    etat.counters["octets"] = (double) donnees.getSize();
    etat.counters["rss_max_Mio"] = rssMaxMio();
}

// One PARAM of each of the processor's ids in turn, so that the tree's
// children are looked up as real ones are.
juce::String element (int n, int attributs)
{
    juce::String e =
        "<PARAM id=\"" + juce::String (idsParametres[(size_t) n % idsParametres.size()]) + "\" value=\"1\"";
    for (int a = 2; a < attributs; ++a)
        e << " a" << a << "=\"" << n << "\"";
    return e + "/>";
}

void reel (benchmark::State& etat)
{
    juce::MemoryBlock m;
    instance->getStateInformation (m);
    restaurer (etat, m);
}

void pleinsElements (benchmark::State& etat)
{
    // Each element's values are as long as the largest block allows.
    // (Built in streams: a juce::String would copy itself at each append.)
    juce::MemoryOutputStream interieur;
    for (int n = 0; n < elementsEtatMax - 1; ++n)
        interieur << element (n, attributsElementMax);
    const auto place =
        tailleEtatMax - 9 - (int) (entete.getNumBytesAsUTF8() + interieur.getDataSize() + fin.getNumBytesAsUTF8());
    const auto parValeur = place / ((elementsEtatMax - 1) * (attributsElementMax - 2));
    juce::MemoryOutputStream longs;
    for (int n = 0; n < elementsEtatMax - 1; ++n)
        longs << element (n, attributsElementMax)
                     .replace ("=\"" + juce::String (n) + "\"",
                               "=\"" + juce::String (n) + juce::String::repeatedString ("7", parValeur) + "\"");
    restaurer (etat, bloc (entete + longs.toString() + fin));
}

void texteLong (benchmark::State& etat)
{
    const auto m = remplir ("<PARAM id=\"mix\" value=\"", "9", tailleEtatMax - 3); // then "/>
    auto t = juce::String::fromUTF8 (static_cast<const char*> (m.getData()) + 8, (int) m.getSize() - 9);
    restaurer (etat, bloc (t.replace (fin, "\"/>" + fin)));
}

void donneesCdata (benchmark::State& etat) { restaurer (etat, remplir (element (0, 2), "<![CDATA[x]]>")); }

void commentaires (benchmark::State& etat) { restaurer (etat, remplir (element (0, 2), "<!-- x -->")); }

void imbrications (benchmark::State& etat)
{
    const auto profondeur = profondeurEtatMax - 1;
    const auto sousArbre =
        juce::String::repeatedString ("<x a=\"1\">", profondeur) + juce::String::repeatedString ("</x>", profondeur);
    restaurer (etat,
               bloc (entete + juce::String::repeatedString (sousArbre, (elementsEtatMax - 1) / profondeur) + fin));
}

void tropDElements (benchmark::State& etat) { restaurer (etat, remplir ({}, element (0, 2))); }

void tropDAttributs (benchmark::State& etat)
{
    juce::MemoryOutputStream racine;
    racine << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ORVANE";
    for (int a = 0; a < 100000; ++a)
        racine << " a" << a << "=\"1\"";
    restaurer (etat, bloc (racine.toString() + ">" + element (0, 2) + fin));
}

void bloc64Mio (benchmark::State& etat) { restaurer (etat, remplir ({}, element (0, 2), 64 << 20)); }
} // namespace

BENCHMARK (reel)->Unit (benchmark::kMillisecond);
BENCHMARK (pleinsElements)->Unit (benchmark::kMillisecond);
BENCHMARK (texteLong)->Unit (benchmark::kMillisecond);
BENCHMARK (donneesCdata)->Unit (benchmark::kMillisecond);
BENCHMARK (commentaires)->Unit (benchmark::kMillisecond);
BENCHMARK (imbrications)->Unit (benchmark::kMillisecond);
BENCHMARK (tropDElements)->Unit (benchmark::kMillisecond);
BENCHMARK (tropDAttributs)->Unit (benchmark::kMillisecond);
BENCHMARK (bloc64Mio)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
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
