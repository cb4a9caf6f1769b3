/*
 * Checks the editor's components (type tabs, knobs, the sync pill with its popup menu, and the wet
 * switch) on a bare Processeur's parameters. Each test drives them with the mouse events built in
 * Essai.h and compares what the host would see, recorded by essai::Gestes, with expected journals.
 * It also samples pixels of offscreen pictures against light-palette colours. A host change made
 * with regler reaches a component only at attache.relire(), so the tests poll between the change
 * and the check. The fixture switches the global palette to light for each test and back to dark
 * afterwards.
 */
#include "Essai.h"

#include <cmath>

#include "editor/Bouton.h"
#include "editor/ConfigBoutons.h"
#include "editor/Synchro.h"
#include "editor/Theme.h"
#include "editor/Types.h"

namespace
{
using essai::clic;
using essai::ecart;
using essai::souris;

// The components as an editor shows them: on the light palette.
struct Composants : ::testing::Test
{
    // The pixel checks compare against paletteClaire through mot(), so the components must draw
    // with the light palette.
    void SetUp() override { paletteCourante = &paletteClaire; }
    // Leaves the global pointer on the dark palette for whatever runs after the test.
    void TearDown() override { paletteCourante = &paletteSombre; }

    // An empty journal, compared with Gestes::journal to expect that nothing reached the host.
    juce::StringArray aucun;
    essai::Processeur proc;
};

// The journal of one complete gesture, with the value formatted at 3 decimals exactly as
// Gestes::parameterValueChanged writes it, so both strings match.
juce::StringArray geste (float valeur) { return { "begin", "set " + juce::String (valeur, 3), "end" }; }

// Colour n of the light palette; the cast is needed because couleurs is indexed by size_t.
const juce::Colour& mot (int n) { return paletteClaire.couleurs[(size_t) n]; }
} // namespace

