/*
 * Shows and drives the processor's reglageAuto from a button. cliquer passes the click to
 * reglageAuto along with the parameter tree. actualiserTexte reads the atomic state and sample
 * count, builds the label through texteEtat and stores what paint draws: libelle, etatAffiche and
 * fractionAffichee. paint uses only those and the hover flag, so the button shows the state as of
 * the last refresh. While listening or computing, the pulse in paint follows the clock, which is
 * why actualiserTexte repaints on every call in those states.
 */
#include "editor/BoutonAuto.h"

#include <cmath>

#include "plugin/ReverbeProcessor.h"

namespace
{
using velmora::autoreglage::Auto;

const juce::Colour& mot (int n) { return palette().couleurs[(size_t) n]; }

bool anime (int etat) { return etat == Auto::ecoute || etat == Auto::calcul; }
} // namespace

ReverbeEditor::BoutonAuto::BoutonAuto (ReverbeProcessor& p) : processeur (p)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (juce::String::fromUTF8 (
        "Auto : lance la lecture et clique. Il écoute ta piste 6 secondes, puis règle les boutons "
        "d'après le son. Clique encore pour revenir aux réglages d'avant."
        " Il reconnaît l'instrument (le nom de la piste, sinon le son) et suit le tempo du morceau."));
    actualiserTexte();
}

float ReverbeEditor::BoutonAuto::fraction (int ecrits, int longueur)
{
    // A zero length gives 0 instead of dividing by zero.
    return longueur > 0 ? (float) ecrits / (float) longueur : 0.0f;
}

juce::String ReverbeEditor::BoutonAuto::texteEtat (int etat, int ecrits, int longueur)
{
    switch (etat)
    {
        case Auto::ecoute:
        {
            // The countdown spans six seconds. With a quarter captured, reste is 4.5 and n is 5;
            // only a full capture brings n to 0 and shows CALCUL.
            const double reste = (1.0 - (double) fraction (ecrits, longueur)) * 6.0;
            const int n = (int) std::ceil (reste);
            if (n <= 0)
                return juce::String::fromUTF8 ("CALCUL…");
            // Reached only when n is above 0, so a zero length (fraction 0, n = 6) with nothing
            // captured also asks for playback.
            if (ecrits == 0)
                return juce::String::fromUTF8 ("LANCE LA LECTURE…");
            return juce::String::fromUTF8 ("ÉCOUTE… ") + juce::String (n) + " s";
        }
        case Auto::calcul: return juce::String::fromUTF8 ("CALCUL…");
        case Auto::applique: return "ANNULER L'AUTO";
        default: return "AUTO";
    }
}

void ReverbeEditor::BoutonAuto::actualiserTexte()
{
    auto& a = processeur.reglageAuto;
    const int e = a.etat.load();
    const int ecrits = a.ecrits.load();
    const int longueur = a.longueurCapture();
    const float f = fraction (ecrits, longueur);
    const auto nouveau = texteEtat (e, ecrits, longueur);

    // The progress must move more than 0.004 before a repaint. anime tests the state shown before
    // this call, so the first refresh after leaving the pulsing states still repaints.
    const bool change =
        nouveau != libelle || e != etatAffiche || std::abs (f - fractionAffichee) > 0.004f || anime (etatAffiche);
    libelle = nouveau;
    etatAffiche = e;
    fractionAffichee = f;
    if (change)
        repaint();
}

void ReverbeEditor::BoutonAuto::mouseEnter (const juce::MouseEvent&)
{
    survol = true;
    repaint();
}

void ReverbeEditor::BoutonAuto::mouseExit (const juce::MouseEvent&)
{
    survol = false;
    repaint();
}

void ReverbeEditor::BoutonAuto::mouseUp (const juce::MouseEvent& m)
{
    // A press released outside the button does not click.
    if (m.x >= 0 && m.x < getWidth() && m.y >= 0 && m.y < getHeight())
        cliquer();
}

