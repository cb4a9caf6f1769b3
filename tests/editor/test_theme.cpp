/*
 * Checks the theme module: the current palette pointer and the palette() accessor, the colour
 * words of the dark and light palettes, the alpha scaling each palette applies, the fonts, the
 * UTF-8 text helper, the dark-mode follower, and the look-and-feel that draws nothing. The first
 * test relies on a process where no editor has been made yet. The test that moves the palette
 * pointer puts the dark palette back before it ends.
 */
#include "Essai.h"

#include "editor/Theme.h"
#include "plugin/ReverbeProcessor.h"

// Each test runs in its own process (ctest); this one must see the module as
// loaded, before any editor moved the palette.
TEST (Theme, paletteSombreJusquAuPremierEditeur)
{
    // A freshly loaded module points at the dark palette, and making an editor is what switches
    // it.
    EXPECT_EQ (paletteCourante, &paletteSombre);
    EXPECT_EQ (&palette(), &paletteSombre);

    ReverbeProcessor processeur;
    std::unique_ptr<juce::AudioProcessorEditor> editeur (processeur.createEditor());
    EXPECT_EQ (&palette(), &paletteClaire);
    editeur.reset();
    EXPECT_EQ (&palette(), &paletteClaire); // it stays once the editor is gone
}

TEST (Theme, motsDesDeuxPalettes)
{
    EXPECT_EQ (paletteSombre.couleurs[0].getARGB(), 0xFF05080Cu);
    EXPECT_EQ (paletteSombre.couleurs[7].getARGB(), 0x8CE8F0F7u);
    EXPECT_EQ (paletteSombre.couleurs[21].getARGB(), 0xFF7CC8F5u);
    EXPECT_EQ (paletteSombre.couleurs[36].getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (paletteSombre.couleurs[39].getARGB(), 0xFF0C1219u);
    EXPECT_EQ (paletteClaire.couleurs[0].getARGB(), 0xFFF4F3F8u);
    EXPECT_EQ (paletteClaire.couleurs[21].getARGB(), 0xFF0369A1u);
    EXPECT_EQ (paletteClaire.couleurs[39].getARGB(), 0xFFFFFFFFu);
    // Entries 23 to 26 are shared by both palettes. The other entries checked here differ between
    // them.
    for (int i = 23; i <= 26; ++i)
        EXPECT_EQ (paletteClaire.couleurs[(size_t) i], paletteSombre.couleurs[(size_t) i]) << i;
    EXPECT_EQ (paletteClaire.couleurs[23].getARGB(), 0xFFD6F3FFu);
    EXPECT_FLOAT_EQ (paletteSombre.facteurAlpha, 1.0f);
    EXPECT_FLOAT_EQ (paletteClaire.facteurAlpha, 2.25f);

    Palette p = paletteClaire;
    // Clearing sets every colour word to zero but leaves the alpha factor alone.
    effacerPalette (p);
    for (auto c : p.couleurs)
        EXPECT_EQ (c.getARGB(), 0u);
    EXPECT_FLOAT_EQ (p.facteurAlpha, 2.25f);
}

TEST (Theme, couleurAlphaSelonLaPalette)
{
    struct Cas
    {
        float alpha;
        int sombre;
        int claire;
    };
    // The alpha is multiplied by the palette's factor, held to 0..1 and scaled to 255. Dark: 0.45
    // × 255 = 114.75 gives 115. Light: 0.4 × 2.25 = 0.9 gives 229.5, read as 230, while 0.45 ×
    // 2.25 = 1.0125 is held to 255. Negative alphas give 0.
    const Cas cas[] = {
        { 0.45f, 115, 255 }, { 0.7f, 178, 255 }, { 0.4f, 102, 230 }, { 1.0f, 255, 255 },
        { 0.0f, 0, 0 },      { -0.3f, 0, 0 },    { 0.5f, 128, 255 },
    };
    // The colour's own alpha plays no part; its RGB stays.
    const auto c = juce::Colour (0x12345678);
    for (auto* p : { &paletteSombre, &paletteClaire })
    {
        // The palette pointer is a plain global, so the test sets it directly and restores the
        // dark one afterwards.
        paletteCourante = p;
        for (const auto& k : cas)
        {
            const auto r = couleurAlpha (c, k.alpha);
            EXPECT_EQ (r.getAlpha(), p == &paletteSombre ? k.sombre : k.claire) << k.alpha;
            EXPECT_EQ (r.getARGB() & 0xFFFFFFu, 0x345678u);
        }
    }
    paletteCourante = &paletteSombre;
}

TEST (Theme, polices)
{
    const auto titre = policeTitre (15.0f);
    EXPECT_TRUE (titre.isBold());
    EXPECT_FLOAT_EQ (titre.getExtraKerningFactor(), 0.16f);
    EXPECT_FLOAT_EQ (titre.getHeight(), 15.0f);
    EXPECT_EQ (titre.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    const auto texte = police (11.5f, juce::Font::italic);
    EXPECT_TRUE (texte.isItalic());
    EXPECT_FALSE (texte.isBold());
    EXPECT_FLOAT_EQ (texte.getExtraKerningFactor(), 0.0f);

    const auto mono = policeMono (12.5f, juce::Font::bold);
    EXPECT_EQ (mono.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_TRUE (mono.isBold());
    // Measuring with a real font must give a width, and the bound only shows that the text was
    // laid out.
    EXPECT_GT (largeurTexte (police (11.0f), "tempo 120 BPM"), 40.0f);
}

TEST (Theme, texteOuVide)
{
    EXPECT_TRUE (texteOuVide (nullptr).isEmpty());
    const auto t = texteOuVide (" · relié à Kestrune");
    // The helper decodes UTF-8, so the middle dot and the accented letter each count as one
    // character, and 19 is fewer than the literal's bytes.
    EXPECT_EQ (t.length(), 19);
    EXPECT_EQ (t[1], (juce::juce_wchar) 0xB7);
    EXPECT_EQ (t.substring (5, 9), juce::String::fromUTF8 ("lié "));
}

TEST (Theme, suiviAppelleUneFoisParChangement)
{
    // The system value is what the desktop reports; start from the other one.
    const bool systeme = estSombre();
    int appels = 0;
    bool recu = ! systeme;
    {
        velmora::theme::Suivi suivi;
        suivi.surChangement = [&] (bool v)
        {
            ++appels;
            recu = v;
        };
        suivi.sombre = ! systeme;
        juce::Desktop::getInstance().addDarkModeSettingListener (&suivi);

        // The callback fires only when the reported value differs from the stored one, and the new
        // value is then stored.
        suivi.darkModeSettingChanged();
        EXPECT_EQ (appels, 1);
        EXPECT_EQ (recu, systeme);
        EXPECT_EQ (suivi.sombre, systeme);

        suivi.darkModeSettingChanged(); // same value again
        EXPECT_EQ (appels, 1);

        // With no callback set, a change still updates the stored value without a call.
        suivi.surChangement = nullptr;
        suivi.sombre = ! systeme;
        suivi.darkModeSettingChanged();
        EXPECT_EQ (suivi.sombre, systeme);
    }
    EXPECT_EQ (appels, 1);
}

TEST (Theme, sansDessinNePeintRienMaisLeCurseurReagit)
{
    juce::Slider curseur (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    curseur.setLookAndFeel (&sansDessin());
    curseur.setRange (0.0, 1.0);
    curseur.setBounds (0, 0, 66, 66);
    // Every pixel of the snapshot must be fully transparent.
    const auto image = curseur.createComponentSnapshot (curseur.getLocalBounds(), true, 1.0f);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    // With a sensitivity of 100, the 50-pixel upward drag moves the 0..1 slider half its range, so
    // input still works though nothing is drawn.
    curseur.setMouseDragSensitivity (100);
    curseur.mouseDown (essai::souris (curseur, { 33.0f, 50.0f }));
    curseur.mouseDrag (essai::souris (curseur, { 33.0f, 0.0f }, 1, { 33.0f, 50.0f }));
    curseur.mouseUp (essai::souris (curseur, { 33.0f, 0.0f }, 1, { 33.0f, 50.0f }));
    EXPECT_NEAR (curseur.getValue(), 0.5, 1e-9);
    curseur.setLookAndFeel (nullptr);
}
