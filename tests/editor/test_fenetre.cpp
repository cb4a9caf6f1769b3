// The editor window: its poll, its status line, the display's tail and live
// views, the Auto button, and its life beside a running audio thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "editor/Bouton.h"
#include "editor/BoutonAuto.h"
#include "editor/Ecran.h"
#include "editor/ReverbeEditor.h"
#include "editor/Synchro.h"
#include "editor/Types.h"
#include "plugin/ReverbeProcessor.h"
#include "tests/commun/Allocations.h"
#include "tests/commun/Reglage.h"

using essais::regler;
using velmora::autoreglage::Auto;

namespace
{
juce::String utf8 (const char* t) { return juce::String::fromUTF8 (t); }

// One block of a 220 Hz tone at -12 dBFS, continuing the phase.
void jouer (ReverbeProcessor& p, juce::AudioBuffer<float>& bloc, double& phase)
{
    for (int i = 0; i < bloc.getNumSamples(); ++i)
    {
        const float v = 0.25f * (float) std::sin (phase);
        phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0;
        for (int c = 0; c < bloc.getNumChannels(); ++c)
            bloc.setSample (c, i, v);
    }
    juce::MidiBuffer midi;
    p.processBlock (bloc, midi);
}

// Plays audio and ticks the editor and the Auto's timer until the Auto has
// applied its result (or gives up); returns every label the button showed.
juce::StringArray ecouterJusquAuResultat (ReverbeProcessor& p, ReverbeEditor& e)
{
    juce::AudioBuffer<float> bloc (2, 480);
    double phase = 0.0;
    juce::StringArray vus;
    for (int i = 0; i < 700 && p.reglageAuto.etat.load() == Auto::ecoute; ++i)
    {
        jouer (p, bloc, phase);
        e.actualiser();
        vus.addIfNotAlreadyThere (e.boutonAuto->libelle);
        if (i % 10 == 0)
            p.reglageAuto.timerCallback();
    }
    const auto limite = juce::Time::getMillisecondCounter() + 60000; // a slow machine's analysis
    while (p.reglageAuto.etat.load() == Auto::calcul && juce::Time::getMillisecondCounter() < limite)
    {
        e.actualiser();
        vus.addIfNotAlreadyThere (e.boutonAuto->libelle);
        p.reglageAuto.timerCallback();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    e.actualiser();
    return vus;
}

// The text a knob shows now.
juce::String texteBouton (ReverbeEditor::Bouton& b)
{
    if (b.texteRemplacement)
        if (auto t = b.texteRemplacement(); t.isNotEmpty())
            return t;
    return b.versTexte (b.curseur.getValue());
}

// Counts the repaint requests a component receives (JUCE hands them to the
// component's cached image, with or without a window on the screen).
struct Repeints : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++entiers;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}
    int entiers = 0;
};

struct Fenetre : ::testing::Test
{
    Fenetre() { processeur.prepareToPlay (48000.0, 480); }
    ReverbeProcessor processeur;
};
} // namespace

TEST (LigneStatut, Textes)
{
    EXPECT_EQ (texteTempo (0.0), "tempo inconnu (120 BPM pour Sync)");
    EXPECT_EQ (texteTempo (119.5), "tempo 120 BPM");
    EXPECT_EQ (texteTempo (120.5), "tempo 120 BPM");
    EXPECT_EQ (texteTempo (97.3), "tempo 97 BPM");
    EXPECT_EQ (texteBasDePage (120.0, false),
               utf8 ("Aucune latence · tempo 120 BPM · la queue continue de sonner quand tu arrêtes : "
                     "le logiciel la laisse finir"));
    EXPECT_EQ (texteBasDePage (0.0, true),
               utf8 ("Aucune latence · tempo inconnu (120 BPM pour Sync) · la queue continue de sonner "
                     "quand tu arrêtes : le logiciel la laisse finir · relié à Kestrune"));
}

