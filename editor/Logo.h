#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The product's logo: an icon (bars and a fainter overlay) and the wordmark,
// three paths in design units, drawn at any height.
struct CheminsLogo
{
    juce::Path barres;  // x 4.5..95.5, y 16..90
    juce::Path reflets; // x 25.5..95.5, y 24..70
    juce::Path mot;     // x 37..4278, y -816..165, baseline at 0; 750 units = one logo height
};

// Parsed once, on the first call (thread-safe).
const CheminsLogo& cheminsLogo();

// Icon scale for a logo height h.
float echelleIcone (float h);
// Whole logo width for a height h.
float largeurLogo (float h);

// The icon through t, filled with a diagonal gradient from couleurBas (lower
// left) to couleurHaut (upper right); the overlay at a third of the opacity.
void dessinerIcone (juce::Graphics& g, juce::AffineTransform t, float opacite, juce::Colour couleurBas,
                    juce::Colour couleurHaut);

// The logo with its left edge at x and its horizontal centre line at y;
// returns its bounds. Leaves the graphics' colour and opacity changed.
juce::Rectangle<float> dessinerLogo (juce::Graphics& g, juce::Point<float> position, float h, juce::Colour couleurTexte,
                                     float opacite, juce::Colour couleurBas, juce::Colour couleurHaut);
