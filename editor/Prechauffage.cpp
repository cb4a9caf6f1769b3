#include "editor/Prechauffage.h"

#include <algorithm>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <utility>

#include <juce_gui_basics/juce_gui_basics.h>

#include "RessourcesOrvane.h"

// Why each image may be made off the message thread (JUCE 7):
// - The texture: decoding a JPEG from memory uses a decoder of the call's
//   own and makes a software image; JUCE keeps no state between calls.
// - The backgrounds: drawing into an image of one's own with the software
//   renderer touches no shared state (only text uses a shared glyph cache,
//   and none is drawn); images are reference-counted atomically, so the
//   result can be handed to another thread.
// JUCE's font list is not one of them: JUCE builds it unguarded on first
// use (two threads at once would build two), and the warm-up thread could
// not be stopped in the middle of it, so a processor destroyed meanwhile
// would wait for the whole scan. It is made on the message thread.
namespace velmora::editeur
{
namespace
{
enum class Etape { aFaire, enCours, faite };

struct Fond
{
    int pw = 0, ph = 0;
    float echelle = 0.0f;
    std::vector<ReverbeEditor::Carte> cartes;
    juce::Image image;
    bool pret = false;
};

// Everything made, deleted with JUCE's other singletons when it shuts down
// (the last instance gone): made again if JUCE starts again. No warm-up
// thread runs then (each is joined by the processors holding it).
struct Commun : juce::DeletedAtShutdown
{
    ~Commun() override;

    Etape polices = Etape::aFaire;
    Etape decodage = Etape::aFaire;
    juce::Image textureDecodee;
    std::vector<Fond> fonds;
    bool messagePoste = false; // the font list and juce::Desktop asked of the message thread
};

std::mutex verrou; // guards `commun` and all it holds
std::condition_variable changement; // notified when a piece is ready or given up
Commun* commun = nullptr;

Commun::~Commun()
{
    const std::lock_guard<std::mutex> l (verrou);
    commun = nullptr;
}

Commun& etat (std::unique_lock<std::mutex>&)
{
    if (commun == nullptr)
        commun = new Commun();
    return *commun;
}

// Makes one piece if it is still to make, with the lock released while
// `faire` runs, or waits while another thread makes it. `faire` returns
// whether it succeeded; a piece that failed is left to make again.
template <typename Faire>
void uneFois (std::unique_lock<std::mutex>& l, Etape Commun::*etape, Faire&& faire)
{
    for (;;)
    {
        auto& c = etat (l);
        if (c.*etape == Etape::faite)
            return;
        if (c.*etape == Etape::aFaire)
            break;
        changement.wait (l);
    }
    etat (l).*etape = Etape::enCours;
    l.unlock();
    const bool reussi = faire();
    l.lock();
    etat (l).*etape = reussi ? Etape::faite : Etape::aFaire;
    changement.notify_all();
}

bool memesCartes (const std::vector<ReverbeEditor::Carte>& a, const std::vector<ReverbeEditor::Carte>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const auto& x, const auto& y) { return x.zone == y.zone && x.rayon == y.rayon; });
}

std::vector<Fond>::iterator trouver (Commun& c, int pw, int ph, float echelle,
                                     const std::vector<ReverbeEditor::Carte>& cartes)
{
    return std::find_if (c.fonds.begin(), c.fonds.end(), [&] (const Fond& f) {
        return f.pw == pw && f.ph == ph && f.echelle == echelle && memesCartes (f.cartes, cartes);
    });
}

// The one window every host opens first: its size at scale 1.
const std::vector<ReverbeEditor::Carte>& cartesFenetre()
{
    static const auto cartes = ReverbeEditor::cartesDuFond (ReverbeEditor::largeurFenetre);
    return cartes;
}
} // namespace

juce::Image texture()
{
    std::unique_lock<std::mutex> l (verrou);
    uneFois (l, &Commun::decodage, [&] {
        // Decoded straight from the data, not through juce::ImageCache: the
        // image cache's timer, destroyed when the plug-in's JUCE shuts down
        // on the host's thread, would be destroyed off the message thread.
        auto image = juce::ImageFileFormat::loadFrom (RessourcesOrvane::textureFond_jpg,
                                                      (size_t) RessourcesOrvane::textureFond_jpgSize);
        l.lock();
        etat (l).textureDecodee = image;
        l.unlock();
        return image.isValid();
    });
    return etat (l).textureDecodee;
}

