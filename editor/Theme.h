#pragma once

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's look, shared by every editor of every instance in the process:
// two fixed colour tables, the pointer to the one in use, the font makers and
// the look-and-feel of the knobs' invisible sliders.

// 40 ARGB words; the drawing code calls entry n "word n".
struct Palette
{
    std::array<juce::Colour, 40> couleurs {}; // transparent black until built
    float facteurAlpha = 1.0f;                // applied by couleurAlpha
};

// The words by what the drawing code uses them for (the numbers are the
// tables' indices; words 2, 8, 9, 28 and 29 have no reader).
namespace mots
{
constexpr int fondFenetre = 0;           // window background without the texture
constexpr int fondRepos = 1;             // resting fill: Auto button, sync pill, switch
constexpr int contourCadre = 3;          // outline of the display and the knob panel
constexpr int survol = 4;                // fill under the mouse; outlines of tabs, pill, switch box, hint box; tracks
constexpr int texte = 5;                 // main text; the tail view's high band
constexpr int texteSecondaire = 6;       // secondary text and marks
constexpr int texteDiscret = 7;          // dim text
constexpr int avertissement = 10;        // Auto failure; ducking bars and text
constexpr int carteHaut = 11;            // card gradient, top
constexpr int carteBas = 12;             // card gradient, bottom
constexpr int ecranHaut = 13;            // display background, top; boxes inside the display
constexpr int ecranBas = 14;             // display background, bottom
constexpr int grille = 15;               // display grid, time ticks
constexpr int grilleZero = 16;           // the display's 0 dB lines
constexpr int niveauSon = 17;            // input level; the tail view's dry-sound bar
constexpr int pisteBouton = 18;          // knob track
constexpr int grave = 19;                // the tail view's low band
constexpr int accentClair = 20;          // light accent
constexpr int accent = 21;               // accent
constexpr int accentSombre = 22;         // lower stop under the display curves
constexpr int choisiDebut = 23;          // selected tab / applied Auto gradient, start
constexpr int choisiFin = 24;            // same gradient, end
constexpr int texteChoisi = 25;          // text and icon on that gradient
constexpr int sousTexteChoisi = 26;      // sub-label of the selected tab
constexpr int piluleSynchro = 27;        // sync pill fill while a note value is chosen
constexpr int pointEteint = 30;          // dot of the switch when off and of the resting Auto button
constexpr int ombreBouton = 31;          // knob shadow
constexpr int refletPanneau = 32;        // knob panel: highlight under the top edge
constexpr int separateurVertical = 33;   // knob panel: vertical divider
constexpr int separateurHorizontal = 34; // knob panel: horizontal divider
constexpr int lisereSeparateur = 35;     // knob panel: light line beside each divider
constexpr int logoTexte = 36;            // logo wordmark
constexpr int logoBas = 37;              // logo icon gradient, lower left
constexpr int logoHaut = 38;             // logo icon gradient, upper right
constexpr int fondBulle = 39;            // tooltip background
} // namespace mots

extern Palette paletteSombre;    // dark words, facteurAlpha 1
extern Palette paletteClaire;    // light words, facteurAlpha 2.25
extern Palette* paletteCourante; // paletteSombre at load; editors move it to paletteClaire

// The palette in use (the one paletteCourante points to).
const Palette& palette();

// c with its alpha replaced by alpha x facteurAlpha of the current palette,
// limited to 0..1 (c's own alpha plays no part).
juce::Colour couleurAlpha (juce::Colour c, float alpha);

// Sets the 40 words to transparent black (facteurAlpha stays).
void effacerPalette (Palette& p);
// Fill the two tables; the light one reads words 23 to 26 of the dark one.
void initialiserPaletteSombre();
void initialiserPaletteClaire();

// Fonts, made on every call. The only places that build a juce::Font (with
// the arrow's own font, below).
juce::Font policeTitre (float hauteur); // bold, extra kerning 0.16
juce::Font police (float hauteur, int style = juce::Font::plain);
juce::Font policeMono (float hauteur, int style = juce::Font::plain);

// Width of a text set in a font: the one measure of text widths.
float largeurTexte (const juce::Font& f, const juce::String& texte);

// The down arrow "▾" (U+25BE) after a text. JUCE draws a character that its
// font lacks as that font's empty box and falls back to no other font, and
// common default sans-serif fonts lack this one (Liberation Sans does). So
// the arrow is drawn from an outline of our own, DejaVu Sans's, at the text
// font's height and kerning: the same arrow whatever font the text takes.
constexpr juce::juce_wchar fleche = 0x25BE;
// Draws texte followed by the arrow on one line in the current font, placed
// as juce::Graphics::drawText places texte + "▾"; a line too wide for the
// zone shows texte alone, cut with an ellipsis.
void dessinerTexteEtFleche (juce::Graphics& g, const juce::String& texte, juce::Rectangle<float> zone,
                            juce::Justification justification);

// UTF-8 text, or an empty string for a null pointer.
juce::String texteOuVide (const char* utf8);

// What the desktop says about the system's dark mode.
bool estSombre();

// Rotary sliders drawn with this look draw nothing: the knob paints itself.
struct SansDessin : juce::LookAndFeel_V4
{
    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
};

// The one instance, shared by every knob of every editor. Built at its first
// use rather than at load: a look-and-feel needs JUCE's colours, which other
// libraries' static initialisation may not have built yet.
SansDessin& sansDessin();

namespace velmora::theme
{
// Follows the system's dark mode. The owner sets surChangement and sombre and
// registers it with juce::Desktop; the destructor unregisters it.
class Suivi : public juce::DarkModeSettingListener
{
public:
    ~Suivi() override;
    void darkModeSettingChanged() override;

    std::function<void (bool)> surChangement; // called once per change, may be empty
    bool sombre = false;                      // last value seen
};
} // namespace velmora::theme
