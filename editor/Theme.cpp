/*
 * Holds the process-wide look: two 40-colour palettes filled from word tables when the library
 * loads, a pointer to the one in use, and helpers that read it. couleurAlpha scales an alpha by
 * the current palette's factor, the font makers build sans-serif and monospaced fonts, and
 * dessinerTexteEtFleche draws a text followed by a down arrow taken from a typeface built here.
 * Suivi relays the system's dark-mode changes to its owner, once per actual change.
 */
#include "editor/Theme.h"

namespace
{
// One ARGB word per palette entry, in the order of the mots indices.
constexpr std::array<juce::uint32, 40> motsSombres {
    0xFF05080C, 0xFF0C1219, 0xFF0C1219, 0xFF18222D, 0xFF27323F, 0xFFE8F0F7, 0xFFBCCAD8, 0x8CE8F0F7,
    0xFF22C55E, 0xFFEF4444, 0xFFF59E0B, 0xFF111A24, 0xFF080C12, 0xFF0A1119, 0xFF03060A, 0x177CC8F5,
    0x307CC8F5, 0xFF95A3B2, 0xFF19222C, 0xFFE7B36A, 0xFFD6F3FF, 0xFF7CC8F5, 0xFF3A9AD9, 0xFFD6F3FF,
    0xFF3A9AD9, 0xFF04121E, 0xFF0B2A40, 0xFF0B3552, 0xFF1F7FC0, 0xFF0B3552, 0xFF1E2833, 0x73000000,
    0x0FFFFFFF, 0x8C000000, 0x73000000, 0x0DFFFFFF, 0xFFFFFFFF, 0xFFD6F3FF, 0xFF3A9AD9, 0xFF0C1219
};

// Words 23 to 26 (the selected-tab gradient and its texts) are taken from the
// dark table; the zeros here are never used.
constexpr std::array<juce::uint32, 40> motsClairs {
    0xFFF4F3F8, 0xFFECEAF2, 0xFFFFFFFF, 0xFFDDDBE6, 0xFFCBC8D8, 0xFF17151F, 0xFF4B485E, 0xFF6D6A80,
    0xFF177A43, 0xFFC93A45, 0xFFB45309, 0xFFFFFFFF, 0xFFFAF9FC, 0xFFFFFFFF, 0xFFF8F7FB, 0x1F0C4A6E,
    0x3D0C4A6E, 0xFF8D8A9E, 0xFFE3E1EA, 0xFFA16207, 0xFF075985, 0xFF0369A1, 0xFF0C4A6E, 0,
    0,          0,          0,          0xFFE0F2FE, 0xFF0369A1, 0xFF0C4A6E, 0xFFC9C6D4, 0x38000000,
    0xE6FFFFFF, 0x1A000000, 0x14000000, 0xE6FFFFFF, 0xFF17151F, 0xFF2B8FD0, 0xFF0B4F80, 0xFFFFFFFF
};

// Builds the tables at load.
struct Chargement
{
    // The dark palette is filled first because the light one copies its words 23 to 26.
    Chargement()
    {
        initialiserPaletteSombre();
        initialiserPaletteClaire();
    }
};
} // namespace

Palette paletteSombre;
Palette paletteClaire;
Palette* paletteCourante = &paletteSombre;
// Defined after the two palettes in this file, so they are already constructed when its
// constructor fills them.
static const Chargement chargement;

SansDessin& sansDessin()
{
    static SansDessin instance;
    return instance;
}

const Palette& palette() { return *paletteCourante; }

juce::Colour couleurAlpha (juce::Colour c, float alpha)
{
    // Example with the light palette (factor 2.25): alpha 0.2 gives 0.45 and a byte of 115; alpha
    // 0.5 gives 1.125, capped to 255; zero or a negative alpha gives 0.
    const float a = juce::jmin (alpha * paletteCourante->facteurAlpha, 1.0f);
    juce::uint8 octet = 0;
    if (a >= 1.0f)
        octet = 255;
    else if (a > 0.0f)
        octet = (juce::uint8) juce::roundToInt (a * 255.0f);
    return c.withAlpha (octet);
}

void effacerPalette (Palette& p) { p.couleurs.fill (juce::Colour()); }

void initialiserPaletteSombre()
{
    for (size_t i = 0; i < motsSombres.size(); ++i)
        paletteSombre.couleurs[i] = juce::Colour (motsSombres[i]);
    paletteSombre.facteurAlpha = 1.0f;
}

void initialiserPaletteClaire()
{
    for (size_t i = 0; i < motsClairs.size(); ++i)
        paletteClaire.couleurs[i] = (i >= 23 && i <= 26) ? paletteSombre.couleurs[i] : juce::Colour (motsClairs[i]);
    paletteClaire.facteurAlpha = 2.25f;
}

juce::Font policeTitre (float hauteur)
{
    auto f = police (hauteur, juce::Font::bold);
    f.setExtraKerningFactor (0.16f);
    return f;
}

juce::Font police (float hauteur, int style)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), hauteur, style);
}

juce::Font policeMono (float hauteur, int style)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), hauteur, style);
}

float largeurTexte (const juce::Font& f, const juce::String& texte) { return f.getStringWidthFloat (texte); }

