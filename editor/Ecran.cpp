/*
 * Draws the display panel's two views from two sources: the tail view from the settings read once
 * per paint, and the live view from the processor's ring histories, read in lireFenetre. resized
 * lays out the three plot zones; paint fills the frame, then calls dessinerQueue and
 * dessinerDirect. dessinerQueue must set predelaiTrace and dureeAffichee before anything else,
 * because tempsVersX, tracerCourbe and the tick choice all read those members. Levels map linearly
 * in dB, with 0 at the top and -60 at the bottom. Tail time uses a square-root axis so the first
 * fraction of a second gets more width.
 */
#include "editor/Ecran.h"

#include <algorithm>
#include <cmath>

#include "editor/Textes.h"
#include "engine/MoteurReverbe.h"
#include "plugin/ReverbeProcessor.h"
#include "plugin/TableParametres.h"

namespace
{
// Candidate tail-view time ranges in seconds, in increasing order; plageTemps returns the first
// that holds the needed time and falls back to 16.
const double plages[] = { 0.5, 1, 1.5, 2, 3, 4, 6, 8, 12, 16 };
// dB heights of the grid lines, shared by both views; the 0 entry gets the brighter colour and its
// own label.
const int niveauxGrille[] = { 0, -20, -40, -60 };

struct Graduation
{
    double temps;
    const char* texte;
};
// Time ticks of the tail view in increasing order. graduationsVisibles filters them by range and
// spacing, so a tick listed here is not always drawn.
const Graduation graduations[] = { { 0.01, "10 ms" }, { 0.05, "50 ms" }, { 0.2, "0,2 s" },
                                   { 0.5, "0,5 s" },  { 1, "1 s" },      { 2, "2 s" },
                                   { 4, "4 s" },      { 8, "8 s" },      { 12, "12 s" } };

// Colour of palette entry n, looked up at each call so a palette switch shows on the next paint.
const juce::Colour& mot (int n) { return palette().couleurs[(size_t) n]; }

juce::String moins() { return juce::String::fromUTF8 ("\xe2\x88\x92"); } // U+2212

void texte (juce::Graphics& g, const juce::String& t, juce::Rectangle<float> zone, juce::Justification j)
{
    // The final true lets JUCE end over-long text with an ellipsis instead of spilling out of the
    // zone.
    g.drawText (t, zone, j, true);
}

// A view's title, above the left of its plot z.
void titreVue (juce::Graphics& g, const char* titre, const juce::Rectangle<float>& z)
{
    g.setColour (couleurAlpha (mot (mots::texteDiscret), 0.7f));
    g.setFont (policeTitre (9.5f));
    texte (g, titre, { z.getX(), z.getY() - 26.0f, 120.0f, 12.0f }, juce::Justification::centredLeft);
}

// The level lines of a plot z at the heights y (dB), the 0 dB line brighter,
// each labelled at its left in a box `largeur` wide starting `gauche` pixels
// left of the plot; the 0 dB line reads `zero`.
template <typename Hauteur>
void grilleNiveaux (juce::Graphics& g, const juce::Rectangle<float>& z, Hauteur&& y, const juce::String& zero,
                    float gauche, float largeur)
{
    g.setFont (police (10.0f));
    for (int L : niveauxGrille)
    {
        const float yL = y (L);
        g.setColour (mot (L == 0 ? mots::grilleZero : mots::grille));
        g.drawHorizontalLine (juce::roundToInt (yL), z.getX(), z.getRight());
        g.setColour (couleurAlpha (mot (mots::texteDiscret), 0.45f));
        // Labels other than 0 are built as the minus sign plus the magnitude, e.g. L = -40 gives
        // "−40".
        texte (g, L == 0 ? zero : moins() + juce::String (-L), { z.getX() - gauche, yL - 7.0f, largeur, 13.0f },
               juce::Justification::centredRight);
    }
}

// The size drawn as a box in perspective at the top right of the tail view
// z, growing with the size scale e, with its "SIZE" caption.
void dessinerCube (juce::Graphics& g, const juce::Rectangle<float>& z, double e, float taille)
{
    // Maps the size scale onto 0..1: e = 0.3 or less gives the smallest box, and e = 2.0 or more
    // the largest. For example, e = 1.15 gives sp = 0.5, so fw = 49, fh = 25 and d = 19.
    const float sp = (float) juce::jlimit (0.0, 1.0, (e - 0.3) / 1.7);
    const float fw = 26.0f + 46.0f * sp, fh = 14.0f + 22.0f * sp, d = 10.0f + 18.0f * sp;
    // The depth offsets send the top and side faces up and to the right, by 0.8 d across and 0.55
    // d upward.
    const float dx = 0.8f * d, dy = -0.55f * d;
    // The front face's bottom sits 70 px below the plot top. Its left edge is set so the rear
    // edge, after the depth offset, ends 18 px inside the plot's right side.
    const float B = z.getY() + 70.0f, X = z.getRight() - 18.0f - fw - dx, Y = B - fh;
    juce::Path face, dessus, cote;
    face.addRectangle (X, Y, fw, fh);
    dessus.startNewSubPath (X, Y);
    dessus.lineTo (X + dx, Y + dy);
    dessus.lineTo (X + fw + dx, Y + dy);
    dessus.lineTo (X + fw, Y);
    dessus.closeSubPath();
    cote.startNewSubPath (X + fw, Y);
    cote.lineTo (X + fw + dx, Y + dy);
    cote.lineTo (X + fw + dx, B + dy);
    cote.lineTo (X + fw, B);
    cote.closeSubPath();
    // Three faces at different alphas (top lightest, side darkest) give the shading, then one
    // stroke outlines all three.
    g.setColour (mot (mots::accent).withAlpha ((juce::uint8) 26));
    g.fillPath (face);
    g.setColour (mot (mots::accent).withAlpha ((juce::uint8) 41));
    g.fillPath (dessus);
    g.setColour (mot (mots::accent).withAlpha ((juce::uint8) 18));
    g.fillPath (cote);
    g.setColour (mot (mots::accent).withAlpha ((juce::uint8) 204));
    for (auto* chemin : { &face, &dessus, &cote })
        g.strokePath (*chemin, juce::PathStrokeType (1.0f));
    g.setColour (couleurAlpha (mot (mots::texteDiscret), 0.6f));
    g.setFont (policeTitre (8.5f));
    texte (g, "SIZE " + juce::String (juce::roundToInt (taille)) + " %",
           { X - 10.0f, B + 4.0f, fw + dx + 20.0f, 11.0f }, juce::Justification::centred);
}
} // namespace

