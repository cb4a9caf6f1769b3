#include "tools/hote/Usine.h"

#include <dlfcn.h>
#include <ostream>

#include <juce_audio_processors/juce_audio_processors.h>

// The SDK's headers, read here outside JUCE's wrapper, shadow a member.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace hote
{
namespace
{
using namespace Steinberg;

// The class identifier as the SDK's four 32-bit words (big-endian bytes on
// this platform), with the last two also read as four-character codes.
juce::String texteIdentifiant (const TUID cid)
{
    juce::String texte;
    for (int mot = 0; mot < 4; ++mot)
    {
        juce::uint32 valeur = 0;
        for (int octet = 0; octet < 4; ++octet)
            valeur = (valeur << 8) | (juce::uint8) cid[mot * 4 + octet];
        texte << (mot > 0 ? " " : "") << "0x" << juce::String::toHexString ((juce::int64) valeur).paddedLeft ('0', 8).toUpperCase();
    }
    auto code = [&] (int mot) { return juce::String (juce::CharPointer_ASCII (reinterpret_cast<const char*> (cid + mot * 4)), 4); };
    return texte + " (" + code (2) + " " + code (3) + ")";
}
} // namespace

juce::File bibliothequeDuBundle (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

bool imprimerUsine (const juce::File& bundle, std::ostream& sortie)
{
    auto* module = dlopen (bibliothequeDuBundle (bundle).getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return false;

    using Entree = bool (*) (void*);
    using Sortie = bool (*)();
    using Fabrique = IPluginFactory* (*)();
    auto entree = reinterpret_cast<Entree> (dlsym (module, "ModuleEntry"));
    auto fin = reinterpret_cast<Sortie> (dlsym (module, "ModuleExit"));
    auto fabrique = reinterpret_cast<Fabrique> (dlsym (module, "GetPluginFactory"));

    bool ok = entree != nullptr && fin != nullptr && fabrique != nullptr && entree (module);
    if (ok)
    {
        if (auto* usine = fabrique())
        {
            PFactoryInfo info {};
            usine->getFactoryInfo (&info);
            sortie << "usine vendeur=\"" << info.vendor << "\" url=\"" << info.url << "\" courriel=\""
                   << info.email << "\" drapeaux=" << info.flags << "\n";

            IPluginFactory2* usine2 = nullptr;
            usine->queryInterface (INLINE_UID_OF (IPluginFactory2), reinterpret_cast<void**> (&usine2));

            for (int32 i = 0; i < usine->countClasses(); ++i)
            {
                if (usine2 != nullptr)
                {
                    PClassInfo2 c {};
                    usine2->getClassInfo2 (i, &c);
                    sortie << "classe " << i << " categorie=\"" << c.category << "\" nom=\"" << c.name
                           << "\" id=" << texteIdentifiant (c.cid) << " drapeaux=" << c.classFlags
                           << " cardinalite=" << c.cardinality << " sous-categories=\"" << c.subCategories
                           << "\" version=\"" << c.version << "\" sdk=\"" << c.sdkVersion << "\"\n";
                }
                else
                {
                    PClassInfo c {};
                    usine->getClassInfo (i, &c);
                    sortie << "classe " << i << " categorie=\"" << c.category << "\" nom=\"" << c.name
                           << "\" id=" << texteIdentifiant (c.cid) << "\n";
                }
            }

            if (usine2 != nullptr)
                usine2->release();
            usine->release();
        }
        fin();
    }

    dlclose (module);
    return ok;
}
void imprimerProgrammes (juce::AudioPluginInstance& instance, std::ostream& sortie)
{
    struct Visiteur : juce::ExtensionsVisitor
    {
        Vst::IComponent* composant = nullptr;
        void visitVST3Client (const VST3Client& client) override { composant = client.getIComponentPtr(); }
    } visiteur;
    instance.getExtensions (visiteur);

    Vst::IUnitInfo* unites = nullptr;
    if (visiteur.composant == nullptr
        || visiteur.composant->queryInterface (INLINE_UID_OF (Vst::IUnitInfo), reinterpret_cast<void**> (&unites)) != kResultOk
        || unites == nullptr)
    {
        sortie << "programmes listes=0\n";
        return;
    }

    auto texte = [] (const Vst::String128 s) { return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (s))); };
    const auto listes = unites->getProgramListCount();
    sortie << "programmes listes=" << listes << "\n";
    for (int32 i = 0; i < listes; ++i)
    {
        Vst::ProgramListInfo liste {};
        if (unites->getProgramListInfo (i, liste) != kResultOk)
            continue;
        sortie << "liste " << i << " id=" << liste.id << " nom=\"" << texte (liste.name) << "\" programmes=" << liste.programCount << "\n";
        for (int32 k = 0; k < liste.programCount; ++k)
        {
            Vst::String128 nom {};
            const auto ok = unites->getProgramName (liste.id, k, nom) == kResultOk;
            sortie << "programme " << i << " " << k << " \"" << (ok ? texte (nom) : juce::String()) << "\"\n";
        }
    }
    unites->release();
}
} // namespace hote
