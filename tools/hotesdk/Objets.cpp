/*
 * Host-side objects shared by the tools, starting with a per-thread name and a journal that stamps
 * each line with milliseconds and that name. It also provides a growable in-memory IBStream,
 * fixed-capacity parameter change queues, and the component handler, which journals the
 * controller's edits and keeps a view of values plus a pending list. The rest supplies the host's
 * application name, a channel context holding a track name, and conversions between UTF-8 and VST3
 * UTF-16 strings. performEdit and changerDepuisHote fill the pending list, prendreChangements
 * drains it into a Changements, and recevoirSorties updates the view from output queues. One mutex
 * guards the titles, the view and the pending list.
 */
#include "Objets.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace hotesdk
{
namespace
{
// thread_local, so a name set by nommerFil is seen only on the thread that set it. Only the
// pointer is stored, so the text must outlive its use.
thread_local const char* nomHote = nullptr;

// A thread named by neither nommerFil nor the system gets "fil-" plus its id on Windows or
// "fil-sans-nom" elsewhere. Spaces become underscores so the name stays one field of the journal
// line.
std::string nomSysteme()
{
    std::string nom;
#if defined(_WIN32)
    using Description = HRESULT (WINAPI*) (HANDLE, PWSTR*);
    // Looked up once per process and used only when present; non-ASCII characters of the
    // description become '?'.
    static const auto lire =
        (Description) (void*) GetProcAddress (GetModuleHandleW (L"kernel32.dll"), "GetThreadDescription");
    PWSTR large = nullptr;
    if (lire != nullptr && SUCCEEDED (lire (GetCurrentThread(), &large)) && large != nullptr)
    {
        for (auto* c = large; *c != 0; ++c)
            nom += *c < 128 ? (char) *c : '?';
        LocalFree (large);
    }
    if (nom.empty())
        nom = "fil-" + std::to_string (GetCurrentThreadId());
#else
    char tampon[64] = {};
    if (pthread_getname_np (pthread_self(), tampon, sizeof tampon) == 0)
        nom = tampon;
    if (nom.empty())
        nom = "fil-sans-nom";
#endif
    std::replace (nom.begin(), nom.end(), ' ', '_');
    return nom;
}
} // namespace

void nommerFil (const char* nom) { nomHote = nom; }

std::string nomDuFil() { return nomHote != nullptr ? std::string (nomHote) : nomSysteme(); }

double Journal::millisecondes() const
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - debut).count();
}

// The line is built before the lock is taken, so only the write and flush are serialised, e.g.
// "journal 12.345 main beginEdit 3 "Gain"". Flushing after each line makes it visible at once.
void Journal::ecrire (const std::string& evenement)
{
    char temps[32];
    std::snprintf (temps, sizeof temps, "%.3f", millisecondes());
    const auto ligne = "journal " + std::string (temps) + " " + nomDuFil() + " " + evenement + "\n";
    const std::lock_guard<std::mutex> l (verrou);
    std::fputs (ligne.c_str(), stdout);
    std::fflush (stdout);
}

Journal& journal()
{
    // One journal for the process, built on first use.
    static Journal j;
    return j;
}

// Copies at most what remains after position, so reading at or past the end, or asking for a
// negative count, yields 0 bytes with kResultOk. Example: 10 bytes, position 8, request 5 gives 2
// bytes and leaves position at 10.
tresult PLUGIN_API FluxMemoire::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    const auto reste = std::max<int64> (0, (int64) donnees.size() - position);
    const auto n = (int32) std::min<int64> (std::max<int32> (0, numBytes), reste);
    if (n > 0)
        std::memcpy (buffer, donnees.data() + position, (size_t) n);
    position += n;
    if (numBytesRead != nullptr)
        *numBytesRead = n;
    return kResultOk;
}

// Writing past the end grows the buffer, and resize zero-fills any gap left by a seek beyond the
// end.
tresult PLUGIN_API FluxMemoire::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || buffer == nullptr)
        return kInvalidArgument;
    if ((int64) donnees.size() < position + numBytes)
        donnees.resize ((size_t) (position + numBytes));
    std::memcpy (donnees.data() + position, buffer, (size_t) numBytes);
    position += numBytes;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

// Any mode other than set or current counts from the end; a negative result is refused, but a
// position beyond the end is allowed.
tresult PLUGIN_API FluxMemoire::seek (int64 pos, int32 mode, int64* result)
{
    const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) donnees.size();
    if (base + pos < 0)
        return kInvalidArgument;
    position = base + pos;
    if (result != nullptr)
        *result = position;
    return kResultOk;
}

