/*
 * Image helpers for the editor tests. photo lends a component to a temporary gradient card,
 * snapshots it at scale 1, and returns it to its former parent and bounds. It also writes the
 * image as a PNG into the ORVANE_DOSSIER_IMAGES folder. dessiner paints a filled image through a
 * callback.
 */
#include "Essai.h"

#include "editor/Theme.h"

namespace essai
{
namespace
{
// The knob panel's card behind a component, as in the window.
struct Fond : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        const auto& mots = palette().couleurs;
        // A vertical gradient from palette colour 11 at the top to colour 12 at the bottom,
        // covering the card's full height.
        g.setGradientFill (juce::ColourGradient (mots[11], 0.0f, 0.0f, mots[12], 0.0f, (float) getHeight(), false));
        g.fillAll();
    }
};
} // namespace

juce::Image photo (juce::Component& c, const juce::String& nom)
{
    // Parent and bounds are saved first, because adding the component to the card takes it out of
    // its parent and the move resets its position.
    auto* parent = c.getParentComponent();
    const auto bornes = c.getBounds();
    Fond fond;
    fond.setSize (c.getWidth(), c.getHeight());
    fond.addAndMakeVisible (c);
    // Moved to the origin so that the component exactly covers the card, which has the component's
    // own size.
    c.setTopLeftPosition (0, 0);
    auto image = fond.createComponentSnapshot (fond.getLocalBounds(), true, 1.0f);
    fond.removeChildComponent (&c);
    if (parent != nullptr)
        parent->addAndMakeVisible (c);
    c.setBounds (bornes);
    enregistrer (image, nom);
    return image;
}

void enregistrer (const juce::Image& image, const juce::String& nom)
{
    juce::File dossier (ORVANE_DOSSIER_IMAGES);
    dossier.createDirectory();
    auto fichier = dossier.getChildFile (nom + ".png");
    // The old file is deleted first because FileOutputStream appends to an existing file, which
    // would leave stale bytes after the new PNG.
    fichier.deleteFile();
    juce::FileOutputStream sortie (fichier);
    juce::PNGImageFormat().writeImageToStream (image, sortie);
}

juce::Image dessiner (int w, int h, juce::Colour fond, const std::function<void (juce::Graphics&)>& dessin)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (fond);
    dessin (g);
    return image;
}
} // namespace essai
