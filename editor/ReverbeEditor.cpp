/*
 * The plug-in's editor window: it builds the display, the type selector, eight knobs, the sync
 * pill, the 100 % Wet switch and the auto button, places them at fixed offsets inside zones
 * computed from the width, and starts a 33 ms timer. The background is shaded under the rounded
 * cards that cartesDuFond derives from the same zones that resized uses. actualiser is the polling
 * step: it rereads every parameter attachment, checks dark mode on every 30th call, and repaints
 * the status line, the pre-delay knob or the display only when what they show has changed.
 */
#include "editor/ReverbeEditor.h"

#include <cmath>

#include "editor/Bouton.h"
#include "editor/ConfigBoutons.h"
#include "editor/BoutonAuto.h"
#include "editor/Ecran.h"
#include "editor/Prechauffage.h"
#include "editor/Synchro.h"
#include "editor/Textes.h"
#include "editor/Types.h"
#include "plugin/ReverbeProcessor.h"
#include "reseau/Membre.h"
#include "RessourcesOrvane.h"

namespace
{
// The tooltip texts below are UTF-8 literals with accented letters, so they are decoded as UTF-8
// rather than passed to juce::String as plain characters.
juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

// Tooltip texts for the display and for each control, in the knobs' order from DECAY to Mix.
const char* const bulleEcran =
    "À gauche, LA QUEUE : le son (la barre grise), le Pre-Delay (l'attente), les premières "
    "réflexions, puis la queue qui s'éteint en Decay secondes — le grave (en orange) et l'aigu "
    "(en noir) à leur propre vitesse ; le petit volume en haut à droite grandit avec Size. "
    "À droite, EN DIRECT : ton son (gris) et la réverbe (bleu) des 3 dernières secondes, et ce "
    "que le Ducking retire pendant que tu joues.";
const char* const bulleDuree =
    "Decay : la durée de la queue (le temps qu'elle met à perdre 60 dB, mesuré vers 1 kHz). "
    "Court (0,5 à 1,2 s) pour une voix rap ou une batterie, moyen (1,5 à 2,5 s) pour une voix "
    "chantée, long (3 s et plus) pour des nappes.";
const char* const bullePredelai =
    "Pre-Delay : l'attente entre ton son et le début de la réverbe. Quelques dizaines de ms "
    "gardent le son net devant, la réverbe derrière. Avec Sync, il suit le tempo.";
const char* const bulleTaille =
    "Size : la taille de l'espace (la distance entre les échos). Petit : serré ; grand : ample. "
    "Avec un Decay très court, la taille reste raisonnable pour que la queue reste dense.";
const char* const bulleAigus =
    "High Cut : coupe l'aigu de ce qui entre dans la réverbe — la queue est plus sombre, elle ne "
    "siffle pas. Vers 6 à 9 kHz sur une voix.";
const char* const bulleGraves =
    "Low Cut : retire le grave de la réverbe (pas de ton son) — la queue ne fait pas de boue. "
    "200 Hz par défaut ; plus haut sur une basse ou un kick.";
const char* const bulleLargeur = "Width : la largeur de la réverbe. 100 % = très large ; 0 % = au centre (mono).";
const char* const bulleDucking =
    "Ducking : la réverbe baisse pendant que ton son joue et remonte dans les silences — la voix "
    "reste claire, la réverbe s'entend entre les phrases. À 100 % : 20 dB de moins pendant que "
    "tu chantes.";
const char* const bulleMix = "Mix : le mélange entre ton son et la réverbe (sur la piste : 15 à 30 %). DRY = sans "
                             "réverbe, WET = la réverbe seule.";
const char* const bulleInterrupteur =
    "100 % Wet : la réverbe seule, sans ton son — pour une piste de retour d'effet (bus), où tu "
    "envoies plusieurs pistes. Sur une piste normale, laisse-le éteint et règle le Mix.";

// A float setting compared by value; a value that is not a number never
// compares equal, so it always counts as a change.
bool memeValeur (float a, float b) { return a == b; }

// Used by rafraichirEcran to skip repainting the display while the settings snapshot is unchanged;
// any NaN field makes the two snapshots count as different.
bool memesReglages (const Reglages& a, const Reglages& b)
{
    return a.type == b.type && memeValeur (a.duree, b.duree) && memeValeur (a.predelai, b.predelai)
        && memeValeur (a.taille, b.taille) && memeValeur (a.aigus, b.aigus) && memeValeur (a.graves, b.graves)
        && memeValeur (a.largeur, b.largeur) && memeValeur (a.ducking, b.ducking) && memeValeur (a.mix, b.mix)
        && a.toutwet == b.toutwet;
}

// The tempo that the synced texts use: the host's, or 120 while none came.
double tempoOuDefaut (double t) { return t > 0.0 ? t : 120.0; }

// The window's parts for a window W wide.
struct Zones
{
    // Header, type cards, display, knob panel, status line, and the auto button inside the header.
    juce::Rectangle<int> enTete, types, ecran, boutons, statut, boutonAuto;
};

// Example with W = 1000: the header spans x 16 to 984, so boutonAuto sits at x 984 − 196 = 788, y
// 12 + 18 − 16 = 14, 196 × 32, flush right and centred vertically in the header.
Zones zones (int W)
{
    Zones z;
    z.enTete = { 16, 12, W - 32, 36 };
    z.types = { 16, 56, W - 32, 60 };
    z.ecran = { 16, 124, W - 32, 208 };
    z.boutons = { 16, 342, W - 32, 300 };
    z.statut = { 22, 648, W - 44, 18 };
    z.boutonAuto = { z.enTete.getRight() - 196, z.enTete.getY() + z.enTete.getHeight() / 2 - 16, 196, 32 };
    return z;
}
} // namespace

