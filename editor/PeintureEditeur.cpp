// What the editor window draws itself: the textured background with the
// cards' shadows, the header, the knob panel and the status line. The child
// components paint themselves on top.
#include "editor/ReverbeEditor.h"

#include "editor/BoutonAuto.h"
#include "editor/Bouton.h"
#include "editor/Logo.h"
#include "editor/Prechauffage.h"
#include "editor/Textes.h"
#include "plugin/ReverbeProcessor.h"

juce::String texteTempo (double bpm)
{
    if (bpm > 0.0)
        return "tempo " + juce::String (juce::roundToInt (bpm)) + " BPM";
    return "tempo inconnu (120 BPM pour Sync)";
}

juce::String texteLien (bool connecte)
{
    return connecte ? juce::String::fromUTF8 (" · relié à Kestrune") : juce::String();
}

juce::String texteBasDePage (double bpm, bool connecte)
{
    return juce::String::fromUTF8 ("Aucune latence · ") + texteTempo (bpm)
        + juce::String::fromUTF8 (" · la queue continue de sonner quand tu arrêtes : le logiciel la laisse finir")
        + texteLien (connecte);
}

FormeAuto formeAuto (juce::Rectangle<int> ligne, double bpm, bool connecte, bool echec)
{
    FormeAuto f;
    int x = ligne.getX();
    const int y = ligne.getY(), w = ligne.getWidth(), h = ligne.getHeight();

    f.droite = texteTempo (bpm) + texteLien (connecte);
    const int wR = juce::jmin (w, juce::roundToInt (largeurTexte (police (11.0f), f.droite)) + 4);
    f.zoneDroite = { x + w - wR, y, wR, h };
    int reste = w - wR;
    reste -= juce::jmin (reste, 16);

    f.echec = echec;
    if (! echec)
    {
        f.etiquette = "AUTO  ";
        const int lw = juce::jmin (reste, juce::roundToInt (largeurTexte (policeTitre (10.5f), f.etiquette)) + 2);
        f.zoneEtiquette = { x, y, lw, h };
        x += lw;
        reste -= lw;
    }
    f.zoneMessage = { x, y, reste, h };
    return f;
}

void ReverbeEditor::paint (juce::Graphics& g)
{
    if (paletteCourante == &paletteClaire)
        dessinerFond (g);
    else
        g.fillAll (palette().couleurs[mots::fondFenetre]);

    dessinerEnTete (g);
    dessinerPanneauBoutons (g);
    dessinerStatut (g);
}

juce::Image ReverbeEditor::construireFond (const juce::Image& texture, int pw, int ph, float s,
                                           const std::vector<Carte>& cartes, const std::function<bool()>& continuer)
{
    // Cleared: the texture's edge pixels are blended with what is under
    // them, and memory reused from an earlier image would show through.
    juce::Image image (juce::Image::RGB, pw, ph, true, juce::NativeImageType());
    juce::Graphics gi (image);
    if (texture.isValid())
    {
        const auto source = texture.getBounds().toFloat();
        gi.drawImageTransformed (texture,
                                 juce::RectanglePlacement (juce::RectanglePlacement::fillDestination)
                                     .getTransformToFit (source, { 0.0f, 0.0f, (float) pw, (float) ph }));
    }
    else
    {
        gi.fillAll (juce::Colour (0xFF1A1A22));
    }

    gi.addTransform (juce::AffineTransform::scale (s));
    const juce::DropShadow ombre (juce::Colours::black.withAlpha (0.42f), 20, { 0, 6 });
    for (const auto& carte : cartes)
    {
        if (continuer && ! continuer())
            return {};
        juce::Path chemin;
        chemin.addRoundedRectangle (carte.zone.getX(), carte.zone.getY(), carte.zone.getWidth(), carte.zone.getHeight(),
                                    carte.rayon);
        ombre.drawForPath (gi, chemin);
    }
    return image;
}

