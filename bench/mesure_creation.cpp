// Creating the plug-in's component as a host's own code does, with nothing
// of JUCE on the host's side: the module loaded, its factory asked for an
// IComponent, then initialised, terminated and released. Each line gives one
// instance's times in milliseconds, the first instance of the process first
// (the one that starts the editor's warm-up):
//   creation <ms> initialisation <ms> liberation <ms>
//
//   mesure_creation <Orvane.so> [instances] [pause_ms]
//     instances: how many, one after the other (1 by default);
//     pause_ms:  the time each instance lives between initialise and
//                terminate (0 by default: a scanning host's pattern).
//
// bench/mesurer_creation.sh runs it in fresh processes, with and without a
// display, and gives medians.

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

namespace
{
using Horloge = std::chrono::steady_clock;

double ms (Horloge::time_point debut)
{
    return std::chrono::duration<double, std::milli> (Horloge::now() - debut).count();
}

int echec (const char* message)
{
    std::fprintf (stderr, "mesure_creation: %s\n", message);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return echec ("usage: mesure_creation <Orvane.so> [instances] [pause_ms]");
    const int instances = argc > 2 ? std::max (1, std::atoi (argv[2])) : 1;
    const int pause = argc > 3 ? std::max (0, std::atoi (argv[3])) : 0;

    auto* module = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return echec (dlerror());
    using Entree = bool (*) (void*);
    using Sortie = bool (*)();
    using Usine = Steinberg::IPluginFactory* (*)();
    auto entree = reinterpret_cast<Entree> (dlsym (module, "ModuleEntry"));
    auto sortie = reinterpret_cast<Sortie> (dlsym (module, "ModuleExit"));
    auto usine = reinterpret_cast<Usine> (dlsym (module, "GetPluginFactory"));
    if (entree == nullptr || sortie == nullptr || usine == nullptr || ! entree (module))
        return echec ("not a VST3 module");

    auto* fabrique = usine();
    if (fabrique == nullptr)
        return echec ("no factory");

    Steinberg::TUID classe {};
    bool trouvee = false;
    for (Steinberg::int32 i = 0; i < fabrique->countClasses() && ! trouvee; ++i)
    {
        Steinberg::PClassInfo info {};
        if (fabrique->getClassInfo (i, &info) == Steinberg::kResultOk
            && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy (classe, info.cid, sizeof (classe));
            trouvee = true;
        }
    }
    if (! trouvee)
        return echec ("no audio module class");

    for (int n = 0; n < instances; ++n)
    {
        void* objet = nullptr;
        auto debut = Horloge::now();
        if (fabrique->createInstance (classe, Steinberg::Vst::IComponent_iid, &objet) != Steinberg::kResultOk
            || objet == nullptr)
            return echec ("createInstance failed");
        const auto creation = ms (debut);
        auto* composant = static_cast<Steinberg::Vst::IComponent*> (objet);

        debut = Horloge::now();
        composant->initialize (nullptr);
        const auto initialisation = ms (debut);

        std::this_thread::sleep_for (std::chrono::milliseconds (pause));

        debut = Horloge::now();
        composant->terminate();
        composant->release();
        const auto liberation = ms (debut);
        std::printf ("creation %.1f initialisation %.1f liberation %.1f\n", creation, initialisation, liberation);
    }

    fabrique->release();
    sortie();
    dlclose (module);
    return 0;
}
