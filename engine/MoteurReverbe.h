#pragma once

#include "engine/FiltreVariable.h"
#include "plugin/Reglages.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Reverberation engine: low cut and high cut on the input, pre-delay, six
// all-pass diffusers per channel, per-type early reflections and a 16-line
// feedback delay network with frequency-dependent decay, then width, ducking
// and the dry/wet mix. Plain C++, standard library only.

// x bounded to [lo, hi], or d when x is not finite.
inline double borner (double x, double lo, double hi, double d)
{
    if (! std::isfinite (x))
        return d;
    return x > hi ? hi : (x < lo ? lo : x);
}

// One constant row per reverb type.
struct ProfilType
{
    const char* nom;
    double delaiMinMs;        // shortest line delay at size scale 1
    double delaiMaxMs;        // longest line delay at size scale 1
    double diffusion;         // base gain of all-pass stages 1 to 4
    double profondeurModMs;   // line read modulation depth
    double vitesseLfoHz;      // base LFO rate
    double multGraves;        // low-band decay time multiplier
    double multAigus;         // high-band decay time multiplier
    double amortissementHz;   // crossover of the high-band decay filter
    double niveauPrecoces;    // early-reflection output level
    int nombrePrecoces;       // early taps per channel before the limit of 24
    double etenduePrecocesMs; // early-reflection span at size scale 1
    double niveauQueue;       // late-reverberation output level
};

// Indexed by Reglages::type: Room, Plate, Hall, Vocal.
extern const ProfilType profilsTypes[4];

// The row of a type limited to 0..3, and its name.
const ProfilType& profilType (int type);
const char* nomType (int type);

// Size scale from the size (%) and the decay time (s); never below 0.3.
double echelleTaille (int type, double taille, double duree);

// The 16 line lengths in ms at a size scale, already placed on their lines.
std::array<double, 16> longueursLignes (int type, double echelle);

// An ordered list of early-reflection taps (time in ms, gain), at most 24;
// the first is the direct tap at time 0. Fixed capacity so that building one
// on the audio thread allocates nothing.
class ListeReflexions
{
public:
    static constexpr int capacite = 24;
    using Paire = std::pair<double, double>;

    int size() const { return nombre; }
    bool empty() const { return nombre == 0; }
    const Paire& operator[] (int i) const { return paires[(std::size_t) i]; }
    Paire& operator[] (int i) { return paires[(std::size_t) i]; }
    const Paire* begin() const { return paires.data(); }
    const Paire* end() const { return paires.data() + nombre; }
    void ajouter (double temps, double gain)
    {
        if (nombre < capacite)
            paires[(std::size_t) nombre++] = { temps, gain };
    }

private:
    std::array<Paire, capacite> paires {};
    int nombre = 0;
};

// Taps of one channel (only its lowest bit counts: 0 left, 1 right),
// normalised to unit energy, times scaled by echelle.
ListeReflexions reflexionsPrecoces (int type, double echelle, int canal);

// Bounds over every type and setting, which size the buffers: the longest
// line in samples at a rate (its modulation and the search for coprime
// lengths included), and the widest early-reflection span in ms.
int plusLongueLigne (double frequence);
double plusGrandeEtenduePrecocesMs();

// Tail length in seconds reported to the host.
double dureeQueue (const Reglages& r);

class MoteurReverbe
{
public:
    MoteurReverbe();
    ~MoteurReverbe();

    // Sizes every buffer for the rate (48000 when <= 1000 or not finite) and
    // clears all state. The block size and channel count change nothing.
    void preparer (double sampleRate, int blockSize, int channelCount);

    // Clears all audio state; the next sample runs a first control update.
    void reinitialiser();

    // Processes sampleCount samples in place: channel 0 through canaux[0]
    // and, when channelCount >= 2 and canaux[1] is not null, channel 1.
    // Each non-null array receives one value per sample: input power, wet
    // output power and ducking reduction in dB.
    void traiter (float* const* canaux, int channelCount, int sampleCount, const Reglages& r, float* puissanceEntree,
                  float* puissanceMouillee, float* duckingDb);

    // Smoothing time in seconds (0.02 by default; 0 makes changes immediate).
    void definirLissage (double T);

    // Equal-power dry/wet law; the ends are exact.
    static void loiMelange (double mix, bool toutwet, double& sec, double& mouille);

private:
    friend struct SondeMoteur; // read-only view for the tests