TEST (LigneStatut, FormeAuto)
{
    const juce::Rectangle<int> ligne (22, 648, 956, 18);
    for (bool echec : { false, true })
    {
        SCOPED_TRACE (echec);
        const auto f = formeAuto (ligne, 120.0, true, echec);
        EXPECT_EQ (f.droite, utf8 ("tempo 120 BPM · relié à Kestrune"));
        EXPECT_EQ (f.zoneDroite.getRight(), ligne.getRight());
        EXPECT_GT (f.zoneDroite.getWidth(), 100);
        EXPECT_EQ (f.etiquette, echec ? juce::String() : juce::String ("AUTO  "));
        EXPECT_EQ (f.zoneMessage.getX(), echec ? ligne.getX() : f.zoneEtiquette.getRight());
        // 16 pixels of gap before the right part.
        EXPECT_EQ (f.zoneMessage.getRight() + 16, f.zoneDroite.getX());
    }
    // Without a link the right part is the tempo alone.
    EXPECT_EQ (formeAuto (ligne, 0.0, false, false).droite, "tempo inconnu (120 BPM pour Sync)");
}

TEST_F (Fenetre, PremierTicPuisRienSansChangement)
{
    ReverbeEditor e (processeur);
    EXPECT_EQ (e.getWidth(), 1000);
    EXPECT_EQ (e.getHeight(), 716);
    EXPECT_EQ (e.actualiser(),
               ReverbeEditor::repeintStatut | ReverbeEditor::repeintPredelai | ReverbeEditor::repeintEcran);
    EXPECT_EQ (e.actualiser(), 0);
    EXPECT_EQ (e.actualiser(), 0);

    // A missing tempo already counts as 120: the host's 120 repaints nothing.
    processeur.tempo = 120.0;
    EXPECT_EQ (e.actualiser(), 0);
    processeur.tempo = 120.005;
    EXPECT_EQ (e.actualiser(), 0);
    processeur.tempo = 120.0078125; // 1/128 BPM
    EXPECT_EQ (e.actualiser(), 0);
    processeur.tempo = 120.02;
    EXPECT_EQ (e.actualiser(), ReverbeEditor::repeintStatut | ReverbeEditor::repeintPredelai);
    processeur.tempo = 97.3;
    EXPECT_EQ (e.actualiser(), ReverbeEditor::repeintStatut | ReverbeEditor::repeintPredelai);
    EXPECT_EQ (e.actualiser(), 0);
    // "0.01 more" is compared in binary: 128.01 - 128 lies just below 0.01,
    // 97.31 - 97.3 just above it.
    processeur.tempo = 128.0;
    e.actualiser();
    processeur.tempo = 128.01;
    EXPECT_EQ (e.actualiser(), 0);
    processeur.tempo = 97.3;
    e.actualiser();
    processeur.tempo = 97.31;
    EXPECT_EQ (e.actualiser(), ReverbeEditor::repeintStatut | ReverbeEditor::repeintPredelai);

    // A setting or a new history step repaints the display alone.
    regler (processeur, "taille", 80.0f);
    EXPECT_EQ (e.actualiser(), ReverbeEditor::repeintEcran);
    EXPECT_EQ (e.actualiser(), 0);
    processeur.compteurHistorique.fetch_add (1);
    EXPECT_EQ (e.actualiser(), ReverbeEditor::repeintEcran);
    EXPECT_EQ (e.actualiser(), 0);

    // The link and the Auto's text repaint the status line, once.
    processeur.membre.connecte = true;
    EXPECT_EQ (e.actualiser(), ReverbeEditor::repeintStatut);
    EXPECT_EQ (e.actualiser(), 0);
    processeur.membre.connecte = false;
    EXPECT_EQ (e.actualiser(), ReverbeEditor::repeintStatut);
    processeur.reglageAuto.definirStatut ("Auto : essai.");
    EXPECT_EQ (e.actualiser(), ReverbeEditor::repeintStatut);
    EXPECT_EQ (e.messageAuto, "Auto : essai.");
    processeur.reglageAuto.definirStatut ("Auto : essai.");
    EXPECT_EQ (e.actualiser(), 0);
}

