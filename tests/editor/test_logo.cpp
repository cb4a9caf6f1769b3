#include "Essai.h"

#include "editor/Logo.h"
#include "editor/Theme.h"

#include <cmath>

namespace
{
// True when some pixel of r differs from `fond`.
bool dessine (const juce::Image& image, juce::Rectangle<int> r, juce::Colour fond)
{
    r = r.getIntersection (image.getBounds());
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (image.getPixelAt (x, y) != fond)
                return true;
    return false;
}
} // namespace

TEST (Logo, cheminsDansLeursBoites)
{
    const auto& c = cheminsLogo();
    EXPECT_EQ (&c, &cheminsLogo());

    const auto barres = c.barres.getBounds();
    EXPECT_NEAR (barres.getX(), 4.5f, 1e-3f);
    EXPECT_NEAR (barres.getRight(), 95.5f, 1e-3f);
    EXPECT_NEAR (barres.getY(), 16.0f, 1e-3f);
    EXPECT_NEAR (barres.getBottom(), 90.0f, 1e-3f);

    const auto reflets = c.reflets.getBounds();
    EXPECT_NEAR (reflets.getX(), 25.5f, 1e-3f);
    EXPECT_NEAR (reflets.getRight(), 95.5f, 1e-3f);
    EXPECT_NEAR (reflets.getY(), 24.0f, 1e-3f);
    EXPECT_NEAR (reflets.getBottom(), 70.0f, 1e-3f);

    // The wordmark's ink: left edge at 37, right edge at 4278, inside -816..165.
    const auto mot = c.mot.getBounds();
    EXPECT_NEAR (mot.getX(), 37.0f, 1.0f);
    EXPECT_NEAR (mot.getRight(), 4278.0f, 1.0f);
    EXPECT_GE (mot.getY(), -816.0f);
    EXPECT_LE (mot.getBottom(), 165.0f);
    EXPECT_LT (mot.getY(), -700.0f); // capital height about one logo height (750)
}

TEST (Logo, geometrieAHauteur15)
{
    EXPECT_FLOAT_EQ (echelleIcone (15.0f), 0.28125f);
    EXPECT_NEAR (largeurLogo (15.0f), 115.66375f, 1e-4f);

    auto image = essai::dessiner (160, 60, juce::Colours::black,
                                  [] (juce::Graphics& g)
                                  {
                                      const auto b =
                                          dessinerLogo (g, { 16.0f, 30.0f }, 15.0f, paletteSombre.couleurs[36], 1.0f,
                                                        paletteSombre.couleurs[37], paletteSombre.couleurs[38]);
                                      EXPECT_FLOAT_EQ (b.getX(), 16.0f);
                                      EXPECT_FLOAT_EQ (b.getY(), 18.75f);
                                      EXPECT_NEAR (b.getWidth(), 115.66375f, 1e-4f);
                                      EXPECT_FLOAT_EQ (b.getHeight(), 22.5f);
                                  });

    const auto noir = juce::Colours::black;
    // The tall first bar (x 16..18, y 19..41), the dot of the second near the
    // foot, nothing between the icon and the wordmark (x 42..46), the
    // wordmark's capital O from x 46.84, nothing outside the bounds.
    EXPECT_TRUE (dessine (image, { 16, 20, 2, 20 }, noir));
    EXPECT_TRUE (dessine (image, { 19, 38, 2, 3 }, noir));
    EXPECT_FALSE (dessine (image, { 19, 19, 2, 15 }, noir));
    EXPECT_FALSE (dessine (image, { 42, 0, 4, 60 }, noir));
    EXPECT_TRUE (dessine (image, { 47, 22, 3, 15 }, noir));
    EXPECT_FALSE (dessine (image, { 0, 0, 160, 18 }, noir));
    EXPECT_FALSE (dessine (image, { 0, 42, 160, 18 }, noir));
    EXPECT_FALSE (dessine (image, { 132, 0, 28, 60 }, noir));

    // The wordmark is white: its brightest pixels are pure white.
    int blancs = 0;
    for (int y = 19; y < 41; ++y)
        for (int x = 47; x < 132; ++x)
            blancs += image.getPixelAt (x, y) == juce::Colours::white ? 1 : 0;
    EXPECT_GT (blancs, 50);
}

