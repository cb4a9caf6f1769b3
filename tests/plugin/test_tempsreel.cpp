// Counts heap allocations made on the audio path: this program replaces the
// global operator new (tests/commun/Allocations.cpp).
#include <gtest/gtest.h>

#include "plugin/ReverbeProcessor.h"
#include "tests/commun/Allocations.h"

using essais::allocations;
using essais::Surveillance;

namespace
{
struct TeteFixe : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (97.0);
        return info;
    }
};
} // namespace

TEST (TempsReel, CompteurFonctionne)
{
    allocations = 0;
    {
        Surveillance s;
        auto* v = new std::vector<int> (100);
        delete v;
    }
    EXPECT_GT (allocations.load(), 0);
}

// After prepareToPlay, neither processBlock nor processBlockBypassed touches
// the heap, whatever the block size, the layout or the settings.
TEST (TempsReel, AucuneAllocationDansLeBloc)
{
    for (int canaux : { 1, 2 })
        for (int bloc : { 1, 64, 512, 1024, 3000 })
        {
            SCOPED_TRACE (juce::String (canaux) + " canaux, blocs de " + juce::String (bloc));
            ReverbeProcessor p;
            const auto s = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            juce::AudioProcessor::BusesLayout l;
            l.inputBuses.add (s);
            l.outputBuses.add (s);
            ASSERT_TRUE (p.setBusesLayout (l));
            TeteFixe tete;
            p.setPlayHead (&tete);
            p.prepareToPlay (44100.0, bloc);

            juce::AudioBuffer<float> b (canaux, bloc);
            juce::MidiBuffer midi;
            juce::Random r (3);
            const int blocs = juce::jmax (4, 20000 / bloc);

            allocations = 0;
            for (int i = 0; i < blocs; ++i)
            {
                for (int c = 0; c < canaux; ++c)
                    for (int j = 0; j < bloc; ++j)
                        b.setSample (c, j, 0.3f * (r.nextFloat() * 2 - 1));

                // Settings move between blocks as host automation would.
                if (i == blocs / 3)
                {
                    p.arbre.getParameter ("type")->setValueNotifyingHost (1.0f);
                    p.arbre.getParameter ("taille")->setValueNotifyingHost (0.9f);
                    p.arbre.getParameter ("synchro")->setValueNotifyingHost (0.6f);
                    p.arbre.getParameter ("ducking")->setValueNotifyingHost (0.5f);
                }

                Surveillance surv;
                if (i % 5 == 4)
                    p.processBlockBypassed (b, midi);
                else
                    p.processBlock (b, midi);
            }
            EXPECT_EQ (allocations.load(), 0);
            p.setPlayHead (nullptr);
        }
}

// Through the built bundle as a DAW hosts it: the test host plays it from an
// audio thread of its own, through JUCE's VST3 wrapper, in every layout and
// at several rates and block sizes, while the message thread changes the
// settings and restores states, then does it all again with the editor open
// and an Auto run. The host counts every heap call the audio thread makes
// inside the process calls (operator new and the C functions alike) and
// every lock or wait. No block after the first touches the heap, the
// editor open or not. The only lock allowed is the one the wrapper takes
// around each block (the processor's callback lock), once a call, plus, in
// the blocks that deliver a host's parameter change, the two that JUCE's
// notification of a change takes (the parameter's listener lock, then the
// parameter state's own for its listeners); nothing of the plug-in's adds
// one, the editor's controls included, which read the parameters from the
// message thread.
namespace
{
struct Cas
{
    juce::String nom;
    juce::int64 blocs = 0, allocations = -1, liberations = -1, blocsReglage = -1;
    juce::int64 verrous = -1, verrousReglage = -1, reglages = -1;
};

juce::int64 champ (const juce::String& ligne, const char* cle)
{
    const auto mot = juce::String (" ") + cle + "=";
    return ligne.contains (mot) ? ligne.fromFirstOccurrenceOf (mot, false, false).getLargeIntValue() : -1;
}

// Runs the test host's "tempsreel" command; its output, or empty on failure.
juce::StringArray lancerHote (bool editeur, juce::String& sortie)
{
    juce::StringArray commande;
#if ! JUCE_WINDOWS // there the host, in this program's Wine session, opens it on this program's display
    if (editeur)
        commande.addArray ({ "sh", ORVANE_XVFB_PRIVE });
#endif
    commande.addArray ({ ORVANE_HOTE, "tempsreel", ORVANE_BUNDLE });
    if (editeur)
        commande.add ("--editeur");

    juce::ChildProcess hote;
    if (! hote.start (commande))
        return {};
    // Generous: an Auto run may wait for its analysis on a loaded machine.
    if (! hote.waitForProcessToFinish (300000))
    {
        hote.kill();
        return {};
    }
    sortie = hote.readAllProcessOutput();
    sortie << "code " << (int) hote.getExitCode();
    return juce::StringArray::fromLines (sortie);
}

std::vector<Cas> lireCas (const juce::StringArray& lignes)
{
    std::vector<Cas> cas;
    for (const auto& l : lignes)
        if (l.startsWith ("cas "))
        {
            Cas c;
            c.nom = l.fromFirstOccurrenceOf ("cas ", false, false).upToFirstOccurrenceOf (" blocs=", false, false);
            c.blocs = champ (l, "blocs");
            c.allocations = champ (l, "allocations");
            c.liberations = champ (l, "liberations");
            c.blocsReglage = champ (l, "blocs_reglage");
            c.verrous = champ (l, "verrous");
            c.verrousReglage = champ (l, "verrous_reglage");
            c.reglages = champ (l, "reglages");
            cas.push_back (c);
        }
    return cas;
}

void verifierHote (bool editeur)
{
    juce::String sortie;
    const auto lignes = lancerHote (editeur, sortie);
    ASSERT_FALSE (lignes.isEmpty()) << "l'hote n'a pas fini";
    if (lignes.contains ("comptage indisponible"))
    {
        GTEST_SKIP() << "cette construction ne compte pas (sanitizers)";
    }
    ASSERT_TRUE (lignes.contains ("code 0")) << sortie;

    const auto cas = lireCas (lignes);
    // 5 configurations of 4 phases each, plus the Auto run with the editor.
    ASSERT_EQ (cas.size(), editeur ? 21u : 20u) << sortie;
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        const auto autres = c.blocs - c.blocsReglage;
        EXPECT_GE (autres, 20);
        EXPECT_EQ (c.allocations, 0);
        EXPECT_EQ (c.liberations, 0);
        EXPECT_EQ (c.verrous, autres);
        // The settings phases deliver their changes; the others deliver none.
        if (c.nom.endsWith (" types") || c.nom.endsWith (" reglages"))
        {
            EXPECT_GT (c.blocsReglage, 0);
            EXPECT_GT (c.reglages, 0);
        }
        else
        {
            EXPECT_EQ (c.blocsReglage, 0);
        }
        // A change reaches the plug-in once, on the audio thread or on the
        // message thread, whichever comes first.
        EXPECT_GE (c.verrousReglage, c.blocsReglage);
        EXPECT_LE (c.verrousReglage, c.blocsReglage + 2 * c.reglages);
    }
    if (editeur)
    {
        EXPECT_TRUE (lignes.contains ("auto applique=oui")) << sortie;
    }
}
} // namespace

TEST (TempsReelHote, AucuneAllocationNiVerrouEditeurFerme) { verifierHote (false); }

TEST (TempsReelHote, AucuneAllocationNiVerrouEditeurOuvert) { verifierHote (true); }
