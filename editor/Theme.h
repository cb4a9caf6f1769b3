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

extern Palette paletteSombre;     // dark words, facteurAlpha 1
extern Palette paletteClaire;     // light words, facteurAlpha 2.25
extern Palette* paletteCourante;  // paletteSombre at load; editors move it to paletteClaire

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

// Fonts, made on every call. The only places that build a juce::Font.
juce::Font policeTitre (float hauteur);                    // bold, extra kerning 0.16
juce::Font police (float hauteur, int style = juce::Font::plain);
juce::Font policeMono (float hauteur, int style = juce::Font::plain);

// Width of a text set in a font: the one measure of text widths.
float largeurTexte (const juce::Font& f, const juce::String& texte);

// UTF-8 text, or an empty string for a null pointer.
juce::String texteOuVide (const char* utf8);

// What the desktop says about the system's dark mode.
bool estSombre();

// Rotary sliders drawn with this look draw nothing: the knob paints itself.
struct SansDessin : juce::LookAndFeel_V4
{
    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float,
                           juce::Slider&) override {}
};

extern SansDessin sansDessin;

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
