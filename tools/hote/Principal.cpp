// orvane_hote: the project's stand-in for a DAW. Each command loads the
// bundle given on the command line through JUCE's VST3 hosting.
//
//   orvane_hote infos <bundle> [id=valeur ...]
//   orvane_hote rendre <bundle> <entree.wav> <sortie.wav> [id=valeur ...] [--bloc=512] [--tempo=120] [--flottant]
//       (--flottant: the output as 32-bit float samples, else 24-bit)
//   orvane_hote sauver <bundle> <fichier> [id=valeur ...]
//   orvane_hote charger <bundle> <fichier> [id=valeur ...]   (settings applied before the state)
//   orvane_hote alterer <bundle> <fichier> [id=valeur ...]
//       (every one-byte change and every truncation of the state, loaded one after another, see alterer)
//   orvane_hote demo <sortie.wav> [--frequence=44100]
//   orvane_hote impulsion <sortie.wav> [--canaux=2] [--frequence=44100]
//   orvane_hote editeur <bundle> [--secondes=4] [--capture=ecran.xwd] [--evenements=1@clic:886:30,2@bleu:826:40,8@ecran2.xwd]
//       (needs a display; the capture is taken at the end, the events at their time in seconds;
//        bleu:X:Y and autre:X:Y wait until that screen point shows, or stops showing, the accent blue)
//   orvane_hote jouer <bundle> <secondes> [id=valeur ...] [--piste=nom]   (a tone in real time)
//   orvane_hote tempsreel <bundle> [--editeur]   (heap and lock calls of the audio thread, see TempsReel.h)
//   orvane_hote ouverture <bundle> [--attente=0]   (ms to make the first instance, then to show its window
//       after that many seconds; needs a display, see bench/mesurer_creation.sh)
//
// To add a command, write a function taking Arguments and add it to the
// table in main().

#include <algorithm>
#include <iostream>
#include <map>

#include "tools/hote/Fenetre.h"
#include "tools/hote/Hote.h"
#include "tools/hote/Signaux.h"
#include "tools/hote/TempsReel.h"
#include "tools/hote/Usine.h"

namespace
{
using namespace hote;

// Command line split into positional words, "--cle=valeur" options and
// "id=valeur" parameter settings.
struct Arguments
{
    juce::StringArray mots;
    juce::StringPairArray options;
    juce::StringArray reglages;

    explicit Arguments (const juce::StringArray& brut)
    {
        for (const auto& a : brut)
        {
            if (a.startsWith ("--"))
                options.set (a.substring (2).upToFirstOccurrenceOf ("=", false, false),
                             a.contains ("=") ? a.fromFirstOccurrenceOf ("=", false, false) : juce::String ("1"));
            else if (a.contains ("="))
                reglages.add (a);
            else
                mots.add (a);
        }
    }

    juce::String mot (int i) const { return mots[i]; }
    bool option (const juce::String& cle) const { return options.containsKey (cle); }
    double nombre (const juce::String& cle, double defaut) const
    {
        return option (cle) ? options[cle].getDoubleValue() : defaut;
    }
    // A count bounded before it becomes an int (a cast of a huge value is undefined).
    int entier (const juce::String& cle, int defaut, int bas, int haut) const
    {
        return (int) juce::jlimit ((double) bas, (double) haut, nombre (cle, defaut));
    }
};

// The generated files' sample rate: a buffer of a negative or absurd length
// must never be asked for.
bool frequenceValide (double frequence) { return frequence >= 1000.0 && frequence <= 768000.0; }

int echec (const juce::String& message)
{
    std::cerr << "orvane_hote: " << message << std::endl;
    return 1;
}

juce::File fichier (const juce::String& chemin)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (chemin);
}

// A loaded bundle with one instance whose settings are applied and handed to
// the plug-in by one processed block of silence.
struct Session
{
    std::unique_ptr<Hote> hote;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String erreur;

    Session (const juce::String& bundle, const juce::StringArray& reglages, double frequence = 44100.0)
        : hote (std::make_unique<Hote> (fichier (bundle)))
    {
        if (! hote->charge() || (instance = hote->creerInstance (frequence, 512)) == nullptr)
        {
            erreur = hote->erreur();
            return;
        }
        for (const auto& r : reglages)
            if (! appliquerReglage (*instance, r, erreur))
            {
                instance.reset();
                return;
            }
        if (! reglages.isEmpty())
        {
            TeteLecture tete;
            rendre (*instance, juce::AudioBuffer<float> (2, 512), frequence, 512, tete);
        }
    }
    bool ok() const { return instance != nullptr; }
};

