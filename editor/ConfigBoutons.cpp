/*
 * Describes the editor's eight knobs in one fixed table, builds each knob from its entry, and
 * hooks replacement text onto the PRE-DELAY and MIX knobs. The two hooks capture references to the
 * owner's unique_ptr members rather than the objects they point to. Each call therefore sees
 * whatever object the owner holds at that moment, including one created after the hook was set.
 */
#include "editor/ConfigBoutons.h"

#include "editor/Bouton.h"
#include "editor/Synchro.h"
#include "editor/Textes.h"

const std::array<ConfigBouton, 8>& configBoutons()
{
    // A function-local static, built on the first call and returned by reference, so every caller
    // shares one table in the editor's knob order.
    static const std::array<ConfigBouton, 8> configs { {
        { "duree", "DECAY", true, [] (double v) { return texteSecondes (v); }, "0,2 s", "10 s",
          "le temps que met la queue à s'éteindre" },
        { "predelai", "PRE-DELAY", false, [] (double v) { return texteMs (v); }, "0", "200", nullptr },
        { "taille", "SIZE", false, [] (double v) { return textePourcent (v); }, "PETIT", "GRAND", nullptr },
        { "aigus", "HIGH CUT", false, [] (double v) { return texteFrequence (v); }, "1k", "20k", nullptr },
        { "graves", "LOW CUT", false, [] (double v) { return texteFrequence (v); }, "20", "1k", nullptr },
        { "largeur", "WIDTH", false, [] (double v) { return textePourcent (v); }, "MONO", "LARGE", nullptr },
        { "ducking", "DUCKING", false, [] (double v) { return textePourcent (v); }, "0", "100", nullptr },
        { "mix", "MIX", false, [] (double v) { return textePourcent (v); }, "DRY", "WET", nullptr },
    } };
    return configs;
}

std::unique_ptr<ReverbeEditor::Bouton> creerBouton (juce::AudioProcessorValueTreeState& arbre,
                                                    const ConfigBouton& config)
{
    return std::make_unique<ReverbeEditor::Bouton> (arbre, config.identifiant, config.libelle, config.grand,
                                                    config.versTexte, config.texteMin, config.texteMax, config.legende);
}

void remplacerPredelai (ReverbeEditor::Bouton& predelai, const std::unique_ptr<ReverbeEditor::Synchro>& synchro,
                        const std::atomic<double>& tempo)
{
    // Captures the unique_ptr itself by reference, so a Synchro created or replaced later is still
    // seen; the null test covers the time before it exists.
    predelai.remplacementActif = [&synchro] { return synchro != nullptr && synchro->choix > 0; };
    predelai.texteRemplacement = [&synchro, &tempo]
    {
        // Outside sync mode the replacement text is empty, matching remplacementActif returning
        // false.
        if (synchro == nullptr || synchro->choix <= 0)
            return juce::String();
        // The tempo is loaded at every call, so the synced time follows tempo changes without
        // rebuilding the knob.
        return texteSynchroPredelai (synchro->choix, tempo.load());
    };
}

void remplacerMix (ReverbeEditor::Bouton& mix, const std::unique_ptr<ReverbeEditor::Interrupteur>& interrupteur)
{
    // Same pattern as PRE-DELAY: the switch is looked up through the owner's pointer at each
    // query, so it may be created after this call.
    mix.remplacementActif = [&interrupteur] { return interrupteur != nullptr && interrupteur->actif; };
    mix.texteRemplacement = [&interrupteur]
    { return interrupteur != nullptr && interrupteur->actif ? juce::String ("100 %") : juce::String(); };
}
