// The editor's texts in the fonts JUCE actually picks. JUCE draws a character
// its font lacks as the font's empty box and falls back to no other font, so
// every character the editor draws must be in the font it is drawn in. The
// program runs once per font set (JUCE_FONT_PATH pins it; the font JUCE must
// pick as its default sans-serif comes in ORVANE_POLICE_ATTENDUE).
#include "Essai.h"

#include <cstdlib>
#include <set>

#include "autoreglage/Instruments.h"
#include "editor/BoutonAuto.h"
#include "editor/Bouton.h"
#include "editor/Ecran.h"
#include "editor/Prechauffage.h"
#include "editor/ReverbeEditor.h"
#include "editor/Synchro.h"
#include "editor/Types.h"
#include "editor/Theme.h"
#include "plugin/ReverbeProcessor.h"

using velmora::autoreglage::Auto;

namespace
{
using essai::ecart;

const juce::Colour& mot (int n) { return paletteClaire.couleurs[(size_t) n]; }

// Whether the font's typeface has its own outline for c: a character it lacks
// gets the outline of its missing-glyph box, the same as U+10FFFD's.
bool aLeCaractere (const juce::Font& f, juce::juce_wchar c)
{
    auto typeface = f.getTypefacePtr();
    juce::Path contour, absent;
    typeface->getOutlineForGlyph ((int) c, contour);
    typeface->getOutlineForGlyph (0x10FFFD, absent);
    return contour != absent;
}

// A software renderer that notes every glyph drawn and the font it is drawn in.
struct Releve : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int glyphe, const juce::AffineTransform& t) override
    {
        glyphes.insert ({ getFont().getTypefaceName() + " " + getFont().getTypefaceStyle(), glyphe });
        polices.set (getFont().getTypefaceName() + " " + getFont().getTypefaceStyle(), getFont());
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphe, t);
    }

    // Every glyph drawn that its font lacks, as "font: U+XXXX".
    juce::StringArray manquants() const
    {
        juce::StringArray m;
        for (const auto& [police, glyphe] : glyphes)
            if (! aLeCaractere (polices[police], (juce::juce_wchar) glyphe))
                m.add (police + ": U+" + juce::String::toHexString (glyphe).toUpperCase());
        return m;
    }

    std::set<std::pair<juce::String, int>> glyphes;
    juce::HashMap<juce::String, juce::Font> polices;
};

void peindre (juce::Component& c, Releve& releve)
{
    juce::Graphics g (releve);
    c.paintEntireComponent (g, true);
}

struct Polices : ::testing::Test
{
    // The parts are drawn here without their window: they first wait, as
    // the window does, for the font list the processor's warm-up makes.
    void SetUp() override
    {
        velmora::editeur::preparerFenetre();
        paletteCourante = &paletteClaire;
    }
    ReverbeProcessor processeur;
};

// The pill drawn alone at its size on the knob panel's card.
juce::Image pilule (ReverbeEditor::Synchro& s, const juce::String& nom)
{
    s.setSize (116, 20);
    return essai::photo (s, nom);
}

} // namespace

TEST_F (Polices, LaPoliceAttendue)
{
    const char* attendue = std::getenv ("ORVANE_POLICE_ATTENDUE");
    if (attendue == nullptr)
        GTEST_SKIP() << "no font set pinned";
    EXPECT_EQ (police (12.0f).getTypefacePtr()->getName(), attendue);
    EXPECT_EQ (policeTitre (10.0f).getTypefacePtr()->getName(), attendue);
    // The missing-glyph box has an outline: the presence test can tell.
    juce::Path absent;
    police (12.0f).getTypefacePtr()->getOutlineForGlyph (0x10FFFD, absent);
    EXPECT_FALSE (absent.isEmpty());
}

