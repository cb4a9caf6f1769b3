/*
 * Hosts plug-in editors under X11 the way a VST3 host does, then checks what the module leaves
 * behind. Boucle is the run loop the plug-in registers file descriptors and timers with, and it
 * keeps a reference on each handler. Cadre is the frame: one X window on its own display
 * connection, which hands out the loop and follows resize requests. editeur keeps one Boucle alive
 * across the module's whole lifetime. montrerVues opens several editors on it, turns the loop,
 * samples each window's colours and closes the views one by one; any handler still in the loop
 * afterwards makes the run return 1.
 */
#include "Editeur.h"

#include "Module.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>

#include <poll.h>
// After the SDK's headers: Xlib defines macros (None, Bool, Status) that they would meet.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hotesdk
{
namespace
{
std::string pointeur (const void* p)
{
    char t[32];
    std::snprintf (t, sizeof t, "%p", p);
    return t;
}
} // namespace

tresult PLUGIN_API Boucle::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;
    journal().ecrire ("registerEventHandler " + std::to_string (fd) + " " + pointeur (handler));
    // Each registered handler is held with a reference of its own, dropped on unregistering; the
    // same handler may appear here under several descriptors.
    handler->addRef();
    descripteurs.push_back ({ handler, fd });
    return kResultTrue;
}

tresult PLUGIN_API Boucle::unregisterEventHandler (Linux::IEventHandler* handler)
{
    // One entry per call, the first one made, as the SDK's editor host.
    const auto e = std::find_if (descripteurs.begin(), descripteurs.end(),
                                 [handler] (const Descripteur& d) { return d.gestionnaire == handler; });
    if (e == descripteurs.end())
    {
        journal().ecrire ("unregisterEventHandler aucun " + pointeur (handler));
        return kResultFalse;
    }
    journal().ecrire ("unregisterEventHandler " + std::to_string (e->fd) + " " + pointeur (handler));
    descripteurs.erase (e);
    handler->release();
    return kResultTrue;
}

tresult PLUGIN_API Boucle::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    // A zero interval is refused, since such a timer would be due on every pass of the loop.
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    journal().ecrire ("registerTimer " + std::to_string (milliseconds) + " " + pointeur (handler));
    handler->addRef();
    // The first call is due one interval after registration, measured on the log's millisecond
    // clock.
    minuteries.push_back ({ handler, milliseconds, journal().millisecondes() + (double) milliseconds });
    return kResultTrue;
}

tresult PLUGIN_API Boucle::unregisterTimer (Linux::ITimerHandler* handler)
{
    const auto e = std::find_if (minuteries.begin(), minuteries.end(),
                                 [handler] (const Minuterie& m) { return m.gestionnaire == handler; });
    if (e == minuteries.end())
    {
        journal().ecrire ("unregisterTimer aucun " + pointeur (handler));
        return kResultFalse;
    }
    journal().ecrire ("unregisterTimer " + std::to_string (e->intervalle) + " " + pointeur (handler));
    minuteries.erase (e);
    handler->release();
    return kResultTrue;
}

void Boucle::appelerMinuteries()
{
    // A handler may register or unregister from its call: the due ones are
    // taken first, and each is called only while it is still held.
    const auto maintenant = journal().millisecondes();
    std::vector<Linux::ITimerHandler*> dues;
    for (auto& m : minuteries)
        if (m.echeance <= maintenant)
        {
            dues.push_back (m.gestionnaire);
            // A due timer's next deadline counts from now rather than from the missed one, so
            // after a late pass it does not fire again straight away to catch up.
            m.echeance = maintenant + (double) m.intervalle;
        }
    for (auto* h : dues)
        if (std::any_of (minuteries.begin(), minuteries.end(),
                         [h] (const Minuterie& m) { return m.gestionnaire == h; }))
            h->onTimer();
}