void ReverbeEditor::Ecran::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Plot left edges and tops are fixed pixels; only the widths and heights follow the component
    // size.
    zoneQueue = { 46.0f, 34.0f, 520.0f, h - 64.0f };
    zoneDirect = { 630.0f, 34.0f, w - 646.0f, h - 112.0f };
    zoneDucking = { 630.0f, h - 58.0f, w - 646.0f, 28.0f };
}

void ReverbeEditor::Ecran::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (mot (mots::ecranHaut), 0.0f, 0.0f, mot (mots::ecranBas), 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
    g.setColour (mot (mots::contourCadre));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 10.0f, 1.0f);

    // The settings are read once here and passed down, so both curves and labels of one paint use
    // the same values.
    const Reglages r = processeur.lireReglages();
    dessinerQueue (g, r);
    dessinerDirect (g);
}

float ReverbeEditor::Ecran::tempsVersX (double t) const
{
    // Clamped, so times beyond the range stick to the right edge. The square root spreads early
    // times: with dureeAffichee = 4, t = 1 s gives a ratio of 0.25 and lands at half the width.
    const double rapport = juce::jlimit (0.0, 1.0, t / dureeAffichee);
    return zoneQueue.getX() + zoneQueue.getWidth() * (float) std::sqrt (rapport);
}

float ReverbeEditor::Ecran::yQueue (double niveauDb) const
{
    // Linear in dB from 0 at the top to -60 at the bottom; louder values stay on the top edge and
    // quieter ones on the bottom.
    return zoneQueue.getY() + zoneQueue.getHeight() * (float) juce::jlimit (0.0, 1.0, niveauDb / -60.0);
}

