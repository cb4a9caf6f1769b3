/*
 * Loads the VST3 module named by a bundle path, calls its entry function, takes its plug-in
 * factory, and builds one instance of the first audio effect class. The instance initialises the
 * component with the host application, queries the processor from it, and either creates a
 * separate edit controller or queries one from the component. It then connects the two and feeds
 * the controller the component's state. A Module must outlive every Instance built from it,
 * because its destructor releases the factory and unloads the library that holds the instance's
 * code. preparer, demarrer and arreter drive bus setup and activation, while sauver and charger
 * move the component state through a memory stream.
 */
#include "Module.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hotesdk
{
namespace
{
// A path to a regular file is taken as the module itself; otherwise the argument is treated as a
// bundle folder and the binary's path inside it is built. Example: "Echo.vst3/" on Linux loses its
// trailing slash, keeps "Echo.vst3", drops ".vst3" and gives
// "Echo.vst3/Contents/x86_64-linux/Echo.so".
std::string cheminDuModule (const std::string& bundle)
{
    struct stat s
    {
    };
    if (stat (bundle.c_str(), &s) == 0 && S_ISREG (s.st_mode))
        return bundle;
    auto nom = bundle;
    // Trailing separators are stripped first so that the search for the last separator finds the
    // folder name rather than an empty tail.
    while (! nom.empty() && (nom.back() == '/' || nom.back() == '\\'))
        nom.pop_back();
    const auto dossier = nom;
    // When there is no separator, find_last_of returns npos, and npos + 1 wraps to 0, so the whole
    // name is kept.
    nom = nom.substr (nom.find_last_of ("/\\") + 1);
    if (nom.size() > 5 && nom.compare (nom.size() - 5, 5, ".vst3") == 0)
        nom.resize (nom.size() - 5);
#if defined(_WIN32)
    return dossier + "/Contents/x86_64-win/" + nom + ".vst3";
#else
    return dossier + "/Contents/x86_64-linux/" + nom + ".so";
#endif
}

// Fractional milliseconds elapsed on the steady clock since t.
double depuis (std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t).count();
}
} // namespace