// The PRE-DELAY and MIX knobs show the pill's and the switch's new value as
// soon as these show it, whoever changed it (at once for a click, at the next
// poll for the host); so does the display's pre-delay tag, also when the note
// time equals the free pre-delay (the settings snapshot stays put).
TEST_F (Fenetre, BoutonsRemplacesRepeintsAuChangement)
{
    ReverbeEditor e (processeur);
    regler (processeur, "predelai", 125.0f);
    e.actualiser();
    auto* predelai = new Repeints;
    auto* mix = new Repeints;
    auto* ecran = new Repeints;
    e.boutonPredelai->setCachedComponentImage (predelai);
    e.boutonMix->setCachedComponentImage (mix);
    e.ecran->setCachedComponentImage (ecran);
    predelai->entiers = mix->entiers = ecran->entiers = 0; // installing one repaints

    regler (processeur, "synchro", 4.0f);
    EXPECT_EQ (e.actualiser() & ReverbeEditor::repeintEcran, 0);
    EXPECT_EQ (predelai->entiers, 1);
    EXPECT_EQ (ecran->entiers, 1);
    EXPECT_EQ (mix->entiers, 0);
    EXPECT_EQ (texteBouton (*e.boutonPredelai), "125 ms");

    e.interrupteur->attache.reglerEnUnGeste (1.0f);
    EXPECT_EQ (mix->entiers, 1);
    EXPECT_EQ (texteBouton (*e.boutonMix), "100 %");
    regler (processeur, "toutwet", 0.0f);
    e.actualiser();
    EXPECT_EQ (mix->entiers, 2);
    EXPECT_EQ (texteBouton (*e.boutonMix), "25 %");
    EXPECT_EQ (predelai->entiers, 1);

    e.boutonPredelai->setCachedComponentImage (nullptr);
    e.boutonMix->setCachedComponentImage (nullptr);
    e.ecran->setCachedComponentImage (nullptr);
}

// The tooltip window shows the tooltip of the component under the mouse: over
// every control, that component carries the control's own text.
TEST_F (Fenetre, BullesSousLaSouris)
{
    ReverbeEditor e (processeur);
    e.setVisible (true); // as the host shows it (only visible components are found)
    std::vector<std::pair<juce::SettableTooltipClient*, juce::Point<int>>> sous {
        { e.ecran.get(), e.ecran->getBounds().getCentre() },
        { e.types.get(), e.types->getBounds().getCentre() },
        { e.synchro.get(), e.synchro->getBounds().getCentre() },
        { e.interrupteur.get(), e.interrupteur->getPosition() + juce::Point<int> (72, 38) },
        { e.boutonAuto.get(), e.boutonAuto->getBounds().getCentre() },
    };
    for (auto* b : { e.boutonDuree.get(), e.boutonPredelai.get(), e.boutonTaille.get(), e.boutonAigus.get(),
                     e.boutonGraves.get(), e.boutonLargeur.get(), e.boutonDucking.get(), e.boutonMix.get() })
        sous.push_back ({ b, b->getPosition() + juce::Point<int> (b->getWidth() / 2, b->grand ? 104 : 58) });

    for (auto [controle, point] : sous)
    {
        auto* client = dynamic_cast<juce::TooltipClient*> (e.getComponentAt (point));
        ASSERT_NE (client, nullptr) << point.toString();
        EXPECT_TRUE (controle->getTooltip().isNotEmpty()) << point.toString();
        EXPECT_EQ (client->getTooltip(), controle->getTooltip()) << point.toString();
    }
}

// The display's tooltip names the colours the bands are drawn in: the high
// band takes word 5 of the light palette, near-black, the low band word 19.
TEST_F (Fenetre, BulleDeLEcranNommeSesCouleurs)
{
    ReverbeEditor e (processeur);
    const auto bulle = e.ecran->getTooltip();
    EXPECT_LT (paletteClaire.couleurs[5].getPerceivedBrightness(), 0.15f);
    EXPECT_TRUE (bulle.contains (utf8 ("le grave (en orange) et l'aigu (en noir) à leur propre vitesse")));
    EXPECT_FALSE (bulle.contains ("blanc"));
    EXPECT_NEAR (paletteClaire.couleurs[19].getHue() * 360.0f, 30.0f, 15.0f); // orange
}