float ReverbeEditor::Ecran::yDirect (double niveauDb) const
{
    return zoneDirect.getY() + zoneDirect.getHeight() * (float) juce::jlimit (0.0, 1.0, niveauDb / -60.0);
}

double ReverbeEditor::Ecran::plageTemps (const Reglages& r)
{
    const auto& profil = profilType (r.type);
    // The longest decay is the low one when its multiplier exceeds 1, padded by 5 %, plus the
    // pre-delay and the 30 ms onset. Example: duree 2 s, multGraves 1.5 and pre-delay 100 ms need
    // 3.15 + 0.1 + 0.03 = 3.28 s, so the range is 4 s.
    const double besoin =
        std::max (profil.multGraves, 1.0) * (double) r.duree * 1.05 + (double) r.predelai / 1000.0 + 0.03;
    for (double plage : plages)
        if (plage >= besoin)
            return plage;
    return 16.0;
}

std::vector<int> ReverbeEditor::Ecran::graduationsVisibles() const
{
    std::vector<int> visibles;
    // Starts far to the left so the first tick within range always passes the spacing test.
    float dernier = -1000.0f;
    for (int i = 0; i < (int) std::size (graduations); ++i)
    {
        // Ticks in the last 3 % of the range are dropped so their centred label does not sit on
        // the plot's right edge.
        if (graduations[i].temps > 0.97 * dureeAffichee)
            continue;
        const float x = tempsVersX (graduations[i].temps);
        // Keeps ticks at least 40 px apart. At a 4 s range on 520 px, 10 ms lands at 26 px and 50
        // ms at 58 px, so 50 ms is skipped; 0.2 s lands at 116 px and is kept.
        if (x - dernier < 40.0f)
            continue;
        dernier = x;
        visibles.push_back (i);
    }
    return visibles;
}

juce::String ReverbeEditor::Ecran::etiquettePredelai (float synchroBrut, float predelaiMs)
{
    // The raw parameter is rounded to a choice index; 0 or below means unsynced, and then only the
    // milliseconds are shown.
    const int s = juce::roundToInt (synchroBrut);
    juce::String etiquette ("PRE-DELAY ");
    if (s >= 1)
        etiquette << choixSynchro()[choixBorne (parSynchro, s)] << juce::String::fromUTF8 (" · ");
    return etiquette + texteMs (predelaiMs);
}

const char* ReverbeEditor::Ecran::texteGraduation (int index) { return graduations[index].texte; }

juce::Path ReverbeEditor::Ecran::tracerCourbe (double D) const
{
    juce::Path chemin;
    const double P = predelaiTrace;
    bool premier = true;
    // Starts at the pre-delay's x and steps 1.5 px to the plot's right edge. Each x is turned back
    // into a time with u squared, the inverse of tempsVersX's square root.
    for (float x = tempsVersX (P); x <= zoneQueue.getRight() + 0.5f; x += 1.5f)
    {
        const double u = juce::jlimit (0.0, 1.0, (double) ((x - zoneQueue.getX()) / zoneQueue.getWidth()));
        const double t = u * u * dureeAffichee;
        double L;
        // A column that rounding puts just before the pre-delay sits at -70 dB, below the plot
        // floor, which yQueue clamps to the bottom.
        if (t < P)
            L = -70.0;
        else
        {
            const double g = t - P;
            // During the first 30 ms after the pre-delay the level rises linearly from -27 to -9
            // dB. After that it falls 60 dB per D seconds; with D = 2 it reaches -60 at about 1.73
            // s.
            L = g < 0.03 ? -9.0 - 18.0 * (1.0 - g / 0.03) : -9.0 - 60.0 * (g - 0.03) / D;
        }

        const juce::Point<float> point (x, yQueue (L));
        if (premier)
            chemin.startNewSubPath (point);
        else
            chemin.lineTo (point);
        premier = false;

        // Stops once the curve reaches the floor past the onset, so the path does not run along
        // the bottom edge.
        if (L <= -60.0 && t > P + 0.03)
            break;
    }
    return chemin;
}