// The pill's text and arrow as pixels: the text in word 6 on word 1 while off,
// in word 5 on word 27 while synced, centred; after it a filled triangle
// pointing down (a missing glyph would be an empty box), as tall as it is
// narrow at the bottom.
TEST_F (Polices, PiluleTexteEtFleche)
{
    auto s = ReverbeEditor::creerSynchro (*processeur.arbre.getParameter ("synchro"));
    struct Cas
    {
        int choix;
        int texte, fond;
        const char* nom;
    };
    for (auto c : { Cas { 0, 6, 1, "pilule_off" }, Cas { 3, 5, 27, "pilule_1_32" }, Cas { 5, 5, 27, "pilule_1_8" } })
    {
        SCOPED_TRACE (c.nom);
        essais::regler (processeur, "synchro", (float) c.choix);
        s->attache.relire();
        ASSERT_EQ (s->choix, c.choix);
        const auto image = pilule (*s, c.nom);

        EXPECT_LE (ecart (image.getPixelAt (14, 10), mot (c.fond)), 2);
        // Ink: pixels far from the fill inside the pill's straight part.
        const auto encre = [&] (int x, int y) { return ecart (image.getPixelAt (x, y), mot (c.fond)) > 60; };
        int gauche = -1, droite = -1;
        for (int x = 10; x < 106; ++x)
            for (int y = 4; y < 16; ++y)
                if (encre (x, y))
                {
                    gauche = gauche < 0 ? x : gauche;
                    droite = x;
                }
        ASSERT_GE (gauche, 0);
        EXPECT_NEAR ((gauche + droite) * 0.5, 58.0, 3.0); // centred

        // The darkest ink is the text word itself.
        int meilleur = 255;
        for (int x = gauche; x <= droite; ++x)
            for (int y = 4; y < 16; ++y)
                meilleur = juce::jmin (meilleur, ecart (image.getPixelAt (x, y), mot (c.texte)));
        EXPECT_LE (meilleur, 40);

        // The arrow: the last run of inked columns after a blank gap. Its ink,
        // as a coverage of the text word over the fill, is a triangle of about
        // 0.43 x 0.43 font heights, most of it in its upper half; a missing
        // glyph's box would be thin lines, as much at the bottom as at the top.
        const float plein = (float) ecart (mot (c.texte), mot (c.fond));
        const auto couverture = [&] (int x, int y)
        { return juce::jmin (1.0f, (float) ecart (image.getPixelAt (x, y), mot (c.fond)) / plein); };
        const auto colonneEncree = [&] (int x)
        {
            for (int y = 2; y < 18; ++y)
                if (couverture (x, y) > 0.1f)
                    return true;
            return false;
        };
        int debut = droite;
        while (debut > gauche && colonneEncree (debut - 1))
            --debut;
        ASSERT_LT (debut, droite) << "no arrow";
        float masse = 0.0f, masseY = 0.0f;
        juce::Rectangle<int> forme;
        for (int y = 2; y < 18; ++y)
            for (int x = debut; x <= droite; ++x)
            {
                masse += couverture (x, y);
                masseY += couverture (x, y) * (float) y;
                if (couverture (x, y) > 0.2f)
                    forme = forme.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : forme.getUnion ({ x, y, 1, 1 });
            }
        EXPECT_GE (forme.getWidth(), 3) << forme.toString();
        EXPECT_LE (forme.getWidth(), 6) << forme.toString();
        EXPECT_GE (forme.getHeight(), 3) << forme.toString();
        EXPECT_LE (forme.getHeight(), 6) << forme.toString();
        EXPECT_NEAR (masse, 9.0f, 3.0f);
        // Its ink's centre lies above the middle of its rows (a third of the
        // way down for a triangle pointing down).
        EXPECT_LT (masseY / masse, (float) forme.getY() + 0.5f * (float) (forme.getHeight() - 1) - 0.2f)
            << forme.toString();
    }
}