Module::Module (const std::string& bundle)
{
    const auto chemin = cheminDuModule (bundle);
#if defined(_WIN32)
    // A Unix path, as Wine's users give it, on Wine's drive for the root.
    auto windows = chemin;
    // A root-based path gets the drive prefix before slashes are turned around, e.g.
    // "/home/a/X.vst3" becomes "Z:\home\a\X.vst3".
    if (! windows.empty() && windows[0] == '/')
        windows = "Z:" + windows;
    std::replace (windows.begin(), windows.end(), '/', '\\');
    auto* module = LoadLibraryA (windows.c_str());
    if (module == nullptr)
        throw std::runtime_error ("cannot load " + windows + " (error " + std::to_string (GetLastError()) + ")");
    poignee = module;
    using Entree = bool (*)();
    // InitDll is optional: loading goes on when it is absent, and fails only when it exists and
    // returns false.
    if (auto entree = (Entree) (void*) GetProcAddress (module, "InitDll"); entree != nullptr && ! entree())
        throw std::runtime_error ("InitDll failed");
    using Usine = IPluginFactory*(PLUGIN_API*) ();
    const auto usine = (Usine) (void*) GetProcAddress (module, "GetPluginFactory");
#else
    // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here rather than
    // later; RTLD_LOCAL keeps the plug-in's symbols out of later lookups.
    poignee = dlopen (chemin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (poignee == nullptr)
        throw std::runtime_error (std::string ("cannot load ") + chemin + ": " + dlerror());
    using Entree = bool (*) (void*);
    const auto entree = (Entree) dlsym (poignee, "ModuleEntry");
    // Unlike InitDll on Windows, ModuleEntry is required here and receives the library handle.
    if (entree == nullptr || ! entree (poignee))
        throw std::runtime_error ("ModuleEntry missing or failed");
    using Usine = IPluginFactory*(PLUGIN_API*) ();
    const auto usine = (Usine) dlsym (poignee, "GetPluginFactory");
#endif
    if (usine == nullptr || (fabrique = usine()) == nullptr)
        throw std::runtime_error ("no plug-in factory");
}

// The factory is released before the exit function and the unload, since its code lives in the
// library; the exit functions are optional and their result is ignored.
Module::~Module()
{
    if (fabrique != nullptr)
        fabrique->release();
#if defined(_WIN32)
    using Sortie = bool (*)();
    if (auto sortie = (Sortie) (void*) GetProcAddress ((HMODULE) poignee, "ExitDll"))
        sortie();
    FreeLibrary ((HMODULE) poignee);
#else
    using Sortie = bool (*)();
    if (auto sortie = (Sortie) dlsym (poignee, "ModuleExit"))
        sortie();
    dlclose (poignee);
#endif
}

// Scans the classes in factory order and stops at the first whose category equals
// kVstAudioEffectClass, copying its class id and name; classes whose info cannot be read are
// skipped, and false means none matched.
bool Module::classeEffet (TUID cid, std::string& nom)
{
    for (int32 i = 0; i < fabrique->countClasses(); ++i)
    {
        PClassInfo info {};
        if (fabrique->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy (cid, info.cid, sizeof (TUID));
            nom = info.name;
            return true;
        }
    }
    return false;
}

Instance::Instance (Module& module, Application& hote, Gestionnaire& gestionnaire)
{
    TUID cid;
    std::string nom;
    if (! module.classeEffet (cid, nom))
        throw std::runtime_error ("the factory has no audio effect class");

    auto debut = std::chrono::steady_clock::now();
    if (module.usine().createInstance (cid, Vst::IComponent::iid, (void**) &composant) != kResultOk
        || composant == nullptr)
        throw std::runtime_error ("createInstance of the component failed");
    if (composant->initialize (&hote) != kResultOk)
        throw std::runtime_error ("the component's initialize failed");
    dureeComposant = depuis (debut);

    if (composant->queryInterface (Vst::IAudioProcessor::iid, (void**) &processeur) != kResultOk)
        throw std::runtime_error ("the component is no audio processor");

    debut = std::chrono::steady_clock::now();
    TUID ccid;
    // A separate controller class is tried first; when the component gives no controller class id
    // or that creation fails, the component itself must implement IEditController, or construction
    // throws.
    if (composant->getControllerClassId (ccid) == kResultOk
        && module.usine().createInstance (ccid, Vst::IEditController::iid, (void**) &controleur) == kResultOk
        && controleur != nullptr)
    {
        if (controleur->initialize (&hote) != kResultOk)
            throw std::runtime_error ("the edit controller's initialize failed");
    }
    else if (composant->queryInterface (Vst::IEditController::iid, (void**) &controleur) != kResultOk)
        throw std::runtime_error ("no edit controller");

    // The handler then receives the controller's beginEdit, performEdit and endEdit calls.
    controleur->setComponentHandler (&gestionnaire);

    // Both sides are connected only when both expose IConnectionPoint; if only the component does,
    // its pointer is kept unconnected and released alone in the destructor.
    if (composant->queryInterface (Vst::IConnectionPoint::iid, (void**) &pointComposant) == kResultOk
        && controleur->queryInterface (Vst::IConnectionPoint::iid, (void**) &pointControleur) == kResultOk)
    {
        pointComposant->connect (pointControleur);
        pointControleur->connect (pointComposant);
    }

    // The controller starts from the component's state, as after a load.
    FluxMemoire etat;
    if (composant->getState (&etat) == kResultOk)
    {
        // getState leaves the stream positioned after what it wrote; rewinding lets
        // setComponentState read from the first byte.
        etat.position = 0;
        controleur->setComponentState (&etat);
    }
    dureeControleur = depuis (debut);

    // JUCE's controller knows its parameters once connected.
    for (int32 i = 0; i < controleur->getParameterCount(); ++i)
    {
        // Parameters whose info cannot be read are skipped, so an index in parametres need not
        // match the controller's index.
        Vst::ParameterInfo info {};
        if (controleur->getParameterInfo (i, info) == kResultOk)
            parametres.push_back (
                { info.id, texte (info.title), info.defaultNormalizedValue, info.stepCount, info.flags });
    }
    // Giving the handler each title lets its journal lines name the parameter.
    for (const auto& p : parametres)
        gestionnaire.nommer (p.id, p.titre);
}

// Teardown reverses construction: processing is stopped, the connections are cut and released, and
// the handler is removed. terminate is called on the controller only when it is a separate object,
// and the component is terminated last.
Instance::~Instance()
{
    arreter();
    if (pointComposant != nullptr && pointControleur != nullptr)
    {
        pointComposant->disconnect (pointControleur);
        pointControleur->disconnect (pointComposant);
    }
    if (pointComposant != nullptr)
        pointComposant->release();
    if (pointControleur != nullptr)
        pointControleur->release();
    // The controller counts as separate when its address differs from the component's.
    const bool separe = (void*) controleur != (void*) composant;
    controleur->setComponentHandler (nullptr);
    if (separe)
        controleur->terminate();
    controleur->release();
    processeur->release();
    composant->terminate();
    composant->release();
}

// One channel maps to mono, two to stereo, and any other count to an empty arrangement. Buses are
// activated and processing is set up even when the arrangement is refused; true only when
// setBusArrangements gave kResultTrue and setupProcessing gave kResultOk.
bool Instance::preparer (int canauxEntree, int canauxSortie, double frequence, int maximum, bool horsLigne)
{
    const auto disposition = [] (int canaux) -> Vst::SpeakerArrangement {
        return canaux == 1 ? Vst::SpeakerArr::kMono : canaux == 2 ? Vst::SpeakerArr::kStereo : 0;
    };
    Vst::SpeakerArrangement entree = disposition (canauxEntree), sortie = disposition (canauxSortie);
    const auto accepte = processeur->setBusArrangements (&entree, 1, &sortie, 1) == kResultTrue;
    composant->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    composant->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    // Fields in ProcessSetup order: mode, 32-bit samples, largest block, sample rate.
    Vst::ProcessSetup reglage { horsLigne ? Vst::kOffline : Vst::kRealtime, Vst::kSample32, maximum, frequence };
    return processeur->setupProcessing (reglage) == kResultOk && accepte;
}

// setProcessing is called even when setActive failed, and both kResultOk and kResultTrue count as
// processing; only activation decides the return value.
bool Instance::demarrer()
{
    actif = composant->setActive (true) == kResultOk;
    const auto r = processeur->setProcessing (true);
    enTraitement = r == kResultOk || r == kResultTrue;
    return actif;
}

// Undoes only what demarrer recorded, processing before activation, so repeated calls and the call
// from the destructor do nothing more.
void Instance::arreter()
{
    if (enTraitement)
        processeur->setProcessing (false);
    if (actif)
        composant->setActive (false);
    enTraitement = actif = false;
}

// Returns the first parameter in list order whose title matches ignoring case, whose id equals the
// name's hash, or whose decimal id equals the name. Example: "ab" hashes to 31*97+98 = 3105.
const Parametre* Instance::trouver (const std::string& nom) const
{
    const auto minuscules = [] (std::string s)
    {
        std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
        return s;
    };
    // JUCE's String::hashCode of the id, its sign bit cleared, as JUCE's VST3
    // wrapper numbers parameters by default.
    uint32 empreinte = 0;
    // Unsigned 32-bit arithmetic, so overflow wraps modulo 2^32 before the top bit is cleared.
    for (unsigned char c : nom)
        empreinte = 31 * empreinte + c;
    empreinte &= 0x7fffffffu;
    for (const auto& p : parametres)
        if (minuscules (p.titre) == minuscules (nom) || p.id == empreinte || std::to_string (p.id) == nom)
            return &p;
    return nullptr;
}

// A leading '#' marks a normalised value parsed directly: "#0.25" gives 0.25, while "#" or
// "#0.25x" fails because nothing was parsed or characters remain. The value is not clamped.
bool Instance::lireValeur (const Parametre& p, const std::string& valeur, Vst::ParamValue& normalisee)
{
    if (! valeur.empty() && valeur[0] == '#')
    {
        char* fin = nullptr;
        normalisee = std::strtod (valeur.c_str() + 1, &fin);
        return fin != valeur.c_str() + 1 && *fin == 0;
    }
    // Other text goes to the plug-in's own parser; versTChar widens it byte by byte and keeps at
    // most 127 characters.
    Vst::String128 t;
    versTChar (valeur, t);
    return controleur->getParamValueByString (p.id, t, normalisee) == kResultOk;
}

std::string Instance::texteValeur (Vst::ParamID id, Vst::ParamValue normalisee)
{
    // Zero-filled so the text stays terminated; "?" when the plug-in cannot format the value.
    Vst::String128 t {};
    if (controleur->getParamStringByValue (id, normalisee, t) != kResultOk)
        return "?";
    return texte (t);
}

// On failure etat is left as it was.
bool Instance::sauver (std::vector<char>& etat)
{
    FluxMemoire flux;
    if (composant->getState (&flux) != kResultOk)
        return false;
    etat = std::move (flux.donnees);
    return true;
}

// The controller gets the state as reread from the component after setState, not the bytes passed
// in, and gets it even when setState failed; the code returned is setState's.
tresult Instance::charger (const std::vector<char>& etat)
{
    FluxMemoire flux (etat);
    const auto resultat = composant->setState (&flux);
    // The controller follows the component's new state, as a host does.
    FluxMemoire relu;
    if (composant->getState (&relu) == kResultOk)
    {
        relu.position = 0;
        controleur->setComponentState (&relu);
    }
    return resultat;
}
} // namespace hotesdk