// One legend item at the left of zone: a dot in the item's colour, the text,
// then the zone starts `ecart` pixels after the text.
static void legende (juce::Graphics& g, juce::Rectangle<float>& zone, juce::Colour couleur, const juce::String& t,
                     float ecart)
{
    g.setColour (couleur);
    g.fillRoundedRectangle (zone.getX(), zone.getY() + zone.getHeight() * 0.5f - 3.5f, 7.0f, 7.0f, 2.0f);
    g.setColour (mot (mots::texteSecondaire));
    const auto f = police (11.0f);
    g.setFont (f);
    texte (g, t,
           { zone.getX() + 11.0f, zone.getY(), juce::jmax (zone.getRight() - (zone.getX() + 11.0f), 0.0f),
             zone.getHeight() },
           juce::Justification::centredLeft);
    // Advances the zone past the dot, the text and the gap. The advance is capped at the zone's
    // width, so its left edge never passes its right and the next item gets zero width instead.
    const float utilise = juce::jmin (zone.getWidth(), largeurTexte (f, t) + 11.0f + ecart);
    zone.setLeft (zone.getX() + utilise);
}

void ReverbeEditor::Ecran::dessinerLegende (juce::Graphics& g, juce::Rectangle<float>& zone, juce::Colour couleur,
                                            const juce::String& t)
{
    legende (g, zone, couleur, t, 14.0f);
}

void ReverbeEditor::Ecran::dessinerLegendeDirect (juce::Graphics& g, juce::Rectangle<float>& zone, juce::Colour couleur,
                                                  const juce::String& t)
{
    legende (g, zone, couleur, t, 12.0f);
}

void ReverbeEditor::Ecran::dessinerQueue (juce::Graphics& g, const Reglages& r)
{
    const int type = choixBorne (parType, r.type);
    const auto& profil = profilType (type);
    const double T = r.duree, P = r.predelai / 1000.0;
    const double e = echelleTaille (type, r.taille, T);
    // These two members must be set before any tempsVersX or tracerCourbe call below, since both
    // read them.
    predelaiTrace = P;
    dureeAffichee = plageTemps (r);

    const auto& z = zoneQueue;

    titreVue (g, "LA QUEUE", z);
    // One strip right of the title; each dessinerLegende call moves its left edge past the item it
    // drew, placing the three items in a row.
    juce::Rectangle<float> legende (z.getX() + 86.0f, z.getY() - 27.0f, z.getWidth() - 86.0f, 14.0f);
    dessinerLegende (g, legende, mot (mots::accent), "vers 1 kHz " + texteSecondes (T));
    dessinerLegende (g, legende, mot (mots::grave), "grave " + texteSecondes (T * profil.multGraves));
    dessinerLegende (g, legende, couleurAlpha (mot (mots::texte), 0.8f),
                     "aigu " + texteSecondes (T * profil.multAigus));

    grilleNiveaux (
        g, z, [this] (double L) { return yQueue (L); }, "0 dB", 44.0f, 38.0f);
    dessinerGraduationsTemps (g);

    const float xs = tempsVersX (0.0), xp = tempsVersX (P);
    // The pre-delay band is only shaded when it is more than a pixel wide.
    if (xp - xs > 1.0f)
    {
        g.setColour (mot (mots::accent).withAlpha (0.06f));
        g.fillRect (xs, z.getY(), xp - xs, z.getHeight());
    }

    dessinerCourbes (g, T, profil.multGraves, profil.multAigus);
    dessinerPrecoces (g, type, e, profil.niveauPrecoces);

    // The vertical bar at time zero is dimmed when toutwet is set.
    g.setColour (r.toutwet ? mot (mots::niveauSon).withAlpha (0.3f) : mot (mots::niveauSon));
    g.fillRect (xs, z.getY(), 3.0f, z.getHeight());
    dessinerEtiquettePredelai (g, r.predelai);

    dessinerCube (g, z, e, r.taille);
}

void ReverbeEditor::Ecran::dessinerGraduationsTemps (juce::Graphics& g)
{
    const auto& z = zoneQueue;
    for (int i : graduationsVisibles())
    {
        const float x = tempsVersX (graduations[i].temps);
        g.setColour (mot (mots::grille));
        g.drawVerticalLine (juce::roundToInt (x), z.getY(), z.getBottom());
        g.setColour (couleurAlpha (mot (mots::texteDiscret), 0.5f));
        texte (g, graduations[i].texte, { x - 30.0f, z.getBottom() + 4.0f, 60.0f, 12.0f },
               juce::Justification::centred);
    }
}

