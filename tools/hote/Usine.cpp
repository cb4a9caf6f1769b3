/*
 * Opens a VST3 module's shared library directly, as a host does, and prints its factory and an
 * already loaded instance's program lists. imprimerUsine resolves the library with
 * bibliothequeDuBundle, opens it with the platform's loader, looks up the entry, exit and factory
 * symbols, and enters the module. It then prints the factory and each class, formatting
 * identifiers through texteIdentifiant, and finally exits and unloads the module.
 * imprimerProgrammes instead reaches a JUCE instance's VST3 component through the extensions
 * visitor and asks that component for IUnitInfo.
 */
#include "tools/hote/Usine.h"

#include <ostream>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <dlfcn.h>
#endif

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

// The module's code, opened and closed as each system does it, with the
// names of its entry and exit functions there.
#if JUCE_WINDOWS
using Module = HMODULE;
constexpr const char* nomEntree = "InitDll";
constexpr const char* nomSortie = "ExitDll";
Module ouvrir (const juce::File& f) { return LoadLibraryW (f.getFullPathName().toWideCharPointer()); }
void* symbole (Module m, const char* nom) { return reinterpret_cast<void*> (GetProcAddress (m, nom)); }
void fermer (Module m) { FreeLibrary (m); }
#else
using Module = void*;
constexpr const char* nomEntree = "ModuleEntry";
constexpr const char* nomSortie = "ModuleExit";
// RTLD_NOW resolves every symbol at load, so an unresolved one makes the open fail here rather
// than on first call; RTLD_LOCAL keeps the module's symbols from serving libraries loaded later.
Module ouvrir (const juce::File& f) { return dlopen (f.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL); }
void* symbole (Module m, const char* nom) { return dlsym (m, nom); }
void fermer (Module m) { dlclose (m); }
#endif

// The class identifier as the SDK's four 32-bit words, with the last two also
// read as four-character codes. The bytes are big-endian, except on Windows
// where the SDK lays out the first eight as a COM GUID (a little-endian 32-bit
// word, then two little-endian 16-bit halves).
juce::String texteIdentifiant (const TUID cid)
{
#if JUCE_WINDOWS
    // Each group of four lists the byte indices read for one word, most significant first: word 0
    // takes bytes 3, 2, 1, 0, word 1 takes 5, 4, 7, 6, and words 2 and 3 keep memory order.
    constexpr int ordre[16] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
#else
    constexpr int ordre[16] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
#endif
    juce::String texte;
    for (int mot = 0; mot < 4; ++mot)
    {
        juce::uint32 valeur = 0;
        // Shifting left by eight before each byte puts the first index read in the top byte, so
        // bytes 0x12, 0x34, 0x56, 0x78 in that order give 0x12345678.
        for (int octet = 0; octet < 4; ++octet)
            valeur = (valeur << 8) | (juce::uint8) cid[ordre[mot * 4 + octet]];
        texte << (mot > 0 ? " " : "") << "0x"
              << juce::String::toHexString ((juce::int64) valeur).paddedLeft ('0', 8).toUpperCase();
    }
    // The codes read words 2 and 3 straight from memory as four ASCII characters; the Windows
    // reordering only touches the first eight bytes, so it does not apply here.
    auto code = [&] (int mot)
    { return juce::String (juce::CharPointer_ASCII (reinterpret_cast<const char*> (cid + mot * 4)), 4); };
    return texte + " (" + code (2) + " " + code (3) + ")";
}
} // namespace

juce::File bibliothequeDuBundle (const juce::File& bundle)
{
#if JUCE_WINDOWS
    // On Windows the library keeps the bundle's own file name, extension included; elsewhere the
    // extension is replaced by ".so".
    return bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName());
#else
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
#endif
}

bool imprimerUsine (const juce::File& bundle, std::ostream& sortie)
{
    auto module = ouvrir (bibliothequeDuBundle (bundle));
    if (module == nullptr)
        return false;

#if JUCE_WINDOWS
    using Entree = bool (*)();
    // The Windows entry takes no argument, while the Linux one is passed the handle just opened.
    const auto entrer = [] (void* f, Module) { return reinterpret_cast<Entree> (f)(); };
#else
    using Entree = bool (*) (void*);
    const auto entrer = [] (void* f, Module m) { return reinterpret_cast<Entree> (f) (m); };
#endif
    using Sortie = bool (*)();
    using Fabrique = IPluginFactory* (*) ();
    auto* entree = symbole (module, nomEntree);
    auto fin = reinterpret_cast<Sortie> (symbole (module, nomSortie));
    auto fabrique = reinterpret_cast<Fabrique> (symbole (module, "GetPluginFactory"));

    // The entry is called only when all three symbols exist, and the exit only after a successful
    // entry, so a module is never exited without having been entered. The result is false for a
    // missing symbol or a refused entry, as well as for a library that could not be opened.
    bool ok = entree != nullptr && fin != nullptr && fabrique != nullptr && entrer (entree, module);
    if (ok)
    {
        if (auto* usine = fabrique())
        {
            PFactoryInfo info {};
            usine->getFactoryInfo (&info);
            sortie << "usine vendeur=\"" << info.vendor << "\" url=\"" << info.url << "\" courriel=\"" << info.email
                   << "\" drapeaux=" << info.flags << "\n";

            IPluginFactory2* usine2 = nullptr;
            // The extended interface is optional: on failure the pointer stays null, and the loop
            // falls back to the basic class info, which has no flags, sub-categories or versions.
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

            // Both references are released before the exit call and the unload that follow.
            if (usine2 != nullptr)
                usine2->release();
            usine->release();
        }
        fin();
    }

    fermer (module);
    return ok;
}
void imprimerProgrammes (juce::AudioPluginInstance& instance, std::ostream& sortie)
{
    // The visitor only records the VST3 component pointer; for any other kind of instance it stays
    // null, and the lists print as zero.
    struct Visiteur : juce::ExtensionsVisitor
    {
        Vst::IComponent* composant = nullptr;
        void visitVST3Client (const VST3Client& client) override { composant = client.getIComponentPtr(); }
    } visiteur;
    instance.getExtensions (visiteur);

    Vst::IUnitInfo* unites = nullptr;
    if (visiteur.composant == nullptr
        || visiteur.composant->queryInterface (INLINE_UID_OF (Vst::IUnitInfo), reinterpret_cast<void**> (&unites))
            != kResultOk
        || unites == nullptr)
    {
        sortie << "programmes listes=0\n";
        return;
    }

    // Vst::String128 holds UTF-16 code units, and they are read here up to the terminating zero.
    auto texte = [] (const Vst::String128 s)
    { return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (s))); };
    const auto listes = unites->getProgramListCount();
    sortie << "programmes listes=" << listes << "\n";
    for (int32 i = 0; i < listes; ++i)
    {
        Vst::ProgramListInfo liste {};
        // A list whose info cannot be read is skipped, so the printed list indices may have gaps.
        if (unites->getProgramListInfo (i, liste) != kResultOk)
            continue;
        sortie << "liste " << i << " id=" << liste.id << " nom=\"" << texte (liste.name)
               << "\" programmes=" << liste.programCount << "\n";
        for (int32 k = 0; k < liste.programCount; ++k)
        {
            Vst::String128 nom {};
            const auto ok = unites->getProgramName (liste.id, k, nom) == kResultOk;
            // A name that cannot be read still prints its line with empty quotes, which keeps one
            // line per program.
            sortie << "programme " << i << " " << k << " \"" << (ok ? texte (nom) : juce::String()) << "\"\n";
        }
    }
    unites->release();
}
} // namespace hote