int infos (const Arguments& a)
{
    const auto bundle = fichier (a.mot (0));
    if (! imprimerUsine (bundle, std::cout))
        return echec ("module illisible : " + bundle.getFullPathName());

    Session s (a.mot (0), a.reglages);
    if (! s.ok())
        return echec (s.erreur);

    const auto& d = s.hote->plugin();
    std::cout << "plugin nom=\"" << d.name << "\" fabricant=\"" << d.manufacturerName << "\" version=\"" << d.version
              << "\" categorie=\"" << d.category << "\" format=\"" << d.pluginFormatName
              << "\" instrument=" << (d.isInstrument ? "oui" : "non") << "\n";
    imprimerProprietes (*s.instance, std::cout);
    imprimerProgrammes (*s.instance, std::cout);
    imprimerParametres (*s.instance, std::cout);
    return 0;
}

int rendreFichier (const Arguments& a)
{
    juce::AudioBuffer<float> entree;
    double frequence = 0;
    juce::String erreur;
    if (! lireWav (fichier (a.mot (1)), entree, frequence, erreur))
        return echec (erreur);

    Session s (a.mot (0), a.reglages, frequence);
    if (! s.ok())
        return echec (s.erreur);

    TeteLecture tete;
    if (a.option ("tempo"))
        tete.tempo = a.nombre ("tempo", 120.0);

    const auto bloc = a.entier ("bloc", 512, 1, 65536);
    const auto rendu = rendre (*s.instance, entree, frequence, bloc, tete);
    if (! ecrireWav (fichier (a.mot (2)), rendu.sortie, frequence, erreur, a.option ("flottant") ? 32 : 24))
        return echec (erreur);

    std::cout << "sortie " << fichier (a.mot (2)).getFullPathName() << "\n"
              << "echantillons entree=" << rendu.echantillonsEntree << " sortie=" << rendu.sortie.getNumSamples()
              << "\n"
              << "queue " << juce::String (rendu.queueSecondes, 4) << "\n"
              << "niveau entree_db=" << juce::String (niveauDb (rendu.sortie, 0, rendu.echantillonsEntree), 1)
              << " queue_db="
              << juce::String (niveauDb (rendu.sortie, rendu.echantillonsEntree, rendu.sortie.getNumSamples()), 1)
              << "\n";
    return 0;
}

int sauver (const Arguments& a)
{
    Session s (a.mot (0), a.reglages);
    if (! s.ok())
        return echec (s.erreur);

    const auto etat = lireEtat (*s.instance);
    if (etat.isEmpty() || ! fichier (a.mot (1)).replaceWithData (etat.getData(), etat.getSize()))
        return echec ("etat non ecrit");
    std::cout << "etat " << etat.getSize() << " octets\n";
    imprimerParametres (*s.instance, std::cout);
    return 0;
}

int charger (const Arguments& a)
{
    juce::MemoryBlock etat;
    if (! fichier (a.mot (1)).loadFileAsData (etat))
        return echec ("etat illisible : " + a.mot (1));

    Session s (a.mot (0), a.reglages);
    if (! s.ok())
        return echec (s.erreur);

    ecrireEtat (*s.instance, etat);
    imprimerParametres (*s.instance, std::cout);
    return 0;
}

// The values of the instance's host parameters, normalised.
std::vector<float> valeurs (juce::AudioPluginInstance& instance)
{
    std::vector<float> v;
    for (auto* p : instance.getParameters())
        v.push_back (p->getValue());
    return v;
}