void ReverbeEditor::Ecran::dessinerCourbes (juce::Graphics& g, double T, double multGraves, double multAigus)
{
    const auto& z = zoneQueue;
    const float xp = tempsVersX (predelaiTrace);

    auto aire = tracerCourbe (T);
    if (! aire.isEmpty())
    {
        // The curve path is closed down to the bottom and back to the pre-delay's x to form the
        // filled area. The stroke below asks tracerCourbe for a fresh path, since this one now has
        // the closing edges.
        aire.lineTo (aire.getCurrentPosition().x, z.getBottom());
        aire.lineTo (xp, z.getBottom());
        aire.closeSubPath();
        g.setGradientFill (
            juce::ColourGradient (mot (mots::accent).withAlpha (0.42f), 0.0f, z.getY() + 0.15f * z.getHeight(),
                                  mot (mots::accentSombre).withAlpha (0.05f), 0.0f, z.getBottom(), false));
        g.fillPath (aire);
    }

    g.setColour (mot (mots::accent));
    g.strokePath (tracerCourbe (T), juce::PathStrokeType (1.8f));

    // Draws a dashed decay curve: the low decay with long 5 px dashes, the high decay with short
    // 1.5 px dots, both with 3 px gaps.
    const auto tirets = [&] (double decay, float plein, juce::Colour couleur)
    {
        const float motif[] = { plein, 3.0f };
        juce::Path pointilles;
        juce::PathStrokeType (1.3f).createDashedStroke (pointilles, tracerCourbe (decay), motif, 2, {}, 1.0f);
        g.setColour (couleur);
        g.fillPath (pointilles);
    };
    tirets (T * multGraves, 5.0f, mot (mots::grave).withAlpha (0.9f));
    tirets (T * multAigus, 1.5f, couleurAlpha (mot (mots::texte), 0.75f));
}

void ReverbeEditor::Ecran::dessinerPrecoces (juce::Graphics& g, int type, double echelle, double niveauPrecoces)
{
    const auto& z = zoneQueue;
    // Taps are (time in ms, gain) pairs, placed after the pre-delay; the loop starts at index 1,
    // so the first tap is not drawn.
    const auto taps = reflexionsPrecoces (type, echelle, 0);
    g.setColour (mot (mots::accentClair).withAlpha ((juce::uint8) 115));
    for (int i = 1; i < taps.size(); ++i)
    {
        // Level in dB plus 2, floored at -60. The 1e-9 keeps the logarithm finite for a zero gain.
        // Example: gain 0.5 at niveau 1 gives -6.0 + 2 = -4.0 dB.
        const double L = std::max (20.0 * std::log10 (std::abs (taps[i].second) * niveauPrecoces + 1e-9) + 2.0, -60.0);
        const float x = tempsVersX (taps[i].first / 1000.0 + predelaiTrace);
        g.drawLine (x, z.getBottom(), x, yQueue (L), 1.0f);
    }
}

void ReverbeEditor::Ecran::dessinerEtiquettePredelai (juce::Graphics& g, float predelaiMs)
{
    const auto& z = zoneQueue;
    const float xs = tempsVersX (0.0);
    // The tag reads the raw "synchro" parameter straight from the tree, not from the Reglages
    // passed to dessinerQueue.
    const auto etiquette = etiquettePredelai (processeur.arbre.getRawParameterValue ("synchro")->load(), predelaiMs);
    const auto mono = policeMono (10.0f, juce::Font::bold);
    const juce::Rectangle<float> boite (xs + 8.0f, z.getY() + 0.05f * z.getHeight() - 2.0f,
                                        largeurTexte (mono, etiquette) + 10.0f, 15.0f);
    g.setColour (mot (mots::ecranHaut).withAlpha ((juce::uint8) 224));
    g.fillRoundedRectangle (boite, 3.0f);
    g.setColour (mot (mots::accentClair));
    g.setFont (mono);
    texte (g, etiquette, boite, juce::Justification::centred);
}

