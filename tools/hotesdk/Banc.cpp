/*
 * Drives one plug-in instance's process calls over buffers shaped by FormeTampons and measures
 * what comes back. The constructor sizes every channel to the capacity plus a guard zone filled
 * with the marker value. It also builds the pointer arrays, null or shared in place as asked, and
 * wires them, the change queues and a playing 120 BPM 4/4 context into one ProcessData. Each bloc
 * call writes a tone, resets the outputs to the marker, runs process, then hashes, checks and
 * optionally records the outputs. rapport prints the per-channel totals.
 */
#include "Banc.h"

#include "tools/hote/Comptage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hotesdk
{
namespace
{
// Written before each block where the plug-in should write, and all along the
// guard zone past each buffer's capacity: a value no processing produces.
constexpr float temoin = -12345.0f;
// These are the samples past the capacity in every buffer, which no block may touch; bloc counts
// any that lose the marker as overflows.
constexpr int garde = 256;
constexpr double pi = 3.14159265358979323846;

bool dans (const std::vector<int>& liste, int k) { return std::find (liste.begin(), liste.end(), k) != liste.end(); }
} // namespace

Banc::Banc (Instance& i, Gestionnaire& g, const FormeTampons& f, double fr)
    : instance (i), gestionnaire (g), forme (f), frequence (fr)
{
    const auto taille = (size_t) forme.capacite + garde;
    entrees.assign ((size_t) forme.canauxEntree, std::vector<float> (taille, temoin));
    sorties.assign ((size_t) forme.canauxSortie, std::vector<float> (taille, temoin));
    for (int k = 0; k < forme.canauxEntree; ++k)
        pointeursEntree.push_back (dans (forme.nulsEntree, k) ? nullptr : entrees[(size_t) k].data());
    for (int k = 0; k < forme.canauxSortie; ++k)
    {
        auto* p = dans (forme.nulsSortie, k) ? nullptr : sorties[(size_t) k].data();
        // In place, output k takes input k's pointer, so the plug-in reads and writes the same
        // memory; a channel asked to be null stays null.
        if (forme.enPlace && k < forme.canauxEntree && p != nullptr)
            p = pointeursEntree[(size_t) k];
        pointeursSortie.push_back (p);
    }
    busEntree.numChannels = forme.canauxEntree;
    busEntree.channelBuffers32 = pointeursEntree.data();
    busSortie.numChannels = forme.canauxSortie;
    busSortie.channelBuffers32 = pointeursSortie.data();

    contexte.sampleRate = frequence;
    contexte.tempo = 120.0;
    contexte.timeSigNumerator = contexte.timeSigDenominator = 4;
    contexte.state =
        Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid;

    donnees.processMode = Vst::kRealtime;
    donnees.symbolicSampleSize = Vst::kSample32;
    donnees.numInputs = 1;
    donnees.numOutputs = 1;
    donnees.inputs = &busEntree;
    donnees.outputs = &busSortie;
    donnees.inputParameterChanges = &changementsEntree;
    donnees.outputParameterChanges = &changementsSortie;
    donnees.processContext = &contexte;

    crete.assign ((size_t) forme.canauxSortie, 0.0);
    carres.assign ((size_t) forme.canauxSortie, 0.0);
    nonFinis.assign ((size_t) forme.canauxSortie, 0);
    intacts.assign ((size_t) forme.canauxSortie, 0);
    // Each channel's hash starts from the FNV-1a offset basis and runs across every block, so the
    // printed value covers the whole run.
    empreintes.assign ((size_t) forme.canauxSortie, 2166136261u);
}

Banc::~Banc()
{
    if (fichier != nullptr)
        std::fclose (fichier);
}

bool Banc::enregistrer (const std::string& chemin)
{
    fichier = std::fopen (chemin.c_str(), "wb");
    // This holds one block of interleaved frames, at least one channel wide, and is reused for
    // every write.
    entrelace.resize ((size_t) forme.capacite * (size_t) std::max (1, forme.canauxSortie));
    return fichier != nullptr;
}

tresult Banc::bloc (int n)
{
    // Blocks longer than the capacity are cut down to it, so no block reaches the guard zone. The
    // tone below takes its phase from the running sample count, so it carries on unbroken across
    // blocks of any length.
    n = std::min (n, forme.capacite);
    // A tone per input channel (220 Hz, 330 Hz, ...) at half scale.
    for (int k = 0; k < forme.canauxEntree; ++k)
        if (auto* p = pointeursEntree[(size_t) k])
            for (int s = 0; s < n; ++s)
                p[s] = 0.5f * (float) std::sin (2.0 * pi * 110.0 * (k + 2) * (double) (echantillons + s) / frequence);
    // Outputs are reset to the marker before each call, so a sample the plug-in leaves alone
    // counts as intact. In-place channels are skipped because they hold the tone just written.
    for (int k = 0; k < forme.canauxSortie; ++k)
        if (auto* p = pointeursSortie[(size_t) k]; p != nullptr && ! (forme.enPlace && k < forme.canauxEntree))
            std::fill (p, p + n, temoin);

    // Changes the host has pending go into the input queue before the call, and the previous
    // block's output changes are cleared so that only this call's remain.
    gestionnaire.prendreChangements (changementsEntree);
    changementsSortie.vider();
    donnees.numSamples = n;
    contexte.projectTimeSamples = echantillons;
    tresult resultat;
    // The first block runs uncounted, which leaves out whatever the plug-in does on its first
    // call; each later block adds the counter differences measured around its call.
    if (blocs == 0)
        resultat = instance.processeur->process (donnees);
    else
    {
        const auto avant = hote::lireComptes();
        {
            hote::CompteurFil compteur;
            resultat = instance.processeur->process (donnees);
        }
        const auto apres = hote::lireComptes();
        allocations += apres.allocations - avant.allocations;
        liberations += apres.liberations - avant.liberations;
        verrous += apres.verrous - avant.verrous;
    }
    // The plug-in's output changes go back to the manager after every block, whether the call
    // succeeded or not.
    gestionnaire.recevoirSorties (changementsSortie);
    ++blocs;
    if (resultat != kResultOk)
        ++echecs;

    for (int k = 0; k < forme.canauxSortie; ++k)
    {
        const auto* p = pointeursSortie[(size_t) k];
        if (p == nullptr)
            continue;
        for (int s = 0; s < n; ++s)
        {
            // FNV-1a of the samples' bits: equal channels, equal runs.
            uint32 bits;
            std::memcpy (&bits, p + s, sizeof bits);
            for (int octet = 0; octet < 4; ++octet)
                empreintes[(size_t) k] = (empreintes[(size_t) k] ^ ((bits >> (8 * octet)) & 0xFF)) * 16777619u;
            // Marker samples count as intact and non-finite ones are counted apart; only the rest
            // feed the peak and the sum of squares, so neither value can become NaN.
            if (p[s] == temoin)
                ++intacts[(size_t) k];
            else if (! std::isfinite (p[s]))
                ++nonFinis[(size_t) k];
            else
            {
                crete[(size_t) k] = std::max (crete[(size_t) k], (double) std::fabs (p[s]));
                carres[(size_t) k] += (double) p[s] * p[s];
            }
        }
    }
    // Nothing may be written past what the host passed, in any buffer.
    for (auto* tampons : { &entrees, &sorties })
        for (const auto& t : *tampons)
            debordements +=
                (long) std::count_if (t.begin() + forme.capacite, t.end(), [] (float v) { return v != temoin; });

    if (fichier != nullptr)
    {
        const auto c = (size_t) forme.canauxSortie;
        for (int s = 0; s < n; ++s)
            for (size_t k = 0; k < c; ++k)
                entrelace[(size_t) s * c + k] = pointeursSortie[k] != nullptr ? pointeursSortie[k][s] : 0.0f;
        std::fwrite (entrelace.data(), sizeof (float), (size_t) n * c, fichier);
    }
    echantillons += n;
    return resultat;
}

void Banc::rapport() const
{
    for (int k = 0; k < forme.canauxSortie; ++k)
    {
        if (pointeursSortie[(size_t) k] == nullptr)
        {
            std::printf ("sortie %d nul\n", k);
            continue;
        }
        // The RMS divides by the samples actually written. The floor of one keeps a channel that
        // wrote nothing from dividing by zero: 1024 samples with all 1024 intact give an rms of 0.
        const auto ecrits = std::max<long> (1, echantillons - intacts[(size_t) k] - nonFinis[(size_t) k]);
        std::printf ("sortie %d crete=%.6f rms=%.6f nonfinis=%ld intacts=%ld empreinte=%08x\n", k, crete[(size_t) k],
                     std::sqrt (carres[(size_t) k] / (double) ecrits), nonFinis[(size_t) k], intacts[(size_t) k],
                     (unsigned) empreintes[(size_t) k]);
    }
    std::printf ("blocs=%d echantillons=%ld echecs=%d debordements=%ld\n", blocs, echantillons, echecs, debordements);
    // Heap and lock counts are printed only when this build can count them.
    if (hote::comptageDisponible())
        std::printf ("allocations=%lld liberations=%lld verrous=%lld\n", allocations, liberations, verrous);
    std::fflush (stdout);
}
} // namespace hotesdk