std::vector<ReverbeEditor::Carte> ReverbeEditor::cartesDuFond (int largeur)
{
    const auto z = zones (largeur);
    std::vector<Carte> cartes;
    // Four cards share the type row with three 10 px gaps. With W = 1000 the row is 968 wide, so c
    // = (968 − 30) / 4 = 234.5, and card 3 ends at 16 + 3 × 244.5 + 234.5 = 984, the row's right
    // edge.
    const float c = ((float) z.types.getWidth() - 30.0f) * 0.25f;
    for (int i = 0; i < 4; ++i)
        cartes.push_back ({ { (float) z.types.getX() + (float) i * (c + 10.0f), (float) z.types.getY(), c,
                              (float) z.types.getHeight() },
                            9.0f });
    // The background cache compares card lists element by element, so this order is part of which
    // cached background matches.
    cartes.push_back ({ z.ecran.toFloat(), 10.0f });
    cartes.push_back ({ z.boutons.toFloat(), 10.0f });
    cartes.push_back ({ z.boutonAuto.toFloat(), 7.0f });
    return cartes;
}

ReverbeEditor::ReverbeEditor (ReverbeProcessor& p)
    // The font list and juce::Desktop first: members (the tooltip window)
    // use them, and the warm-up thread may be making the list.
    : juce::AudioProcessorEditor ((velmora::editeur::preparerFenetre(), p)), processeur (p)
{
    // sombre is seeded now, so actualiser calls surChangement only on a real switch of the
    // system's dark mode.
    suivi.surChangement = [this] (bool) { appliquerTheme(); };
    suivi.sombre = estSombre();
    juce::Desktop::getInstance().addDarkModeSettingListener (&suivi);

    paletteCourante = &paletteClaire;

    // Points at the embedded texture data; the cards and the image are filled in by resized.
    fondEnCache = std::make_unique<CacheFond>();
    fondEnCache->donnees = RessourcesOrvane::textureFond_jpg;
    fondEnCache->taille = RessourcesOrvane::textureFond_jpgSize;

    ecran = std::make_unique<Ecran> (processeur);
    ecran->setTooltip (utf8 (bulleEcran));
    addAndMakeVisible (*ecran);

    types = creerTypes (*processeur.arbre.getParameter ("type"));
    addAndMakeVisible (*types);

    // The eight knobs, DECAY first: built, given their tooltips and their
    // overrides, then added.
    std::unique_ptr<Bouton>* boutons[] = { &boutonDuree,  &boutonPredelai, &boutonTaille,  &boutonAigus,
                                           &boutonGraves, &boutonLargeur,  &boutonDucking, &boutonMix };
    const char* const bullesBoutons[] = { bulleDuree,  bullePredelai, bulleTaille,  bulleAigus,
                                          bulleGraves, bulleLargeur,  bulleDucking, bulleMix };
    // configBoutons() is indexed in the same order as boutons, so both lists must keep the
    // DECAY-first order.
    for (size_t i = 0; i < std::size (boutons); ++i)
        *boutons[i] = creerBouton (processeur.arbre, configBoutons()[i]);
    for (size_t i = 0; i < std::size (boutons); ++i)
    {
        // Only the knob's slider takes the mouse, and the tooltip window asks
        // the component under the mouse alone: the slider carries the text too.
        auto& bouton = **boutons[i];
        bouton.setTooltip (utf8 (bullesBoutons[i]));
        bouton.curseur.setTooltip (bouton.getTooltip());
    }
    remplacerPredelai (*boutonPredelai, synchro, processeur.tempo);
    remplacerMix (*boutonMix, interrupteur);
    for (auto* b : boutons)
        addAndMakeVisible (**b);

    synchro = creerSynchro (*processeur.arbre.getParameter ("synchro"));
    // The knobs' override texts and dimming follow the pill and the switch:
    // repaint them at once rather than at their next repaint. The display's
    // pre-delay tag names the note value, which the settings snapshot does not
    // hold (a note time equal to the free pre-delay leaves it unchanged).
    synchro->apresChangement = [this]
    {
        boutonPredelai->repaint();
        ecran->repaint();
    };
    addAndMakeVisible (*synchro);

    interrupteur = std::make_unique<Interrupteur> (*processeur.arbre.getParameter ("toutwet"));
    interrupteur->attache.montrerValeur();
    interrupteur->apresChangement = [this] { boutonMix->repaint(); };
    interrupteur->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    interrupteur->setTooltip (utf8 (bulleInterrupteur));
    addAndMakeVisible (*interrupteur);

    boutonAuto = std::make_unique<BoutonAuto> (processeur);
    // A click can change the auto status, which is drawn in the status line.
    boutonAuto->surClic = [this] { repaint (ligneStatut); };
    addAndMakeVisible (*boutonAuto);

    // Every child exists by this point, so the resized this triggers places them all.
    setSize (largeurFenetre, hauteurFenetre);
    bulles.setLookAndFeel (&styleBulles);
    appliquerTheme();
    startTimer (33);
}