    using FiltreVariable = moteur::FiltreVariable;

    struct LigneRetard
    {
        float* memoire = nullptr;
        double longueur = 100;
        double longueurNouvelle = 100;
        double gain = 0;
        double b0Grave = 1, b1Grave = 0, a1Grave = 0;
        double b0Aigu = 1, b1Aigu = 0, a1Aigu = 0;
        double etatGrave = 0, etatAigu = 0;
        double lfoCos = 1, lfoSin = 0;
        double pasCos = 1, pasSin = 0;
    };

    static constexpr int nombreLignes = 16;
    static constexpr int maxTaps = ListeReflexions::capacite;
    static constexpr int intervalleControle = 32;

    // The control-rate update (MiseAJour.h) and its steps, in their order.
    void mettreAJour (bool premier);
    void calculerCibles();
    bool lisserControles (bool premier); // true when a value moved or on the first update
    void ciblesSortie (bool premier);    // dry/wet, width, ducking depth
    void suivreGeometrie (bool premier);
    void suivrePredelai (bool premier);
    void nettoyerEtats(); // rotor renormalised, tiny states flushed
    void cibleDucking();
    void calculerDecroissance();
    void calculerLongueurs (int type, double echelle, bool premier);
    void installerGeometrie();
    void traiterStereo (float* gauche, float* droite, int sampleCount, float* puissanceEntree, float* puissanceMouillee,
                        float* duckingDb);
    void traiterMono (float* canal, int sampleCount, float* puissanceEntree, float* puissanceMouillee,
                      float* duckingDb);
    template <bool stereo>
    void traiterBoucle (float* gauche, float* droite, int sampleCount, float* puissanceEntree, float* puissanceMouillee,
                        float* duckingDb);

    // One run of the sample loop between two control ticks, in named steps,
    // and the loop's versions (TraitementSignal.cpp).
    template <bool stereo, typename Compte> struct Course;
    struct Versions;

    double frequence = 48000;
    double tempsLissage = 0.02;
    double coefRapide = 1;
    double coefLent = 1;
    double coefEchantillon = 1;
    bool pret = false;
    bool premiereMiseAJour = true;
    bool enMouvement = false;
    Reglages reglages;
    double lisses[12] = { 0, 1, 1, 0, 0, 0.7, 0.6, 0.5, 1, 0, 0, 1 };
    double cibles[12] = { 0, 1, 1, 0, 0, 0.7, 0.6, 0.5, 1, 0, 0, 1 };
    int typeCourant = 1, typeNouveau = 1;
    double echelleCourante = 1, echelleNouvelle = 1;
    double sec = 1, mouille = 0;
    double secCible = 1, mouilleCible = 0;
    double largeurCourante = 1, largeurCible = 1;
    double diffusion1 = 0.7, diffusion2 = 0.6;
    double profondeurDucking = 0;
    int64_t compteurEchantillons = 0;
    FiltreVariable coupeBas;
    FiltreVariable coupeHaut;
    double etatsCoupeBas[2][2] = {};
    double etatsCoupeHaut[2][2] = {};
    std::vector<float> anneauxPre[2];
    int masquePre = 0, ecriturePre = 0;
    int retardPre = 0, retardPreSuivant = 0;
    double fonduPre = 1, pasFonduPre = 1;
    std::vector<float> diffuseurs[2][6];
    int longueursDiffuseurs[2][6] = {};
    int positionsDiffuseurs[2][6] = {};
    std::vector<float> anneauxPrecoces[2];
    int masquePrecoces = 0, ecriturePrecoces = 0;
    double profondeurPrecoces = 0;
    int retardsTaps[2][maxTaps] = {};
    int retardsTapsNouveaux[2][maxTaps] = {};
    double gainsTaps[2][maxTaps] = {};
    double gainsTapsNouveaux[2][maxTaps] = {};
    int nombreTaps = 1, nombreTapsNouveau = 1;
    std::vector<float> memoireLignes;
    LigneRetard lignes[nombreLignes];
    int masqueLignes = 0, ecritureLignes = 0;
    double fonduLignes = 1, pasFonduLignes = 1;
    double profondeurMod = 0;
    double enveloppe = 0;
    double creteDb = -200;
    double gainDucking = 1, gainDuckingCible = 1;
    double reductionDb = 0;
    double attaqueEnveloppe = 1, relacheEnveloppe = 1;
    double attaqueDucking = 1, relacheDucking = 1;
};
