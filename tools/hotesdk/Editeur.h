#pragma once

// The editor's side of the host on Linux: a run loop as the VST3 SDK's own
// editor host keeps one (one entry per registration, one removed per call),
// the X11 window that is the view's parent, and the IPlugFrame through which
// the view finds that run loop.

#include "Objets.h"

#include <functional>
#include <string>
#include <vector>

namespace hotesdk
{
// Dispatches, on the thread that runs it, the descriptors found readable and
// the timers that are due. It holds a reference to each handler it keeps and
// releases it with the entry: an entry left once the module is unloaded is
// only reported, never touched.
class Boucle final : public Objet<Linux::IRunLoop>
{
public:
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override;

    // Runs for ms milliseconds; a readable `descripteurHote` (the host's own
    // X connection) ends a wait, and `servirHote` is called on every turn.
    void tourner (double ms, int descripteurHote, const std::function<void()>& servirHote);
    // One line for each entry still held.
    std::vector<std::string> restants() const;

private:
    void appelerMinuteries();
    void appelerDescripteurs (int attenteMs, int descripteurHote);

    struct Descripteur
    {
        Linux::IEventHandler* gestionnaire;
        Linux::FileDescriptor fd;
    };
    struct Minuterie
    {
        Linux::ITimerHandler* gestionnaire;
        Linux::TimerInterval intervalle;
        double echeance;
    };
    std::vector<Descripteur> descripteurs;
    std::vector<Minuterie> minuteries;
};

// A top-level X11 window on the display of $DISPLAY, the view's parent; the
// frame resizes it as the view asks, then tells the view its new size.
class Cadre final : public Objet<IPlugFrame>
{
public:
    explicit Cadre (Boucle& boucle);
    ~Cadre() override;
    Cadre (const Cadre&) = delete;
    Cadre& operator= (const Cadre&) = delete;

    // The run loop is found through the frame, as JUCE's view looks for it.
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override;

    unsigned long fenetre() const { return idFenetre; }
    int descripteur() const;
    // Reads the window's own events (the plug-in's come on its connection).
    void servir();
    // Distinct colours on the screen where the window lies, on a grid of
    // points: a window left unpainted has one.
    int couleurs();

private:
    Boucle& boucle;
    void* ecran = nullptr; // Display*
    unsigned long idFenetre = 0;
    int largeur = 400, hauteur = 300;
};

// The editor command: opens the editors of `vues` instances of the bundle,
// each in a Cadre, runs the loop for `secondes`, closes them, releases the
// instances, unloads the module, then checks that the run loop holds nothing
// more. 0 when it holds nothing.
int editeur (const std::string& bundle, Application& hote, Gestionnaire& gestionnaire, double secondes, int vues);
} // namespace hotesdk
