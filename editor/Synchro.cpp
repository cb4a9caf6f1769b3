/*
 * Builds and runs two small controls of the knob panel: the sync pill, whose release opens a popup
 * menu of pre-delay choices, and the 100 % WET switch, whose release on its box toggles it. Each
 * holds an AttacheParametre whose callback stores the new value (choix or actif), repaints, then
 * calls apresChangement so the owner can repaint the knob that depends on it. Clicks never set
 * choix or actif themselves: they go through reglerEnUnGeste, and the look changes only when the
 * attachment reports back. creerSynchro calls montrerValeur right after construction so the pill
 * shows the current value before any change.
 */
#include "editor/Synchro.h"

#include "editor/Theme.h"
#include "plugin/Parametres.h"

namespace
{
// Label of a note-value choice, found by passing the index through choixBorne before indexing
// choixSynchro(), as the attachment callback does.
juce::String nomNote (int choix) { return choixSynchro()[choixBorne (parSynchro, choix)]; }
} // namespace

std::unique_ptr<ReverbeEditor::Synchro> ReverbeEditor::creerSynchro (juce::RangedAudioParameter& synchro)
{
    auto pilule = std::make_unique<Synchro> (synchro);
    pilule->attache.montrerValeur();
    pilule->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    pilule->setTooltip (juce::String::fromUTF8 (
        "Sync : le Pre-Delay suit le tempo du morceau (une valeur de note : 1/32, 1/16…). Sur une "
        "voix rap, 1/32 ou 1/16 laisse passer chaque mot avant la réverbe : la diction reste nette. "
        "Off : le Pre-Delay en ms (le bouton)."));
    return pilule;
}

ReverbeEditor::Synchro::Synchro (juce::RangedAudioParameter& parametre)
    : attache (parametre,
               [this] (float v)
               {
                   // The value arrives as a float and is rounded to the nearest index (1.0f gives
                   // 1) before choixBorne; apresChangement runs last, so the owner sees the
                   // updated choix.
                   choix = choixBorne (parSynchro, juce::roundToInt (v));
                   repaint();
                   if (apresChangement)
                       apresChangement();
               })
{
}

ReverbeEditor::Synchro::~Synchro() = default;

void ReverbeEditor::Synchro::mouseEnter (const juce::MouseEvent&)
{
    survol = true;
    repaint();
}

void ReverbeEditor::Synchro::mouseExit (const juce::MouseEvent&)
{
    survol = false;
    repaint();
}

juce::PopupMenu ReverbeEditor::Synchro::menu (int choix)
{
    juce::PopupMenu m;
    // Menu ids are the choice plus one because showMenuAsync reports 0 for a menu closed without a
    // pick; the loop runs up to the parameter's fin, so the items follow its range. Example: choix
    // 2 ticks the item with id 3.
    m.addItem (1, "Off (en ms)", true, choix == 0);
    for (int k = 1; k <= (int) descriptionParametre (parSynchro).fin; ++k)
        m.addItem (k + 1, "au tempo : " + nomNote (k), true, choix == k);
    return m;
}

void ReverbeEditor::Synchro::mouseUp (const juce::MouseEvent& e)
{
    // A press dragged off the pill and released outside it opens nothing.
    if (! getLocalBounds().contains (e.getPosition()))
        return;

    // The menu outlives the click; its answer is dropped once the pill is gone.
    juce::Component::SafePointer<Synchro> pilule (this);
    menu (choix).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                juce::ModalCallbackFunction::create (
                                    [pilule] (int r)
                                    {
                                        // r is the chosen id, 0 when nothing was picked; id 3, for
                                        // instance, sets the value 2.
                                        if (pilule != nullptr && r > 0)
                                            pilule->attache.reglerEnUnGeste ((float) (r - 1));
                                    }));
}