namespace
{
// DejaVu Sans's "▾" in its font units: JUCE scales an outline so that its
// ascent + descent (1901 + 483 units) is one font height, y downwards.
constexpr float uniteDejaVu = 1.0f / 2384.0f;

juce::Typeface::Ptr typefaceFleche()
{
    // Built on the first call and shared afterwards; units are scaled to a font height of 1 and y
    // is negative above the baseline, so the triangle's flat top sits 1042 units up and its point
    // 22 units above the baseline.
    static const juce::Typeface::Ptr typeface = []
    {
        auto* t = new juce::CustomTypeface();
        t->setCharacteristics ("Orvane fleche", 1901.0f * uniteDejaVu, true, false, 0);
        juce::Path triangle;
        triangle.startNewSubPath (uniteDejaVu * 6.0f, -uniteDejaVu * 1042.0f);
        triangle.lineTo (uniteDejaVu * 1022.0f, -uniteDejaVu * 1042.0f);
        triangle.lineTo (uniteDejaVu * 514.0f, -uniteDejaVu * 22.0f);
        triangle.closeSubPath();
        // The same 1028-unit advance is added for the arrow in dessinerTexteEtFleche, so the
        // laid-out slot and the glyph agree.
        t->addGlyph (fleche, triangle, 1028.0f * uniteDejaVu);
        return juce::Typeface::Ptr (t);
    }();
    return typeface;
}

// The characters that juce::GlyphArrangement lays out as blanks.
bool blanc (juce::juce_wchar c)
{
    return c == 0x00a0 || c == 0x2007 || c == 0x202f || c == 0x2060 || juce::CharacterFunctions::isWhitespace (c);
}
} // namespace

void dessinerTexteEtFleche (juce::Graphics& g, const juce::String& texte, juce::Rectangle<float> zone,
                            juce::Justification justification)
{
    const auto police = g.getCurrentFont();

    // The advances as juce::Font::getGlyphPositions gives them for texte + "▾",
    // with the arrow's own advance.
    juce::Array<int> glyphes;
    juce::Array<float> x;
    // The positions come in units of a 1-high font and hold one more entry than the glyphs, the
    // last being the end of the text; an empty text gets a single 0.
    police.getTypefacePtr()->getGlyphPositions (texte, glyphes, x);
    if (x.isEmpty())
        x.add (0.0f);
    x.add (x.getLast() + 1028.0f * uniteDejaVu);
    glyphes.add ((int) fleche);
    const float echelle = police.getHeight() * police.getHorizontalScale();
    const float k = police.getExtraKerningFactor();
    for (int i = 0; i < x.size(); ++i)
        x.setUnchecked (i, k != 0.0f ? (x[i] + (float) i * k) * echelle : x[i] * echelle);

    juce::GlyphArrangement ligne;
    // The one pixel of slack lets a line that just fits keep its arrow.
    if (x.getLast() > zone.getWidth() + 1.0f)
    {
        ligne.addCurtailedLineOfText (police, texte, 0.0f, 0.0f, zone.getWidth(), true);
        ligne.justifyGlyphs (0, ligne.getNumGlyphs(), zone.getX(), zone.getY(), zone.getWidth(), zone.getHeight(),
                             justification);
        ligne.draw (g);
        return;
    }

    // Laid out in the text's font, so that the line is placed as drawText
    // places it; then the arrow is drawn in its own font.
    auto c = texte.getCharPointer();
    for (int i = 0; i < glyphes.size(); ++i)
    {
        // One glyph per character is assumed: every entry but the last takes the next character of
        // texte, and the last is the arrow.
        const auto caractere = i + 1 < glyphes.size() ? c.getAndAdvance() : fleche;
        ligne.addGlyph ({ police, caractere, glyphes[i], x[i], 0.0f, x[i + 1] - x[i], blanc (caractere) });
    }
    ligne.justifyGlyphs (0, ligne.getNumGlyphs(), zone.getX(), zone.getY(), zone.getWidth(), zone.getHeight(),
                         justification);

    // The arrow laid out in the text's font only reserved its place; it is swapped for the
    // arrow-font glyph at the same justified position and width.
    const auto place = ligne.getGlyph (ligne.getNumGlyphs() - 1);
    auto policeFleche = juce::Font (typefaceFleche()).withHeight (police.getHeight());
    policeFleche.setHorizontalScale (police.getHorizontalScale());
    policeFleche.setExtraKerningFactor (k);
    ligne.removeRangeOfGlyphs (ligne.getNumGlyphs() - 1, 1);
    ligne.addGlyph ({ policeFleche, fleche, (int) fleche, place.getLeft(), place.getBaselineY(),
                      place.getRight() - place.getLeft(), false });
    ligne.draw (g);
}

juce::String texteOuVide (const char* utf8) { return utf8 == nullptr ? juce::String() : juce::String::fromUTF8 (utf8); }

bool estSombre() { return juce::Desktop::getInstance().isDarkModeActive(); }

namespace velmora::theme
{
Suivi::~Suivi() { juce::Desktop::getInstance().removeDarkModeSettingListener (this); }

void Suivi::darkModeSettingChanged()
{
    const bool v = estSombre();
    // A notification with an unchanged mode stops here.
    if (v == sombre)
        return;
    sombre = v;
    if (surChangement)
        surChangement (v);
}
} // namespace velmora::theme