ReverbeEditor::~ReverbeEditor()
{
    // Stopped first so no tick reaches children while the editor is being destroyed.
    stopTimer();
    // Detached before the members are destroyed, since JUCE expects a look-and-feel to outlive
    // every component that uses it.
    bulles.setLookAndFeel (nullptr);
}

void ReverbeEditor::resized()
{
    const int W = getWidth();
    const auto z = zones (W);
    zoneEnTete = z.enTete;
    zoneTypes = z.types;
    zoneEcran = z.ecran;
    zoneBoutons = z.boutons;
    ligneStatut = z.statut;

    // When the display is not made yet, only the zones are stored, so the child pointers used
    // below are never null.
    if (ecran == nullptr)
        return;

    const int X = zoneBoutons.getX(), Y = zoneBoutons.getY();
    boutonAuto->setBounds (z.boutonAuto);
    types->setBounds (zoneTypes);
    ecran->setBounds (zoneEcran);
    // DECAY is the large knob on the left; the other seven form two rows of 160 × 128 to its
    // right, with the sync pill under the pre-delay knob.
    boutonDuree->setBounds (X + 24, Y + 28, 226, 236);
    boutonPredelai->setBounds (X + 300, Y + 12, 160, 128);
    synchro->setBounds (X + 322, Y + 138, 116, 20);
    boutonTaille->setBounds (X + 460, Y + 12, 160, 128);
    boutonAigus->setBounds (X + 620, Y + 12, 160, 128);
    boutonGraves->setBounds (X + 780, Y + 12, 160, 128);
    boutonLargeur->setBounds (X + 300, Y + 166, 160, 128);
    boutonDucking->setBounds (X + 460, Y + 166, 160, 128);
    boutonMix->setBounds (X + 620, Y + 166, 160, 128);
    interrupteur->setBounds (X + 788, Y + 196, 144, 72);

    // The cards follow the new width, and the stored image is cleared so that a background
    // matching them is made again.
    fondEnCache->cartes = cartesDuFond (W);
    fondEnCache->imageFond = {};
}

