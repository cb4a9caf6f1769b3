// orvane_hotesdk: a small VST3 host written on the SDK's interfaces alone
// (no JUCE), for what a host's own code decides: see usage() below.

#include "Banc.h"
#if defined(__linux__)
#include "Editeur.h"
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace hotesdk;

namespace
{
// Printed on standard error, with exit code 2, when fewer than two words are given or the command
// is unknown. It is also printed when sauver or charger lacks its file.
const char* const usage = R"(usage: orvane_hotesdk <command> <bundle.vst3> [options] [name=value ...]
  infos                      classes, buses, parameters
  creation [--fois=N]        times createInstance + initialize of N instances, one after another
  traiter                    processes a tone offline and reports each output channel
  jouer [--secondes=S]       processes in real time on an audio thread while the host's
                             thread waits; logs the component handler's calls
  sauver <file>              the component's state (after the settings) into a file
  charger <file>             a state into a fresh instance, then its parameters
  editeur [--secondes=S] [--vues=N]
                             (Linux) opens the editors of N instances (default 1), each in an
                             X11 window of its own, for S seconds (default 2), closes them one
                             after the other, unloads the module, then fails if the host's
                             run loop still holds any of the module's registrations
Buffers (traiter, jouer):
  --disposition=1|2          the layout negotiated (mono or stereo, in and out; default 2)
  --entree=N --sortie=N      channels actually passed (default: the layout's)
  --nuls-entree=0,1 --nuls-sortie=1   channels passed as null pointers
  --en-place                 output channel k is the same buffer as input channel k
  --prepare=N                the maximum block size the host declares (default 512)
  --bloc=N | --blocs=N,M,..  the block sizes passed, cycled (default: the prepared size)
  --frequence=F              sample rate (default 48000)
  --secondes=S               audio length (traiter, default 1) or run time (jouer, default 5)
  --enregistrer=FILE         (traiter) the output, interleaved 32-bit floats
  --intervalle-ms=N          (jouer) one block every N ms instead of the audio's pace
  --a=S:name=value           (jouer) the host itself sets a parameter S seconds in
  --piste=NAME               (every command) the track's name, given as a host's channel context
Settings name=value: a parameter's title or the plug-in's string id, and a value
text the plug-in reads ("mix=40", "type=Hall") or "#0.25" for a normalised value.
Log lines: journal <ms> <thread> beginEdit|performEdit|endEdit|restartComponent|sortie|hote
  <id> [<normalised value>] "<title>"; thread: principal (the host's), audio, or the
  plug-in's thread by its name. The editor's run loop logs its registrations the same way.
)";

// The command line split three ways. mots holds the command, the bundle and any file. options
// holds each "--name[=value]". reglages holds each name=value given after the first two words.
struct Arguments
{
    std::vector<std::string> mots;
    std::vector<std::pair<std::string, std::string>> options, reglages;

    // Returns the first occurrence's value. A flag given without "=" is found but has an empty
    // value, so a caller passing a default still gets "".
    std::string option (const std::string& nom, const std::string& defaut = "") const
    {
        for (const auto& [n, v] : options)
            if (n == nom)
                return v;
        return defaut;
    }
    bool a (const std::string& nom) const
    {
        for (const auto& o : options)
            if (o.first == nom)
                return true;
        return false;
    }
    // An empty value falls back to the default. A non-numeric one is read by atoi as 0, with no
    // error.
    int entier (const std::string& nom, int defaut) const
    {
        const auto v = option (nom);
        return v.empty() ? defaut : std::atoi (v.c_str());
    }
    // The same rule as entier: an empty value takes the default, and atof reads text it cannot
    // parse as 0.0.
    double reel (const std::string& nom, double defaut) const
    {
        const auto v = option (nom);
        return v.empty() ? defaut : std::atof (v.c_str());
    }
};

// A leading "--" makes an option: "--fois=3" gives ("fois", "3") and "--en-place" gives
// ("en-place", ""). Once the command and bundle are read, a word with "=" after its first
// character is a setting. Every other word is a positional word.
Arguments lire (int argc, char** argv)
{
    Arguments a;
    for (int i = 1; i < argc; ++i)
    {
        const std::string s = argv[i];
        const auto egal = s.find ('=');
        if (s.rfind ("--", 0) == 0)
            a.options.emplace_back (s.substr (2, egal == std::string::npos ? std::string::npos : egal - 2),
                                    egal == std::string::npos ? "" : s.substr (egal + 1));
        else if (egal != std::string::npos && egal > 0 && a.mots.size() >= 2)
            a.reglages.emplace_back (s.substr (0, egal), s.substr (egal + 1));
        else
            a.mots.push_back (s);
    }
    return a;
}

// A comma-separated list of integers. "512,64" gives [512, 64], and "1,,3" gives [1, 0, 3] because
// atoi("") is 0. An empty text gives an empty list, and "1," stops after 1.
std::vector<int> liste (const std::string& texte)
{
    std::vector<int> v;
    size_t debut = 0;
    while (debut < texte.size())
    {
        const auto fin = texte.find (',', debut);
        v.push_back (std::atoi (texte.substr (debut, fin - debut).c_str()));
        if (fin == std::string::npos)
            break;
        debut = fin + 1;
    }
    return v;
}

// Waits on the host's thread. On Windows it is the plug-in's message thread
// too: its messages are dispatched meanwhile, as a host's UI loop does.
void attendre (double ms)
{
    // The deadline is fixed once. Sleeping in 2 ms steps means the wait can end up to about 2 ms
    // late.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli> (ms);
    while (std::chrono::steady_clock::now() < fin)
    {
#if defined(_WIN32)
        MSG m;
        while (PeekMessageW (&m, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&m);
            DispatchMessageW (&m);
        }
#endif
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

// The settings of the command line: the controller's value and, in the next
// block, the processor's, as a host applies its own automation.
void regler (Instance& instance, Gestionnaire& gestionnaire, const std::string& nom, const std::string& valeur)
{
    // The order matters: the controller is set directly first. The handler then queues the same
    // normalised value so the processor receives it in the next block.
    const auto* p = instance.trouver (nom);
    Vst::ParamValue v = 0;
    // A missing name or an unreadable value throws. This reaches main's handler and ends the run
    // with code 2.
    if (p == nullptr)
        throw std::runtime_error ("no parameter " + nom);
    if (! instance.lireValeur (*p, valeur, v))
        throw std::runtime_error ("the plug-in reads no value in \"" + valeur + "\" for " + nom);
    instance.controleur->setParamNormalized (p->id, v);
    gestionnaire.changerDepuisHote (p->id, v);
}

void listerParametres (Instance& instance)
{
    // Each value comes from the controller, shown both normalised and as the plug-in's own text
    // for it.
    for (const auto& p : instance.parametres)
    {
        const auto v = instance.controleur->getParamNormalized (p.id);
        std::printf ("parametre %u %.6f \"%s\" \"%s\"\n", p.id, v, p.titre.c_str(),
                     instance.texteValeur (p.id, v).c_str());
    }
}

// Prints the factory's vendor and url, then each class the factory reports. It then prints the
// audio buses (inputs, then outputs), the parameters and the latency. Classes whose info call
// fails are skipped.
int infos (Module& module, Instance& instance)
{
    auto& usine = module.usine();
    PFactoryInfo f {};
    usine.getFactoryInfo (&f);
    std::printf ("usine \"%s\" \"%s\"\n", f.vendor, f.url);
    for (int32 i = 0; i < usine.countClasses(); ++i)
    {
        PClassInfo c {};
        if (usine.getClassInfo (i, &c) == kResultOk)
            std::printf ("classe \"%s\" \"%s\"\n", c.category, c.name);
    }
    for (auto sens : { Vst::kInput, Vst::kOutput })
        for (int32 b = 0; b < instance.composant->getBusCount (Vst::kAudio, sens); ++b)
        {
            // Zeroed first, because getBusInfo's result is not checked before the name and channel
            // count are printed.
            Vst::BusInfo info {};
            instance.composant->getBusInfo (Vst::kAudio, sens, b, info);
            std::printf ("bus %s %d \"%s\" canaux=%d\n", sens == Vst::kInput ? "entree" : "sortie", b,
                         texte (info.name).c_str(), info.channelCount);
        }
    for (const auto& p : instance.parametres)
        std::printf ("parametre %u \"%s\" defaut=%.6f pas=%d drapeaux=0x%x\n", p.id, p.titre.c_str(), p.defaut, p.pas,
                     (unsigned) p.drapeaux);
    std::printf ("latence=%u\n", instance.processeur->getLatencySamples());
    return 0;
}

FormeTampons forme (const Arguments& a, int disposition, int capacite)
{
    // Channel counts default to the layout's. Null channels come from comma lists. capacite is the
    // largest block, so the buffers fit every block passed.
    FormeTampons f;
    f.canauxEntree = a.entier ("entree", disposition);
    f.canauxSortie = a.entier ("sortie", disposition);
    f.nulsEntree = liste (a.option ("nuls-entree"));
    f.nulsSortie = liste (a.option ("nuls-sortie"));
    f.enPlace = a.a ("en-place");
    f.capacite = capacite;
    return f;
}

// What traiter and jouer take from the command line for the audio.
struct Conduite
{
    int disposition = 2, prepare = 512;
    double frequence = 48000.0;
    std::vector<int> blocs; // the block sizes passed, cycled
    int capacite = 1;       // the largest of them
};

Conduite lireConduite (const Arguments& a)
{
    Conduite c;
    // Accepts "mono", "stereo" or a number. When the option is absent, the first test sees "2",
    // the second sees "", and entier returns 2.
    c.disposition = a.option ("disposition", "2") == "mono" ? 1
        : a.option ("disposition") == "stereo"              ? 2
                                                            : a.entier ("disposition", 2);
    c.prepare = a.entier ("prepare", 512);
    c.frequence = a.reel ("frequence", 48000.0);
    // "--blocs" wins over "--bloc", which wins over the prepared size. For example, --blocs=256,64
    // gives [256, 64] and capacite 256. capacite starts at 1, so it is at least 1.
    c.blocs = liste (a.option ("blocs", a.option ("bloc", std::to_string (c.prepare))));
    for (auto n : c.blocs)
        c.capacite = std::max (c.capacite, n);
    return c;
}

// The layout negotiated, the command line's settings applied, processing on.
void preparerTraitement (const Arguments& a, Instance& instance, Gestionnaire& gestionnaire, const Conduite& c,
                         bool tempsReel)
{
    // The last argument asks for offline processing when not in real time. A refused layout is
    // only reported, and the run goes on.
    if (! instance.preparer (c.disposition, c.disposition, c.frequence, c.prepare, ! tempsReel))
        std::printf ("disposition %d refusee\n", c.disposition);
    // Settings are applied after preparation and before activation, so the first block already
    // carries them to the processor.
    for (const auto& [nom, valeur] : a.reglages)
        regler (instance, gestionnaire, nom, valeur);
    if (! instance.demarrer())
        throw std::runtime_error ("setActive failed");
}

void traiterHorsLigne (const Arguments& a, Banc& banc, const Conduite& c)
{
    // Total samples are seconds × rate: 1 s at 48000 gives 48000. With blocks of 512 that is 93
    // full blocks (47616 samples), then a last block of 384. i only cycles through the block list.
    const auto total = (long) (a.reel ("secondes", 1.0) * c.frequence);
    for (long fait = 0, i = 0; fait < total; ++i)
    {
        const auto n = (int) std::min<long> (c.blocs[(size_t) i % c.blocs.size()], total - fait);
        banc.bloc (n);
        fait += n;
    }
}

// The audio thread keeps the audio's pace (or the interval asked), whatever
// the host's thread does, until `fini`.
std::thread lancerFilAudio (const Arguments& a, Banc& banc, const Conduite& c, const std::atomic<bool>& fini)
{
    // With no interval, the pace is the block's duration: 512 samples at 48000 Hz take about
    // 10.667 ms.
    const auto intervalle = a.reel ("intervalle-ms", 0.0);
    // c is copied into the thread, but banc and fini are referenced. Both must outlive the thread,
    // which jouerEnTempsReel ensures by joining first.
    return std::thread (
        [&banc, &fini, c, intervalle]
        {
            nommerFil ("audio");
            auto suivant = std::chrono::steady_clock::now();
            for (size_t i = 0; ! fini; ++i)
            {
                const auto n = c.blocs[i % c.blocs.size()];
                banc.bloc (n);
                // The deadline advances from the previous deadline, not from now, so sleep jitter
                // does not add drift. After an overrun, blocks run back to back until the pace is
                // caught up.
                suivant += std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                    std::chrono::duration<double, std::milli> (intervalle > 0 ? intervalle : 1000.0 * n / c.frequence));
                // Sleeping at most 5 ms at a time lets a set `fini` stop the thread within about 5
                // ms.
                while (! fini && std::chrono::steady_clock::now() < suivant)
                    std::this_thread::sleep_for (std::min<std::chrono::steady_clock::duration> (
                        suivant - std::chrono::steady_clock::now(), std::chrono::milliseconds (5)));
            }
        });
}

// A change the host itself makes (--a=S:name=value), S seconds in.
struct Changement
{
    double temps;
    std::string nom, valeur;
};

std::vector<Changement> changementsPrevus (const Arguments& a)
{
    std::vector<Changement> prevus;
    for (const auto& [nom, valeur] : a.options)
        if (nom == "a")
        {
            // "1.5:mix=40" gives time 1.5, name "mix" and value "40". A "=" before the ":" is
            // rejected, since the name would then contain it.
            const auto deux = valeur.find (':'), egal = valeur.find ('=');
            if (deux == std::string::npos || egal == std::string::npos || egal < deux)
                throw std::runtime_error ("--a=S:name=value expected, not " + valeur);
            prevus.push_back ({ std::atof (valeur.substr (0, deux).c_str()), valeur.substr (deux + 1, egal - deux - 1),
                                valeur.substr (egal + 1) });
        }
    return prevus;
}

// The host's thread for `duree` ms: it waits, and makes each change when due.
void attendreEnReglant (Instance& instance, Gestionnaire& gestionnaire, std::vector<Changement> prevus, double duree)
{
    // Time is read from the journal's clock, so the due times match the log's milliseconds.
    const auto debut = journal().millisecondes();
    while (journal().millisecondes() - debut < duree)
    {
        for (auto& c : prevus)
            if (c.temps >= 0 && journal().millisecondes() - debut >= 1000.0 * c.temps)
            {
                regler (instance, gestionnaire, c.nom, c.valeur);
                c.temps = -1;
            }
        attendre (5);
    }
}

// The host's view of each parameter (what its own edits and the plug-in's
// reports told it) beside the controller's.
void rapporterVue (Instance& instance, Gestionnaire& gestionnaire)
{
    // A copy taken once. "-" marks a parameter the host never received a value for.
    const auto vue = gestionnaire.vueHote();
    for (const auto& p : instance.parametres)
    {
        const auto v = instance.controleur->getParamNormalized (p.id);
        const auto h = vue.find (p.id);
        std::printf ("vue %u hote=%s controleur=%.6f \"%s\" \"%s\"\n", p.id,
                     h == vue.end() ? "-" : std::to_string (h->second).c_str(), v, p.titre.c_str(),
                     instance.texteValeur (p.id, v).c_str());
    }
    std::printf ("gestes-ouverts=%d\n", gestionnaire.gestesOuverts.load());
}

void jouerEnTempsReel (const Arguments& a, Instance& instance, Gestionnaire& gestionnaire, Banc& banc,
                       const Conduite& c)
{
    std::atomic<bool> fini { false };
    // Starts only after preparerTraitement has activated processing. Setting `fini` and joining
    // come before the report, so the audio thread no longer changes the handler while the view is
    // read.
    auto audio = lancerFilAudio (a, banc, c, fini);
    attendreEnReglant (instance, gestionnaire, changementsPrevus (a), 1000.0 * a.reel ("secondes", 5.0));
    fini = true;
    audio.join();
    rapporterVue (instance, gestionnaire);
}

int traiterOuJouer (const Arguments& a, Instance& instance, Gestionnaire& gestionnaire, bool tempsReel)
{
    // The order is: settings and activation, then the buffers, then the optional recording file. A
    // file that cannot be written throws before any audio runs.
    const auto c = lireConduite (a);
    preparerTraitement (a, instance, gestionnaire, c, tempsReel);

    Banc banc (instance, gestionnaire, forme (a, c.disposition, c.capacite), c.frequence);
    if (a.a ("enregistrer") && ! banc.enregistrer (a.option ("enregistrer")))
        throw std::runtime_error ("cannot write " + a.option ("enregistrer"));

    if (tempsReel)
        jouerEnTempsReel (a, instance, gestionnaire, banc, c);
    else
        traiterHorsLigne (a, banc, c);
    // Processing is stopped before the bench reports.
    instance.arreter();
    banc.rapport();
    return 0;
}

// Reads the whole file as raw bytes. A file that cannot be opened throws.
std::vector<char> lireFichier (const std::string& chemin)
{
    std::ifstream f (chemin, std::ios::binary);
    if (! f)
        throw std::runtime_error ("cannot read " + chemin);
    return { std::istreambuf_iterator<char> (f), std::istreambuf_iterator<char>() };
}

int programme (const Arguments& a)
{
    if (a.mots.size() < 2)
    {
        std::fputs (usage, stderr);
        return 2;
    }
    const auto& commande = a.mots[0];
    // These are declared before the Module and the Instance, so they are destroyed after them. The
    // plug-in is released and the module unloaded while the host's objects still exist.
    Application hote;
    Gestionnaire gestionnaire;
#if defined(__linux__)
    // It loads the module itself: its run loop must outlive it.
    if (commande == "editeur")
        return editeur (a.mots[1], hote, gestionnaire, a.reel ("secondes", 2.0), a.entier ("vues", 1));
#endif
    Module module (a.mots[1]);

    if (commande == "creation")
    {
        // Each Instance is built and destroyed within one iteration, so only one exists at a time.
        // Flushing shows each line even if a later creation crashes.
        for (int i = 0; i < a.entier ("fois", 1); ++i)
        {
            Instance instance (module, hote, gestionnaire);
            std::printf ("creation %d composant_ms=%.3f controleur_ms=%.3f\n", i, instance.dureeComposant,
                         instance.dureeControleur);
            std::fflush (stdout);
        }
        return 0;
    }

    Instance instance (module, hote, gestionnaire);
    if (a.a ("piste"))
    {
        // Only a controller that answers for IInfoListener is told the track's name. The release
        // balances the reference queryInterface added.
        Vst::ChannelContext::IInfoListener* ecouteur = nullptr;
        if (instance.controleur->queryInterface (Vst::ChannelContext::IInfoListener::iid, (void**) &ecouteur)
            == kResultOk)
        {
            // It lives on the stack only for the call. Its reference count never deletes it.
            ContexteCanal contexte (a.option ("piste"));
            ecouteur->setChannelContextInfos (&contexte);
            ecouteur->release();
        }
    }
    if (commande == "infos")
        return infos (module, instance);
    if (commande == "traiter" || commande == "jouer")
        return traiterOuJouer (a, instance, gestionnaire, commande == "jouer");
    if (commande == "sauver" && a.mots.size() >= 3)
    {
        // A fixed stereo layout at 48000 Hz with blocks of 512, prepared for offline processing,
        // whatever the options say.
        instance.preparer (2, 2, 48000.0, 512, true);
        for (const auto& [nom, valeur] : a.reglages)
            regler (instance, gestionnaire, nom, valeur);
        instance.demarrer();
        {
            // One block brings the settings to the processor.
            FormeTampons f;
            // Default buffer shape. The braces destroy the bench before processing is stopped.
            Banc banc (instance, gestionnaire, f, 48000.0);
            banc.bloc (512);
        }
        instance.arreter();
        std::vector<char> etat;
        if (! instance.sauver (etat))
            throw std::runtime_error ("getState failed");
        // The write is not checked. The size printed is the state's size.
        std::ofstream (a.mots[2], std::ios::binary).write (etat.data(), (std::streamsize) etat.size());
        std::printf ("etat %zu octets\n", etat.size());
        return 0;
    }
    if (commande == "charger" && a.mots.size() >= 3)
    {
        // Command-line settings are not applied here. The parameters are listed whether or not the
        // plug-in accepted the state.
        const auto resultat = instance.charger (lireFichier (a.mots[2]));
        std::printf ("resultat=%s\n", resultat == kResultOk ? "ok" : "refuse");
        listerParametres (instance);
        return 0;
    }
    std::fputs (usage, stderr);
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    // Named first, so every log line from this thread says "principal".
    nommerFil ("principal");
    journal(); // its clock starts with the program
    try
    {
        const auto resultat = programme (lire (argc, argv));
        // Everything released and the module unloaded: a crash before this
        // line shows even where a crash's exit code does not (Wine).
        std::printf ("fin\n");
        return resultat;
    }
    catch (const std::exception& e)
    {
        // Any exception ends the run with code 2, the same code as a usage error, and "fin" is not
        // printed.
        std::fprintf (stderr, "orvane_hotesdk: %s\n", e.what());
        return 2;
    }
}
