/*
 * Drives the automatic setting as a state machine stepped by a 100 ms timer. A click starts
 * listening, and the audio thread then appends blocks that are not nearly silent into a
 * preallocated capture. The timer ends listening once the capture is full or the wait limit has
 * passed, copies the capture under verrouAuto and starts a worker that runs the analyse callback;
 * when the worker raises resultatPret, the timer joins it, records the current values and applies
 * the result. ecrits and enregistre pass capture progress between threads with acquire/release
 * ordering, and verrouAuto guards the capture's reconfiguration and the status text.
 */
#include "autoreglage/Auto.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::autoreglage
{
namespace
{
const char* const texteRienEntendu =
    "je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto";
const char* const textePasPret = "le plugin n'est pas encore prêt : relance la lecture";
const char* const texteCalculEchoue = "le calcul a échoué";
} // namespace

Auto::Auto() = default;

Auto::~Auto()
{
    stopTimer();
    // A running analysis reads the processor's data: wait for it.
    if (filCalcul.joinable())
        filCalcul.join();
}

void Auto::capturer (const juce::AudioBuffer<float>& bloc)
{
    // enregistre is set only by demarrer, and is cleared when the capture is full, cancelled,
    // failed or reconfigured.
    if (! enregistre.load (std::memory_order_acquire))
        return;
    const int n = bloc.getNumSamples();
    if (n <= 0)
        return;
    // A relaxed load is enough: demarrer writes 0 before the release store of enregistre that the
    // acquire above observes.
    const int dejaEcrits = ecrits.load (std::memory_order_relaxed);
    const int place = capacite.load (std::memory_order_relaxed) - dejaEcrits;
    if (place <= 0)
        return;
    const int c = bloc.getNumChannels();
    if (c <= 0)
        return;

    float crete = 0.0f;
    for (int canal = 0; canal < c; ++canal)
        crete = std::max (crete, bloc.getMagnitude (canal, 0, n));
    if (crete < 0.001f)
        return; // nearly silent: not worth analysing

    const int k = std::min (n, place);
    // When the block has fewer channels than the capture, the index is clamped to c - 1, so a mono
    // block fills both capture channels with channel 0.
    for (int i = 0; i < capture.getNumChannels(); ++i)
        juce::FloatVectorOperations::copy (canauxCapture[i] + dejaEcrits, bloc.getReadPointer (std::min (i, c - 1)), k);

    // The release store publishes the samples before the new count, so the acquire in
    // copierCapture sees complete data.
    ecrits.store (dejaEcrits + k, std::memory_order_release);
    if (dejaEcrits + k >= capacite.load (std::memory_order_relaxed))
        enregistre.store (false, std::memory_order_release);
}

void Auto::preparer (double frequence, int canaux)
{
    const std::lock_guard<std::mutex> verrou (verrouAuto);
    canaux = juce::jlimit (1, 2, canaux);
    // The capture length is 6 s times the rate, rounded up: 48000 Hz gives 288000 samples. A rate
    // that is not finite or not positive gives 0, and demarrer then refuses to start.
    const int longueur = (std::isfinite (frequence) && frequence > 0.0)
        ? (int) std::min (std::ceil (secondesCapture * frequence), (double) std::numeric_limits<int>::max())
        : 0;
    // If the rate is within 0.5 Hz and the channel count and length are unchanged, the capture and
    // its progress are kept.
    const bool changement = std::abs (frequence - frequenceEchantillonnage) > 0.5 || canaux != capture.getNumChannels()
        || longueur != capture.getNumSamples();
    if (! changement)
        return;

    // Recording stops before the buffer is resized, because canauxCapture is retaken from the
    // resized buffer.
    enregistre.store (false, std::memory_order_release);
    if (longueur != capture.getNumSamples() || canaux != capture.getNumChannels())
    {
        capture.setSize (canaux, longueur);
        for (int i = 0; i < 2; ++i)
            canauxCapture[i] = i < canaux ? capture.getWritePointer (i) : nullptr;
        capacite.store (longueur, std::memory_order_release);
    }
    frequenceEchantillonnage = frequence;
    // The progress is reset, since samples taken at the old rate or layout no longer match.
    ecrits.store (0, std::memory_order_release);
}

void Auto::timerCallback()
{
    switch (etat.load())
    {
        case ecoute: finirEcoute(); return;

        case calcul:
        {
            if (! resultatPret.load (std::memory_order_acquire))
                return;
            // The worker sets resultatPret as its last step, so this join returns at once.
            filCalcul.join();
            resultatPret = false;

            if (resultat.erreur.isNotEmpty())
            {
                echouer (resultat.erreur);
                return;
            }

            // Only the parameters the result will set are recorded, as plain values, so defaire
            // restores exactly those.
            valeursAvant.clear();
            if (arbreParametres != nullptr)
                for (const auto& [id, valeur] : resultat.valeurs)
                    if (auto* p = arbreParametres->getParameter (id))
                        valeursAvant.emplace_back (id, p->convertFrom0to1 (p->getValue()));

            appliquer (resultat.valeurs);
            definirStatut (resultat.message);
            etat = applique;
            stopTimer();
            return;
        }

        default: stopTimer(); return;
    }
}

void Auto::finirEcoute()
{
    const double maintenant = horloge();
    // Listening goes on until the capture is full or 25 s have passed since demarrer.
    if (ecrits.load (std::memory_order_acquire) < longueurCapture()
        && (maintenant - debutMs) / 1000.0 < secondesAttente)
        return;

    enregistre.store (false, std::memory_order_release);
    double frequence = 0.0;
    if (! copierCapture (frequence))
    {
        echouer (juce::String::fromUTF8 (texteRienEntendu));
        return;
    }

    etat = calcul;
    // Assigning a new thread to a std::thread that is still joinable would call std::terminate.
    if (filCalcul.joinable())
        filCalcul.join();
    // Creating the thread can throw std::system_error, which is reported as a failed computation.
    try
    {
        filCalcul = std::thread ([this, frequence] { calculer (frequence); });
    }
    catch (const std::exception&)
    {
        echouer (juce::String::fromUTF8 (texteCalculEchoue));
    }
}

bool Auto::copierCapture (double& frequence)
{
    // A host may prepare the processor on another thread: keep the copy
    // apart from a reconfiguration of the capture.
    const std::lock_guard<std::mutex> verrou (verrouAuto);
    const int n = ecrits.load (std::memory_order_acquire);
    frequence = frequenceEchantillonnage;
    // Compared as a double: at an absurd rate the truncated product does not
    // fit an int.
    if (! (n >= std::trunc (secondesMinimum * frequenceEchantillonnage)))
        return false;
    // The buffer's memory is reused between runs; each channel's n samples are then overwritten.
    copieAnalyse.setSize (capture.getNumChannels(), n, false, false, true);
    for (int i = 0; i < capture.getNumChannels(); ++i)
        copieAnalyse.copyFrom (i, 0, capture.getReadPointer (i), n);
    return true;
}

void Auto::calculer (double frequence)
{
    Resultat r;
    try
    {
        r = analyse (copieAnalyse, frequence);
    }
    catch (...)
    {
        // Nothing may escape the worker: any failure becomes the error text.
        r = Resultat();
        r.erreur = juce::String::fromUTF8 (texteCalculEchoue);
    }
    // resultat is written before the release store, so the timer's acquire load sees it complete.
    resultat = std::move (r);
    resultatPret.store (true, std::memory_order_release);
}

void Auto::appliquer (const ValeursParametres& valeurs)
{
    if (arbreParametres == nullptr)
        return;
    for (const auto& [id, valeur] : valeurs)
    {
        auto* p = arbreParametres->getParameter (id);
        if (p == nullptr)
            continue;
        const auto& plage = p->getNormalisableRange();
        // One complete gesture per value, as the host expects of any edit.
        p->beginChangeGesture();
        // The value is clamped to the parameter's plain range before normalising, so a pre-delay
        // past the range end is stored at that end.
        p->setValueNotifyingHost (p->convertTo0to1 (juce::jlimit (plage.start, plage.end, valeur)));
        p->endChangeGesture();
    }
}

void Auto::echouer (const juce::String& texte)
{
    enregistre.store (false, std::memory_order_release);
    definirStatut ("Auto : " + texte + ".");
    etat = echec;
    stopTimer();
}

void Auto::definirStatut (const juce::String& texte)
{
    const std::lock_guard<std::mutex> verrou (verrouAuto);
    statut = texte;
}

juce::String Auto::lireStatut()
{
    const std::lock_guard<std::mutex> verrou (verrouAuto);
    return statut;
}

void Auto::cliquer (juce::AudioProcessorValueTreeState& arbre)
{
    // The timer callback and appliquer read the tree through this pointer.
    arbreParametres = &arbre;
    switch (etat.load())
    {
        case repos:
        case echec: demarrer(); break;
        case ecoute: annuler(); break;
        case applique: defaire(); break;
        default: break; // computing: wait for the result
    }
}

void Auto::demarrer()
{
    // Nothing can start before preparer has sized the capture or while no analyse callback is set.
    if (longueurCapture() < 1 || ! analyse)
    {
        echouer (juce::String::fromUTF8 (textePasPret));
        return;
    }
    // ecrits is reset before the release store of enregistre, so the audio thread starts writing
    // at 0.
    ecrits.store (0, std::memory_order_release);
    definirStatut ({});
    debutMs = horloge();
    etat = ecoute;
    enregistre.store (true, std::memory_order_release);
    startTimer (intervalleMs);
}

void Auto::annuler()
{
    enregistre.store (false, std::memory_order_release);
    etat = repos;
    stopTimer();
    definirStatut (juce::String::fromUTF8 ("Auto arrêté."));
}

void Auto::defaire()
{
    // The list is cleared after use, so the restored values are applied only once.
    appliquer (valeursAvant);
    valeursAvant.clear();
    etat = repos;
    definirStatut (juce::String::fromUTF8 ("Réglages d'avant l'Auto remis."));
}
} // namespace velmora::autoreglage