TEST_F (Fenetre, Disposition)
{
    ReverbeEditor e (processeur);
    EXPECT_EQ (e.boutonAuto->getBounds(), juce::Rectangle<int> (788, 14, 196, 32));
    EXPECT_EQ (e.ecran->getBounds(), juce::Rectangle<int> (16, 124, 968, 208));
    EXPECT_EQ (e.boutonDuree->getBounds(), juce::Rectangle<int> (40, 370, 226, 236));
    EXPECT_EQ (e.synchro->getBounds(), juce::Rectangle<int> (338, 480, 116, 20));
    EXPECT_EQ (e.boutonMix->getBounds(), juce::Rectangle<int> (636, 508, 160, 128));
    EXPECT_EQ (e.ligneStatut, juce::Rectangle<int> (22, 648, 956, 18));
    const auto& cartes = e.fondEnCache->cartes;
    ASSERT_EQ (cartes.size(), 7u);
    EXPECT_FLOAT_EQ (cartes[1].zone.getX(), 260.5f);
    EXPECT_FLOAT_EQ (cartes[3].zone.getRight(), 984.0f);
    EXPECT_EQ (e.ecran->zoneQueue, juce::Rectangle<float> (46, 34, 520, 144));
    EXPECT_EQ (e.ecran->zoneDirect, juce::Rectangle<float> (630, 34, 322, 96));
    EXPECT_EQ (e.ecran->zoneDucking, juce::Rectangle<float> (630, 150, 322, 28));
    EXPECT_EQ (e.boutonDuree->getTooltip().substring (0, 8), "Decay : ");
    EXPECT_TRUE (e.boutonAuto->getTooltip().endsWith (utf8 ("suit le tempo du morceau.")));

    // A switch of the system's dark mode keeps the light palette and sets
    // the tooltip colours again.
    paletteCourante = &paletteSombre;
    e.styleBulles.setColour (juce::TooltipWindow::backgroundColourId, juce::Colours::red);
    ASSERT_TRUE (e.suivi.surChangement);
    e.suivi.surChangement (true);
    EXPECT_EQ (paletteCourante, &paletteClaire);
    EXPECT_EQ (e.styleBulles.findColour (juce::TooltipWindow::backgroundColourId), paletteClaire.couleurs[39]);
    EXPECT_EQ (e.styleBulles.findColour (juce::TooltipWindow::textColourId), paletteClaire.couleurs[5]);
    EXPECT_EQ (&e.bulles.getLookAndFeel(), &e.styleBulles);
}

TEST_F (Fenetre, QueuePlagesEtGraduations)
{
    ReverbeEditor e (processeur);
    auto& ecran = *e.ecran;
    struct Cas
    {
        int type;
        float duree, predelai;
        double plage;
        std::vector<const char*> textes;
    };
    const Cas cas[] = {
        { 1, 1.8f, 20.0f, 2.0, { "10 ms", "50 ms", "0,2 s", "0,5 s", "1 s" } },
        { 0, 0.2f, 20.0f, 0.5, { "10 ms", "50 ms", "0,2 s" } },
        { 2, 10.0f, 200.0f, 16.0, { "10 ms", "0,2 s", "1 s", "2 s", "4 s", "8 s", "12 s" } },
    };
    for (const auto& c : cas)
    {
        Reglages r;
        r.type = c.type;
        r.duree = c.duree;
        r.predelai = c.predelai;
        ecran.dureeAffichee = ReverbeEditor::Ecran::plageTemps (r);
        EXPECT_EQ (ecran.dureeAffichee, c.plage) << c.type;
        std::vector<juce::String> vus, attendus;
        for (int i : ecran.graduationsVisibles())
            vus.push_back (ReverbeEditor::Ecran::texteGraduation (i));
        for (auto* t : c.textes)
            attendus.push_back (t);
        EXPECT_EQ (vus, attendus) << c.type;
    }
}

TEST (Queue, EtiquettePredelai)
{
    using E = ReverbeEditor::Ecran;
    EXPECT_EQ (E::etiquettePredelai (0.0f, 20.0f), "PRE-DELAY 20 ms");
    EXPECT_EQ (E::etiquettePredelai (4.0f, 125.0f), utf8 ("PRE-DELAY 1/16 · 125 ms"));
    EXPECT_EQ (E::etiquettePredelai (7.0f, 250.0f), utf8 ("PRE-DELAY 1/8 · 250 ms"));
    EXPECT_EQ (E::etiquettePredelai (-2.0f, 7.5f), "PRE-DELAY 7,5 ms");
}

