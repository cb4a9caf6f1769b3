#pragma once

// A VST3 bundle's module, loaded as a host loads it, and one instance of its
// audio effect: component, processor and edit controller, connected.

#include "Objets.h"

#include <string>
#include <vector>

namespace hotesdk
{
class Module
{
public:
    // The module of the bundle for this system; its entry function called.
    explicit Module (const std::string& bundle);
    ~Module();
    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    IPluginFactory& usine() { return *fabrique; }
    // The first class of the audio effect category.
    bool classeEffet (TUID cid, std::string& nom);

private:
    void* poignee = nullptr;
    IPluginFactory* fabrique = nullptr;
};

struct Parametre
{
    Vst::ParamID id;
    std::string titre;
    Vst::ParamValue defaut;
    int32 pas;
    int32 drapeaux;
};

class Instance
{
public:
    Instance (Module& module, Application& hote, Gestionnaire& gestionnaire);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    // Milliseconds of the component's createInstance + initialize, and of the
    // edit controller's (with its connection and first state).
    double dureeComposant = 0, dureeControleur = 0;

    Vst::IComponent* composant = nullptr;
    Vst::IAudioProcessor* processeur = nullptr;
    Vst::IEditController* controleur = nullptr;
    std::vector<Parametre> parametres;

    // Bus arrangements of channelsIn/channelsOut channels (1 mono, 2 stereo),
    // buses activated, processing set up for blocks of at most `maximum`.
    bool preparer (int canauxEntree, int canauxSortie, double frequence, int maximum, bool horsLigne);
    bool demarrer();
    void arreter();

    // The parameter named by a title (any case) or by the plug-in's own
    // string id (which JUCE hashes into the VST3 id); null when none.
    const Parametre* trouver (const std::string& nom) const;
    // A value text read by the plug-in, or "#0.25" for a normalised value.
    bool lireValeur (const Parametre& p, const std::string& valeur, Vst::ParamValue& normalisee);
    std::string texteValeur (Vst::ParamID id, Vst::ParamValue normalisee);

    bool sauver (std::vector<char>& etat);
    tresult charger (const std::vector<char>& etat);

private:
    bool actif = false, enTraitement = false;
    Vst::IConnectionPoint* pointComposant = nullptr;
    Vst::IConnectionPoint* pointControleur = nullptr;
};
} // namespace hotesdk
