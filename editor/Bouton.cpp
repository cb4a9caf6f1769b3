/*
 * Draws a rotary knob by hand over a slider that is never drawn itself: the slider takes the mouse
 * and is bound to the parameter through AttacheParametre, and each value change repaints the
 * component. paint reads the slider's value as a proportion of its range and turns it into an
 * angle between debutEchelle and finEchelle. It fills a Cadran that the four drawing functions
 * read in order: scale, end texts, body, pointer. Two fixed Geometrie tables, grande and petite,
 * supply every size, chosen by the grand flag. The value text comes from texteRemplacement when
 * that gives a non-empty string, else from versTexte.
 */
#include "editor/Bouton.h"

#include <cmath>

#include "editor/Theme.h"

namespace
{
// Angles in radians from 12 o'clock, clockwise.
constexpr float debutEchelle = -2.356194f;
constexpr float finEchelle = 2.356194f;
// The full sweep is finEchelle minus debutEchelle. A value's angle is its proportion times course
// plus debutEchelle, so proportion 0.5 gives angle 0, straight up.
constexpr float course = 4.712388f;

// The two tables below set these fields by position, so their order must match the initialisers.
// graduations and stries are counts, glissement is the drag sensitivity handed to the slider, and
// the rest are pixel sizes and font heights.
struct Geometrie
{
    float cy, ra, rb, hautCadran, cote, hauteurTitre, policeTitre, largeurArc;
    int graduations;
    float graduationInterieure, graduationFin, graduationMilieu, rayonEtiquettes, policeEtiquettes;
    int stries;
    float ombreAiguille, largeurAiguille, ecartTexte, hauteurTexte, policeValeur;
    int glissement;
};

// In the large table, for example, the slider square is 126 px across and the dial's centre sits
// 104 px below the top.
constexpr Geometrie grande { 104.0f, 58.0f, 44.0f, 38.0f, 126.0f, 20.0f, 15.0f, 7.0f,  20,    9.0f, 16.0f,
                             13.0f,  20.0f, 11.0f, 72,    3.6f,   3.2f,  28.0f, 24.0f, 21.0f, 320 };
constexpr Geometrie petite { 58.0f, 28.0f, 20.0f, 22.0f, 66.0f, 16.0f, 11.5f, 4.5f,  10,    6.0f, 11.0f,
                             9.0f,  13.0f, 9.5f,  40,    2.6f,  2.4f,  18.0f, 15.0f, 12.5f, 240 };

// Angle 0 points up and grows clockwise, since y grows downward: at angle π/2 and radius r this
// gives (cx + r, cy).
juce::Point<float> pointSurCercle (float cx, float cy, float r, float angle)
{
    return { cx + r * std::sin (angle), cy - r * std::cos (angle) };
}

juce::PathStrokeType traitArrondi (float epaisseur)
{
    return { epaisseur, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Path arc (float cx, float cy, float r, float de, float a)
{
    juce::Path p;
    // addCentredArc also measures angles clockwise from 12 o'clock, the same convention as
    // pointSurCercle, so arcs and ticks line up.
    p.addCentredArc (cx, cy, r, r, 0.0f, de, a, true);
    return p;
}

// The knob being drawn: its geometry, centre, angle and state, read by every
// step of the drawing.
struct Cadran
{
    const Geometrie& geo;
    float cx, cy, ra, rb;
    float theta; // the value's angle
    bool grand;
    bool terne;     // another control stands in for this one
    bool auMinimum; // no value arc, a neutral pointer
};

// The scale: its track, the value arc (with a halo on the large knobs) and
// the ticks, the two ends longer.
void dessinerEchelle (juce::Graphics& g, const Cadran& c)
{
    const auto& couleurs = palette().couleurs;
    const auto& geo = c.geo;

    g.setColour (couleurs[mots::pisteBouton]);
    g.strokePath (arc (c.cx, c.cy, c.ra, debutEchelle, finEchelle), traitArrondi (geo.largeurArc));

    // At the minimum the value arc would have zero length, so only the track is drawn.
    if (! c.auMinimum)
    {
        const auto valeur = arc (c.cx, c.cy, c.ra, debutEchelle, c.theta);
        // The two wide translucent strokes under the value arc form its halo.
        if (c.grand && ! c.terne)
        {
            g.setColour (couleurs[mots::accent].withAlpha (0.10f));
            g.strokePath (valeur, traitArrondi (22.0f));
            g.setColour (couleurs[mots::accent].withAlpha (0.18f));
            g.strokePath (valeur, traitArrondi (13.0f));
        }
        g.setColour (c.terne ? couleurs[mots::texteDiscret].withAlpha (0.45f) : couleurs[mots::accent]);
        g.strokePath (valeur, traitArrondi (geo.largeurArc));
    }

    const int n = geo.graduations;
    for (int i = 0; i <= n; ++i)
    {
        // n + 1 ticks cover the sweep; with the large table's 20, tick 10 sits at angle 0,
        // straight up.
        const float angle = (float) i * course / (float) n + debutEchelle;
        const bool bout = i == 0 || i == n;
        g.setColour (bout ? couleurs[mots::texteSecondaire] : couleurAlpha (couleurs[mots::texteDiscret], 0.5f));
        const float exterieur = c.ra + (bout ? geo.graduationFin : geo.graduationMilieu);
        g.drawLine ({ pointSurCercle (c.cx, c.cy, c.ra + geo.graduationInterieure, angle),
                      pointSurCercle (c.cx, c.cy, exterieur, angle) },
                    bout ? 1.6f : 1.0f);
    }
}

// The texts at the two ends of the scale.
void dessinerBouts (juce::Graphics& g, const Cadran& c, const juce::String& texteMin, const juce::String& texteMax)
{
    const float r = c.ra + c.geo.rayonEtiquettes;
    // The cosine of debutEchelle equals that of finEchelle, so both texts share one top edge. That
    // cosine is about -0.707, so on the large knob r = 58 + 11 = 69 and the top is about 104 +
    // 48.8 + 1 ≈ 153.8.
    const float haut = c.cy - r * std::cos (debutEchelle) + 1.0f;
    g.setColour (palette().couleurs[mots::texteDiscret]);
    g.setFont (police (c.geo.policeEtiquettes, juce::Font::bold));
    // Each 60 px box starts 44 px left of the scale's start point, and the next starts 16 px left
    // of its end point. Each text is therefore centred 14 px outward from its end of the scale.
    g.drawText (texteMin, juce::Rectangle<float> (c.cx + r * std::sin (debutEchelle) - 44.0f, haut, 60.0f, 14.0f),
                juce::Justification::centred, false);
    g.drawText (texteMax, juce::Rectangle<float> (c.cx + r * std::sin (finEchelle) - 16.0f, haut, 60.0f, 14.0f),
                juce::Justification::centred, false);
}

// The knob itself, the same on either palette: shadow, body, grip ridges,
// cap rim, cap and highlight.
void dessinerCorps (juce::Graphics& g, const Cadran& c)
{
    const float cx = c.cx, cy = c.cy, rb = c.rb;

    g.setColour (palette().couleurs[mots::ombreBouton]);
    // The shadow's radius is 1.075 times the body's, and its centre sits 0.14·rb lower, so it
    // shows mostly below the knob.
    const float ombre = 2.15f * rb;
    g.fillEllipse (cx - ombre * 0.5f, cy + 0.14f * rb - ombre * 0.5f, ombre, ombre);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF313B47), cx - rb, cy - rb, juce::Colour (0xFF040609),
                                             cx + rb, cy + rb, false));
    g.fillEllipse (cx - rb, cy - rb, 2.0f * rb, 2.0f * rb);