ReverbeEditor::Ecran::FenetreDirect ReverbeEditor::Ecran::lireFenetre() const
{
    FenetreDirect f;
    // One column per pixel of the plot, but never more than the ring holds, so no step appears
    // twice.
    const int N = juce::jlimit (0, ReverbeProcessor::tailleHistorique, (int) zoneDirect.getWidth());
    // The acquire load pairs with the writer's store, so every step counted here has its values
    // written before they are read below.
    const int o = processeur.compteurHistorique.load (std::memory_order_acquire);
    f.entree.resize ((size_t) N);
    f.reverbe.resize ((size_t) N);
    f.ducking.resize ((size_t) N);
    for (int j = 0; j < N; ++j)
    {
        // In 64 bits: the counter may be near INT_MAX.
        const long long D = (long long) o - N + j;
        float e = -120.0f, r = -120.0f, c = 0.0f;
        // Column j shows step o - N + j. Steps before the first write show silence at -120 dB with
        // no reduction. Example: with o = 5 and N = 300, only columns 295 to 299 hold data, read
        // from steps 0 to 4.
        if (D >= 0 && D < o)
        {
            // The step number modulo the ring size gives its slot, because the writer fills the
            // ring in step order.
            const auto i = (size_t) (D % ReverbeProcessor::tailleHistorique);
            e = processeur.historiqueEntree[i].load (std::memory_order_relaxed);
            r = processeur.historiqueReverbe[i].load (std::memory_order_relaxed);
            c = processeur.historiqueDucking[i].load (std::memory_order_relaxed);
        }
        f.entree[(size_t) j] = e;
        f.reverbe[(size_t) j] = r;
        f.ducking[(size_t) j] = c;
        f.plusFort = std::max ({ f.plusFort, e, r });
        // Only the last 15 columns, the newest, count toward the ducking warning.
        if (j >= N - 15)
            f.duckingRecent = std::max (f.duckingRecent, c);
    }
    return f;
}

void ReverbeEditor::Ecran::dessinerDirect (juce::Graphics& g)
{
    const auto& z = zoneDirect;

    titreVue (g, "EN DIRECT", z);
    grilleNiveaux (
        g, z, [this] (double L) { return yDirect (L); }, "0", 40.0f, 34.0f);
    dessinerCadreDucking (g);

    const auto f = lireFenetre();
    dessinerNiveaux (g, f);

    juce::Rectangle<float> legende (z.getX() + 76.0f, z.getY() - 27.0f, z.getWidth() - 76.0f, 14.0f);
    dessinerLegendeDirect (g, legende, mot (mots::niveauSon).withAlpha ((juce::uint8) 178), "ton son");
    dessinerLegendeDirect (g, legende, mot (mots::accent), juce::String::fromUTF8 ("la réverbe"));

    // The warning shows only when the newest columns reduced by more than 0.5 dB, rounded to whole
    // dB.
    if (f.duckingRecent > 0.5f)
    {
        const auto& zd = zoneDucking;
        g.setColour (mot (mots::avertissement));
        g.setFont (policeMono (10.5f, juce::Font::bold));
        texte (g, "Ducking " + moins() + juce::String (juce::roundToInt (f.duckingRecent)) + " dB",
               { zd.getRight() - 140.0f, zd.getY() - 14.0f, 140.0f, 12.0f }, juce::Justification::centredRight);
    }

    // An all-silent window, including one with no data yet, shows the hint to play a sound.
    if (f.plusFort < -90.0f)
        dessinerConseil (g);
}