namespace
{
// fond, giving up between two shadows when `continuer` says so (a null image).
juce::Image fond (int pw, int ph, float echelle, const std::vector<ReverbeEditor::Carte>& cartes, bool* construit,
                  const std::function<bool()>& continuer)
{
    if (construit != nullptr)
        *construit = false;

    std::unique_lock<std::mutex> l (verrou);
    for (;;)
    {
        auto& c = etat (l);
        const auto f = trouver (c, pw, ph, echelle, cartes);
        if (f == c.fonds.end())
            break;
        if (f->pret)
            return f->image;
        changement.wait (l);
    }

    // Made here: others asking for the same one meanwhile wait for it.
    etat (l).fonds.push_back ({ pw, ph, echelle, cartes, {}, false });
    l.unlock();
    const auto source = texture();
    const auto image = ReverbeEditor::construireFond (source, pw, ph, echelle, cartes, continuer);
    if (construit != nullptr)
        *construit = image.isValid();

    l.lock();
    auto& c = etat (l);
    const auto f = trouver (c, pw, ph, echelle, cartes);
    if (f == c.fonds.end())
        return image;
    if (source.isValid() && image.isValid())
    {
        f->image = image;
        f->pret = true;
        // A few sizes at most: the oldest ready one goes.
        while (c.fonds.size() > 4)
            c.fonds.erase (std::find_if (c.fonds.begin(), c.fonds.end(), [] (const Fond& x) { return x.pret; }));
    }
    else
    {
        c.fonds.erase (f); // given up, or a texture that did not decode: tried again by the next window
    }
    changement.notify_all();
    return image;
}
} // namespace

juce::Image fond (int pw, int ph, float echelle, const std::vector<ReverbeEditor::Carte>& cartes, bool* construit)
{
    return fond (pw, ph, echelle, cartes, construit, {});
}

namespace
{
bool imagesPretes (Commun& c)
{
    const auto f = trouver (c, ReverbeEditor::largeurFenetre, ReverbeEditor::hauteurFenetre, 1.0f, cartesFenetre());
    return c.decodage == Etape::faite && f != c.fonds.end() && f->pret;
}

bool toutEstPret (Commun& c)
{
    return imagesPretes (c) && c.polices == Etape::faite;
}
} // namespace

bool toutEstPret()
{
    std::unique_lock<std::mutex> l (verrou);
    return toutEstPret (etat (l));
}

//==============================================================================
std::shared_ptr<Prechauffage> Prechauffage::lancer()
{
    static std::weak_ptr<Prechauffage> enCours; // guarded by verrou

    std::unique_lock<std::mutex> l (verrou);
    auto& c = etat (l);
    const bool poster = ! std::exchange (c.messagePoste, true);
   #if ! (JUCE_LINUX || JUCE_BSD)
    c.polices = Etape::faite; // nothing to make ahead elsewhere
   #endif
    auto p = enCours.lock();
    const bool nouveau = p == nullptr && ! imagesPretes (c);
    if (nouveau)
    {
        p.reset (new Prechauffage());
        enCours = p;
    }
    l.unlock();

   #if JUCE_LINUX || JUCE_BSD
    // Made on the message thread, each a while on Linux: JUCE's font list
    // (the scan of every font file) and juce::Desktop (the X libraries, and
    // the dark-mode query, which starts a gsettings process and waits for it
    // when the X server publishes no theme). In the VST3 module, until a
    // window is open, the message thread is JUCE's own plug-in thread, not
    // the host's: made from there, the host never waits for them; a window
    // the host opens meanwhile is built under the message-manager lock,
    // after them.
    if (poster)
        juce::MessageManager::callAsync ([] {
            juce::Font::findAllTypefaceNames();
            juce::Desktop::getInstance();
            std::unique_lock<std::mutex> m (verrou);
            etat (m).polices = Etape::faite;
        });
   #else
    juce::ignoreUnused (poster);
   #endif

    if (nouveau)
        p->startThread();
    return p;
}

Prechauffage::Prechauffage() : juce::Thread ("Orvane prechauffage") {}

Prechauffage::~Prechauffage()
{
    // Waits for the piece being made (it cannot be cut short), no longer.
    signalThreadShouldExit();
    stopThread (-1);
}

void Prechauffage::run()
{
    texture();
    if (threadShouldExit())
        return;
    fond (ReverbeEditor::largeurFenetre, ReverbeEditor::hauteurFenetre, 1.0f, cartesFenetre(), nullptr,
          [this] { return ! threadShouldExit(); });
}
} // namespace velmora::editeur
