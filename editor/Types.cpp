/*
 * Draws and drives the four type tabs laid side by side with 10 px gaps. carteSous maps a point to
 * a tab index using largeurCarte, and the mouse handlers use it to track the hovered tab and, on
 * press, hand the tab index to the attachment through reglerEnUnGeste. The attachment's callback,
 * not the click, sets typeChoisi and repaints, so the highlight follows the parameter. paint draws
 * each tab with a gradient, an icon from dessinerIcone, its name and its UTF-8 description from
 * the cartes table.
 */
#include "editor/Types.h"

#include "editor/Theme.h"
#include "plugin/TableParametres.h"

namespace
{
struct Carte
{
    const char* nom;
    const char* description; // UTF-8
};

// Indexed by tab position, which is also the parameter value: tab i sets the value i.
constexpr Carte cartes[4] {
    { "ROOM", "petite pièce, proche" },
    { "PLATE", "plaque : dense, brillante" },
    { "HALL", "grande salle, ample" },
    { "VOCAL", "douce, sans boue : la voix" },
};

constexpr float rayonCarte = 9.0f;

juce::PathStrokeType traitArrondi (float epaisseur)
{
    return { epaisseur, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace

std::unique_ptr<ReverbeEditor::Types> ReverbeEditor::creerTypes (juce::RangedAudioParameter& type)
{
    auto types = std::make_unique<Types> (type);
    types->attache.montrerValeur();
    types->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    types->setTooltip (juce::String::fromUTF8 (
        "Le Type, le caractère de la réverbe. ROOM : une petite pièce, proche et naturelle "
        "(batterie, guitare). PLATE : une plaque, dense et brillante, le son des voix et des "
        "caisses claires. HALL : une grande salle, ample (nappes, piano, chœurs). VOCAL : douce "
        "et sans boue, faite pour poser une voix (rap, chant)."));
    return types;
}

ReverbeEditor::Types::Types (juce::RangedAudioParameter& type)
    : attache (type,
               [this] (float v)
               {
                   typeChoisi = choixBorne (parType, juce::roundToInt (v));
                   repaint();
               })
{
}

ReverbeEditor::Types::~Types() = default;

// Four tabs share the width left after three 10 px gaps: at 970 px each tab is (970 - 30) / 4 =
// 235 px wide.
float ReverbeEditor::Types::largeurCarte() const { return ((float) getWidth() - 30.0f) * 0.25f; }

int ReverbeEditor::Types::carteSous (juce::Point<float> p) const
{
    const float cw = largeurCarte();
    for (int i = 0; i < 4; ++i)
    {
        // Tab i starts at i x (cw + 10), so with cw 235 the third tab spans 490 to 725; a point in
        // a gap, such as x 237, gives -1.
        const float x = (float) i * (cw + 10.0f);
        if (p.x >= x && p.y >= 0.0f && p.x < x + cw && p.y < (float) getHeight())
            return i;
    }
    return -1;
}

void ReverbeEditor::Types::mouseMove (const juce::MouseEvent& e)
{
    const int i = carteSous (e.position);
    // Repaints only when the hovered tab changes, not on every move.
    if (i != typeSurvole)
    {
        typeSurvole = i;
        repaint();
    }
}

void ReverbeEditor::Types::mouseExit (const juce::MouseEvent&)
{
    typeSurvole = -1;
    repaint();
}

void ReverbeEditor::Types::mouseDown (const juce::MouseEvent& e)
{
    // The highlight moves when the parameter reports its new value.
    const int i = carteSous (e.position);
    // A press in a gap (index -1) is ignored; the value is sent on the press, whereas the pill and
    // the switch act on release.
    if (i >= 0)
        attache.reglerEnUnGeste ((float) i);
}

void ReverbeEditor::Types::paint (juce::Graphics& g)
{
    const auto& couleurs = palette().couleurs;
    const float cw = largeurCarte();
    const float h = (float) getHeight();

    for (int i = 0; i < 4; ++i)
    {
        const float x = (float) i * (cw + 10.0f);
        juce::Colour icone, nom, description;

        if (i == typeChoisi)
        {
            // The selected tab's gradient runs diagonally from its own top-left to its
            // bottom-right corner, while the other tabs share a vertical gradient over the full
            // height.
            g.setGradientFill (juce::ColourGradient (couleurs[mots::choisiDebut], x, 0.0f, couleurs[mots::choisiFin],
                                                     x + cw, h, false));
            g.fillRoundedRectangle (x, 0.0f, cw, h, rayonCarte);
            icone = nom = couleurs[mots::texteChoisi];
            description = couleurs[mots::sousTexteChoisi];
        }
        else
        {
            const bool survolee = i == typeSurvole;
            g.setGradientFill (
                juce::ColourGradient (couleurs[mots::carteHaut], 0.0f, 0.0f, couleurs[mots::carteBas], 0.0f, h, false));
            g.fillRoundedRectangle (x, 0.0f, cw, h, rayonCarte);
            g.setColour (survolee ? couleurs[mots::accent].withAlpha (0.7f) : couleurs[mots::survol]);
            // Outline inset by half a pixel so the 1 px stroke stays on whole pixels inside the
            // tab.
            g.drawRoundedRectangle (x + 0.5f, 0.5f, juce::jmax (cw - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f),
                                    rayonCarte, 1.0f);
            icone = couleurs[mots::accent];
            nom = survolee ? couleurs[mots::texte] : couleurs[mots::texteSecondaire];
            description = couleurs[mots::texteDiscret];
        }

        // The 34 px icon is centred vertically and spans x + 14 to x + 48, left of the text column
        // that starts at x + 60 and stops 6 px before the tab's right edge.
        dessinerIcone (g, i, x + 14.0f, h * 0.5f - 17.0f, icone);

        g.setColour (nom);
        g.setFont (policeTitre (15.0f));
        g.drawText (cartes[i].nom, juce::Rectangle<float> (x + 60.0f, 10.0f, cw - 66.0f, 20.0f),
                    juce::Justification::centredLeft, true);

        g.setColour (description);
        g.setFont (police (11.5f));
        // Only the descriptions carry accented characters, so only they are decoded as UTF-8.
        g.drawText (juce::String::fromUTF8 (cartes[i].description),
                    juce::Rectangle<float> (x + 60.0f, 32.0f, cw - 66.0f, 16.0f), juce::Justification::centredLeft,
                    true);
    }
}

// Line icons in a 34 x 34 square at (ix, iy).
void ReverbeEditor::Types::dessinerIcone (juce::Graphics& g, int index, float ix, float iy, juce::Colour couleur) const
{
    g.setColour (couleur);
    const auto ligne = [&] (float x1, float y1, float x2, float y2, float epaisseur)
    { g.drawLine (ix + x1, iy + y1, ix + x2, iy + y2, epaisseur); };

    // Indices 0 to 2 have icons of their own; any other index, 3 included, draws the microphone.
    switch (index)
    {
        case 0: // a box in perspective
        {
            juce::Path p;
            p.addRectangle (ix + 4.0f, iy + 12.0f, 20.0f, 18.0f);
            p.startNewSubPath (ix + 4.0f, iy + 12.0f);
            p.lineTo (ix + 12.0f, iy + 5.0f);
            p.lineTo (ix + 32.0f, iy + 5.0f);
            p.lineTo (ix + 24.0f, iy + 12.0f);
            p.startNewSubPath (ix + 32.0f, iy + 5.0f);
            p.lineTo (ix + 32.0f, iy + 23.0f);
            p.lineTo (ix + 24.0f, iy + 30.0f);
            g.strokePath (p, traitArrondi (1.6f));
            break;
        }
        case 1: // a hanging plate on feet
        {
            const juce::Rectangle<float> plaque (ix + 3.0f, iy + 11.0f, 28.0f, 14.0f);
            g.drawRoundedRectangle (plaque, 1.5f, 1.6f);
            // The plate is outlined first, then filled over with the same colour at alpha 89 of
            // 255.
            g.setColour (couleur.withAlpha ((juce::uint8) 89));
            g.fillRoundedRectangle (plaque, 1.5f);
            g.setColour (couleur);
            for (float x : { 7.0f, 27.0f })
            {
                ligne (x, 2.0f, x, 11.0f, 1.2f);
                ligne (x, 25.0f, x, 33.0f, 1.2f);
            }
            break;
        }
        case 2: // a building with a pediment and four columns
        {
            juce::Path fronton;
            fronton.addTriangle (ix + 2.0f, iy + 13.0f, ix + 17.0f, iy + 3.0f, ix + 32.0f, iy + 13.0f);
            g.strokePath (fronton, juce::PathStrokeType (1.6f));
            for (int k = 0; k < 4; ++k)
                g.fillRect (ix + 5.0f + 7.5f * (float) k, iy + 16.0f, 2.6f, 13.0f);
            g.fillRect (ix + 2.0f, iy + 30.0f, 30.0f, 2.4f);
            break;
        }
        default: // a microphone on a stand
        {
            g.drawRoundedRectangle (ix + 11.0f, iy + 2.0f, 12.0f, 18.0f, 6.0f, 1.6f);
            for (int k = 0; k < 3; ++k)
            {
                // Three cross lines on the capsule, at y 7, 11 and 15.
                const float y = 7.0f + 4.0f * (float) k;
                ligne (11.0f, y, 23.0f, y, 0.9f);
            }
            juce::Path arc;
            // JUCE measures angles clockwise from 12 o'clock, so pi/2 to 3pi/2 is the lower
            // half-circle, a U under the capsule; with centre y 14 and radius 9.5 its bottom is at
            // 23.5, where the stand starts.
            arc.addCentredArc (ix + 17.0f, iy + 14.0f, 9.5f, 9.5f, 0.0f, 1.5707964f, 4.712389f, true);
            g.strokePath (arc, traitArrondi (1.6f));
            ligne (17.0f, 23.5f, 17.0f, 30.0f, 1.6f);
            ligne (11.0f, 31.0f, 23.0f, 31.0f, 1.8f);
            break;
        }
    }
}