// Where the font has its own "▾" (DejaVu Sans), the pill is drawn exactly as
// the font's own text: the arrow's outline, advance and place are the font's.
TEST_F (Polices, FlecheCommeCelleDeDejaVu)
{
    if (! aLeCaractere (policeTitre (10.0f), fleche))
        GTEST_SKIP() << "the default sans-serif has no U+25BE";
    auto s = ReverbeEditor::creerSynchro (*processeur.arbre.getParameter ("synchro"));
    for (int choix : { 0, 1, 4 })
    {
        essais::regler (processeur, "synchro", (float) choix);
        s->attache.relire();
        const auto image = pilule (*s, "pilule_" + juce::String (choix));
        const auto texte =
            "SYNC : " + (choix > 0 ? choixSynchro()[choix] : juce::String ("OFF")) + juce::String::fromUTF8 ("  ▾");

        // The same pill with the font's own glyph.
        struct Temoin : juce::Component
        {
            void paint (juce::Graphics& g) override
            {
                original->paint (g);
                g.setColour (fond);
                g.fillRect (getLocalBounds().reduced (10, 2)); // the text band, then the text
                g.setColour (encre);
                g.setFont (policeTitre (10.0f));
                g.drawText (texte, getLocalBounds().toFloat(), juce::Justification::centred, true);
            }
            ReverbeEditor::Synchro* original = nullptr;
            juce::Colour fond, encre;
            juce::String texte;
        } temoin;
        temoin.original = s.get();
        temoin.fond = mot (choix > 0 ? 27 : 1);
        temoin.encre = mot (choix > 0 ? 5 : 6);
        temoin.texte = texte;
        temoin.setSize (116, 20);
        const auto attendu = essai::photo (temoin, "pilule_temoin_" + juce::String (choix));

        int differents = 0;
        for (int y = 2; y < 18; ++y)
            for (int x = 10; x < 106; ++x)
                differents += image.getPixelAt (x, y) != attendu.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differents, 0) << choix;
    }
}

// The switch's texts in their words: title in word 5; state text in word 6
// when off, word 5 when on; explanation in word 7, then word 20.
TEST_F (Polices, InterrupteurTextesEtCouleurs)
{
    ReverbeEditor::Interrupteur inter (*processeur.arbre.getParameter ("toutwet"));
    inter.attache.montrerValeur();
    inter.setSize (144, 72);
    struct Zone
    {
        juce::Rectangle<int> r;
        int mot;
    };
    for (bool actif : { false, true })
    {
        SCOPED_TRACE (actif);
        auto& p = *processeur.arbre.getParameter ("toutwet");
        p.setValueNotifyingHost (actif ? 1.0f : 0.0f);
        inter.attache.relire();
        const auto image = essai::photo (inter, actif ? "inter_texte_en_service" : "inter_texte_eteint");
        const auto fondCarte = image.getPixelAt (2, 18);
        const auto fondBoite = image.getPixelAt (100, 26);
        for (auto z : { Zone { { 20, 1, 104, 14 }, 5 }, Zone { { 34, 28, 100, 20 }, actif ? 5 : 6 },
                        Zone { { 0, 58, 144, 13 }, actif ? 20 : 7 } })
        {
            SCOPED_TRACE (z.r.toString());
            const auto fond = z.r.getY() == 28 ? fondBoite : fondCarte;
            int encre = 0, meilleur = 255;
            for (int y = z.r.getY(); y < z.r.getBottom(); ++y)
                for (int x = z.r.getX(); x < z.r.getRight(); ++x)
                {
                    const auto px = image.getPixelAt (x, y);
                    encre += ecart (px, fond) > 60 ? 1 : 0;
                    meilleur = juce::jmin (meilleur, ecart (px, mot (z.mot)));
                }
            EXPECT_GT (encre, 20);
            EXPECT_LE (meilleur, 40);
        }
    }
}

