#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/Theme.h"

class ReverbeProcessor;

// The plug-in's own window, 1000 x 716. Its parts are nested classes, each
// defined in its own header (editor/Types.h, editor/Bouton.h, ...). The window
// is polled every 33 ms and repaints only what changed.
class ReverbeEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    class Ecran;
    class Types;
    class Bouton;
    class Synchro;
    class Interrupteur;
    class BoutonAuto;

    explicit ReverbeEditor (ReverbeProcessor&);
    ~ReverbeEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Selects the palette, sets the tooltip colours and repaints everything.
    void appliquerTheme();
    // Repaints the display when the settings or the history counter moved;
    // returns whether it did.
    bool rafraichirEcran();

    // The type tabs and the sync pill, bound to their parameter and showing
    // its value (editor/Types.cpp, editor/Synchro.cpp).
    static std::unique_ptr<Types> creerTypes (juce::RangedAudioParameter& type);
    static std::unique_ptr<Synchro> creerSynchro (juce::RangedAudioParameter& synchro);

    // One poll of the processor (the body of the 33 ms timer). Returns what it
    // repainted, as a combination of these bits.
    enum Repeint
    {
        repeintStatut = 1,
        repeintPredelai = 2,
        repeintEcran = 4
    };
    int actualiser();
    // The part of the poll that shows in the tabs, knobs, pill and switch the
    // parameter values that moved (their attachments read them only here).
    void relireParametres();

    // A card whose shadow the background cache draws.
    struct Carte
    {
        juce::Rectangle<float> zone;
        float rayon = 0.0f;
    };

    static constexpr int largeurFenetre = 1000, hauteurFenetre = 716;

    // The cards of a window this wide, in the order the background draws
    // their shadows: the four type tabs, the display, the knob panel, the
    // Auto button.
    static std::vector<Carte> cartesDuFond (int largeur);

    // The window's background at pw x ph physical pixels: the texture scaled
    // to fill it (flat grey if the texture is invalid) and the cards'
    // shadows. Any thread: it draws into an image of its own. `continuer`, if
    // given, is asked before each shadow; a false answer gives up (a null
    // image).
    static juce::Image construireFond (const juce::Image& texture, int pw, int ph, float echelle,
                                       const std::vector<Carte>& cartes, const std::function<bool()>& continuer = {});

    // The window's background as this editor shows it: the textured picture
    // with the cards' shadows at the window's physical pixel size, shared by
    // every editor of the process (editor/Prechauffage.h); the decoded
    // texture is held only by an editor that had to build a background.
    struct CacheFond
    {
        const void* donnees = nullptr; // the texture's data
        int taille = 0;
        juce::Image textureDecodee;
        juce::Image imageFond;
        std::vector<Carte> cartes;
    };

    // Declaration order is construction order (destruction runs backwards).
    ReverbeProcessor& processeur;
    std::unique_ptr<Ecran> ecran;
    std::unique_ptr<Types> types;
    std::unique_ptr<Bouton> boutonDuree, boutonPredelai, boutonTaille, boutonAigus, boutonGraves, boutonLargeur,
        boutonDucking, boutonMix;
    std::unique_ptr<Synchro> synchro;
    std::unique_ptr<Interrupteur> interrupteur;
    std::unique_ptr<BoutonAuto> boutonAuto;
    juce::String messageAuto;
    juce::LookAndFeel_V4 styleBulles;
    juce::TooltipWindow bulles { this, 500 };
    bool relieAffiche = false;
    double tempoAffiche = -1.0;
    juce::Rectangle<int> zoneEnTete, zoneTypes, zoneEcran, zoneBoutons, ligneStatut;
    velmora::theme::Suivi suivi;
    int compteurTics = 0;
    std::unique_ptr<CacheFond> fondEnCache;

private:
    void timerCallback() override { actualiser(); }
    // Whether the network member is linked to the leader.
    bool lienEtabli() const;
    void dessinerFond (juce::Graphics&);
    void dessinerEnTete (juce::Graphics&);
    void dessinerPanneauBoutons (juce::Graphics&);
    void dessinerStatut (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbeEditor)
};

// Status line texts.
juce::String texteTempo (double bpm);   // "tempo 120 BPM", or the unknown-tempo text
juce::String texteLien (bool connecte); // " · relié à Kestrune" or empty
juce::String texteBasDePage (double bpm, bool connecte);

// Where the status line's Auto form puts its three parts inside the line
// (x, y, w, h), and how the message is drawn.
struct FormeAuto
{
    juce::String droite; // tempo and link, right-aligned
    juce::Rectangle<int> zoneDroite;
    juce::String etiquette; // "AUTO  ", or empty in state echec
    juce::Rectangle<int> zoneEtiquette;
    juce::Rectangle<int> zoneMessage;
    bool echec = false; // message plain in the warning colour
};
FormeAuto formeAuto (juce::Rectangle<int> ligne, double bpm, bool connecte, bool echec);