TEST_F (Fenetre, DirectSelonLesPasEcrits)
{
    ReverbeEditor e (processeur);
    auto& ecran = *e.ecran;

    auto f = ecran.lireFenetre();
    ASSERT_EQ (f.entree.size(), 322u);
    EXPECT_EQ (f.plusFort, -120.0f); // nothing heard: the hint shows
    EXPECT_EQ (f.duckingRecent, 0.0f);

    // 100 steps written: the 222 left columns are empty.
    for (int k = 0; k < 100; ++k)
    {
        processeur.historiqueEntree[(size_t) k] = -30.0f;
        processeur.historiqueReverbe[(size_t) k] = -40.0f;
        processeur.historiqueDucking[(size_t) k] = k == 99 ? 6.4f : 0.0f;
    }
    processeur.compteurHistorique = 100;
    f = ecran.lireFenetre();
    EXPECT_EQ (f.entree[221], -120.0f);
    EXPECT_EQ (f.entree[222], -30.0f);
    EXPECT_EQ (f.reverbe[321], -40.0f);
    EXPECT_EQ (f.plusFort, -30.0f);
    EXPECT_EQ (juce::roundToInt (f.duckingRecent), 6);

    // 700 steps: every column holds data, the newest on the right.
    for (int k = 0; k < 700; ++k)
        processeur.historiqueEntree[(size_t) k] = (float) -(k % 100);
    processeur.historiqueDucking[99] = 0.0f;
    processeur.compteurHistorique = 700;
    f = ecran.lireFenetre();
    EXPECT_EQ (f.entree[321], -99.0f); // step 699
    EXPECT_EQ (f.entree[0], -78.0f);   // step 378
    EXPECT_EQ (f.duckingRecent, 0.0f);

    // Below -90 dB everywhere keeps the hint; one column at -90 removes it.
    for (int k = 0; k < 1024; ++k)
    {
        processeur.historiqueEntree[(size_t) k] = -95.0f;
        processeur.historiqueReverbe[(size_t) k] = -92.0f;
    }
    EXPECT_LT (ecran.lireFenetre().plusFort, -90.0f);
    processeur.historiqueReverbe[600] = -90.0f;
    EXPECT_EQ (ecran.lireFenetre().plusFort, -90.0f);
}

TEST (BoutonAutoTextes, Libelles)
{
    const int n = 100;
    EXPECT_EQ (ReverbeEditor::BoutonAuto::texteEtat (Auto::ecoute, 0, n), utf8 ("LANCE LA LECTURE…"));
    EXPECT_EQ (ReverbeEditor::BoutonAuto::texteEtat (Auto::ecoute, 1, n), utf8 ("ÉCOUTE… 6 s"));
    EXPECT_EQ (ReverbeEditor::BoutonAuto::texteEtat (Auto::ecoute, 50, n), utf8 ("ÉCOUTE… 3 s"));
    EXPECT_EQ (ReverbeEditor::BoutonAuto::texteEtat (Auto::ecoute, 84, n), utf8 ("ÉCOUTE… 1 s"));
    EXPECT_EQ (ReverbeEditor::BoutonAuto::texteEtat (Auto::ecoute, 100, n), utf8 ("CALCUL…"));
    EXPECT_EQ (ReverbeEditor::BoutonAuto::texteEtat (Auto::ecoute, 0, 0), utf8 ("LANCE LA LECTURE…"));
    EXPECT_EQ (ReverbeEditor::BoutonAuto::texteEtat (Auto::calcul, 0, n), utf8 ("CALCUL…"));
    EXPECT_EQ (ReverbeEditor::BoutonAuto::texteEtat (Auto::applique, 0, n), "ANNULER L'AUTO");
    EXPECT_EQ (ReverbeEditor::BoutonAuto::texteEtat (Auto::repos, 0, n), "AUTO");
    EXPECT_EQ (ReverbeEditor::BoutonAuto::texteEtat (Auto::echec, 0, n), "AUTO");
}

