#include "tools/hote/Fenetre.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "tools/hote/Hote.h"
#include "tools/hote/Signaux.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace hote
{
namespace
{
// Dispatches messages for ms milliseconds (the editor's timers, painting).
void attendre (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
} // namespace

#if JUCE_WINDOWS
// Windows: the click goes through the system's input queue, the pixels and
// the screenshot are read through GDI.
bool cliquer (int x, int y)
{
    // The pointer goes there first, as a user's would (hover, tooltip).
    if (! SetCursorPos (x, y))
        return false;
    attendre (100);
    for (const DWORD bouton : { (DWORD) MOUSEEVENTF_LEFTDOWN, (DWORD) MOUSEEVENTF_LEFTUP })
    {
        INPUT e {};
        e.type = INPUT_MOUSE;
        e.mi.dwFlags = bouton;
        if (SendInput (1, &e, sizeof (e)) != 1)
            return false;
        attendre (60);
    }
    // Then out of the way, to a corner without a tooltip.
    SetCursorPos (GetSystemMetrics (SM_CXSCREEN) - 1, GetSystemMetrics (SM_CYSCREEN) - 1);
    return true;
}

namespace
{
// Whether the screen pixel at (x, y) is of the accent blue: far bluer than
// red, and bright (not the resting button's grey, the dark texture or the
// light texts).
bool estBleu (int x, int y)
{
    auto* ecran = GetDC (nullptr);
    const auto pixel = GetPixel (ecran, x, y);
    ReleaseDC (nullptr, ecran);
    const int r = (int) GetRValue (pixel), b = (int) GetBValue (pixel);
    return pixel != CLR_INVALID && b - r > 60 && b > 150;
}

// Dispatches messages until the pixel at (x, y) is blue (or is not, when
// `bleu` is false), for at most attenteMaxMs.
bool attendreCouleur (int x, int y, bool bleu)
{
    const auto limite = juce::Time::getMillisecondCounter() + (juce::uint32) attenteMaxMs;
    bool atteint = false;
    while (! (atteint = estBleu (x, y) == bleu) && juce::Time::getMillisecondCounter() < limite)
        attendre (50);
    return atteint;
}

// The whole screen, written in the image format that the file's extension
// names (PNG, JPEG).
bool capturer (const juce::File& fichier)
{
    auto* format = juce::ImageFileFormat::findImageFormatForFileExtension (fichier);
    const int largeur = GetSystemMetrics (SM_CXSCREEN), hauteur = GetSystemMetrics (SM_CYSCREEN);
    if (format == nullptr || largeur <= 0 || hauteur <= 0)
        return false;

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = largeur;
    info.bmiHeader.biHeight = -hauteur; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    auto* ecran = GetDC (nullptr);
    auto* memoire = CreateCompatibleDC (ecran);
    void* pixels = nullptr;
    auto* bitmap = CreateDIBSection (ecran, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    bool ok = bitmap != nullptr && pixels != nullptr;
    if (ok)
    {
        auto* ancien = SelectObject (memoire, bitmap);
        ok = BitBlt (memoire, 0, 0, largeur, hauteur, ecran, 0, 0, SRCCOPY) != 0;
        SelectObject (memoire, ancien);
    }

    juce::Image image (juce::Image::RGB, largeur, hauteur, false);
    if (ok)
    {
        const juce::Image::BitmapData donnees (image, juce::Image::BitmapData::writeOnly);
        const auto* bgra = static_cast<const juce::uint8*> (pixels);
        for (int y = 0; y < hauteur; ++y)
            for (int x = 0; x < largeur; ++x, bgra += 4)
                donnees.setPixelColour (x, y, juce::Colour (bgra[2], bgra[1], bgra[0]));
    }
    if (bitmap != nullptr)
        DeleteObject (bitmap);
    DeleteDC (memoire);
    ReleaseDC (nullptr, ecran);

    if (! ok)
        return false;
    fichier.deleteFile();
    juce::FileOutputStream sortie (fichier);
    return sortie.openedOk() && format->writeImageToStream (image, sortie);
}
} // namespace
#else
bool cliquer (int x, int y)
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return false;
    const auto racine = DefaultRootWindow (d);
    Window fenetre = racine, enfant = 0;
    int fx = x, fy = y;
    for (;;)
    {
        int nx = 0, ny = 0;
        if (! XTranslateCoordinates (d, racine, fenetre, x, y, &nx, &ny, &enfant))
            break;
        fx = nx;
        fy = ny;
        if (enfant == 0)
            break;
        fenetre = enfant;
    }
    // The pointer goes there first, as a user's would (hover, tooltip).
    XWarpPointer (d, 0, racine, 0, 0, 0, 0, x, y);
    XFlush (d);
    attendre (100);
    for (const int type : { ButtonPress, ButtonRelease })
    {
        XEvent e {};
        e.xbutton.type = type;
        e.xbutton.display = d;
        e.xbutton.window = fenetre;
        e.xbutton.root = racine;
        e.xbutton.time = CurrentTime;
        e.xbutton.x = fx;
        e.xbutton.y = fy;
        e.xbutton.x_root = x;
        e.xbutton.y_root = y;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        XSendEvent (d, fenetre, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        XFlush (d);
        attendre (60);
    }
    // Then out of the way, to a corner without a tooltip.
    XWarpPointer (d, 0, racine, 0, 0, 0, 0, DisplayWidth (d, DefaultScreen (d)) - 1,
                  DisplayHeight (d, DefaultScreen (d)) - 1);
    XFlush (d);
    XCloseDisplay (d);
    return true;
}

namespace
{
// Whether the screen pixel at (x, y) is of the accent blue: far bluer than
// red, and bright (not the resting button's grey, the dark texture or the
// light texts).
bool estBleu (Display* d, int x, int y)
{
    auto* image = XGetImage (d, DefaultRootWindow (d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const auto pixel = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    const int r = (int) ((pixel >> 16) & 0xff), b = (int) (pixel & 0xff);
    return b - r > 60 && b > 150;
}

// Dispatches messages until the pixel at (x, y) is blue (or is not, when
// `bleu` is false), for at most attenteMaxMs.
bool attendreCouleur (int x, int y, bool bleu)
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return false;
    const auto limite = juce::Time::getMillisecondCounter() + (juce::uint32) attenteMaxMs;
    bool atteint = false;
    while (! (atteint = estBleu (d, x, y) == bleu) && juce::Time::getMillisecondCounter() < limite)
        attendre (50);
    XCloseDisplay (d);
    return atteint;
}

// The screen's pixels at a grid of points over the window's place, read one
// by one: reading back the whole window's image costs the X server tens of
// milliseconds a sample on a busy machine (several times more once the
// plug-in draws through shared memory), time that would be counted as the
// window's.
std::vector<unsigned long> echantillons (Display* d, int largeur, int hauteur)
{
    std::vector<unsigned long> pixels;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
        {
            auto* image =
                XGetImage (d, DefaultRootWindow (d), largeur * i / 5, hauteur * j / 5, 1, 1, AllPlanes, ZPixmap);
            if (image == nullptr)
                return {};
            pixels.push_back (XGetPixel (image, 0, 0));
            XDestroyImage (image);
        }
    return pixels;
}

bool capturer (const juce::File& fichier)
{
    juce::ChildProcess xwd;
    if (! xwd.start (juce::StringArray { "xwd", "-root", "-silent", "-out", fichier.getFullPathName() }))
        return false;
    while (xwd.isRunning())
        attendre (20);
    return xwd.getExitCode() == 0 && fichier.getSize() > 0;
}
} // namespace
#endif

std::unique_ptr<juce::AudioProcessorEditor> ouvrirFenetre (juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editeur (instance.createEditorIfNeeded());
    if (editeur == nullptr)
        return editeur;
    editeur->setTopLeftPosition (0, 0);
    editeur->addToDesktop (0);
    editeur->setVisible (true);
    return editeur;
}

namespace
{
// Closed as a host's wrapper closes it: the instance told first.
void fermerFenetre (juce::AudioPluginInstance& instance, std::unique_ptr<juce::AudioProcessorEditor>& editeur)
{
    instance.editorBeingDeleted (editeur.get());
    editeur.reset();
}

// The host's audio thread: the demo phrase in a loop, in stereo, paced in
// real time. Started by the constructor, stopped and joined by the destructor.
class LectureTempsReel
{
public:
    LectureTempsReel (juce::AudioPluginInstance& i, double f, int b)
        : instance (i), frequence (f), bloc (b), fil ([this] { jouer(); })
    {
    }

    ~LectureTempsReel()
    {
        fin = true;
        fil.join();
    }

private:
    void jouer()
    {
        const auto phrase = phraseDemo (frequence);
        juce::AudioBuffer<float> tampon (2, bloc);
        juce::MidiBuffer midi;
        int position = 0;
        auto echeance = std::chrono::steady_clock::now();
        const auto duree = std::chrono::microseconds ((long long) (1.0e6 * bloc / frequence));
        while (! fin.load())
        {
            for (int i = 0; i < bloc; ++i)
            {
                for (int c = 0; c < 2; ++c)
                    tampon.setSample (c, i, phrase.getSample (juce::jmin (c, phrase.getNumChannels() - 1), position));
                position = (position + 1) % phrase.getNumSamples();
            }
            instance.processBlock (tampon, midi);
            echeance += duree;
            std::this_thread::sleep_until (echeance);
        }
    }

    juce::AudioPluginInstance& instance;
    const double frequence;
    const int bloc;
    std::atomic<bool> fin { false };
    std::thread fil;
};

// Performs one event and prints what it did; false when it failed.
bool executer (const Evenement& e)
{
    bool ok = false;
    switch (e.sorte)
    {
        case Evenement::clic:
            ok = cliquer (e.x, e.y);
            std::cout << "clic " << e.x << "," << e.y;
            break;
        case Evenement::capture:
            ok = capturer (e.fichier);
            std::cout << "capture " << e.fichier.getFullPathName();
            break;
        case Evenement::attenteBleu:
        case Evenement::attenteAutre:
            ok = attendreCouleur (e.x, e.y, e.sorte == Evenement::attenteBleu);
            std::cout << (e.sorte == Evenement::attenteBleu ? "bleu " : "autre ") << e.x << "," << e.y;
            break;
    }
    return ok;
}

// The events each at its time, then the messages dispatched up to
// `secondes` after the start. 0 when every event succeeded.
int jouerEvenements (std::vector<Evenement> evenements, double secondes)
{
    std::stable_sort (evenements.begin(), evenements.end(),
                      [] (const Evenement& a, const Evenement& b) { return a.temps < b.temps; });
    const auto debut = juce::Time::getMillisecondCounterHiRes();
    const auto depuis = [&] { return (juce::Time::getMillisecondCounterHiRes() - debut) / 1000.0; };
    int resultat = 0;
    for (const auto& e : evenements)
    {
        if (e.temps > depuis())
            attendre ((int) ((e.temps - depuis()) * 1000.0));
        const bool ok = executer (e);
        std::cout << " a " << juce::String (depuis(), 1) << " s" << (ok ? "" : " echoue") << std::endl;
        resultat = ok ? resultat : 1;
    }
    if (secondes > depuis())
        attendre ((int) ((secondes - depuis()) * 1000.0));
    return resultat;
}
} // namespace

int montrerEditeur (const juce::File& bundle, double secondes, std::vector<Evenement> evenements)
{
    constexpr double frequence = 48000.0;
    constexpr int bloc = 512;

    Hote hote (bundle);
    auto instance = hote.charge() ? hote.creerInstance (frequence, bloc) : nullptr;
    if (instance == nullptr)
    {
        std::cerr << "orvane_hote: " << hote.erreur() << std::endl;
        return 1;
    }

    juce::AudioProcessor::BusesLayout bus;
    bus.inputBuses.add (juce::AudioChannelSet::stereo());
    bus.outputBuses.add (juce::AudioChannelSet::stereo());
    instance->setBusesLayout (bus);
    instance->setRateAndBufferSizeDetails (frequence, bloc);
    instance->prepareToPlay (frequence, bloc);

    auto editeur = ouvrirFenetre (*instance);
    if (editeur == nullptr)
    {
        std::cerr << "orvane_hote: pas d'editeur" << std::endl;
        return 1;
    }
    std::cout << "editeur " << editeur->getWidth() << "x" << editeur->getHeight() << std::endl;

    int resultat = 0;
    {
        LectureTempsReel audio (*instance, frequence, bloc);
        resultat = jouerEvenements (std::move (evenements), secondes);
    }
    fermerFenetre (*instance, editeur);
    instance->releaseResources();
    return resultat;
}

int mesurerOuverture (const juce::File& bundle, double attente)
{
#if JUCE_WINDOWS
    juce::ignoreUnused (bundle, attente);
    std::cerr << "orvane_hote: ouverture is measured on Linux" << std::endl;
    return 1;
#else
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
    {
        std::cerr << "orvane_hote: no display" << std::endl;
        return 1;
    }

    // The host's own windowing made first, as a DAW's is long before it
    // opens a plug-in: only the plug-in's part is timed.
    juce::Desktop::getInstance();

    auto debut = juce::Time::getMillisecondCounterHiRes();
    Hote hote (bundle);
    auto instance = hote.charge() ? hote.creerInstance() : nullptr;
    if (instance == nullptr)
    {
        XCloseDisplay (d);
        std::cerr << "orvane_hote: " << hote.erreur() << std::endl;
        return 1;
    }
    std::cout << "creation " << juce::String (juce::Time::getMillisecondCounterHiRes() - debut, 1) << std::endl;

    attendre ((int) (attente * 1000.0));
    const auto avant = echantillons (d, 1000, 716);

    debut = juce::Time::getMillisecondCounterHiRes();
    auto editeur = ouvrirFenetre (*instance);
    if (editeur == nullptr)
    {
        XCloseDisplay (d);
        std::cerr << "orvane_hote: pas d'editeur" << std::endl;
        return 1;
    }

    bool montree = false;
    while (! montree && juce::Time::getMillisecondCounterHiRes() - debut < attenteMaxMs)
    {
        attendre (1);
        const auto maintenant = echantillons (d, editeur->getWidth(), editeur->getHeight());
        size_t changes = 0;
        for (size_t i = 0; i < juce::jmin (avant.size(), maintenant.size()); ++i)
            changes += maintenant[i] != avant[i] ? 1u : 0u;
        montree = changes * 4 >= avant.size() * 3;
    }
    const auto ouverture = juce::Time::getMillisecondCounterHiRes() - debut;
    XCloseDisplay (d);
    std::cout << "fenetre " << (montree ? juce::String (ouverture, 1) : juce::String ("echoue")) << std::endl;

    fermerFenetre (*instance, editeur);
    return montree ? 0 : 1;
#endif
}
} // namespace hote