    // Ridges alternate bright and faint between 0.84 and 0.985 of the body radius; the large
    // table's 72 ridges sit 5° apart.
    for (int j = 0; j < c.geo.stries; ++j)
    {
        const float angle = (float) j * 6.2831855f / (float) c.geo.stries;
        g.setColour (juce::Colours::white.withAlpha (j % 2 == 0 ? 0.11f : 0.03f));
        g.drawLine ({ pointSurCercle (cx, cy, 0.84f * rb, angle), pointSurCercle (cx, cy, 0.985f * rb, angle) }, 1.0f);
    }

    // The cap is 0.78 of the body radius; its dark rim is stroked before the cap fill, which then
    // covers the rim's inner half.
    const float rc = 0.78f * rb;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 178));
    g.drawEllipse (cx - rc, cy - rc, 2.0f * rc, 2.0f * rc, 1.2f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A4552), cx - 0.35f * rc, cy - 0.45f * rc,
                                             juce::Colour (0xFF090D12), cx + 0.6f * rc, cy + 0.7f * rc, true));
    g.fillEllipse (cx - rc, cy - rc, 2.0f * rc, 2.0f * rc);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
    g.fillEllipse (cx - 0.3f * rc - 0.45f * rc, cy - 0.45f * rc - 0.25f * rc, 0.9f * rc, 0.5f * rc);
}

// The pointer: its glow (large knobs, live, above the minimum), its shadow,
// then the pointer, neutral when dimmed or at the minimum.
void dessinerAiguille (juce::Graphics& g, const Cadran& c)
{
    // The dark palette's accent is used whatever the current palette, so the pointer, like the
    // body, looks the same on both.
    const auto baseAiguille = paletteSombre.couleurs[mots::accent];
    const juce::Line<float> aiguille (pointSurCercle (c.cx, c.cy, 0.24f * c.rb, c.theta),
                                      pointSurCercle (c.cx, c.cy, 0.92f * c.rb, c.theta));
    if (c.grand && ! c.terne && ! c.auMinimum)
    {
        g.setColour (baseAiguille.withAlpha ((juce::uint8) 89));
        g.drawLine (aiguille, 7.0f);
    }
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 128));
    // The shadow is the same line offset 0.8 px right and down, drawn before the pointer so that
    // the pointer covers it.
    g.drawLine ({ aiguille.getStart().translated (0.8f, 0.8f), aiguille.getEnd().translated (0.8f, 0.8f) },
                c.geo.ombreAiguille);
    g.setColour (c.terne || c.auMinimum ? juce::Colour (0xFFF0F5FA)
                                        : baseAiguille.interpolatedWith (juce::Colours::white, 0.45f));
    g.drawLine (aiguille, c.geo.largeurAiguille);
}
} // namespace

