#pragma once

// The host's side of the VST3 interfaces: a memory stream, parameter change
// lists, the component handler that logs what reaches it, and the host
// application object. Each lives as long as the host: their reference counts
// are kept for the plug-in's sake, never to delete them.

#include "Sdk.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hotesdk
{
using namespace Steinberg;

// FUnknown for the interfaces listed.
template <typename Premiere, typename... Autres> class Objet : public Premiere, public Autres...
{
public:
    virtual ~Objet() = default;

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        *obj = nullptr;
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *obj = static_cast<FUnknown*> (static_cast<Premiere*> (this));
        else
            chercher<Premiere, Autres...> (iid, obj);
        if (*obj == nullptr)
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; }

private:
    template <typename I, typename... Suite> void chercher (const TUID iid, void** obj)
    {
        if (FUnknownPrivate::iidEqual (iid, I::iid))
            *obj = static_cast<I*> (this);
        else if constexpr (sizeof...(Suite) > 0)
            chercher<Suite...> (iid, obj);
    }

    std::atomic<uint32> references { 1 };
};

// This thread's name in the log: the host's own threads are "principal" and
// "audio", any other one (the plug-in's) goes by its system name.
void nommerFil (const char* nom);
std::string nomDuFil();

// Lines of the log, on standard output, each whole, from any thread:
//   journal <ms since start> <thread> <event> [<id> [<value>]] ["<title>"]
class Journal
{
public:
    void ecrire (const std::string& evenement);
    double millisecondes() const;

private:
    std::mutex verrou;
    const std::chrono::steady_clock::time_point debut = std::chrono::steady_clock::now();
};
Journal& journal();

class FluxMemoire final : public Objet<IBStream>
{
public:
    FluxMemoire() = default;
    explicit FluxMemoire (std::vector<char> contenu) : donnees (std::move (contenu)) {}

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override;
    tresult PLUGIN_API tell (int64* pos) override;

    std::vector<char> donnees;
    int64 position = 0;
};

// A fixed number of points per parameter and of parameters: nothing is
// allocated while the audio thread fills or reads a list.
class FileValeurs final : public Objet<Vst::IParamValueQueue>
{
public:
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return nombre; }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override;

    Vst::ParamID id = 0;
    int32 nombre = 0;
    struct Point
    {
        int32 decalage;
        Vst::ParamValue valeur;
    } points[16] {};
};

class Changements final : public Objet<Vst::IParameterChanges>
{
public:
    int32 PLUGIN_API getParameterCount() override { return nombre; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override;

    void vider() { nombre = 0; }
    void ajouter (Vst::ParamID id, Vst::ParamValue valeur);

    int32 nombre = 0;
    FileValeurs files[64];
};

// What a host's own code decides on the plug-in's edits: each call is logged
// with its thread; a performed value is sent to the processor in the next
// block, as a DAW's automation would, and becomes the host's view of it.
class Gestionnaire final : public Objet<Vst::IComponentHandler>
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID id) override;
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue valueNormalized) override;
    tresult PLUGIN_API endEdit (Vst::ParamID id) override;
    tresult PLUGIN_API restartComponent (int32 flags) override;

    // The host's own change (as from its automation lane or generic view).
    void changerDepuisHote (Vst::ParamID id, Vst::ParamValue valeur);
    // The audio thread: changes for the next block (left for the block after
    // when the list is busy), and the plug-in's output changes of the last one.
    void prendreChangements (Changements& entree);
    void recevoirSorties (Changements& sortie);

    std::map<Vst::ParamID, Vst::ParamValue> vueHote();
    void nommer (Vst::ParamID id, const std::string& titre);
    std::string titre (Vst::ParamID id);

    std::atomic<int> gestesOuverts { 0 };
    std::atomic<int> editions { 0 };

private:
    std::mutex verrou;
    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> enAttente;
    std::map<Vst::ParamID, Vst::ParamValue> vue;
    std::map<Vst::ParamID, std::string> titres;
};

class Application final : public Objet<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override;
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
};

// The channel context a host gives its inserts: here the track's name only,
// given in full, within the size the plug-in's buffer has.
class ContexteCanal final : public Objet<Vst::IAttributeList>
{
public:
    explicit ContexteCanal (const std::string& nomPiste);

    tresult PLUGIN_API setInt (AttrID, int64) override { return kResultFalse; }
    tresult PLUGIN_API getInt (AttrID id, int64& value) override;
    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString (AttrID id, Vst::TChar* string, uint32 sizeInBytes) override;
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    std::u16string nom;
};

std::string texte (const Vst::TChar* t);
void versTChar (const std::string& s, Vst::String128 destination);
} // namespace hotesdk