void ReverbeEditor::Synchro::paint (juce::Graphics& g)
{
    const auto& couleurs = palette().couleurs;
    const float w = (float) getWidth(), h = (float) getHeight();
    // Inset by half a pixel so the 1 px outline lands on whole pixels, and clamped at zero for a
    // tiny component; coin is half the height, which gives round ends: at 22 px high the corners
    // are 10.5.
    const juce::Rectangle<float> pilule (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));
    const float coin = juce::jmax (h - 1.0f, 0.0f) * 0.5f;

    const bool synchronise = choix > 0;
    const auto fond =
        synchronise ? couleurs[mots::piluleSynchro] : (survol ? couleurs[mots::survol] : couleurs[mots::fondRepos]);
    const auto contour = synchronise ? couleurs[mots::accent]
                                     : (survol ? couleurs[mots::accent].withAlpha (0.6f) : couleurs[mots::survol]);
    const auto texte = synchronise ? couleurs[mots::texte] : couleurs[mots::texteSecondaire];

    g.setColour (fond);
    g.fillRoundedRectangle (pilule, coin);
    g.setColour (contour);
    g.drawRoundedRectangle (pilule, coin, 1.0f);

    g.setColour (texte);
    g.setFont (policeTitre (10.0f));
    // The two trailing spaces keep the text apart from the arrow that dessinerTexteEtFleche
    // appends.
    dessinerTexteEtFleche (g, "SYNC : " + (synchronise ? nomNote (choix) : juce::String ("OFF")) + "  ",
                           getLocalBounds().toFloat(), juce::Justification::centred);
}

ReverbeEditor::Interrupteur::Interrupteur (juce::RangedAudioParameter& toutwet)
    : attache (toutwet,
               [this] (float v)
               {
                   // Any value above 0.5 counts as on.
                   actif = v > 0.5f;
                   repaint();
                   if (apresChangement)
                       apresChangement();
               })
{
}

ReverbeEditor::Interrupteur::~Interrupteur() = default;

void ReverbeEditor::Interrupteur::mouseEnter (const juce::MouseEvent&)
{
    survol = true;
    repaint();
}

void ReverbeEditor::Interrupteur::mouseExit (const juce::MouseEvent&)
{
    survol = false;
    repaint();
}

void ReverbeEditor::Interrupteur::mouseUp (const juce::MouseEvent& e)
{
    // Only the box's band toggles; the title and the explanation take no click.
    const auto p = e.position;
    // The band from 22 to 54 is the box that paint fills at y 22 with height 32.
    if (p.x >= 0.0f && p.x < (float) getWidth() && p.y >= 22.0f && p.y < 54.0f)
        attache.reglerEnUnGeste (actif ? 0.0f : 1.0f);
}

void ReverbeEditor::Interrupteur::paint (juce::Graphics& g)
{
    const auto& couleurs = palette().couleurs;
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (couleurs[mots::texte]);
    g.setFont (policeTitre (11.5f));
    g.drawText ("100 % WET", juce::Rectangle<float> (0.0f, 0.0f, w, juce::jmin (h, 16.0f)),
                juce::Justification::centred, true);

    g.setColour (survol ? couleurs[mots::survol] : couleurs[mots::fondRepos]);
    g.fillRoundedRectangle (0.0f, 22.0f, w, 32.0f, 7.0f);
    g.setColour (actif ? couleurs[mots::accent].withAlpha (0.8f) : couleurs[mots::survol]);
    g.drawRoundedRectangle (0.5f, 22.5f, juce::jmax (w - 1.0f, 0.0f), 31.0f, 7.0f, 1.0f);

    // The halo (18 px at 11, 29) and the dot (9 px at 15.5, 33.5) share the centre 20, 38, the
    // middle of the box's height.
    if (actif)
    {
        g.setColour (couleurs[mots::accent].withAlpha (0.25f));
        g.fillEllipse (11.0f, 29.0f, 18.0f, 18.0f);
    }
    g.setColour (actif ? couleurs[mots::accent] : couleurs[mots::pointEteint]);
    g.fillEllipse (15.5f, 33.5f, 9.0f, 9.0f);

    g.setColour (actif ? couleurs[mots::texte] : couleurs[mots::texteSecondaire]);
    g.setFont (police (12.0f, juce::Font::bold));
    // The state label starts at x 34, just right of the dot, and fills the rest of the box.
    g.drawText (actif ? juce::String ("En service") : juce::String::fromUTF8 ("Éteint"),
                juce::Rectangle<float> (34.0f, 22.0f, juce::jmax (w - 34.0f, 0.0f), 32.0f),
                juce::Justification::centredLeft, true);

    g.setColour (actif ? couleurAlpha (couleurs[mots::accentClair], 0.9f) : couleurs[mots::texteDiscret]);
    g.setFont (police (10.5f));
    // Centred on the component but 14 px wider on each side.
    g.drawText (juce::String::fromUTF8 ("la réverbe seule (retour d'effet)"),
                juce::Rectangle<float> (-14.0f, 58.0f, w + 28.0f, 13.0f), juce::Justification::centred, true);
}