TEST (Logo, opacite)
{
    const auto noir = juce::Colours::black;
    const auto rien = essai::dessiner (160, 60, noir,
                                       [] (juce::Graphics& g) {
                                           dessinerLogo (g, { 16.0f, 30.0f }, 15.0f, juce::Colours::white, 0.0f,
                                                         juce::Colours::red, juce::Colours::red);
                                       });
    EXPECT_FALSE (dessine (rien, rien.getBounds(), noir));

    // At half opacity the bars show at half, the overlay at 0.17 and the
    // wordmark at half its alpha. Flat colours make the levels readable.
    const auto moitie = essai::dessiner (400, 160, noir,
                                         [] (juce::Graphics& g) {
                                             dessinerLogo (g, { 20.0f, 80.0f }, 60.0f, juce::Colours::white, 0.5f,
                                                           juce::Colours::white, juce::Colours::white);
                                         });
    const float s = echelleIcone (60.0f);
    const auto ecran = [&] (float ux, float uy)
    { return juce::Point<int> ((int) (20.0f + (ux - 4.5f) * s), (int) (80.0f + (uy - 50.0f) * s)); };
    const auto barre = ecran (8.0f, 60.0f);   // inside the first bar only
    const auto reflet = ecran (29.0f, 29.0f); // inside the third bar's overlay only
    EXPECT_NEAR (moitie.getPixelAt (barre.x, barre.y).getRed(), 128, 2);
    EXPECT_NEAR (moitie.getPixelAt (reflet.x, reflet.y).getRed(), 43, 2);

    int max = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 150; x < 400; ++x)
            max = juce::jmax (max, (int) moitie.getPixelAt (x, y).getRed());
    EXPECT_NEAR (max, 128, 2);
}

// On each palette's own background at a larger size: nothing drawn outside
// the bounds the logo returns, the wordmark inked in the palette's text
// colour (pixels it fully covers), the icon's gradient running from its lower
// colour at the foot of the first bar towards its upper colour at that bar's
// top. The pictures are kept for the eye.
TEST (Logo, SurLesFondsDesDeuxPalettes)
{
    for (auto* p : { &paletteSombre, &paletteClaire })
    {
        SCOPED_TRACE (p == &paletteSombre ? "sombre" : "claire");
        const auto fond = p->couleurs[0], texte = p->couleurs[36], bas = p->couleurs[37], haut = p->couleurs[38];
        juce::Rectangle<float> bornes;
        const auto image =
            essai::dessiner (560, 100, fond,
                             [&] (juce::Graphics& g) {
                                 bornes = dessinerLogo (g, { 20.0f, 50.0f }, 40.0f, texte, 1.0f, bas, haut);
                             });
        essai::enregistrer (image, p == &paletteSombre ? "logo_sombre" : "logo_clair");

        const auto b = bornes.getSmallestIntegerContainer();
        ASSERT_TRUE (image.getBounds().contains (b));
        EXPECT_FALSE (dessine (image, { 0, 0, 560, b.getY() }, fond));
        EXPECT_FALSE (dessine (image, { 0, b.getBottom(), 560, 100 }, fond));
        EXPECT_FALSE (dessine (image, { 0, 0, b.getX(), 100 }, fond));
        EXPECT_FALSE (dessine (image, { b.getRight(), 0, 560, 100 }, fond));

        // The wordmark begins after the icon and its gap.
        const int debutMot = (int) std::ceil (20.0f + 91.0f * echelleIcone (40.0f) + 0.35f * 40.0f);
        int pleins = 0;
        for (int y = b.getY(); y < b.getBottom(); ++y)
            for (int x = debutMot; x < b.getRight(); ++x)
                pleins += image.getPixelAt (x, y) == texte ? 1 : 0;
        EXPECT_GT (pleins, 200);

        // The first bar (design x 4.5..11.5, y 16..90) near its foot and its top.
        const float s = echelleIcone (40.0f);
        const auto ecran = [&] (float ux, float uy)
        { return image.getPixelAt ((int) (20.0f + (ux - 4.5f) * s), (int) (50.0f + (uy - 50.0f) * s)); };
        const auto pied = ecran (8.0f, 86.0f), sommet = ecran (8.0f, 20.0f);
        EXPECT_LT (essai::ecart (pied, bas), essai::ecart (pied, haut));
        EXPECT_LT (essai::ecart (pied, bas), essai::ecart (sommet, bas));
    }
}