// Every glyph the editor draws, in every state of its parts, its tooltips and
// the Auto's sentences, is in the font it is drawn in.
TEST_F (Polices, ToutTexteDessineEstDansSaPolice)
{
    ReverbeEditor e (processeur);
    juce::Image image (juce::Image::ARGB, 1000, 716, true);
    Releve releve (image);

    processeur.prepareToPlay (48000.0, 480);
    const auto regler = [&] (const char* id, float v) { essais::regler (processeur, id, v); };
    juce::AudioBuffer<float> bloc (2, 480);
    juce::MidiBuffer midi;
    const auto jouer = [&] (int blocs)
    {
        for (int i = 0; i < blocs; ++i)
        {
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < 480; ++n)
                    bloc.setSample (c, n, 0.3f * (float) std::sin (0.05 * (i * 480 + n)));
            processeur.processBlock (bloc, midi);
        }
    };

    // At rest, no sound yet: the display's hint, the unknown tempo.
    e.actualiser();
    peindre (e, releve);

    // Sound, ducking, a link, a synced pre-delay, all wet, another type.
    regler ("ducking", 80.0f);
    regler ("synchro", 2.0f);
    regler ("toutwet", 1.0f);
    regler ("type", 2.0f);
    processeur.membre.connecte = true;
    jouer (100);
    e.actualiser();
    peindre (e, releve);
    processeur.membre.connecte = false;

    // Each state of the Auto, with its button and status line.
    auto& a = processeur.reglageAuto;
    struct Forme
    {
        int etat;
        int ecrits;
        juce::String message;
    };
    std::vector<Forme> formes {
        { Auto::ecoute, 0, {} },
        { Auto::ecoute, a.longueurCapture() / 2, {} },
        { Auto::calcul, 0, {} },
        { Auto::echec, 0, "Auto : je n'ai rien entendu." },
    };
    for (int i = 0; i <= 10; ++i)
    {
        const auto profil = velmora::autoreglage::profilPourInstrument (i);
        formes.push_back ({ Auto::applique, 0,
                            velmora::autoreglage::nomInstrument (i)
                                + juce::String::fromUTF8 (
                                    " (nom de la piste) à 120 BPM : Plate, Decay 0,85 s, Mix inchangé (100 % Wet) — ")
                                + juce::String::fromUTF8 (profil.raison) });
    }
    for (const auto& f : formes)
    {
        a.etat = f.etat;
        a.ecrits = f.ecrits;
        a.definirStatut (f.message);
        e.actualiser();
        peindre (e, releve);
    }
    a.etat = Auto::repos;
    a.definirStatut ({});

    // The tooltips, as the tooltip window draws them.
    std::vector<juce::TooltipClient*> clients;
    clients.push_back (e.ecran.get());
    clients.push_back (e.types.get());
    clients.push_back (e.synchro.get());
    clients.push_back (e.interrupteur.get());
    clients.push_back (e.boutonAuto.get());
    for (auto* b : { e.boutonDuree.get(), e.boutonPredelai.get(), e.boutonTaille.get(), e.boutonAigus.get(),
                     e.boutonGraves.get(), e.boutonLargeur.get(), e.boutonDucking.get(), e.boutonMix.get() })
        clients.push_back (b);
    for (auto* c : clients)
    {
        ASSERT_TRUE (c->getTooltip().isNotEmpty());
        juce::Graphics g (releve);
        e.styleBulles.drawTooltip (g, c->getTooltip(), 400, 300);
    }

    // The sync menu's items in the menu's font.
    for (int choix = 0; choix <= 5; ++choix)
    {
        const auto menu = ReverbeEditor::Synchro::menu (choix);
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
        {
            juce::Graphics g (releve);
            g.setFont (e.getLookAndFeel().getPopupMenuFont());
            g.drawText (it.getItem().text, 0, 0, 400, 20, juce::Justification::left, false);
        }
    }

    EXPECT_GT (releve.glyphes.size(), 100u);
    EXPECT_EQ (releve.manquants().joinIntoString (", ").toStdString(), "");
    // The pill's arrow came through, in its own font.
    int fleches = 0;
    for (const auto& [police, glyphe] : releve.glyphes)
        fleches += glyphe == (int) fleche ? 1 : 0;
    EXPECT_EQ (fleches, 1);
}