// The whole Auto run driven from the button, with a stand-in analysis.
TEST_F (Fenetre, AutoDepuisLeBouton)
{
    processeur.reglageAuto.analyse = [] (const juce::AudioBuffer<float>& audio, double)
    {
        velmora::autoreglage::Resultat r;
        if (audio.getNumSamples() < 48000)
            r.erreur = "trop court";
        r.valeurs = { { "type", 0.0f }, { "duree", 0.9f }, { "mix", 18.0f } };
        r.message = utf8 ("voix rap : Room courte, 0,90 s.");
        return r;
    };

    ReverbeEditor e (processeur);
    auto& bouton = *e.boutonAuto;
    e.actualiser();
    EXPECT_EQ (bouton.libelle, "AUTO");

    // A release inside the button starts listening.
    auto souris = juce::Desktop::getInstance().getMainMouseSource();
    const auto maintenant = juce::Time::getCurrentTime();
    const juce::MouseEvent relache (souris, { 20.0f, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bouton, &bouton,
                                    maintenant, { 20.0f, 10.0f }, maintenant, 1, false);
    bouton.mouseUp (relache);
    EXPECT_EQ (processeur.reglageAuto.etat.load(), (int) Auto::ecoute);
    EXPECT_EQ (bouton.libelle, utf8 ("LANCE LA LECTURE…"));

    const auto vus = ecouterJusquAuResultat (processeur, e);
    EXPECT_TRUE (vus.contains (utf8 ("ÉCOUTE… 6 s")));
    EXPECT_TRUE (vus.contains (utf8 ("ÉCOUTE… 1 s")));
    EXPECT_TRUE (vus.contains (utf8 ("CALCUL…")));
    ASSERT_EQ (processeur.reglageAuto.etat.load(), (int) Auto::applique);
    EXPECT_EQ (bouton.libelle, "ANNULER L'AUTO");
    EXPECT_EQ (e.messageAuto, utf8 ("voix rap : Room courte, 0,90 s."));
    EXPECT_EQ (e.types->typeChoisi, 0);
    EXPECT_EQ (e.boutonDuree->versTexte (e.boutonDuree->curseur.getValue()), utf8 ("0,90 s"));
    EXPECT_EQ (e.boutonMix->versTexte (e.boutonMix->curseur.getValue()), "18 %");

    // The second click puts the previous values back.
    bouton.cliquer();
    e.actualiser();
    EXPECT_EQ (bouton.libelle, "AUTO");
    EXPECT_EQ (e.messageAuto, utf8 ("Réglages d'avant l'Auto remis."));
    EXPECT_EQ (e.types->typeChoisi, 1);
    EXPECT_EQ (e.boutonDuree->versTexte (e.boutonDuree->curseur.getValue()), utf8 ("1,8 s"));
    EXPECT_EQ (e.boutonMix->versTexte (e.boutonMix->curseur.getValue()), "25 %");

    // A release outside the button does nothing.
    const juce::MouseEvent dehors (souris, { 300.0f, 10.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bouton, &bouton,
                                   maintenant, { 20.0f, 10.0f }, maintenant, 1, false);
    bouton.mouseUp (dehors);
    EXPECT_EQ (processeur.reglageAuto.etat.load(), (int) Auto::repos);
}

// The same run with the plug-in's own analysis: whatever it chose shows on
// the knobs and its sentence in the status line; the undo brings the
// defaults back.
TEST_F (Fenetre, AutoReelDepuisLeBouton)
{
    ReverbeEditor e (processeur);
    e.actualiser();
    const juce::String avant[] = { texteBouton (*e.boutonDuree), texteBouton (*e.boutonPredelai),
                                   texteBouton (*e.boutonMix) };
    e.boutonAuto->cliquer();
    const auto vus = ecouterJusquAuResultat (processeur, e);
    EXPECT_TRUE (vus.contains (utf8 ("CALCUL…")));
    ASSERT_EQ (processeur.reglageAuto.etat.load(), (int) Auto::applique) << e.messageAuto;
    EXPECT_TRUE (e.messageAuto.isNotEmpty());
    EXPECT_EQ (e.messageAuto, processeur.reglageAuto.lireStatut());
    const std::pair<ReverbeEditor::Bouton*, const char*> boutons[] = {
        { e.boutonDuree.get(), "duree" },   { e.boutonTaille.get(), "taille" },   { e.boutonAigus.get(), "aigus" },
        { e.boutonGraves.get(), "graves" }, { e.boutonLargeur.get(), "largeur" }, { e.boutonMix.get(), "mix" }
    };
    for (auto [b, id] : boutons)
        EXPECT_FLOAT_EQ ((float) b->curseur.getValue(), processeur.arbre.getRawParameterValue (id)->load()) << id;

    e.boutonAuto->cliquer();
    e.actualiser();
    EXPECT_EQ (e.messageAuto, utf8 ("Réglages d'avant l'Auto remis."));
    EXPECT_EQ (texteBouton (*e.boutonDuree), avant[0]);
    EXPECT_EQ (texteBouton (*e.boutonPredelai), avant[1]);
    EXPECT_EQ (texteBouton (*e.boutonMix), avant[2]);
}

// The cached background follows the pixel size and is rebuilt only when it
// changes; with the dark palette the window is flat.
TEST_F (Fenetre, FondEnCache)
{
    ReverbeEditor e (processeur);
    auto& cache = *e.fondEnCache;
    struct Cas
    {
        float echelle;
        int l, h;
    };
    for (auto c : { Cas { 1.5f, 1500, 1074 }, Cas { 2.0f, 2000, 1432 }, Cas { 0.5f, 1000, 716 } })
    {
        e.createComponentSnapshot (e.getLocalBounds(), true, c.echelle);
        EXPECT_EQ (cache.imageFond.getWidth(), c.l);
        EXPECT_EQ (cache.imageFond.getHeight(), c.h);
        EXPECT_EQ (cache.imageFond.getFormat(), juce::Image::RGB);
    }
    EXPECT_TRUE (cache.textureDecodee.isValid());
    EXPECT_EQ (cache.textureDecodee.getWidth(), 2000);
    // Decoded without JUCE's image cache (whose timer would outlive the
    // message thread when the plug-in's JUCE shuts down in a host).
    EXPECT_TRUE (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) cache.donnees).isNull());
    const auto image = cache.imageFond;
    e.createComponentSnapshot (e.getLocalBounds());
    EXPECT_EQ (cache.imageFond, image); // same pixels object: reused
    e.resized();
    EXPECT_TRUE (cache.imageFond.isNull());

    paletteCourante = &paletteSombre;
    const auto plat = e.createComponentSnapshot (e.getLocalBounds());
    paletteCourante = &paletteClaire;
    EXPECT_EQ (plat.getPixelAt (500, 4), juce::Colour (0xFF05080C));
    EXPECT_TRUE (cache.imageFond.isNull());
}