tresult PLUGIN_API FluxMemoire::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

tresult PLUGIN_API FileValeurs::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= nombre)
        return kResultFalse;
    sampleOffset = points[index].decalage;
    value = points[index].valeur;
    return kResultOk;
}

// The points array has fixed capacity; when it is full, the point is refused with kResultFalse and
// index is left untouched.
tresult PLUGIN_API FileValeurs::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    if (nombre == (int32) std::size (points))
        return kResultFalse;
    index = nombre++;
    points[index] = { sampleOffset, value };
    return kResultOk;
}

Vst::IParamValueQueue* PLUGIN_API Changements::getParameterData (int32 index)
{
    return index >= 0 && index < nombre ? &files[index] : nullptr;
}

// Keeps one queue per id: a known id returns its queue, so repeated changes append to it. When
// every slot is taken, the result is null.
Vst::IParamValueQueue* PLUGIN_API Changements::addParameterData (const Vst::ParamID& id, int32& index)
{
    for (int32 i = 0; i < nombre; ++i)
        if (files[i].id == id)
        {
            index = i;
            return &files[i];
        }
    if (nombre == (int32) std::size (files))
        return nullptr;
    index = nombre++;
    files[index].id = id;
    // The point count is reset so that a slot used before starts empty.
    files[index].nombre = 0;
    return &files[index];
}

// Every point goes at sample offset 0; when no queue or no point is left, the change is dropped
// silently.
void Changements::ajouter (Vst::ParamID id, Vst::ParamValue valeur)
{
    int32 index = 0;
    if (auto* file = addParameterData (id, index))
        file->addPoint (0, valeur, index);
}

namespace
{
// Formats e.g. performEdit 7 0.500000 "Mix", with the value shown to six decimals only when one is
// given.
std::string decrire (const char* evenement, Vst::ParamID id, const std::string& titre, const double* valeur = nullptr)
{
    std::ostringstream s;
    s << evenement << " " << id;
    if (valeur != nullptr)
    {
        char v[32];
        std::snprintf (v, sizeof v, "%.6f", *valeur);
        s << " " << v;
    }
    s << " \"" << titre << "\"";
    return s.str();
}
} // namespace

void Gestionnaire::nommer (Vst::ParamID id, const std::string& titre)
{
    const std::lock_guard<std::mutex> l (verrou);
    titres[id] = titre;
}

std::string Gestionnaire::titre (Vst::ParamID id)
{
    const std::lock_guard<std::mutex> l (verrou);
    const auto t = titres.find (id);
    return t != titres.end() ? t->second : std::string ("?");
}

// beginEdit raises gestesOuverts and endEdit lowers it, so a nonzero count after editing means
// unmatched calls.
tresult PLUGIN_API Gestionnaire::beginEdit (Vst::ParamID id)
{
    ++gestesOuverts;
    journal().ecrire (decrire ("beginEdit", id, titre (id)));
    return kResultOk;
}

// The value goes both into the view (latest per id) and into the pending list that
// prendreChangements hands on.
tresult PLUGIN_API Gestionnaire::performEdit (Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    ++editions;
    journal().ecrire (decrire ("performEdit", id, titre (id), &valueNormalized));
    const std::lock_guard<std::mutex> l (verrou);
    vue[id] = valueNormalized;
    enAttente.emplace_back (id, valueNormalized);
    return kResultOk;
}

tresult PLUGIN_API Gestionnaire::endEdit (Vst::ParamID id)
{
    --gestesOuverts;
    journal().ecrire (decrire ("endEdit", id, titre (id)));
    return kResultOk;
}

// Only logs the flags in hex; nothing is restarted here.
tresult PLUGIN_API Gestionnaire::restartComponent (int32 flags)
{
    char v[32];
    std::snprintf (v, sizeof v, "0x%x", (unsigned) flags);
    journal().ecrire (std::string ("restartComponent ") + v);
    return kResultOk;
}

// Same path as performEdit for values the host sets, but not counted in editions.
void Gestionnaire::changerDepuisHote (Vst::ParamID id, Vst::ParamValue valeur)
{
    journal().ecrire (decrire ("hote", id, titre (id), &valeur));
    const std::lock_guard<std::mutex> l (verrou);
    vue[id] = valeur;
    enAttente.emplace_back (id, valeur);
}

