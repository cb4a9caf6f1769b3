#include "editor/Prechauffage.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <utility>

#include <juce_gui_basics/juce_gui_basics.h>

#include "RessourcesOrvane.h"

// Why each piece may be made off the message thread (JUCE 7):
// - The texture: decoding a JPEG from memory uses a decoder of the call's
//   own and makes a software image; JUCE keeps no state between calls.
// - The backgrounds: drawing into an image of one's own with the software
//   renderer touches no shared state (only text uses a shared glyph cache,
//   and none is drawn); images are reference-counted atomically, so the
//   result can be handed to another thread.
// - JUCE's font list (on Linux, a FreeType scan of every font file): JUCE
//   builds it unguarded on the first use of any font's typeface, from
//   whichever thread. Only the editor uses fonts in this module, and every
//   editor waits for the list before anything else (preparerFenetre), so the
//   list is built once, by one thread, and handed over under the mutex. It
//   cannot be cut short: a processor destroyed meanwhile waits for the rest
//   of the scan.
// juce::Desktop is not one of them: JUCE makes it unguarded, and while it is
// made it registers a listener on the X server's settings, which JUCE's X
// event handling calls on the message thread (and that listener asks for
// juce::Desktop). It is made on the message thread: by the first window, or
// posted once the font list is made, well after the creation that started
// the warm-up; a host's call that takes the message-manager lock (creating or
// destroying an instance does) then never finds the message thread busy
// with the font scan.
namespace velmora::editeur
{
namespace
{
enum class Etape
{
    aFaire,
    enCours,
    faite
};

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
    Etape bureau = Etape::aFaire; // juce::Desktop, only ever made on the message thread
    bool bureauPoste = false;
    bool fenetreAttend = false; // a window is opening: the warm-up starts at once
    Etape decodage = Etape::aFaire;
    juce::Image textureDecodee;
    std::vector<Fond> fonds;
};

std::mutex verrou;                  // guards `commun` and all it holds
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
template <typename Faire> void uneFois (std::unique_lock<std::mutex>& l, Etape Commun::*etape, Faire&& faire)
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
    return std::find_if (c.fonds.begin(), c.fonds.end(),
                         [&] (const Fond& f) {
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
    uneFois (l, &Commun::decodage,
             [&]
             {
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

bool toutEstPret (Commun& c) { return imagesPretes (c) && c.polices == Etape::faite && c.bureau == Etape::faite; }

bool faireLesPolices()
{
    juce::Font::findAllTypefaceNames();
    return true;
}

// On Linux, juce::Desktop asks the X server for its screens and the theme,
// and where the X server publishes no setting (or without a display) runs
// gsettings for the theme and the scale, waiting up to 200 ms for each.
bool faireLeBureau()
{
    juce::Desktop::getInstance();
    return true;
}
} // namespace

bool toutEstPret()
{
    std::unique_lock<std::mutex> l (verrou);
    return toutEstPret (etat (l));
}

bool policesPretes()
{
    std::unique_lock<std::mutex> l (verrou);
    return etat (l).polices == Etape::faite;
}

void preparerFenetre()
{
    // The warm-up starts now if it waited; juce::Desktop is made here
    // meanwhile (it needs no font), then the window's images if the scan
    // still runs (made here, or waited for), then the font list is waited
    // for (or made here if nobody makes it).
    std::unique_lock<std::mutex> l (verrou);
    etat (l).fenetreAttend = true;
    changement.notify_all();
    uneFois (l, &Commun::bureau, faireLeBureau);
    if (etat (l).polices != Etape::faite)
    {
        l.unlock();
        fond (ReverbeEditor::largeurFenetre, ReverbeEditor::hauteurFenetre, 1.0f, cartesFenetre());
        l.lock();
    }
    uneFois (l, &Commun::polices, faireLesPolices);
}

//==============================================================================
std::shared_ptr<Prechauffage> Prechauffage::lancer()
{
    static std::weak_ptr<Prechauffage> enCours; // guarded by verrou

    std::unique_lock<std::mutex> l (verrou);
    auto& c = etat (l);
#if ! (JUCE_LINUX || JUCE_BSD)
    // Nothing to make ahead elsewhere: the fonts are the system's, and
    // juce::Desktop is cheap to make when the first window needs it.
    c.polices = Etape::faite;
    c.bureau = Etape::faite;
#endif
    auto p = enCours.lock();
    const bool nouveau = p == nullptr && ! toutEstPret (c);
    // The font thread also posts juce::Desktop: started while either is left.
    const bool filPolices = c.polices == Etape::aFaire || (c.bureau == Etape::aFaire && ! c.bureauPoste);
    if (nouveau)
    {
        p.reset (new Prechauffage());
        enCours = p;
    }
    l.unlock();

    if (nouveau)
    {
        p->startThread();
        if (filPolices)
            p->polices.startThread();
    }
    return p;
}

namespace
{
// The first moments of the instance, unless a window opens: a host that
// makes an instance only to look at it (a scan) has let it go by then, and
// waits for no piece. False when the thread is to stop.
bool attendreLeDebut (const juce::Thread& fil)
{
    std::unique_lock<std::mutex> l (verrou);
    changement.wait_for (l, std::chrono::milliseconds (100),
                         [&] { return fil.threadShouldExit() || etat (l).fenetreAttend; });
    return ! fil.threadShouldExit();
}

// juce::Desktop, posted once the font list is made: the message thread is
// then busy for that alone (see faireLeBureau), well after the creation
// that started the warm-up.
void posterLeBureau()
{
    std::unique_lock<std::mutex> l (verrou);
    auto& c = etat (l);
    if (c.bureau != Etape::aFaire || std::exchange (c.bureauPoste, true))
        return;
    l.unlock();
    juce::MessageManager::callAsync (
        []
        {
            std::unique_lock<std::mutex> m (verrou);
            uneFois (m, &Commun::bureau, faireLeBureau);
        });
}
} // namespace

Prechauffage::Prechauffage() : juce::Thread ("Orvane prechauffage") {}

Prechauffage::~Prechauffage()
{
    // Waits for the pieces being made (they cannot be cut short), no longer.
    signalThreadShouldExit();
    polices.signalThreadShouldExit();
    {
        const std::lock_guard<std::mutex> l (verrou); // not between a test and its wait
    }
    changement.notify_all();
    polices.stopThread (-1);
    stopThread (-1);
}

void Prechauffage::run()
{
    // The images, which can be given up between two shadows: a host that
    // destroys the instance meanwhile waits for one piece at most.
    if (! attendreLeDebut (*this))
        return;
    texture();
    if (threadShouldExit())
        return;
    fond (ReverbeEditor::largeurFenetre, ReverbeEditor::hauteurFenetre, 1.0f, cartesFenetre(), nullptr,
          [this] { return ! threadShouldExit(); });
}

Prechauffage::Polices::Polices() : juce::Thread ("Orvane polices") {}

void Prechauffage::Polices::run()
{
    // The font list beside the images, unless a window (on the message
    // thread) is making it, which is not waited for here.
    if (! attendreLeDebut (*this))
        return;
    std::unique_lock<std::mutex> l (verrou);
    if (etat (l).polices == Etape::aFaire)
    {
        etat (l).polices = Etape::enCours;
        l.unlock();
        faireLesPolices();
        l.lock();
        etat (l).polices = Etape::faite;
        changement.notify_all();
    }
    l.unlock();
    if (! threadShouldExit())
        posterLeBureau();
}
} // namespace velmora::editeur
