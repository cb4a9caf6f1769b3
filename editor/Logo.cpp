/*
 * Parses the logo's three SVG paths once and draws them at any height. The icon and the wordmark
 * each have their own scale. The icon maps 80 design units to 1.5 times the logo height, and the
 * wordmark maps 750 units to one height. dessinerLogo places the icon, then the wordmark after a
 * gap of 0.35 times the height, and returns bounds whose width matches largeurLogo.
 */
#include "editor/Logo.h"

#include "resources/logo/CheminsLogo.h"

const CheminsLogo& cheminsLogo()
{
    // A function-local static, so the SVG strings are parsed only on the first call.
    static const CheminsLogo chemins { juce::Drawable::parseSVGPath (cheminsSvgLogo::barres),
                                       juce::Drawable::parseSVGPath (cheminsSvgLogo::reflets),
                                       juce::Drawable::parseSVGPath (cheminsSvgLogo::mot) };
    return chemins;
}

// Example: h = 15 gives a scale of 0.28125 per design unit.
float echelleIcone (float h) { return h * 1.5f / 80.0f; }

// Icon width of 91 units, plus the gap, plus the wordmark's 4241 units; h = 15 gives about 25.6 +
// 5.25 + 84.8 = 115.7 px.
float largeurLogo (float h) { return echelleIcone (h) * 91.0f + h * 0.35f + (h / 750.0f) * 4241.0f; }

void dessinerIcone (juce::Graphics& g, juce::AffineTransform t, float opacite, juce::Colour couleurBas,
                    juce::Colour couleurHaut)
{
    // These are copies, so applying the transform leaves the shared parsed paths untouched.
    auto barres = cheminsLogo().barres;
    auto reflets = cheminsLogo().reflets;
    barres.applyTransform (t);
    reflets.applyTransform (t);

    // The gradient spans the union of both shapes, so bars and overlay share one continuous colour
    // sweep.
    const auto b = barres.getBounds().getUnion (reflets.getBounds());
    const juce::ColourGradient degrade (couleurBas, b.getX(), b.getBottom(), couleurHaut, b.getRight(), b.getY(),
                                        false);
    g.setGradientFill (degrade);
    g.setOpacity (opacite);
    g.fillPath (barres);

    g.setGradientFill (degrade);
    // The gradient is set again because setOpacity applies to the current fill; the overlay gets
    // 0.34 of the given opacity.
    g.setOpacity (opacite * 0.34f);
    g.fillPath (reflets);
}

juce::Rectangle<float> dessinerLogo (juce::Graphics& g, juce::Point<float> position, float h, juce::Colour couleurTexte,
                                     float opacite, juce::Colour couleurBas, juce::Colour couleurHaut)
{
    const float x = position.x, y = position.y;
    const float s = echelleIcone (h);
    const float k = h / 750.0f;

    // The icon's design point (4.5, 50) lands on (x, y).
    dessinerIcone (g, juce::AffineTransform::scale (s).translated (x - 4.5f * s, y - 50.0f * s), opacite, couleurBas,
                   couleurHaut);

    auto mot = cheminsLogo().mot;
    mot.applyTransform (
        juce::AffineTransform::scale (k).translated (x + 91.0f * s + 0.35f * h - 37.0f * k, y + 0.5f * h));
    g.setColour (couleurTexte.withMultipliedAlpha (opacite));
    g.fillPath (mot);

    // The top is the higher of the wordmark's top and the icon's extent of 0.75 h above y; the
    // bottom is found the same way below.
    const float haut = juce::jmin (y + 0.5f * h - 816.0f * k, y - 0.75f * h);
    const float bas = juce::jmax (y + 0.5f * h + 165.0f * k, y + 0.75f * h);
    return { x, haut, 0.35f * h + 91.0f * s + 4241.0f * k, bas - haut };
}