// Returns the repeint flags OR-ed together for every part repainted during this call, or 0 when
// nothing changed.
int ReverbeEditor::actualiser()
{
    int repeints = 0;
    relireParametres();

    // At one call per 33 ms tick, the dark-mode check runs about once a second.
    if (++compteurTics >= 30)
    {
        compteurTics = 0;
        const bool sombre = estSombre();
        if (sombre != suivi.sombre)
        {
            suivi.sombre = sombre;
            if (suivi.surChangement)
                suivi.surChangement (sombre);
        }
    }

    const bool relie = lienEtabli();
    if (relie != relieAffiche)
    {
        relieAffiche = relie;
        repaint (ligneStatut);
        repeints |= repeintStatut;
    }

    // A missing tempo (0 or less) is shown as 120; changes under 0.01 BPM are ignored so that tiny
    // drifts in the host's tempo cause no repaint.
    const double bpm = tempoOuDefaut (processeur.tempo.load());
    if (std::abs (bpm - tempoAffiche) > 0.01)
    {
        tempoAffiche = bpm;
        repaint (ligneStatut);
        boutonPredelai->repaint();
        repeints |= repeintStatut | repeintPredelai;
    }

    if (rafraichirEcran())
        repeints |= repeintEcran;

    boutonAuto->actualiserTexte();

    // The auto-setting status is copied and compared with the last message shown, so the status
    // line is repainted only when the text changes.
    const auto copie = processeur.reglageAuto.lireStatut();
    if (copie != messageAuto)
    {
        messageAuto = copie;
        repaint (ligneStatut);
        repeints |= repeintStatut;
    }
    return repeints;
}

void ReverbeEditor::relireParametres()
{
    // Each attachment rereads its parameter, so changes from host automation reach the controls.
    types->attache.relire();
    for (auto* b : { boutonDuree.get(), boutonPredelai.get(), boutonTaille.get(), boutonAigus.get(), boutonGraves.get(),
                     boutonLargeur.get(), boutonDucking.get(), boutonMix.get() })
        b->attache->relire();
    synchro->attache.relire();
    interrupteur->attache.relire();
}

bool ReverbeEditor::lienEtabli() const { return processeur.membre.connecte.load(); }

// The display is repainted when the processor's history counter has moved or any setting differs
// from the values last seen; both are then stored as seen.
bool ReverbeEditor::rafraichirEcran()
{
    const Reglages s = processeur.lireReglages();
    // Loaded with acquire, so the history data written before the counter was bumped is visible
    // when the display is painted.
    const int n = processeur.compteurHistorique.load (std::memory_order_acquire);
    const bool change = n != ecran->compteurVu || ! memesReglages (s, ecran->reglagesVus);
    ecran->reglagesVus = s;
    ecran->compteurVu = n;
    if (change)
        ecran->repaint();
    return change;
}

void ReverbeEditor::appliquerTheme()
{
    // The light palette is used whatever the dark-mode state; the colours are set on the tooltip
    // style, and sendLookAndFeelChange makes the tooltip window pick them up.
    paletteCourante = &paletteClaire;
    styleBulles.setColour (juce::TooltipWindow::backgroundColourId, paletteClaire.couleurs[mots::fondBulle]);
    styleBulles.setColour (juce::TooltipWindow::textColourId, palette().couleurs[mots::texte]);
    styleBulles.setColour (juce::TooltipWindow::outlineColourId, palette().couleurs[mots::survol]);
    bulles.sendLookAndFeelChange();
    repaint();
}