// Loads, into one instance, every copy of a saved state with one byte
// changed (four values at each offset) and every truncation of it, each
// after the state the instance had with the settings given. Each load must
// leave the values of the settings ("inchange"), the saved ones
// ("restaure"), or others within range ("autre", printed with the change).
// A value out of range is "invalide". The last line, "fin", is printed only
// by a host that survived them all.
int alterer (const Arguments& a)
{
    juce::MemoryBlock sauve;
    if (! fichier (a.mot (1)).loadFileAsData (sauve) || sauve.isEmpty())
        return echec ("etat illisible : " + a.mot (1));

    Session s (a.mot (0), a.reglages);
    if (! s.ok())
        return echec (s.erreur);
    auto& instance = *s.instance;

    const auto depart = lireEtat (instance);
    const auto valeursDepart = valeurs (instance);
    ecrireEtat (instance, sauve);
    const auto valeursSauvees = valeurs (instance);
    ecrireEtat (instance, depart);
    if (valeurs (instance) != valeursDepart || valeursSauvees == valeursDepart)
        return echec ("l'etat de depart et l'etat sauve doivent se restaurer et differer");

    int chargements = 0, restaures = 0, inchanges = 0, autres = 0, invalides = 0;
    auto essayer = [&] (const juce::MemoryBlock& variante, const juce::String& quoi)
    {
        if (valeurs (instance) != valeursDepart)
            ecrireEtat (instance, depart);
        ecrireEtat (instance, variante);
        ++chargements;
        const auto v = valeurs (instance);
        if (std::any_of (v.begin(), v.end(), [] (float x) { return ! (x >= 0.0f && x <= 1.0f); }))
        {
            ++invalides;
            std::cout << "invalide " << quoi << "\n";
        }
        else if (v == valeursSauvees)
            ++restaures;
        else if (v == valeursDepart)
            ++inchanges;
        else
        {
            ++autres;
            std::cout << "autre " << quoi << "\n";
        }
    };

    const auto* octets = static_cast<const juce::uint8*> (sauve.getData());
    for (size_t i = 0; i < sauve.getSize(); ++i)
    {
        const auto b = octets[i];
        juce::Array<int> nouveaux;
        for (const int n : { b ^ 0x01, b ^ 0x80, 0x00, 0xFF })
            if (n != b)
                nouveaux.addIfNotAlreadyThere (n);
        for (const auto n : nouveaux)
        {
            auto variante = sauve;
            static_cast<juce::uint8*> (variante.getData())[i] = (juce::uint8) n;
            essayer (variante, "octet " + juce::String ((int) i) + " " + juce::String (n));
        }
    }
    for (size_t longueur = 0; longueur < sauve.getSize(); ++longueur)
        essayer (juce::MemoryBlock (sauve.getData(), longueur), "longueur " + juce::String ((int) longueur));

    std::cout << "chargements " << chargements << " restaures " << restaures << " inchanges " << inchanges << " autres "
              << autres << " invalides " << invalides << "\nfin" << std::endl;
    return 0;
}

int demo (const Arguments& a)
{
    const auto frequence = a.nombre ("frequence", 44100.0);
    if (! frequenceValide (frequence))
        return echec ("frequence hors bornes (1000 a 768000 Hz) : " + a.options["frequence"]);
    juce::String erreur;
    if (! ecrireWav (fichier (a.mot (0)), phraseDemo (frequence), frequence, erreur))
        return echec (erreur);
    return 0;
}

int impulsionFichier (const Arguments& a)
{
    const auto frequence = a.nombre ("frequence", 44100.0);
    if (! frequenceValide (frequence))
        return echec ("frequence hors bornes (1000 a 768000 Hz) : " + a.options["frequence"]);
    const auto canaux = a.entier ("canaux", 2, 1, 2);
    juce::String erreur;
    if (! ecrireWav (fichier (a.mot (0)), impulsion (frequence, canaux, 0.25), frequence, erreur))
        return echec (erreur);
    return 0;
}

int editeur (const Arguments& a)
{
    std::vector<Evenement> evenements;
    for (const auto& texte : juce::StringArray::fromTokens (a.options["evenements"], ",", ""))
    {
        Evenement e;
        e.temps = texte.upToFirstOccurrenceOf ("@", false, false).getDoubleValue();
        const auto quoi = texte.fromFirstOccurrenceOf ("@", false, false);
        const auto sorte = quoi.upToFirstOccurrenceOf (":", false, false);
        if (sorte == "clic" || sorte == "bleu" || sorte == "autre")
        {
            e.sorte = sorte == "clic" ? Evenement::clic
                : sorte == "bleu"     ? Evenement::attenteBleu
                                      : Evenement::attenteAutre;
            e.x =
                quoi.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (":", false, false).getIntValue();
            e.y = quoi.fromLastOccurrenceOf (":", false, false).getIntValue();
        }
        else
        {
            e.sorte = Evenement::capture;
            e.fichier = fichier (quoi);
        }
        evenements.push_back (e);
    }
    const auto secondes = a.nombre ("secondes", 4.0);
    if (a.option ("capture"))
    {
        Evenement e;
        e.temps = secondes;
        e.sorte = Evenement::capture;
        e.fichier = fichier (a.options["capture"]);
        evenements.push_back (e);
    }
    return montrerEditeur (fichier (a.mot (0)), secondes, evenements);
}