// The shaded background is built once per process for a pixel size: later
// editors, of this instance or another, open with it and decode nothing, also
// after the first editor is gone.
TEST_F (Fenetre, FondPartageEntreEditeurs)
{
    juce::Image premier;
    {
        ReverbeEditor e (processeur);
        e.createComponentSnapshot (e.getLocalBounds(), true, 1.25f);
        premier = e.fondEnCache->imageFond;
        ASSERT_EQ (premier.getWidth(), 1250);
    }
    ReverbeProcessor autre;
    for (auto* p : { &processeur, &autre })
    {
        ReverbeEditor e (*p);
        e.createComponentSnapshot (e.getLocalBounds(), true, 1.25f);
        EXPECT_EQ (e.fondEnCache->imageFond, premier); // the same pixels object
        EXPECT_TRUE (e.fondEnCache->textureDecodee.isNull());
    }
}

// Draws the whole window offscreen (no display needed) and keeps the picture
// beside the test for a look.
TEST_F (Fenetre, Rendu)
{
    ReverbeEditor e (processeur);
    juce::AudioBuffer<float> bloc (2, 480);
    double phase = 0.0;
    for (int i = 0; i < 200; ++i)
        jouer (processeur, bloc, phase);
    e.actualiser();
    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), 1000);
    juce::PNGImageFormat png;
    juce::FileOutputStream sortie (juce::File::getCurrentWorkingDirectory().getChildFile ("editeur_horsecran.png"));
    sortie.setPosition (0);
    sortie.truncate();
    ASSERT_TRUE (png.writeImageToStream (image, sortie));

    // The texture shows behind the header: dark, not the flat fallback.
    const auto fond = image.getPixelAt (500, 4);
    EXPECT_LT (fond.getBrightness(), 0.35f);
    EXPECT_NE (fond, juce::Colour (0xFF1A1A22));
    EXPECT_EQ (paletteCourante, &paletteClaire);

    // The Auto's forms of the status line and of the button, kept for a look.
    auto& a = processeur.reglageAuto;
    const struct
    {
        int etat;
        const char* message;
        const char* nom;
    } formes[] = {
        { Auto::ecoute, "", "editeur_ecoute.png" },
        { Auto::applique, "voix chantée : Plate 2,1 s, pre-delay 1/16, mix 22 %.", "editeur_applique.png" },
        { Auto::echec, "Auto : je n'ai rien entendu.", "editeur_echec.png" },
    };
    for (const auto& f : formes)
    {
        a.etat = f.etat;
        a.ecrits = a.longueurCapture() / 2;
        a.definirStatut (utf8 (f.message));
        e.actualiser();
        const auto vue = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        juce::FileOutputStream fichier (juce::File::getCurrentWorkingDirectory().getChildFile (f.nom));
        fichier.setPosition (0);
        fichier.truncate();
        EXPECT_TRUE (png.writeImageToStream (vue, fichier));
    }
    a.etat = Auto::repos;
    a.definirStatut ({});

    // Another setting: Hall with its early taps, a synced pre-delay, all wet.
    regler (processeur, "type", 2.0f);
    regler (processeur, "duree", 4.0f);
    regler (processeur, "synchro", 4.0f);
    regler (processeur, "taille", 90.0f);
    regler (processeur, "toutwet", 1.0f);
    for (int i = 0; i < 100; ++i)
        jouer (processeur, bloc, phase);
    e.actualiser();
    EXPECT_EQ (e.types->typeChoisi, 2);
    const auto hall = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    juce::FileOutputStream fichierHall (juce::File::getCurrentWorkingDirectory().getChildFile ("editeur_hall.png"));
    fichierHall.setPosition (0);
    fichierHall.truncate();
    EXPECT_TRUE (png.writeImageToStream (hall, fichierHall));
}

