#include "autoreglage/Analyse.h"

#include "autoreglage/ClassePiste.h"
#include "engine/MoteurReverbe.h"
#include "plugin/Parametres.h"
#include "plugin/TextesNombres.h"

#include <cmath>
#include <memory>

namespace velmora::autoreglage
{
namespace
{
constexpr int tailleBlocRendu = 4096;

Instrument instrumentPourClasse (ClassePiste c, const juce::String& nom, const EmpreinteSon& f)
{
    switch (c)
    {
        case classesPiste::kick: return instruments::kick;
        case classesPiste::caisseClaire: return instruments::caisseClaire;
        case classesPiste::percussions: return instruments::charleyPercu;
        case classesPiste::basse:
        case classesPiste::sub: return instruments::basse808;
        case classesPiste::choeurs: return instruments::choeurs;
        case classesPiste::instrumentLead: return instruments::instrumentMelodique;
        case classesPiste::nappes: return instruments::nappesAccords;
        case classesPiste::effets: return instruments::effets;
        case classesPiste::batterie: return instruments::batterie;
        default: break;
    }
    // A lead vocal: the name may say which kind, otherwise the syllable rate does.
    const auto l = nom.toLowerCase();
    if (l.indexOf ("rap") >= 0)
        return instruments::voixRap;
    if (l.indexOf ("chant") >= 0 || l.indexOf ("sing") >= 0)
        return instruments::voixChantee;
    return f.attaquesParSeconde >= 3.0 ? instruments::voixRap : instruments::voixChantee;
}

// Sum of the squares of the first n samples of every channel, channel after
// channel, in one sum; a sample that is not finite counts 0.
double sommeCarres (const juce::AudioBuffer<float>& b, int n)
{
    double s = 0.0;
    for (int canal = 0; canal < b.getNumChannels(); ++canal)
    {
        const float* x = b.getReadPointer (canal);
        for (int i = 0; i < n; ++i)
        {
            const double v = (double) x[i];
            if (std::isfinite (v))
                s += v * v;
        }
    }
    return s;
}
} // namespace

std::pair<double, double> puissancesRendu (const juce::AudioBuffer<float>& audio, double fs, const Reglages& r)
{
    const int c = std::min (audio.getNumChannels(), 2);
    const int n = audio.getNumSamples();
    auto moteur = std::make_unique<MoteurReverbe>();
    moteur->preparer (fs, 0, c);
    juce::AudioBuffer<float> travail (c, tailleBlocRendu);

    double sec = 0.0, mouille = 0.0;
    for (int passe = 0; passe < 2; ++passe)
    {
        for (int debut = 0; debut < n; debut += tailleBlocRendu)
        {
            const int k = std::min (tailleBlocRendu, n - debut);
            for (int canal = 0; canal < c; ++canal)
                travail.copyFrom (canal, 0, audio.getReadPointer (canal, debut), k);
            // One sum per block over its channels, added to the total: a sum
            // per channel would round differently.
            if (passe == 1)
                sec += sommeCarres (travail, k);
            float* canaux[2] = { travail.getWritePointer (0), c == 2 ? travail.getWritePointer (1) : nullptr };
            moteur->traiter (canaux, c, k, r, nullptr, nullptr, nullptr);
            if (passe == 1)
                mouille += sommeCarres (travail, k);
        }
    }
    return { sec, mouille };
}

double mixPourPuissances (double sec, double mouille, const ProfilInstrument& p)
{
    const double x =
        (mouille > 1e-20 && sec > 1e-20) ? std::sqrt (sec / mouille) * std::pow (10.0, p.niveauDb / 20.0) : 0.3;
    const double v = std::round (std::atan (x) / (juce::MathConstants<double>::pi / 2.0) * 100.0);
    return v < 3.0 ? 3.0 : std::min (p.mixMax, v);
}

namespace
{
// The instrument: heard from the sound, unless the track's name says which
// one it is (a kick or bass name on a track without low end is not believed).
std::pair<Instrument, bool> choisirInstrument (const EmpreinteSon& f, const juce::String& nomPiste)
{
    const auto nom = nomPiste.trim();
    const ClassePiste classe = nom.isEmpty() ? classesPiste::inconnue : classerPiste (nom.toStdString());
    const bool nomGrave = classe == classesPiste::kick || classe == classesPiste::basse || classe == classesPiste::sub;
    const bool sansGrave = nomGrave && f.grave < 0.1;
    if (classe != classesPiste::inconnue && classe != classesPiste::bus && ! sansGrave)
        return { instrumentPourClasse (classe, nom, f), true };
    return { instrumentAuSon (f), false };
}

// The decay: a number of beats when the tempo is known, else the profile's
// own time; within the profile's bounds, to the nearest 0.05 s.
double dureePour (const ProfilInstrument& p, double bpm, bool tempoConnu)
{
    double K = tempoConnu ? p.temps * (60.0 / bpm) : p.dureeCible;
    K = K < p.dureeMin ? p.dureeMin : std::min (p.dureeMax, K);
    return 0.05 * std::round (K / 0.05);
}

// The pre-delay in ms and its sync index: with a known tempo, the allowed
// note value nearest (in ratio) to the profile's pre-delay; else none.
std::pair<int, double> predelaiPour (const ProfilInstrument& p, double bpm, bool tempoConnu)
{
    int synchro = 0;
    double N = p.predelaiMs;
    if (tempoConnu && p.synchroMax > 0)
    {
        double meilleur = 1e9;
        for (int s = p.synchroMin; s <= p.synchroMax; ++s)
        {
            const double ecart = std::abs (std::log (dureeSynchro (s, bpm) / std::max (N, 1.0)));
            if (ecart < meilleur)
            {
                meilleur = ecart;
                synchro = s;
            }
        }
        N = dureeSynchro (synchro, bpm);
    }
    return { synchro, N };
}

// The mix that puts the reverb at the profile's level under the dry sound,
// from a render of the capture through the engine, all wet.
double mixPour (const juce::AudioBuffer<float>& audio, double fs, const ProfilInstrument& p, double duree,
                double predelaiMs)
{
    Reglages r;
    r.type = p.type;
    r.duree = (float) duree;
    r.predelai = (float) predelaiMs;
    r.taille = (float) p.taille;
    r.aigus = (float) p.aigus;
    r.graves = (float) p.graves;
    r.largeur = (float) p.largeur;
    r.ducking = 0.0f;
    r.mix = 100.0f;
    r.toutwet = true;
    const auto [sec, mouille] = puissancesRendu (audio, fs, r);
    return mixPourPuissances (sec, mouille, p);
}

// The sentence that tells what was heard and what was set.
juce::String phraseResultat (Instrument instrument, bool parLeNom, double bpm, bool tempoConnu,
                             const ProfilInstrument& p, double duree, int synchro, double N, double mix)
{
    juce::String m;
    m << nomInstrument (instrument) << (parLeNom ? " (nom de la piste)" : " (reconnu au son)");
    if (tempoConnu)
        m << juce::String::fromUTF8 (" à ") << juce::roundToInt (bpm) << " BPM";
    else
        m << ", tempo inconnu";
    m << " : " << nomType (p.type) << ", Decay " << texteSecondes (duree);
    if (synchro >= 1)
        m << ", Pre-Delay " << choixSynchro()[synchro] << " (" << juce::roundToInt (N) << " ms)";
    else if (N > 0.5)
        m << ", Pre-Delay " << juce::roundToInt (N) << " ms";
    if (p.ducking > 0.5)
        m << ", Ducking " << juce::roundToInt (p.ducking) << " %";
    if (mix >= 0.0)
        m << ", Mix " << juce::roundToInt (mix) << " %";
    else
        m << juce::String::fromUTF8 (", Mix inchangé (100 % Wet)");
    m << juce::String::fromUTF8 (" — ") << juce::String::fromUTF8 (p.raison);
    return m;
}
} // namespace

Resultat analyserPiste (const juce::AudioBuffer<float>& audio, double fs, const juce::String& nomPiste, double bpm,
                        bool toutWet)
{
    Resultat resultat;

    const auto f =
        (audio.getNumSamples() >= 1 && audio.getNumChannels() >= 1) ? mesurerSon (audio, fs) : EmpreinteSon();
    if (! (f.grave + f.medium + f.aigu > 0.5))
    {
        resultat.erreur = "je n'ai rien entendu";
        return resultat;
    }

    const auto [instrument, parLeNom] = choisirInstrument (f, nomPiste);
    const auto p = profilPourInstrument (instrument);
    const bool tempoConnu = bpm > 20.0 && bpm < 400.0;
    const double duree = dureePour (p, bpm, tempoConnu);
    const auto [synchro, N] = predelaiPour (p, bpm, tempoConnu);
    // The parameter stops at its range's end; the sentence shows the note's own time.
    const double predelai = std::round (std::min (N, descriptionParametre (parPredelai).fin) * 10.0) / 10.0;
    const double mix = toutWet ? -1.0 : mixPour (audio, fs, p, duree, N);

    resultat.valeurs = { { "type", (float) p.type },       { "duree", (float) duree },
                         { "predelai", (float) predelai }, { "synchro", (float) synchro },
                         { "taille", (float) p.taille },   { "aigus", (float) p.aigus },
                         { "graves", (float) p.graves },   { "largeur", (float) p.largeur },
                         { "ducking", (float) p.ducking } };
    if (mix >= 0.0)
    {
        resultat.valeurs.emplace_back ("mix", (float) mix);
        resultat.valeurs.emplace_back ("toutwet", 0.0f);
    }

    resultat.message = phraseResultat (instrument, parLeNom, bpm, tempoConnu, p, duree, synchro, N, mix);
    return resultat;
}
} // namespace velmora::autoreglage