ReverbeEditor::Bouton::Bouton (juce::AudioProcessorValueTreeState& arbre, const juce::String& identifiant,
                               const char* libelle_, bool grand_, std::function<juce::String (double)> versTexte_,
                               const char* texteMin_, const char* texteMax_, const char* legende_)
    : libelle (texteOuVide (libelle_)), texteMin (texteOuVide (texteMin_)), texteMax (texteOuVide (texteMax_)),
      legende (texteOuVide (legende_)), grand (grand_), versTexte (std::move (versTexte_))
{
    const auto& geo = grand ? grande : petite;
    auto* parametre = arbre.getParameter (identifiant);
    jassert (parametre != nullptr);

    curseur.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // The span from 3.9269915 to 8.6393795 is 4.712388 radians, the same as course, and it is
    // centred on 2π, that is, on 12 o'clock.
    curseur.setRotaryParameters (3.9269915f, 8.6393795f, true);
    curseur.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Clamping the default to 0..1 before conversion keeps the double-click value inside the
    // slider's range.
    curseur.setDoubleClickReturnValue (
        true, parametre->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parametre->getDefaultValue())));
    // The slider's look comes from sansDessin and is reset to nullptr in the destructor, so the
    // slider keeps no pointer to it.
    curseur.setLookAndFeel (&sansDessin());
    curseur.setMouseDragSensitivity (geo.glissement);
    // paint reads the slider's value, so every change repaints the knob, whether it comes from the
    // user or through AttacheParametre from the host.
    curseur.onValueChange = [this] { repaint(); };
    addAndMakeVisible (curseur);
    // Created only after the slider is set up, because its constructor sets the slider's range,
    // texts and value and adds itself as a listener.
    attache = std::make_unique<AttacheParametre> (*parametre, curseur);

    // Only the slider square takes the mouse.
    setInterceptsMouseClicks (false, true);
}

ReverbeEditor::Bouton::~Bouton() { curseur.setLookAndFeel (nullptr); }

void ReverbeEditor::Bouton::resized()
{
    const auto& geo = grand ? grande : petite;
    const float w = (float) getWidth();
    const int cote = (int) geo.cote;
    // The square is centred horizontally and vertically on hautCadran + ra + 8. On the large knob
    // that is 38 + 58 + 8 = 104, and on the small one 22 + 28 + 8 = 58; both equal cy, so the
    // square lies over the dial.
    curseur.setBounds (juce::roundToInt (w * 0.5f - geo.cote / 2.0f),
                       juce::roundToInt (geo.hautCadran + geo.ra + 8.0f - geo.cote / 2.0f), cote, cote);
}

void ReverbeEditor::Bouton::paint (juce::Graphics& g)
{
    const auto& geo = grand ? grande : petite;
    const auto& couleurs = palette().couleurs;
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    const double v = curseur.getValue();
    // An unset remplacementActif counts as false.
    const bool terne = remplacementActif && remplacementActif();
    const float p = (float) curseur.valueToProportionOfLength (v);
    const float theta = p * course + debutEchelle;
    const Cadran cadran { geo,    w * 0.5f, geo.cy,
                          geo.ra, geo.rb,   theta,
                          grand,  terne,    std::abs (theta - debutEchelle) < 0.01f };

    g.setColour (terne ? couleurs[mots::texteDiscret] : couleurs[mots::texte]);
    g.setFont (policeTitre (geo.policeTitre));
    g.drawText (libelle, juce::Rectangle<float> (0.0f, 0.0f, w, juce::jmin (h, geo.hauteurTitre)),
                juce::Justification::centred, true);

    dessinerEchelle (g, cadran);
    dessinerBouts (g, cadran, texteMin, texteMax);
    dessinerCorps (g, cadran);
    dessinerAiguille (g, cadran);

    // The value, or the text of the control standing in for this one.
    juce::String texte;
    if (texteRemplacement)
        texte = texteRemplacement();
    if (texte.isEmpty())
        texte = versTexte (v);
    // The value text is centred ecartTexte below the track's bottom; the optional legend goes 14
    // px below that centre.
    const float yc = geo.cy + geo.ra + geo.ecartTexte;
    g.setColour (terne ? couleurs[mots::texteSecondaire] : couleurs[mots::accentClair]);
    g.setFont (policeMono (geo.policeValeur, juce::Font::bold));
    // drawFittedText keeps the value on one line, shrinking it horizontally down to 0.8 if needed.
    g.drawFittedText (texte, 0, juce::roundToInt (yc - geo.hauteurTexte / 2.0f), getWidth(), (int) geo.hauteurTexte,
                      juce::Justification::centred, 1, 0.8f);

    if (legende.isNotEmpty())
    {
        g.setColour (couleurs[mots::texteDiscret]);
        g.setFont (police (11.5f));
        g.drawText (legende, juce::Rectangle<float> (0.0f, yc + 14.0f, w, 14.0f), juce::Justification::centred, true);
    }
}
