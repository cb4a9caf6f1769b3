/*
 * Runs a thread that wakes every 300 ms and takes the processor's accumulated meter values,
 * resetting each to zero: peak, summed input, reverb and ducking, and sample count. It sends one
 * "mesures" message only when the member is connected and input was heard within the last second.
 * Each exchange closes one interval and starts the next.
 */
#include <cmath>

#include "plugin/ReverbeProcessor.h"

namespace
{
constexpr int periode = 300;          // ms between two passes
constexpr double signalRecent = 1000; // ms: input heard within this
constexpr double plancher = -150.0;   // dB, every level

// Mean power becomes 10·log10, so 0.01 gives -20 dB. A mean at or below 1e-15 gives the -150 dB
// floor, so log10 of zero is never taken.
double puissanceDb (double moyenne) { return moyenne > 1e-15 ? 10.0 * std::log10 (moyenne) : plancher; }
} // namespace

ReverbeProcessor::FilMesures::FilMesures (ReverbeProcessor& proprietaire)
    : juce::Thread ("Orvane mesures"), processeur (proprietaire)
{
}

juce::var ReverbeProcessor::FilMesures::messageMesures (float crete, double sommeEntree, double sommeReverbe,
                                                        double sommeDucking, std::int64_t n, double tempo)
{
    // The peak is an amplitude, so it uses 20·log10: 0.5 gives about -6.02 dB, floored at -150.
    const auto entree = crete > 0.0f ? std::max (20.0f * std::log10 (crete), (float) plancher) : (float) plancher;
    const auto nombre = (double) n;

    return velmora::reseau::creerObjet ({ { "type", "mesures" },
                                          { "entree", (double) entree },
                                          { "sec", puissanceDb (sommeEntree / nombre) },
                                          { "reverbe", puissanceDb (sommeReverbe / nombre) },
                                          { "ducking", sommeDucking / nombre },
                                          { "tempo", tempo } });
}

void ReverbeProcessor::FilMesures::run()
{
    auto& p = processeur;

    while (! threadShouldExit())
    {
        wait (periode);

        const auto maintenant = juce::Time::getMillisecondCounterHiRes();
        // Counters are reset on every pass, even when nothing is sent, so a later message never
        // mixes in samples from a silent or disconnected spell.
        const auto creteLue = p.crete.exchange (0.0f);
        const auto entree = p.sommeEntree.exchange (0.0);
        const auto reverbe = p.sommeReverbe.exchange (0.0);
        const auto ducking = p.sommeDucking.exchange (0.0);
        const auto n = p.nombreEchantillons.exchange (0);

        // The n > 0 test also keeps messageMesures from dividing by zero.
        if (p.membre.connecte && maintenant - p.dernierSignalMs.load() < signalRecent && n > 0)
            p.membre.envoyer (messageMesures (creteLue, entree, reverbe, ducking, n, p.tempo.load()));
    }
}