TEST_F (Composants, ongletsEnvoientUnGesteParPression)
{
    auto types = ReverbeEditor::creerTypes (proc.parametre ("type"));
    types->setBounds (16, 56, 968, 60);
    EXPECT_EQ (types->typeChoisi, 1);
    EXPECT_EQ (types->typeSurvole, -1);
    // Four cards and three 10-pixel gaps share the 968 pixels: (968 - 3 * 10) / 4 = 234.5, so one
    // card plus one gap spans 244.5.
    EXPECT_FLOAT_EQ (types->largeurCarte(), 234.5f);
    EXPECT_EQ (types->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (types->getTooltip().startsWith ("Le Type, le caract"));

    essai::Gestes gestes (proc.parametre ("type"));
    for (int i : { 0, 2, 3, 1 })
    {
        // 100 pixels into card i, e.g. i = 2 gives 589, inside card 2 (489 to 723.5).
        const float x = (float) i * 244.5f + 100.0f;
        types->mouseDown (souris (*types, { x, 30.0f }));
        // A drag across other cards after the press changes nothing more.
        types->mouseDrag (souris (*types, { x + 300.0f, 30.0f }, 1, { x, 30.0f }));
        // The release lies 300 pixels to the right, over another card; only the card under the
        // press is expected to count.
        types->mouseUp (souris (*types, { x + 300.0f, 30.0f }, 1, { x, 30.0f }));
        // One full gesture per press, whose value is the card's index.
        EXPECT_EQ (gestes.journal, geste ((float) i)) << i;
        EXPECT_EQ (types->typeChoisi, i);
        gestes.journal.clear();
    }

    // The selected card, the gaps, the card edges and the outside send nothing.
    for (auto p : { juce::Point<float> (300.0f, 30.0f),
                    { 234.5f, 30.0f },
                    { 244.4f, 30.0f },
                    { 484.0f, 10.0f },
                    { 967.9f, 60.0f },
                    { 968.0f, 30.0f },
                    { 10.0f, -0.1f } })
    {
        // (300, 30) is in card 1, already selected by the loop's last press. 234.5 and 244.4 fall
        // in the gap after card 0, and 484 in the gap after card 1 (which ends at 479). y = 60 and
        // x = 968 are on the far edges, and y = -0.1 is above the tabs.
        clic (*types, p);
        EXPECT_EQ (gestes.journal, aucun) << p.x << "," << p.y;
    }
    // The cards are half-open ranges: 234.4 is still card 0, 244.5 is already card 1, and 967.9 at
    // y 59.9 is the last point of card 3.
    EXPECT_EQ (types->carteSous ({ 234.4f, 0.0f }), 0);
    EXPECT_EQ (types->carteSous ({ 244.5f, 59.9f }), 1);
    EXPECT_EQ (types->carteSous ({ 967.9f, 59.9f }), 3);

    // The host moves the highlight, at the editor's next poll.
    proc.regler ("type", 3.0f);
    // The host's value has not been polled yet, so the highlight stays on card 1.
    EXPECT_EQ (types->typeChoisi, 1);
    types->attache.relire();
    EXPECT_EQ (types->typeChoisi, 3);

    types->mouseMove (souris (*types, { 100.0f, 30.0f }));
    EXPECT_EQ (types->typeSurvole, 0);
    // 239 lies in the gap between cards 0 and 1, so no card is hovered.
    types->mouseMove (souris (*types, { 239.0f, 30.0f }));
    EXPECT_EQ (types->typeSurvole, -1);
    types->mouseMove (souris (*types, { 300.0f, 30.0f }));
    // Leaving the component clears the hover even though the last move was over a card.
    types->mouseExit (souris (*types, { 300.0f, 80.0f }));
    EXPECT_EQ (types->typeSurvole, -1);
}

TEST_F (Composants, ongletsEnImage)
{
    auto types = ReverbeEditor::creerTypes (proc.parametre ("type"));
    types->setSize (968, 60);
    // Card 0 is hovered while card 1 holds the selection, so both looks appear in one picture.
    types->mouseMove (souris (*types, { 100.0f, 30.0f })); // ROOM hovered
    const auto image = essai::photo (*types, "types");

    // The selected PLATE card: its gradient runs from word 23 at the top left
    // to word 24 at the bottom right.
    EXPECT_LE (ecart (image.getPixelAt (245 + 9, 1), mot (23)), 12);
    // Card 1 spans 244.5 to 479; the sample is 9 pixels inside its bottom-right corner.
    EXPECT_LE (ecart (image.getPixelAt (244 + 234 - 9, 58), mot (24)), 12);
    // Unselected cards: word 11 at the top inside, outline in word 4, or in
    // word 21 at alpha 0.7 on the hovered one.
    EXPECT_LE (ecart (image.getPixelAt (530, 2), mot (11)), 3);
    EXPECT_LE (ecart (image.getPixelAt (489, 30), mot (4)), 8);
    EXPECT_LE (ecart (image.getPixelAt (0, 30), mot (11).overlaidWith (mot (21).withAlpha (0.7f))), 8);

    // After the poll card 0 is selected, so the gradient moves to the leftmost card.
    proc.regler ("type", 0.0f);
    types->attache.relire();
    const auto room = essai::photo (*types, "types_room");
    EXPECT_LE (ecart (room.getPixelAt (9, 1), mot (23)), 12);
    EXPECT_LE (ecart (room.getPixelAt (300, 2), mot (11)), 3);
}

TEST_F (Composants, boutonsParcourentLeurPlageAuGlisser)
{
    for (const auto& config : configBoutons())
    {
        SCOPED_TRACE (config.identifiant);
        auto bouton = creerBouton (proc.arbre, config);
        // Large knobs are 226 x 236 and small ones 160 x 128, the sizes the checks below assume.
        bouton->setSize (config.grand ? 226 : 160, config.grand ? 236 : 128);
        bouton->setVisible (true);
        auto& curseur = bouton->curseur;
        auto& parametre = proc.parametre (config.identifiant);
        const auto plage = parametre.getNormalisableRange();
        // The vertical drag distance expected to cover the whole range, from minimum to maximum.
        const float pixels = config.grand ? 320.0f : 240.0f;

        // The slider square is centred horizontally: (226 - 126) / 2 = 50 and (160 - 66) / 2 = 47.
        EXPECT_EQ (curseur.getBounds(),
                   config.grand ? juce::Rectangle<int> (50, 41, 126, 126) : juce::Rectangle<int> (47, 25, 66, 66));
        // Only the slider square takes clicks.
        EXPECT_EQ (bouton->getComponentAt (bouton->getWidth() / 2, 5), nullptr);
        EXPECT_EQ (bouton->getComponentAt (bouton->getWidth() / 2, config.grand ? 190 : 104), nullptr);
        // The slider centre: 41 + 126 / 2 = 104 for a large knob, 25 + 66 / 2 = 58 for a small
        // one.
        EXPECT_EQ (bouton->getComponentAt (bouton->getWidth() / 2, config.grand ? 104 : 58), &curseur);

        // Starts at the minimum so that the upward drag can sweep the whole range.
        proc.regler (config.identifiant, plage.start);
        bouton->attache->relire();
        EXPECT_DOUBLE_EQ (curseur.getValue(), plage.start); // the host moves the knob

        essai::Gestes gestes (parametre);
        // In slider coordinates; it lies inside both the 66- and the 126-pixel squares.
        const juce::Point<float> depart (33.0f, 60.0f);
        curseur.mouseDown (souris (curseur, depart));
        curseur.mouseDrag (souris (curseur, depart.translated (0.0f, -pixels * 0.5f), 1, depart));
        const float milieu = proc.valeur (config.identifiant);
        curseur.mouseDrag (souris (curseur, depart.translated (0.0f, -pixels), 1, depart));
        curseur.mouseUp (souris (curseur, depart.translated (0.0f, -pixels), 1, depart));
        EXPECT_FLOAT_EQ (proc.valeur (config.identifiant), plage.end);
        // Half the drag is expected to give the value at proportion 0.5, within one step of the
        // range's interval.
        EXPECT_NEAR (milieu, plage.convertFrom0to1 (0.5f), plage.interval);
        ASSERT_GE (gestes.journal.size(), 3);
        EXPECT_EQ (gestes.journal[0], "begin");
        EXPECT_EQ (gestes.journal[gestes.journal.size() - 1], "end");
        // No second "begin" after index 0, so the press, both drags and the release make a single
        // gesture.
        EXPECT_EQ (gestes.journal.indexOf ("begin", false, 1), -1); // one gesture

        // Back down the same distance: the minimum again.
        curseur.mouseDown (souris (curseur, depart));
        // Each drag is measured from depart, so moving down by the same distance reverses the
        // upward sweep.
        curseur.mouseDrag (souris (curseur, depart.translated (0.0f, pixels), 1, depart));
        curseur.mouseUp (souris (curseur, depart.translated (0.0f, pixels), 1, depart));
        EXPECT_FLOAT_EQ (proc.valeur (config.identifiant), plage.start);

        // A double click returns to the default.
        curseur.mouseDoubleClick (souris (curseur, depart, 2));
        EXPECT_FLOAT_EQ (proc.valeur (config.identifiant), parametre.convertFrom0to1 (parametre.getDefaultValue()));

        // So does a click with Alt held.
        proc.regler (config.identifiant, plage.end);
        bouton->attache->relire();
        const auto alt = souris (curseur, depart, 1, depart,
                                 juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
        curseur.mouseDown (alt);
        curseur.mouseUp (alt);
        EXPECT_FLOAT_EQ (proc.valeur (config.identifiant), parametre.convertFrom0to1 (parametre.getDefaultValue()));
    }
}

TEST_F (Composants, boutonsEnImage)
{
    // Entry 0 of configBoutons is used as the "duree" knob, drawn at the large size.
    auto duree = creerBouton (proc.arbre, configBoutons()[0]);
    duree->setSize (226, 236);
    // A point on the scale near its start (angle -1.9), where the value arc
    // lies for any value above the minimum.
    const auto surArc = [] (float cx, float cy, float r)
    {
        // Clockwise angle measured from the top: x = cx + r sin a, y = cy - r cos a.
        return juce::Point<int> (juce::roundToInt (cx + r * std::sin (-1.9f)),
                                 juce::roundToInt (cy - r * std::cos (-1.9f)));
    };
    // The knob centre: half of 226, and the slider centre y of 104.
    const auto a = surArc (113.0f, 104.0f, 58.0f);

    auto image = essai::photo (*duree, "bouton_decay");
    EXPECT_LE (ecart (image.getPixelAt (a.x, a.y), mot (21)), 2);

    proc.regler ("duree", 0.2f);
    duree->attache->relire();
    image = essai::photo (*duree, "bouton_decay_minimum");
    // At 0.2, the "duree" minimum, the sample shows colour 18 where the value arc showed 21.
    EXPECT_LE (ecart (image.getPixelAt (a.x, a.y), mot (18)), 2);
    // The pointer turns neutral at the minimum: 0xFFF0F5FA along its line.
    const float rb = 44.0f;
    const auto pointe = juce::Point<float> (113.0f, 104.0f)
        + juce::Point<float> (std::sin (-2.356194f), -std::cos (-2.356194f)) * (0.6f * rb);
    EXPECT_LE (
        ecart (image.getPixelAt ((int) std::round (pointe.x), (int) std::round (pointe.y)), juce::Colour (0xFFF0F5FA)),
        30);

    // A dimmed knob: the arc no longer takes the accent colour.
    proc.regler ("duree", 1.8f);
    duree->attache->relire();
    // With remplacementActif true the knob draws dimmed, so the arc is expected away from colour
    // 21.
    duree->remplacementActif = [] { return true; };
    image = essai::photo (*duree, "bouton_decay_terne");
    EXPECT_GT (ecart (image.getPixelAt (a.x, a.y), mot (21)), 40);

    std::atomic<double> tempo { 120.0 };
    std::unique_ptr<ReverbeEditor::Synchro> synchro = ReverbeEditor::creerSynchro (proc.parametre ("synchro"));
    auto predelai = creerBouton (proc.arbre, configBoutons()[1]);
    // Ties the pre-delay knob to the pill and to the tempo value.
    remplacerPredelai (*predelai, synchro, tempo);
    predelai->setSize (160, 128);
    // The small knob's centre is (160 / 2, 58), with a radius of 28.
    const auto b = surArc (80.0f, 58.0f, 28.0f);
    image = essai::photo (*predelai, "bouton_predelai");
    EXPECT_LE (ecart (image.getPixelAt (b.x, b.y), mot (21)), 2);
    // A synced pill value is expected to take the accent colour off the pre-delay arc.
    proc.regler ("synchro", 4.0f);
    synchro->attache.relire();
    image = essai::photo (*predelai, "bouton_predelai_synchro");
    EXPECT_GT (ecart (image.getPixelAt (b.x, b.y), mot (21)), 40);
    proc.regler ("predelai", 0.0f);
    proc.regler ("synchro", 0.0f);
    // Both attachments are polled, because the arc depends on the knob's and the pill's values.
    predelai->attache->relire();
    synchro->attache.relire();
    image = essai::photo (*predelai, "bouton_predelai_minimum");
    EXPECT_LE (ecart (image.getPixelAt (b.x, b.y), mot (18)), 2);
}

namespace
{
// Puts popup menus inside a plain component instead of a desktop window.
// (JUCE's menu window takes the default look-and-feel, not the pill's.)
struct MenuDansParent : juce::LookAndFeel_V4
{
    // Becomes the default look-and-feel so JUCE's menu window uses it; the destructor resets the
    // default before this object is destroyed.
    MenuDansParent() { juce::LookAndFeel::setDefaultLookAndFeel (this); }
    ~MenuDansParent() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    // Menus open inside this component, which the tests size themselves.
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override { return &parent; }
    juce::Component parent;
};

// An open popup menu counts as one modal component.
int menusOuverts() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

void fermerMenu (int resultat)
{
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr);
    // Closes the first modal component, the open menu, as if the item with ID resultat had been
    // picked; 0 stands for a dismissed menu.
    menu->exitModalState (resultat);
    essais::pomper (50); // menu results arrive asynchronously
}
} // namespace

TEST_F (Composants, piluleOuvreSonMenuAuRelachementDedans)
{
    MenuDansParent style;
    style.parent.setSize (400, 400);

    auto pilule = ReverbeEditor::creerSynchro (proc.parametre ("synchro"));
    style.parent.addAndMakeVisible (*pilule);
    // 116 x 20, so x = 116 and y = 20 already lie outside it.
    pilule->setBounds (150, 100, 116, 20);
    EXPECT_EQ (pilule->choix, 0);
    EXPECT_EQ (pilule->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    essai::Gestes gestes (proc.parametre ("synchro"));

    // Pressed inside, released outside: no menu.
    for (auto p : { juce::Point<float> (116.0f, 10.0f), { 50.0f, 20.0f }, { -1.0f, 5.0f } })
    {
        pilule->mouseDown (souris (*pilule, { 50.0f, 10.0f }));
        pilule->mouseUp (souris (*pilule, p, 1, { 50.0f, 10.0f }));
        EXPECT_EQ (menusOuverts(), 0) << p.x << "," << p.y;
    }

    // Released inside: the menu opens; item 4 ("au tempo : 1/32") sets 3.
    clic (*pilule, { 115.0f, 19.0f });
    ASSERT_EQ (menusOuverts(), 1);
    fermerMenu (4);
    EXPECT_EQ (menusOuverts(), 0);
    EXPECT_EQ (gestes.journal, geste (3.0f));
    EXPECT_EQ (pilule->choix, 3);
    gestes.journal.clear();

    // The ticked item, or a dismissed menu, sends nothing.
    for (int resultat : { 4, 0 })
    {
        clic (*pilule, { 10.0f, 10.0f });
        ASSERT_EQ (menusOuverts(), 1);
        fermerMenu (resultat);
        EXPECT_EQ (gestes.journal, aucun) << resultat;
    }

    // "Off (en ms)" goes back to 0.
    clic (*pilule, { 10.0f, 10.0f });
    fermerMenu (1);
    EXPECT_EQ (gestes.journal, geste (0.0f));
    gestes.journal.clear();

    // The pill gone while its menu is open: the answer is dropped.
    clic (*pilule, { 10.0f, 10.0f });
    ASSERT_EQ (menusOuverts(), 1);
    // The pill is destroyed while its menu is still modal, so the asynchronous answer for item 6
    // must find no pill.
    pilule.reset();
    fermerMenu (6);
    EXPECT_EQ (gestes.journal, aucun);
    EXPECT_EQ (proc.valeur ("synchro"), 0.0f);
}

TEST_F (Composants, menuDeLaPilule)
{
    const char* textes[] = { "Off (en ms)",     "au tempo : 1/128", "au tempo : 1/64",
                             "au tempo : 1/32", "au tempo : 1/16",  "au tempo : 1/8" };
    for (int choix = 0; choix <= 5; ++choix)
    {
        auto menu = ReverbeEditor::Synchro::menu (choix);
        juce::PopupMenu::MenuItemIterator it (menu);
        int n = 0;
        while (it.next())
        {
            const auto& item = it.getItem();
            // IDs run from 1 to 6 in menu order, and only the entry equal to choix is ticked.
            EXPECT_EQ (item.itemID, n + 1);
            EXPECT_EQ (item.text, textes[n]);
            EXPECT_TRUE (item.isEnabled);
            EXPECT_EQ (item.isTicked, n == choix);
            ++n;
        }
        EXPECT_EQ (n, 6);
    }
}

TEST_F (Composants, piluleSuitLHoteEtSeDessine)
{
    auto pilule = ReverbeEditor::creerSynchro (proc.parametre ("synchro"));
    pilule->setSize (116, 20);
    auto image = essai::photo (*pilule, "synchro_off");
    // (14, 10) lies on the pill's left part and (58, 0) on its top edge at the middle; the colours
    // checked there change with hover and choice.
    EXPECT_LE (ecart (image.getPixelAt (14, 10), mot (1)), 2);
    EXPECT_LE (ecart (image.getPixelAt (58, 0), mot (4)), 40);

    pilule->mouseEnter (souris (*pilule, { 5.0f, 5.0f }));
    EXPECT_TRUE (pilule->survol);
    image = essai::photo (*pilule, "synchro_survol");
    EXPECT_LE (ecart (image.getPixelAt (14, 10), mot (4)), 2);
    pilule->mouseExit (souris (*pilule, { 5.0f, 30.0f }));
    EXPECT_FALSE (pilule->survol);

    int changements = 0;
    pilule->apresChangement = [&] { ++changements; };
    proc.regler ("synchro", 3.0f);
    EXPECT_EQ (changements, 0); // shown at the editor's next poll
    pilule->attache.relire();
    // The second poll finds the same value, so apresChangement runs only once.
    pilule->attache.relire(); // which finds nothing new
    EXPECT_EQ (pilule->choix, 3);
    EXPECT_EQ (changements, 1);
    image = essai::photo (*pilule, "synchro_1_32");
    EXPECT_LE (ecart (image.getPixelAt (14, 10), mot (27)), 2);
    EXPECT_LE (ecart (image.getPixelAt (58, 0), mot (21)), 40);
}

TEST_F (Composants, interrupteurBasculeDansLaBandeDeSaBoite)
{
    ReverbeEditor::Interrupteur inter (proc.parametre ("toutwet"));
    inter.attache.montrerValeur();
    inter.setSize (144, 72);
    essai::Gestes gestes (proc.parametre ("toutwet"));

    // Title, explanation and outside: nothing.
    for (auto p :
         { juce::Point<float> (70.0f, 21.9f), { 70.0f, 54.0f }, { 70.0f, 65.0f }, { 144.0f, 30.0f }, { -0.5f, 30.0f } })
    {
        clic (inter, p);
        EXPECT_EQ (gestes.journal, aucun) << p.x << "," << p.y;
    }
    EXPECT_FALSE (inter.actif);

    // Across the box's whole band: a toggle each, one gesture each.
    float attendu = 1.0f;
    // The band runs from y 22 up to, but not including, 54, across the full width, from x 0 to
    // 143.9.
    for (auto p : { juce::Point<float> (70.0f, 22.0f), { 0.0f, 53.9f }, { 143.9f, 40.0f } })
    {
        clic (inter, p);
        EXPECT_EQ (gestes.journal, geste (attendu)) << p.x << "," << p.y;
        EXPECT_EQ (inter.actif, attendu > 0.5f);
        // Each click toggles: 1, then 0, then 1.
        attendu = 1.0f - attendu;
        gestes.journal.clear();
    }

    // Only the release counts.
    inter.mouseDown (souris (inter, { 70.0f, 40.0f }));
    // The press is in the band but the release at y 60 is not, so nothing is sent.
    inter.mouseUp (souris (inter, { 70.0f, 60.0f }, 1, { 70.0f, 40.0f }));
    EXPECT_EQ (gestes.journal, aucun);

    int changements = 0;
    inter.apresChangement = [&] { ++changements; };
    proc.regler ("toutwet", 0.0f);
    inter.attache.relire();
    EXPECT_FALSE (inter.actif);
    proc.regler ("toutwet", 1.0f);
    inter.attache.relire();
    EXPECT_TRUE (inter.actif);
    // Each host change that was polled calls apresChangement once.
    EXPECT_EQ (changements, 2);
}

TEST_F (Composants, interrupteurEnImage)
{
    ReverbeEditor::Interrupteur inter (proc.parametre ("toutwet"));
    inter.attache.montrerValeur();
    inter.setSize (144, 72);

    auto image = essai::photo (inter, "interrupteur_eteint");
    // (20, 38) is expected inside the switch's box and (12, 38) just outside it, where the halo
    // shows when on.
    EXPECT_LE (ecart (image.getPixelAt (20, 38), mot (30)), 2);
    EXPECT_LE (ecart (image.getPixelAt (12, 38), mot (1)), 2); // no halo

    proc.regler ("toutwet", 1.0f);
    inter.attache.relire();
    image = essai::photo (inter, "interrupteur_en_service");
    EXPECT_LE (ecart (image.getPixelAt (20, 38), mot (21)), 2);
    EXPECT_GT (ecart (image.getPixelAt (12, 38), mot (1)), 10); // the halo
}