void ReverbeEditor::dessinerFond (juce::Graphics& g)
{
    auto& cache = *fondEnCache;
    const float s = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int W = getWidth(), H = getHeight();
    const int pw = juce::roundToInt ((float) W * s), ph = juce::roundToInt ((float) H * s);
    if (pw < 1 || ph < 1)
        return;

    const bool aRefaire =
        cache.imageFond.isNull() || cache.imageFond.getWidth() != pw || cache.imageFond.getHeight() != ph;
    if (aRefaire)
    {
        // Every editor of every instance shows the same background for the
        // same pixel size, scale and cards: built once in the process.
        bool construit = false;
        cache.imageFond = velmora::editeur::fond (pw, ph, s, cache.cartes, &construit);
        if (construit)
            cache.textureDecodee = velmora::editeur::texture();
    }

    juce::Graphics::ScopedSaveState etat (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (
        cache.imageFond,
        juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
            .getTransformToFit (cache.imageFond.getBounds().toFloat(), { 0.0f, 0.0f, (float) W, (float) H }));
}

// Header and status line are light text on the texture: they always take the
// dark palette's words while the light palette is in use.
static const Palette& paletteTextes() { return paletteCourante == &paletteClaire ? paletteSombre : palette(); }

void ReverbeEditor::dessinerEnTete (juce::Graphics& g)
{
    const auto& p = paletteTextes();
    const auto z = zoneEnTete;
    {
        // Everything of the header lies inside its zone. Clipped to it, each
        // of the logo's paths is filled through an edge table of the zone's
        // height rather than the window's (the same pixels, a twentieth of
        // the memory, which the first paint of a process pays in page faults).
        juce::Graphics::ScopedSaveState etat (g);
        g.reduceClipRegion (z);
        dessinerLogo (g, { (float) z.getX(), (float) (z.getY() + z.getHeight() / 2) }, 15.0f,
                      p.couleurs[mots::logoTexte], 1.0f, p.couleurs[mots::logoBas], p.couleurs[mots::logoHaut]);
    }

    g.setColour (p.couleurs[mots::texteDiscret]);
    g.setFont (police (12.0f));
    g.drawText (sousTitre(),
                juce::Rectangle<float> ((float) z.getX() + 131.0f, (float) z.getY(),
                                        (float) juce::jmax (0, z.getWidth() - 131), (float) z.getHeight()),
                juce::Justification::centredLeft, false);
}

void ReverbeEditor::dessinerPanneauBoutons (juce::Graphics& g)
{
    const auto& p = palette();
    const auto z = zoneBoutons.toFloat();
    const float x = z.getX(), y = z.getY(), w = z.getWidth(), h = z.getHeight();

    // The panel draws inside its zone: clipped to it, its shapes are filled
    // through edge tables of the zone's height (as for the header).
    juce::Graphics::ScopedSaveState zone (g);
    g.reduceClipRegion (zoneBoutons);

    g.setGradientFill (
        juce::ColourGradient (p.couleurs[mots::carteHaut], 0.0f, y, p.couleurs[mots::carteBas], 0.0f, y + h, false));
    g.fillRoundedRectangle (x, y, w, h, 10.0f);

    {
        juce::Graphics::ScopedSaveState etat (g);
        g.reduceClipRegion (zoneBoutons);
        const auto b = boutonDuree->getBounds().toFloat();
        const juce::Point<float> c (b.getX() + b.getWidth() * 0.5f, b.getY() + 96.0f);
        g.setGradientFill (juce::ColourGradient (p.couleurs[mots::accent].withAlpha ((juce::uint8) 0x12), c,
                                                 p.couleurs[mots::accent].withAlpha ((juce::uint8) 0),
                                                 { c.x + 130.0f, c.y }, true));
        g.fillEllipse (c.x - 130.0f, c.y - 130.0f, 260.0f, 260.0f);
    }

    g.setColour (p.couleurs[mots::contourCadre]);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 10.0f, 1.0f);

    if (x + w - 10.0f > x + 10.0f)
    {
        g.setColour (p.couleurs[mots::refletPanneau]);
        g.fillRect (x + 10.0f, y + 1.0f, (x + w - 10.0f) - (x + 10.0f), 1.0f);
    }

    const float A = x + 276.0f;
    if (y + h - 20.0f > y + 20.0f)
    {
        g.setColour (p.couleurs[mots::separateurVertical]);
        g.fillRect ((float) (int) A, y + 20.0f, 1.0f, h - 40.0f);
        g.setColour (p.couleurs[mots::lisereSeparateur]);
        g.fillRect ((float) (int) A + 1.0f, y + 20.0f, 1.0f, h - 40.0f);
    }

    const float F = y + 163.0f;
    if (x + w - 24.0f > A + 24.0f)
    {
        g.setColour (p.couleurs[mots::separateurHorizontal]);
        g.fillRect (A + 24.0f, (float) (int) F, (x + w - 24.0f) - (A + 24.0f), 1.0f);
        g.setColour (p.couleurs[mots::lisereSeparateur]);
        g.fillRect (A + 24.0f, (float) (int) F + 1.0f, (x + w - 24.0f) - (A + 24.0f), 1.0f);
    }
}

void ReverbeEditor::dessinerStatut (juce::Graphics& g)
{
    const auto& p = paletteTextes();
    const double bpm = processeur.tempo.load();
    const bool connecte = lienEtabli();

    g.setColour (p.couleurs[mots::texteDiscret]);
    g.setFont (police (11.0f));

    if (messageAuto.isEmpty())
    {
        g.drawFittedText (texteBasDePage (bpm, connecte), ligneStatut, juce::Justification::centredLeft, 1, 0.85f);
        return;
    }

    const bool echec = processeur.reglageAuto.etat.load() == (int) velmora::autoreglage::Auto::echec;
    const auto f = formeAuto (ligneStatut, bpm, connecte, echec);
    g.drawText (f.droite, f.zoneDroite, juce::Justification::centredRight, false);

    if (f.etiquette.isNotEmpty())
    {
        g.setColour (p.couleurs[mots::accent]);
        g.setFont (policeTitre (10.5f));
        g.drawText (f.etiquette, f.zoneEtiquette, juce::Justification::centredLeft, false);
    }

    g.setColour (p.couleurs[echec ? mots::avertissement : mots::texte]);
    g.setFont (police (11.5f, echec ? juce::Font::plain : juce::Font::bold));
    g.drawFittedText (messageAuto, f.zoneMessage, juce::Justification::centredLeft, 1, 0.75f);
}