// Clears the input first, then only tries the lock: when another thread holds it, this call passes
// no changes and the pending ones wait for the next call. Entries that ajouter cannot fit are
// dropped but still cleared.
void Gestionnaire::prendreChangements (Changements& entree)
{
    entree.vider();
    std::unique_lock<std::mutex> l (verrou, std::try_to_lock);
    if (! l.owns_lock())
        return;
    for (const auto& [id, valeur] : enAttente)
        entree.ajouter (id, valeur);
    enAttente.clear();
}

// Only the last point of each non-empty output queue is taken, as the value at the end of the
// block. The lock is held per queue, not around the journal write.
void Gestionnaire::recevoirSorties (Changements& sortie)
{
    for (int32 i = 0; i < sortie.nombre; ++i)
    {
        auto& file = sortie.files[i];
        if (file.nombre == 0)
            continue;
        const auto valeur = file.points[file.nombre - 1].valeur;
        journal().ecrire (decrire ("sortie", file.id, titre (file.id), &valeur));
        const std::lock_guard<std::mutex> l (verrou);
        vue[file.id] = valeur;
    }
    sortie.vider();
}

// Returns a copy made under the lock.
std::map<Vst::ParamID, Vst::ParamValue> Gestionnaire::vueHote()
{
    const std::lock_guard<std::mutex> l (verrou);
    return vue;
}

tresult PLUGIN_API Application::getName (Vst::String128 name)
{
    versTChar ("orvane_hotesdk", name);
    return kResultOk;
}

ContexteCanal::ContexteCanal (const std::string& nomPiste)
{
    // UTF-8 to UTF-16, for the characters of the Basic Multilingual Plane.
    for (size_t i = 0; i < nomPiste.size();)
    {
        const auto c = (unsigned char) nomPiste[i];
        // The lead byte gives the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
        // else four. Example: C3 A9 gives (0x03<<6)|0x29 = 0xE9. Bytes past the end are not read,
        // and code points above 0xFFFF become U+FFFD.
        const auto longueur = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned code = longueur == 1 ? c : longueur == 2 ? (c & 0x1F) : longueur == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < longueur && i + (size_t) k < nomPiste.size(); ++k)
            code = (code << 6) | ((unsigned char) nomPiste[i + (size_t) k] & 0x3F);
        nom += (char16_t) (code <= 0xFFFF ? code : 0xFFFD);
        i += (size_t) longueur;
    }
}

// Answers only the name-length key, counted in UTF-16 units.
tresult PLUGIN_API ContexteCanal::getInt (AttrID id, int64& value)
{
    if (std::strcmp (id, Vst::ChannelContext::kChannelNameLengthKey) != 0)
        return kResultFalse;
    value = (int64) nom.size();
    return kResultTrue;
}

// place counts the TChars that fit; the name is cut to place-1 units so the terminator always
// fits, e.g. 10 bytes hold 4 characters plus 0.
tresult PLUGIN_API ContexteCanal::getString (AttrID id, Vst::TChar* string, uint32 sizeInBytes)
{
    const auto place = sizeInBytes / sizeof (Vst::TChar);
    if (std::strcmp (id, Vst::ChannelContext::kChannelNameKey) != 0 || string == nullptr || place == 0)
        return kResultFalse;
    const auto n = std::min<size_t> (nom.size(), place - 1);
    std::copy (nom.begin(), nom.begin() + (std::ptrdiff_t) n, string);
    string[n] = 0;
    return kResultTrue;
}

// Reads at most 128 units, stopping at the first 0, and writes each one as one, two or three UTF-8
// bytes, e.g. 0xE9 gives C3 A9.
std::string texte (const Vst::TChar* t)
{
    std::string s;
    for (int i = 0; i < 128 && t[i] != 0; ++i)
    {
        const auto c = (unsigned) t[i];
        if (c < 0x80)
            s += (char) c;
        else if (c < 0x800)
        {
            s += (char) (0xC0 | (c >> 6));
            s += (char) (0x80 | (c & 0x3F));
        }
        else
        {
            s += (char) (0xE0 | (c >> 12));
            s += (char) (0x80 | ((c >> 6) & 0x3F));
            s += (char) (0x80 | (c & 0x3F));
        }
    }
    return s;
}

// Each byte becomes one unit, so ASCII passes unchanged but a multi-byte UTF-8 character becomes
// several units; at most 127 are copied before the terminator.
void versTChar (const std::string& s, Vst::String128 destination)
{
    size_t i = 0;
    for (; i < s.size() && i < 127; ++i)
        destination[i] = (Vst::TChar) (unsigned char) s[i];
    destination[i] = 0;
}
} // namespace hotesdk