void ReverbeEditor::Ecran::dessinerCadreDucking (juce::Graphics& g)
{
    const auto& z = zoneDirect;
    const auto& zd = zoneDucking;

    g.setColour (mot (mots::grilleZero));
    // The ducking strip spans 0 dB at its top line to -20 dB at its bottom line.
    g.drawHorizontalLine (juce::roundToInt (zd.getY()), zd.getX(), zd.getRight());
    g.setColour (mot (mots::grille));
    g.drawHorizontalLine (juce::roundToInt (zd.getBottom()), zd.getX(), zd.getRight());
    g.setColour (couleurAlpha (mot (mots::texteDiscret), 0.45f));
    texte (g, "0", { z.getX() - 40.0f, zd.getY() - 7.0f, 34.0f, 13.0f }, juce::Justification::centredRight);
    texte (g, moins() + "20", { z.getX() - 40.0f, zd.getBottom() - 7.0f, 34.0f, 13.0f },
           juce::Justification::centredRight);

    g.setColour (couleurAlpha (mot (mots::texteDiscret), 0.6f));
    g.setFont (policeTitre (8.5f));
    texte (g, "DUCKING", { z.getX(), zd.getY() - 13.0f, 120.0f, 11.0f }, juce::Justification::centredLeft);
}

void ReverbeEditor::Ecran::dessinerNiveaux (juce::Graphics& g, const FenetreDirect& f)
{
    const auto& z = zoneDirect;
    const auto& zd = zoneDucking;
    const int N = (int) f.entree.size();
    juce::Path entree, reverbe;
    juce::RectangleList<float> barres;
    for (int j = 0; j < N; ++j)
    {
        // Column j sits at the plot's left plus j px, so the newest step is at the right when N
        // fills the width.
        const float x = z.getX() + (float) j;
        if (j == 0)
        {
            // Both outlines start on the plot's bottom so the closed shapes fill down to it.
            entree.startNewSubPath (x, z.getBottom());
            reverbe.startNewSubPath (x, z.getBottom());
        }
        entree.lineTo (x, yDirect (f.entree[(size_t) j]));
        reverbe.lineTo (x, yDirect (f.reverbe[(size_t) j]));
        const float c = f.ducking[(size_t) j];
        if (c > 0.05f)
        {
            // Reductions above 0.05 dB become bars hanging from the strip's top. The height is
            // capped at 20 dB, so 10 dB fills half the strip.
            const float h = std::min (c, 20.0f) / 20.0f * zd.getHeight();
            if (h > 0.0f)
                barres.addWithoutMerging ({ x, zd.getY(), 1.0f, h });
        }
    }

    if (N >= 1)
    {
        for (auto* chemin : { &entree, &reverbe })
        {
            // Both shapes are closed at the plot's bottom-right corner, not at the last column's
            // x.
            chemin->lineTo (z.getRight(), z.getBottom());
            chemin->closeSubPath();
        }
        g.setColour (mot (mots::niveauSon).withAlpha ((juce::uint8) 82));
        g.fillPath (entree);
        g.setGradientFill (juce::ColourGradient (mot (mots::accent).withAlpha ((juce::uint8) 191), 0.0f, z.getY(),
                                                 mot (mots::accentSombre).withAlpha ((juce::uint8) 89), 0.0f,
                                                 z.getBottom(), false));
        g.fillPath (reverbe);
    }

    g.setColour (mot (mots::avertissement).withAlpha ((juce::uint8) 217));
    // All bars were collected unmerged and are filled in one call with one colour.
    g.fillRectList (barres);
}

void ReverbeEditor::Ecran::dessinerConseil (juce::Graphics& g)
{
    const auto& z = zoneDirect;
    const auto conseil = juce::String::fromUTF8 ("Joue un son : la réverbe apparaît ici, en bleu.");
    const auto fonte = police (12.0f);
    // The pill is the text width plus 30 px, capped at the plot width, and is centred in the plot.
    const float bw = std::min (z.getWidth(), largeurTexte (fonte, conseil) + 30.0f);
    const float x = z.getX() + z.getWidth() * 0.5f - bw * 0.5f;
    const float y = z.getY() + z.getHeight() * 0.5f - 14.0f;
    g.setColour (mot (mots::ecranHaut));
    g.fillRoundedRectangle (x, y, bw, 28.0f, 14.0f);
    g.setColour (mot (mots::survol));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (bw - 1.0f, 0.0f), 27.0f, 14.0f, 1.0f);
    g.setColour (mot (mots::texteSecondaire));
    g.setFont (fonte);
    // If the plot is narrower than the text, JUCE may squeeze it to 80 % width on one line.
    g.drawFittedText (conseil, juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (bw), 28,
                      juce::Justification::centred, 1, 0.8f);
}
