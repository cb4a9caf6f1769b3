#include "tools/hote/TempsReel.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "tools/hote/Comptage.h"
#include "tools/hote/Fenetre.h"
#include "tools/hote/Hote.h"
#include "tools/hote/Signaux.h"

namespace hote
{
namespace
{
void attendre (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// What the audio thread counted in its process calls. The locks of the
// blocks that may carry a parameter change the host delivers (see
// FilAudio::ouvrirReglage) are kept apart: JUCE's parameter classes notify
// their listeners on the thread that delivers the change, under locks of
// their own.
struct Bilan
{
    long long blocs = 0, allocations = 0, liberations = 0;
    long long blocsReglage = 0, verrous = 0, verrousReglage = 0; // verrous: the other blocks'

    Bilan operator- (const Bilan& b) const
    {
        return { blocs - b.blocs,
                 allocations - b.allocations,
                 liberations - b.liberations,
                 blocsReglage - b.blocsReglage,
                 verrous - b.verrous,
                 verrousReglage - b.verrousReglage };
    }
};

// The DAW's audio thread: the demo phrase, block after block, faster than
// real time but yielding between blocks. Every seventh block is shorter
// than the maximum, as hosts send at loop points and automation breaks.
// Nothing is counted in the first block.
class FilAudio
{
public:
    FilAudio (juce::AudioPluginInstance& i, int canauxLus, double frequence, int blocMax)
        : instance (i), canaux (canauxLus), bloc (blocMax), phrase (phraseDemo (frequence)), fil ([this] { jouer(); })
    {
    }

    ~FilAudio()
    {
        fin = true;
        fil.join();
    }

    Bilan bilan() const
    {
        const std::lock_guard<std::mutex> garde (verrouBilan);
        return total;
    }

    // Around a parameter change made by the host: the blocks from just
    // before ouvrirReglage() to just after fermerReglage() may deliver it.
    void ouvrirReglage()
    {
        ouvert = true;
        evenements.fetch_add (1);
    }
    void fermerReglage()
    {
        ouvert = false;
        evenements.fetch_add (1);
    }

    // Dispatches messages until `n` more blocks are counted (at most
    // attenteBlocsMs, in case the audio thread stalls).
    void laisserJouer (long long n)
    {
        constexpr double attenteBlocsMs = 20000.0;
        const auto blocs = [this] { return bilan().blocs; };
        const auto but = blocs() + n;
        const auto limite = juce::Time::getMillisecondCounterHiRes() + attenteBlocsMs;
        while (blocs() < but && juce::Time::getMillisecondCounterHiRes() < limite)
            attendre (5);
    }

private:
    void jouer()
    {
        juce::AudioBuffer<float> tampon (canaux, bloc);
        juce::MidiBuffer midi;
        int position = 0;
        auto debutPrecedent = evenements.load();
        for (long long k = 0; ! fin.load(); ++k)
        {
            const int n = k % 7 == 6 ? 1 + (int) ((k * 37) % bloc) : bloc;
            tampon.setSize (canaux, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                for (int c = 0; c < canaux; ++c)
                    tampon.setSample (c, i, phrase.getSample (c, position));
                position = (position + 1) % phrase.getNumSamples();
            }

            const auto debut = evenements.load();
            const bool ouvertAvant = ouvert.load();
            const auto avant = lireComptes();
            if (k == 0)
                instance.processBlock (tampon, midi);
            else
            {
                CompteurFil compteur;
                instance.processBlock (tampon, midi);
            }
            const auto apres = lireComptes();

            // A change made since the previous block began may reach the
            // plug-in in that block or in this one.
            const bool reglage = ouvertAvant || ouvert.load() || evenements.load() != debutPrecedent;
            debutPrecedent = debut;
            if (k > 0)
            {
                const std::lock_guard<std::mutex> garde (verrouBilan);
                total.blocs += 1;
                total.allocations += apres.allocations - avant.allocations;
                total.liberations += apres.liberations - avant.liberations;
                total.blocsReglage += reglage ? 1 : 0;
                (reglage ? total.verrousReglage : total.verrous) += apres.verrous - avant.verrous;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::AudioPluginInstance& instance;
    const int canaux, bloc;
    const juce::AudioBuffer<float> phrase;
    std::atomic<bool> fin { false };
    std::atomic<bool> ouvert { false };
    std::atomic<long long> evenements { 0 };
    mutable std::mutex verrouBilan;
    Bilan total;
    std::thread fil;
};

struct Configuration
{
    const char* nom;
    int canaux;
    double frequence;
    int bloc;
};

void imprimer (std::ostream& sortie, const juce::String& cas, const Bilan& b, int reglages)
{
    sortie << "cas " << cas << " blocs=" << b.blocs << " allocations=" << b.allocations
           << " liberations=" << b.liberations << " blocs_reglage=" << b.blocsReglage << " verrous=" << b.verrous
           << " verrous_reglage=" << b.verrousReglage << " reglages=" << reglages << std::endl;
}

// The host's view of the parameters, to see an Auto run apply its values.
juce::Array<float> valeurs (juce::AudioPluginInstance& instance)
{
    juce::Array<float> v;
    for (auto* p : instance.getParameters())
        v.add (p->getValue());
    return v;
}

// The formats the plug-in is played in, one after the other in one instance.
const Configuration configurations[] = {
    { "mono_44100_512", 1, 44100.0, 512 },   { "stereo_44100_512", 2, 44100.0, 512 },
    { "stereo_48000_64", 2, 48000.0, 64 },   { "stereo_96000_1024", 2, 96000.0, 1024 },
    { "mono_22050_4096", 1, 22050.0, 4096 },
};

// The editor's first paint and timers settle before the audio starts.
constexpr int installationFenetreMs = 500;
// A change goes to the plug-in's audio side in the next block and to its
// controller from JUCE's 60 Hz dispatcher, which may send it back once
// more: the window around it stays open for a few of those periods.
constexpr int retourReglageMs = 100;
// The blocks played after each phase's actions, for what they set off.
constexpr long long blocsApresPhase = 30;
// The Auto button is at (788, 14, 196, 32) in the window, at (0, 0): the
// click goes to its centre. Its analysis may take long on a loaded machine.
constexpr int autoX = 886, autoY = 30;
constexpr double attenteAutoMs = 90000.0;

void preparer (juce::AudioPluginInstance& instance, const Configuration& conf)
{
    const auto disposition = conf.canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout bus;
    bus.inputBuses.add (disposition);
    bus.outputBuses.add (disposition);
    instance.releaseResources();
    instance.setBusesLayout (bus);
    instance.setRateAndBufferSizeDetails (conf.frequence, conf.bloc);
    instance.prepareToPlay (conf.frequence, conf.bloc);
}

// One configuration's run: the audio thread playing, the host's actions
// in phases, each phase's counts printed on a line of its own.
struct Passage
{
    juce::AudioPluginInstance& instance;
    const Configuration& conf;
    std::ostream& sortie;
    FilAudio audio { instance, conf.canaux, conf.frequence, conf.bloc };
    int reglages = 0; // the changes made in the current phase

    void regler (const char* affectation)
    {
        audio.ouvrirReglage();
        ++reglages;
        juce::String erreur;
        appliquerReglage (instance, affectation, erreur);
        attendre (retourReglageMs);
        audio.laisserJouer (2);
        audio.fermerReglage();
    }

    template <typename Action> void phase (const char* nom, Action&& action)
    {
        audio.laisserJouer (1);
        const auto avant = audio.bilan();
        reglages = 0;
        action();
        audio.laisserJouer (blocsApresPhase);
        imprimer (sortie, juce::String (conf.nom) + " " + nom, audio.bilan() - avant, reglages);
    }

    void types()
    {
        for (const auto* t : { "type=Plate", "type=Hall", "type=Vocal", "type=Room" })
        {
            regler (t);
            audio.laisserJouer (3);
        }
    }

    void serieReglages()
    {
        for (const auto* r : { "duree=7.5", "taille=90", "synchro=1/16", "ducking=60", "toutwet=On", "largeur=20",
                               "aigus=3000", "graves=400", "mix=80", "toutwet=Off", "synchro=Off", "predelai=120" })
        {
            regler (r);
        }
    }

    // The state set back and forth, as a host's undo or preset recall does.
    void etats (const juce::MemoryBlock& etatInitial)
    {
        const auto etatRegle = lireEtat (instance);
        ecrireEtat (instance, etatInitial);
        audio.laisserJouer (5);
        ecrireEtat (instance, etatRegle);
        audio.laisserJouer (5);
        ecrireEtat (instance, etatInitial);
    }

    // Clicks Auto and plays until the host sees the parameters change.
    bool autoreglage()
    {
        const auto avant = valeurs (instance);
        cliquer (autoX, autoY);
        const auto limite = juce::Time::getMillisecondCounterHiRes() + attenteAutoMs;
        bool applique = false;
        while (! applique && juce::Time::getMillisecondCounterHiRes() < limite)
        {
            audio.laisserJouer (10);
            applique = valeurs (instance) != avant;
        }
        return applique;
    }
};
} // namespace

int essaiTempsReel (const juce::File& bundle, bool editeur, std::ostream& sortie)
{
    if (! comptageDisponible())
    {
        sortie << "comptage indisponible" << std::endl;
        return 3;
    }

    Hote hote (bundle);
    auto instance = hote.charge() ? hote.creerInstance (44100.0, 512) : nullptr;
    if (instance == nullptr)
    {
        sortie << "erreur " << hote.erreur() << std::endl;
        return 1;
    }
    TeteLecture tete;
    tete.tempo = 97.0;
    instance->setPlayHead (&tete);

    std::unique_ptr<juce::AudioProcessorEditor> fenetre;
    if (editeur)
    {
        fenetre = ouvrirFenetre (*instance);
        if (fenetre == nullptr)
        {
            sortie << "erreur pas d'editeur" << std::endl;
            return 1;
        }
        attendre (installationFenetreMs);
    }

    const auto etatInitial = lireEtat (*instance);
    bool autoApplique = false;
    for (const auto& conf : configurations)
    {
        preparer (*instance, conf);
        Passage p { *instance, conf, sortie };
        p.phase ("lecture", [] {});
        p.phase ("types", [&] { p.types(); });
        p.phase ("reglages", [&] { p.serieReglages(); });
        p.phase ("etat", [&] { p.etats (etatInitial); });
        if (editeur && conf.canaux == 2 && conf.bloc == 512)
            p.phase ("auto", [&] { autoApplique = p.autoreglage(); });
    }

    instance->releaseResources();
    if (editeur)
        sortie << "auto applique=" << (autoApplique ? "oui" : "non") << std::endl;
    fenetre.reset();
    instance->setPlayHead (nullptr);
    return 0;
}
} // namespace hote
