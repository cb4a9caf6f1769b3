/*
 * Keeps a parameter and one editor control in step without ever listening to the parameter. The
 * owner calls relire on the message thread; it compares the parameter's normalised value, as raw
 * bits, with the last one shown and calls montrerValeur only when they differ. User edits go the
 * other way: a slider change calls envoyer, which converts the plain value to normalised, notifies
 * the host and then shows the result, while drag start and end open and close the change gesture.
 * The enAffichage flag is raised while montrerValeur moves the slider, so sliderValueChanged does
 * not send that move back.
 */
#include "editor/AttacheParametre.h"

#include <cstring>

namespace
{
// Comparing bit patterns instead of using == lets a NaN match itself, so relire does not redraw it
// on every poll; 0.0 and -0.0 count as different.
juce::uint32 enBits (float v)
{
    juce::uint32 b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

// The slider's range in doubles, mapped through the parameter's own range
// (its skew, interval and mapping functions) between the bounds the slider
// passes. Each function keeps its own copy of the range to set them in.
juce::NormalisableRange<double> plageDuCurseur (const juce::NormalisableRange<float>& plage)
{
    auto versPlain = [p = plage] (double debut, double fin, double v) mutable
    {
        p.start = (float) debut;
        p.end = (float) fin;
        return (double) p.convertFrom0to1 ((float) v);
    };
    auto versNormalise = [p = plage] (double debut, double fin, double v) mutable
    {
        p.start = (float) debut;
        p.end = (float) fin;
        return (double) p.convertTo0to1 ((float) v);
    };
    auto versPermise = [p = plage] (double debut, double fin, double v) mutable
    {
        p.start = (float) debut;
        p.end = (float) fin;
        return (double) p.snapToLegalValue ((float) v);
    };
    juce::NormalisableRange<double> r { (double) plage.start, (double) plage.end, std::move (versPlain),
                                        std::move (versNormalise), std::move (versPermise) };
    // The conversions come from the three functions; these fields are copied so that code reading
    // them directly sees the parameter's own interval and skew.
    r.interval = plage.interval;
    r.skew = plage.skew;
    r.symmetricSkew = plage.symmetricSkew;
    return r;
}
} // namespace

AttacheParametre::AttacheParametre (juce::RangedAudioParameter& p, std::function<void (float)> m)
    : parametre (p), montrer (std::move (m))
{
}

// The delegated display function moves the slider with synchronous notification. It raises
// enAffichage around that call, so sliderValueChanged, which runs inside setValue, skips envoyer.
// The lambda reads curseur, which is set in the body before montrerValeur first calls it.
AttacheParametre::AttacheParametre (juce::RangedAudioParameter& p, juce::Slider& c)
    : AttacheParametre (p,
                        [this] (float v)
                        {
                            const juce::ScopedValueSetter<bool> garde (enAffichage, true);
                            curseur->setValue (v, juce::sendNotificationSync);
                        })
{
    curseur = &c;
    // Typed text goes through the parameter's own parsing, which yields a normalised value; it is
    // converted back to plain for the slider.
    c.valueFromTextFunction = [&p] (const juce::String& texte)
    { return (double) p.convertFrom0to1 (p.getValueForText (texte)); };
    c.textFromValueFunction = [&p] (double v) { return p.getText (p.convertTo0to1 ((float) v), 0); };
    c.setNormalisableRange (plageDuCurseur (p.getNormalisableRange()));
    // Runs before addListener, so the slider's first setValue reaches no listener of this object.
    montrerValeur();
    c.addListener (this);
}

AttacheParametre::~AttacheParametre()
{
    if (curseur != nullptr)
        curseur->removeListener (this);
}

void AttacheParametre::montrerValeur()
{
    const float n = parametre.getValue();
    valeurMontree = enBits (n);
    valeurConnue = true;
    if (montrer)
        montrer (parametre.convertFrom0to1 (n));
}

void AttacheParametre::relire()
{
    // The first call always shows the value. After that, host automation moving the value from
    // 0.25 to 0.5 changes the bits and redraws, while an unchanged value costs only one read.
    if (! valeurConnue || enBits (parametre.getValue()) != valeurMontree)
        montrerValeur();
}

void AttacheParametre::reglerEnUnGeste (float v)
{
    // The comparison is in normalised units, so a plain value that converts to what the parameter
    // already holds opens no empty gesture.
    if (parametre.getValue() == parametre.convertTo0to1 (v))
        return;
    parametre.beginChangeGesture();
    envoyer (v);
    parametre.endChangeGesture();
}

void AttacheParametre::envoyer (float v)
{
    const float n = parametre.convertTo0to1 (v);
    if (parametre.getValue() == n)
        return;
    parametre.setValueNotifyingHost (n);
    // The control follows the user's edit at once, inside the gesture.
    montrerValeur();
}

void AttacheParametre::sliderValueChanged (juce::Slider*)
{
    if (! enAffichage)
        envoyer ((float) curseur->getValue());
}

void AttacheParametre::sliderDragStarted (juce::Slider*) { parametre.beginChangeGesture(); }

void AttacheParametre::sliderDragEnded (juce::Slider*) { parametre.endChangeGesture(); }