// Fifty openings and closings while another thread plays audio; two editors
// of two instances at once share the palette.
TEST_F (Fenetre, OuverturesRepeteesPendantLaLecture)
{
    std::atomic<bool> fin { false };
    std::atomic<int> blocs { 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> bloc (2, 480);
            double phase = 0.0;
            while (! fin.load())
            {
                jouer (processeur, bloc, phase);
                blocs.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    const int composants = juce::Desktop::getInstance().getNumComponents();
    size_t memoire = 0;
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> e (processeur.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<ReverbeEditor*> (e.get()), nullptr);
        static_cast<ReverbeEditor*> (e.get())->actualiser();
        e->createComponentSnapshot (e->getLocalBounds(), true, 1.0f);
        if (i == 0)
            memoire = essais::tasUtilise(); // after the caches' first fill
        // Closed as a host's wrapper closes it: the processor told first.
        processeur.editorBeingDeleted (e.get());
    }
    EXPECT_LT (essais::tasUtilise(), memoire + 2 * 1024 * 1024);
    EXPECT_EQ (processeur.getActiveEditor(), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), composants);

    ReverbeProcessor autre;
    autre.prepareToPlay (44100.0, 512);
    {
        ReverbeEditor a (processeur), b (autre);
        a.createComponentSnapshot (a.getLocalBounds());
        {
            ReverbeEditor c (autre);
        }
        EXPECT_EQ (paletteCourante, &paletteClaire);
        const auto ia = a.createComponentSnapshot (a.getLocalBounds());
        const auto ib = b.createComponentSnapshot (b.getLocalBounds());
        EXPECT_EQ (ia.getPixelAt (480, 110), ib.getPixelAt (480, 110)); // inside the PLATE card
    }

    // The audio thread still runs: a new block comes, however loaded the machine.
    const int avant = blocs.load();
    for (int attente = 0; attente < 10000 && blocs.load() == avant; ++attente)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    fin = true;
    audio.join();
    EXPECT_GT (blocs.load(), avant);
}