void Boucle::appelerDescripteurs (int attenteMs, int descripteurHote)
{
    std::vector<pollfd> attendus;
    for (const auto& d : descripteurs)
        attendus.push_back ({ d.fd, POLLIN, 0 });
    // The host's X connection is polled last, alongside the plug-in's descriptors, so X events
    // also end the wait; it is left out of the handlers called below.
    attendus.push_back ({ descripteurHote, POLLIN, 0 });
    // A timeout or a failed poll calls no handler.
    if (poll (attendus.data(), (nfds_t) attendus.size(), attenteMs) <= 0)
        return;
    // As for timers: a handler called may change the entries.
    std::vector<Descripteur> prets;
    // Index i of the poll array matches entry i of descripteurs as they were before the wait.
    // Hang-ups and errors also count as ready, so the handler gets to see them.
    for (size_t i = 0; i + 1 < attendus.size(); ++i)
        if ((attendus[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            prets.push_back (descripteurs[i]);
    for (const auto& p : prets)
        if (std::any_of (descripteurs.begin(), descripteurs.end(),
                         [&p] (const Descripteur& d) { return d.gestionnaire == p.gestionnaire && d.fd == p.fd; }))
            p.gestionnaire->onFDIsSet (p.fd);
}

void Boucle::tourner (double ms, int descripteurHote, const std::function<void()>& servirHote)
{
    const auto fin = journal().millisecondes() + ms;
    for (auto maintenant = journal().millisecondes(); maintenant < fin; maintenant = journal().millisecondes())
    {
        appelerMinuteries();
        // The wait lasts until the next timer deadline or the end of the run, whichever comes
        // first, plus one millisecond so a timer is not woken early, and never beyond 50 ms. For
        // example, a timer due in 16.3 ms gives a poll of 17 ms.
        auto prochaine = fin;
        for (const auto& m : minuteries)
            prochaine = std::min (prochaine, m.echeance);
        const auto attente = std::max (0.0, prochaine - journal().millisecondes());
        appelerDescripteurs ((int) std::min (attente + 1.0, 50.0), descripteurHote);
        // X events are drained after every pass, whether or not the wait was woken.
        servirHote();
    }
}

std::vector<std::string> Boucle::restants() const
{
    std::vector<std::string> lignes;
    for (const auto& d : descripteurs)
        lignes.push_back ("gestionnaire d'evenements " + pointeur (d.gestionnaire) + " fd=" + std::to_string (d.fd));
    for (const auto& m : minuteries)
        lignes.push_back ("minuterie " + pointeur (m.gestionnaire) + " intervalle=" + std::to_string (m.intervalle));
    return lignes;
}

Cadre::Cadre (Boucle& b) : boucle (b)
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        throw std::runtime_error ("no X display (DISPLAY)");
    ecran = d;
    idFenetre = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, (unsigned) largeur, (unsigned) hauteur, 0, 0,
                                     BlackPixel (d, DefaultScreen (d)));
    // Only structure events are requested, and servir reads and drops every event anyway.
    XSelectInput (d, idFenetre, StructureNotifyMask);
    XMapWindow (d, idFenetre);
    // XSync makes sure the window exists on the server before a plug-in embeds into it.
    XSync (d, False);
}

Cadre::~Cadre()
{
    auto* d = (Display*) ecran;
    XDestroyWindow (d, idFenetre);
    XCloseDisplay (d);
}

tresult PLUGIN_API Cadre::queryInterface (const TUID iid, void** obj)
{
    // A plug-in asks its frame for IRunLoop; that interface is answered by the shared loop, and
    // every other by the frame itself.
    if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        return boucle.queryInterface (iid, obj);
    return Objet::queryInterface (iid, obj);
}

tresult PLUGIN_API Cadre::resizeView (IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr || newSize->getWidth() <= 0 || newSize->getHeight() <= 0)
        return kInvalidArgument;
    journal().ecrire ("resizeView " + std::to_string (newSize->getWidth()) + "x"
                      + std::to_string (newSize->getHeight()));
    largeur = newSize->getWidth();
    hauteur = newSize->getHeight();
    // The window is resized and synced before onSize, so the view learns its size only once the
    // window already has it.
    XResizeWindow ((Display*) ecran, idFenetre, (unsigned) largeur, (unsigned) hauteur);
    XSync ((Display*) ecran, False);
    view->onSize (newSize);
    return kResultTrue;
}

int Cadre::descripteur() const { return ConnectionNumber ((Display*) ecran); }

void Cadre::servir()
{
    auto* d = (Display*) ecran;
    while (XPending (d) > 0)
    {
        XEvent e;
        XNextEvent (d, &e);
    }
}

