#include "editor/Prechauffage.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include <juce_gui_basics/juce_gui_basics.h>

#include "RessourcesOrvane.h"

// Why each piece may be made off the message thread (JUCE 7):
// - The font list (Linux): juce::Font::findAllTypefaceNames builds JUCE's
//   FTTypefaceList, which scans the font folders with a FreeType library of
//   its own. Nothing of it is shared with other threads while it is built,
//   except its singleton pointer, which is not guarded: a second thread
//   asking for it meanwhile would build a second list. So every thread that
//   uses fonts first passes assurerPolices, which waits for the one build.
//   No typeface is made here: JUCE's typeface cache asks the look-and-feel,
//   which reaches juce::Desktop, a message-thread object.
// - The texture: decoding a JPEG from memory uses a decoder of the call's
//   own and makes a software image; JUCE keeps no state between calls.
// - The backgrounds: drawing into an image of one's own with the software
//   renderer touches no shared state (only text uses a shared glyph cache,
//   and none is drawn); images are reference-counted atomically, so the
//   result can be handed to another thread.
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
    bool bureauDemande = false;
};

std::mutex verrou; // guards `commun` and all it holds
std::condition_variable changement; // notified when a piece is ready or given up
Commun* commun = nullptr;
std::atomic<bool> policesFaites { false }; // read without the lock by assurerPolices

Commun::~Commun()
{
    const std::lock_guard<std::mutex> l (verrou);
    commun = nullptr;
    policesFaites.store (false);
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

void assurerPolices()
{
    if (policesFaites.load (std::memory_order_acquire))
        return;
    std::unique_lock<std::mutex> l (verrou);
    uneFois (l, &Commun::polices, [] {
       #if JUCE_LINUX || JUCE_BSD
        juce::Font::findAllTypefaceNames(); // builds the list (the scan of every font file)
       #endif
        return true;
    });
    policesFaites.store (true, std::memory_order_release);
}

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

juce::Image fond (int pw, int ph, float echelle, const std::vector<ReverbeEditor::Carte>& cartes, bool* construit)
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
    const auto image = ReverbeEditor::construireFond (source, pw, ph, echelle, cartes);
    if (construit != nullptr)
        *construit = true;

    l.lock();
    auto& c = etat (l);
    const auto f = trouver (c, pw, ph, echelle, cartes);
    if (f == c.fonds.end())
        return image;
    if (source.isValid())
    {
        f->image = image;
        f->pret = true;
        // A few sizes at most: the oldest ready one goes.
        while (c.fonds.size() > 4)
            c.fonds.erase (std::find_if (c.fonds.begin(), c.fonds.end(), [] (const Fond& x) { return x.pret; }));
    }
    else
    {
        c.fonds.erase (f); // a texture that did not decode is tried again by the next window
    }
    changement.notify_all();
    return image;
}

namespace
{
bool toutEstPret (Commun& c)
{
    const auto f = trouver (c, ReverbeEditor::largeurFenetre, ReverbeEditor::hauteurFenetre, 1.0f, cartesFenetre());
    return c.polices == Etape::faite && c.decodage == Etape::faite && f != c.fonds.end() && f->pret;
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
    const bool demanderBureau = ! std::exchange (c.bureauDemande, true);
    auto p = enCours.lock();
    const bool nouveau = p == nullptr && ! toutEstPret (c);
    if (nouveau)
    {
        p.reset (new Prechauffage());
        enCours = p;
    }
    l.unlock();

   #if JUCE_LINUX || JUCE_BSD
    // juce::Desktop is made on the message thread, and making it takes a
    // while on Linux: the X libraries, and the dark-mode query, which starts
    // a gsettings process and waits for it when the X server publishes no
    // theme. In the VST3 module, until a window is open, the message thread
    // is JUCE's own plug-in thread, not the host's: made from there, the
    // host never waits for it.
    if (demanderBureau)
        juce::MessageManager::callAsync ([] { juce::Desktop::getInstance(); });
   #else
    juce::ignoreUnused (demanderBureau);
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
    assurerPolices();
    if (threadShouldExit())
        return;
    texture();
    if (threadShouldExit())
        return;
    fond (ReverbeEditor::largeurFenetre, ReverbeEditor::hauteurFenetre, 1.0f, cartesFenetre());
}
} // namespace velmora::editeur