// Plays a 440 Hz tone at half scale through one instance, one 10 ms block
// every 10 ms, with the message loop running in between (as a DAW's would,
// so that the plug-in's network can work), then prints the parameters.
int jouer (const Arguments& a)
{
    constexpr double frequence = 48000.0;
    constexpr int bloc = 480;

    Session s (a.mot (0), a.reglages, frequence);
    if (! s.ok())
        return echec (s.erreur);

    if (a.option ("piste"))
    {
        juce::AudioProcessor::TrackProperties piste;
        piste.name = a.options["piste"];
        s.instance->updateTrackProperties (piste);
    }

    juce::AudioProcessor::BusesLayout bus;
    bus.inputBuses.add (juce::AudioChannelSet::stereo());
    bus.outputBuses.add (juce::AudioChannelSet::stereo());
    s.instance->setBusesLayout (bus);
    s.instance->setRateAndBufferSizeDetails (frequence, bloc);
    s.instance->prepareToPlay (frequence, bloc);

    juce::AudioBuffer<float> tampon (2, bloc);
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    const auto duree = a.mot (1).getDoubleValue() * 1000.0;

    for (int n = 0; juce::Time::getMillisecondCounterHiRes() - debut < duree; ++n)
    {
        for (int i = 0; i < bloc; ++i, ++position)
        {
            const auto x =
                0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (double) position / frequence);
            tampon.setSample (0, i, x);
            tampon.setSample (1, i, x);
        }
        s.instance->processBlock (tampon, midi);

        const auto prochain = debut + (n + 1) * 1000.0 * bloc / frequence;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (
            juce::jmax (1, (int) (prochain - juce::Time::getMillisecondCounterHiRes())));
    }

    s.instance->releaseResources();
    imprimerParametres (*s.instance, std::cout);
    return 0;
}

int ouverture (const Arguments& a) { return mesurerOuverture (fichier (a.mot (0)), a.nombre ("attente", 0.0)); }

int tempsReel (const Arguments& a) { return essaiTempsReel (fichier (a.mot (0)), a.option ("editeur"), std::cout); }

struct Commande
{
    int (*executer) (const Arguments&);
    int mots; // positional words it needs
    const char* usage;
};
} // namespace

int main (int argc, char* argv[])
{
    const std::map<juce::String, Commande> commandes {
        { "infos", { infos, 1, "infos <bundle> [id=valeur ...]" } },
        { "rendre",
          { rendreFichier, 3,
            "rendre <bundle> <entree.wav> <sortie.wav> [id=valeur ...] [--bloc=N] [--tempo=BPM] [--flottant]" } },
        { "sauver", { sauver, 2, "sauver <bundle> <fichier> [id=valeur ...]" } },
        { "charger", { charger, 2, "charger <bundle> <fichier> [id=valeur ...]" } },
        { "alterer", { alterer, 2, "alterer <bundle> <fichier> [id=valeur ...]" } },
        { "demo", { demo, 1, "demo <sortie.wav> [--frequence=Hz]" } },
        { "impulsion", { impulsionFichier, 1, "impulsion <sortie.wav> [--canaux=1|2] [--frequence=Hz]" } },
        { "editeur",
          { editeur, 1,
            "editeur <bundle> [--secondes=S] [--capture=ecran.xwd] "
            "[--evenements=T@clic:X:Y,T@bleu:X:Y,T@autre:X:Y,T@fichier.xwd,...]" } },
        { "jouer", { jouer, 2, "jouer <bundle> <secondes> [id=valeur ...] [--piste=nom]" } },
        { "ouverture", { ouverture, 1, "ouverture <bundle> [--attente=S]" } },
        { "tempsreel", { tempsReel, 1, "tempsreel <bundle> [--editeur]" } },
    };

    juce::StringArray brut;
    for (int i = 2; i < argc; ++i)
        brut.add (juce::CharPointer_UTF8 (argv[i]));
    const Arguments arguments (brut);

    const auto trouvee = argc >= 2 ? commandes.find (juce::CharPointer_UTF8 (argv[1])) : commandes.end();
    if (trouvee == commandes.end() || arguments.mots.size() < trouvee->second.mots)
    {
        std::cerr << "usage:\n";
        for (const auto& [nom, c] : commandes)
            std::cerr << "  orvane_hote " << c.usage << "\n";
        return 2;
    }

    // Hosting needs a message manager; no dispatch loop runs for these commands.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto resultat = trouvee->second.executer (arguments);
    std::cout.flush();
    return resultat;
}