int Cadre::couleurs()
{
    auto* d = (Display*) ecran;
    int x = 0, y = 0;
    Window enfant = 0;
    // The window's position on the root tells where to read its pixels from the screen, so
    // anything covering the window is counted too.
    XTranslateCoordinates (d, idFenetre, DefaultRootWindow (d), 0, 0, &x, &y, &enfant);
    auto* image =
        XGetImage (d, DefaultRootWindow (d), x, y, (unsigned) largeur, (unsigned) hauteur, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    std::set<unsigned long> vues;
    // Every third pixel in each direction is sampled, so a 300×200 window gives 100×67 samples; a
    // window never painted shows only its black background, a single value.
    for (int j = 0; j < hauteur; j += 3)
        for (int i = 0; i < largeur; i += 3)
            vues.insert (XGetPixel (image, i, j));
    XDestroyImage (image);
    return (int) vues.size();
}

namespace
{
// The instance's editor in the frame's window, as a host shows it.
IPlugView* ouvrirVue (Instance& instance, Cadre& cadre)
{
    auto* vue = instance.controleur->createView (Vst::ViewType::kEditor);
    if (vue == nullptr)
        throw std::runtime_error ("createView (\"editor\") gave no view");
    if (vue->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
        throw std::runtime_error ("the view takes no X11 window");
    ViewRect taille;
    // The window takes the view's preferred size before the frame is set and the view attached,
    // and only when the view reports a positive size.
    if (vue->getSize (&taille) == kResultOk && taille.getWidth() > 0 && taille.getHeight() > 0)
        cadre.resizeView (vue, &taille);
    vue->setFrame (&cadre);
    journal().ecrire ("attached");
    // The X window ID is passed as the parent pointer, as X11 embedding expects.
    if (vue->attached ((void*) cadre.fenetre(), kPlatformTypeX11EmbedWindowID) != kResultTrue)
        throw std::runtime_error ("attached refused the X11 window");
    return vue;
}

void fermerVue (IPlugView* vue)
{
    journal().ecrire ("removed");
    // removed comes before the frame is cleared and the last reference dropped, the reverse of the
    // order used when opening.
    vue->removed();
    vue->setFrame (nullptr);
    vue->release();
}

// `vues` instances, each with its editor open in a window of its own, left
// to paint, then closed one after the other (the loop running in between):
// the views still open register again with the loop as others come and go.
void montrerVues (Module& module, Application& hote, Gestionnaire& gestionnaire, Boucle& boucle, double secondes,
                  int vues)
{
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<std::unique_ptr<Cadre>> cadres;
    std::vector<IPlugView*> ouvertes;
    for (int i = 0; i < vues; ++i)
    {
        instances.push_back (std::make_unique<Instance> (module, hote, gestionnaire));
        cadres.push_back (std::make_unique<Cadre> (boucle));
        ouvertes.push_back (ouvrirVue (*instances.back(), *cadres.back()));
    }
    const auto servir = [&cadres]
    {
        for (auto& c : cadres)
            c->servir();
    };
    // Only the first window's connection is polled, but servir drains every window's events on
    // each pass.
    boucle.tourner (1000.0 * secondes, cadres[0]->descripteur(), servir);
    for (size_t i = 0; i < cadres.size(); ++i)
        std::printf ("editeur %zu couleurs=%d\n", i, cadres[i]->couleurs());
    for (size_t i = 0; i < ouvertes.size(); ++i)
    {
        fermerVue (ouvertes[i]);
        if (i + 1 < ouvertes.size())
        {
            // The loop turns for 200 ms between closings, so the views still open keep being
            // served while the closed ones unregister.
            boucle.tourner (200.0, cadres[0]->descripteur(), servir);
            // The views still open are served only through what the module
            // holds in the loop.
            std::printf ("fermee %zu ouvertes=%zu entrees=%zu\n", i, ouvertes.size() - i - 1, boucle.restants().size());
        }
    }
    // The windows and their display connections close here, before the instances, which go when
    // the function returns.
    cadres.clear();
}
} // namespace

int editeur (const std::string& bundle, Application& hote, Gestionnaire& gestionnaire, double secondes, int vues)
{
    // The run loop outlives the module: what it still holds afterwards
    // points into a module that is gone.
    Boucle boucle;
    {
        Module module (bundle);
        // At least one view is always shown.
        montrerVues (module, hote, gestionnaire, boucle, secondes, std::max (1, vues));
    }
    journal().ecrire ("module decharge");
    const auto restants = boucle.restants();
    for (const auto& r : restants)
        std::printf ("reste %s\n", r.c_str());
    // An empty loop gives 0; any entry left over gives 1, with a count on stderr.
    if (restants.empty())
    {
        std::printf ("boucle vide\n");
        return 0;
    }
    std::fprintf (stderr, "orvane_hotesdk: the run loop still holds %zu entr%s of the unloaded module\n",
                  restants.size(), restants.size() == 1 ? "y" : "ies");
    return 1;
}
} // namespace hotesdk