void ReverbeEditor::BoutonAuto::cliquer()
{
    // The state is re-read right away so that the label follows the click without waiting for the
    // next refresh.
    processeur.reglageAuto.cliquer (processeur.arbre);
    actualiserTexte();
    if (surClic)
        surClic();
}

void ReverbeEditor::BoutonAuto::paint (juce::Graphics& g)
{
    // The 0.5 offsets and the one-pixel shrink keep the 1 px outline on pixel centres, inside the
    // bounds.
    const float W = (float) juce::jmax (0, getWidth() - 1), H = (float) juce::jmax (0, getHeight() - 1);
    const int e = etatAffiche;
    // The pulse runs at 6 rad/s, one cycle about every 1.05 s, with p between 0 and 1; outside the
    // pulsing states p is 0.
    const float p =
        anime (e) ? 0.5f + 0.5f * (float) std::sin (6.0 * juce::Time::getMillisecondCounterHiRes() / 1000.0) : 0.0f;

    const juce::Rectangle<float> corps (0.5f, 0.5f, W, H);
    if (e == Auto::applique)
    {
        g.setGradientFill (juce::ColourGradient (mot (mots::choisiDebut), 0.5f, 0.5f, mot (mots::choisiFin), W + 0.5f,
                                                 H + 0.5f, false));
        g.fillRoundedRectangle (corps, 7.0f);
        if (survol)
        {
            g.setColour (juce::Colour (0x26FFFFFF));
            g.fillRoundedRectangle (corps, 7.0f);
        }
    }
    else
    {
        g.setColour (mot (survol ? mots::survol : mots::fondRepos));
        g.fillRoundedRectangle (corps, 7.0f);
        if (e == Auto::echec)
            g.setColour (mot (mots::avertissement).withAlpha ((juce::uint8) 204));
        else
            g.setColour (mot (mots::accent).withAlpha (anime (e) ? 0.55f + 0.4f * p : 0.7f));
        g.drawRoundedRectangle (corps, 7.0f, 1.0f);
    }

    const float m = H * 0.5f + 0.5f;
    if (anime (e))
    {
        g.setColour (mot (mots::accent).withAlpha (0.15f + 0.25f * p));
        g.fillEllipse (9.5f, m - 9.0f, 18.0f, 18.0f);
    }

    if (e == Auto::applique)
        g.setColour (mot (mots::texteChoisi));
    else if (anime (e))
        g.setColour (mot (mots::accent).interpolatedWith (mot (mots::accentClair), p));
    else
        g.setColour (mot (mots::pointEteint));
    g.fillEllipse (14.0f, m - 4.5f, 9.0f, 9.0f);

    g.setColour (mot (e == Auto::applique ? mots::texteChoisi : mots::texte));
    g.setFont (policeTitre (11.5f));
    // The label starts at x = 34, after the dot, and ends about 8 px before the right edge; the
    // width is never negative.
    const int wT = juce::roundToInt (juce::jmax (0.0f, juce::jmax (0.0f, 0.5f + W - 34.5f) - 8.0f));
    g.drawFittedText (libelle, 34, 0, wT, juce::roundToInt (H), juce::Justification::centred, 1, 0.8f);

    if (e == Auto::ecoute)
    {
        const float y = H + 0.5f - 6.0f;
        g.setColour (mot (mots::survol));
        // The progress track starts under the label at 34.5 and is W - 44 wide; the filled part is
        // that width times the captured fraction, clamped to 0..1.
        g.fillRoundedRectangle (34.5f, y, W - 44.0f, 2.5f, 1.2f);
        g.setColour (mot (mots::accent));
        const float c = juce::jlimit (0.0f, 1.0f, fractionAffichee);
        g.fillRoundedRectangle (34.5f, y, juce::jmax (0.0f, (W - 44.0f) * c), 2.5f, 1.2f);
    }
}
