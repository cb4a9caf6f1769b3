// The editor's process-wide warm-up: started by the first processor, it
// decodes the texture, builds the window's background and JUCE's font list
// off the message thread (and asks the message thread for juce::Desktop
// afterwards), so that the first window of the process builds none of them. Each case runs in a
// process of its own under CTest (a fresh warm-up); run together in one
// process they still hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "editor/Prechauffage.h"
#include "editor/ReverbeEditor.h"
#include "plugin/ReverbeProcessor.h"
#include "tests/commun/Attente.h"

namespace
{
using velmora::editeur::toutEstPret;

// Runs the message loop until the warm-up has finished, 60 s at most (a
// loaded machine).
bool attendrePret()
{
    return essais::attendreQue ([] { return toutEstPret(); }, 60000);
}

bool memesPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace

// With the processor made a moment before, the first window takes the
// background the warm-up built (it decodes nothing), and that background has
// the pixels the message thread would have drawn.
TEST (Prechauffage, LaPremiereFenetreTrouveToutPret)
{
    ReverbeProcessor processeur;
    ASSERT_TRUE (attendrePret());

    ReverbeEditor e (processeur);
    e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (e.fondEnCache->imageFond.getWidth(), ReverbeEditor::largeurFenetre);
    EXPECT_TRUE (e.fondEnCache->textureDecodee.isNull()); // this window built nothing

    const auto cartes = ReverbeEditor::cartesDuFond (ReverbeEditor::largeurFenetre);
    EXPECT_EQ (e.fondEnCache->imageFond,
               velmora::editeur::fond (ReverbeEditor::largeurFenetre, ReverbeEditor::hauteurFenetre, 1.0f, cartes));
    const auto ici = ReverbeEditor::construireFond (velmora::editeur::texture(), ReverbeEditor::largeurFenetre,
                                                    ReverbeEditor::hauteurFenetre, 1.0f, cartes);
    EXPECT_TRUE (memesPixels (e.fondEnCache->imageFond, ici));
}

// The font list is made while the message thread does nothing: a host's
// call that waits for the message thread (the VST3 wrapper takes its lock
// right after making the processor) never waits for the scan.
TEST (Prechauffage, PolicesSansLeFilDesMessages)
{
    ReverbeProcessor processeur;
    const auto fin = juce::Time::getMillisecondCounter() + 60000; // a loaded machine
    while (! velmora::editeur::policesPretes() && juce::Time::getMillisecondCounter() < fin)
        juce::Thread::sleep (5);
    EXPECT_TRUE (velmora::editeur::policesPretes());
}

// The background's pixels do not depend on what the memory it is drawn in
// held before: built again in memory just freed, it is the same.
TEST (Prechauffage, FondToujoursLeMeme)
{
    const auto cartes = ReverbeEditor::cartesDuFond (ReverbeEditor::largeurFenetre);
    const auto construire = [&]
    {
        return ReverbeEditor::construireFond (velmora::editeur::texture(), ReverbeEditor::largeurFenetre,
                                              ReverbeEditor::hauteurFenetre, 1.0f, cartes);
    };
    const auto premier = construire();
    for (int i = 0; i < 3; ++i)
    {
        // Memory of the window's size, filled and freed, for the next build to reuse.
        juce::Image (juce::Image::RGB, ReverbeEditor::largeurFenetre, ReverbeEditor::hauteurFenetre, false)
            .clear ({ 0, 0, ReverbeEditor::largeurFenetre, ReverbeEditor::hauteurFenetre }, juce::Colours::white);
        EXPECT_TRUE (memesPixels (construire(), premier)) << i;
    }
}

// Instances destroyed before the warm-up starts and while it runs: none
// waits longer than the pieces being made, nothing crashes, and what a
// stopped warm-up left undone is made by the next one.
TEST (Prechauffage, InstancesDetruitesPendantLeTravail)
{
    double pire = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        auto p = std::make_unique<ReverbeProcessor>();
        juce::Thread::sleep (i % 2 == 0 ? i * 4 : 100 + i * 15); // it starts 100 ms after the processor
        const auto debut = juce::Time::getMillisecondCounterHiRes();
        p.reset();
        pire = juce::jmax (pire, juce::Time::getMillisecondCounterHiRes() - debut);
    }
    EXPECT_LT (pire, 5000.0 * essais::lenteur); // the pieces under way at most, on a loaded machine

    ReverbeProcessor processeur;
    ASSERT_TRUE (attendrePret());
    ReverbeEditor e (processeur);
    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), ReverbeEditor::largeurFenetre);
}

// A window opened right after its processor is made waits for what the
// warm-up has not finished (or makes it), and shows the same window.
TEST (Prechauffage, FenetreOuverteAussitot)
{
    ReverbeProcessor processeur;
    ReverbeEditor e (processeur);
    const auto aussitot = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    ASSERT_TRUE (attendrePret());
    EXPECT_TRUE (
        memesPixels (aussitot, ReverbeEditor (processeur).createComponentSnapshot (e.getLocalBounds(), true, 1.0f)));
}
