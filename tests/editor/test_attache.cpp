// The editor's parameter attachment: it runs nothing where the parameter
// changes, shows the value when polled and only when it moved, and sends the
// user's edits as JUCE's attachments do.
#include "Essai.h"

#include <thread>
#include <vector>

#include "editor/AttacheParametre.h"

TEST (AttacheParametre, ChangementDUnAutreFilMontreAuReleve)
{
    essai::Processeur proc;
    std::vector<float> vus;
    std::vector<std::thread::id> fils;
    AttacheParametre attache (proc.parametre ("duree"),
                              [&] (float v)
                              {
                                  vus.push_back (v);
                                  fils.push_back (std::this_thread::get_id());
                              });
    EXPECT_TRUE (vus.empty());
    attache.montrerValeur();
    ASSERT_EQ (vus.size(), 1u);
    EXPECT_FLOAT_EQ (vus[0], 1.8f);

    // As host automation: the change made on another thread runs nothing of
    // the attachment there and posts nothing to the message thread.
    std::thread ([&] { proc.regler ("duree", 4.0f); }).join();
    essais::pomper (50);
    EXPECT_EQ (vus.size(), 1u);

    attache.relire();
    ASSERT_EQ (vus.size(), 2u);
    EXPECT_FLOAT_EQ (vus[1], 4.0f);

    // Only a moved value is shown: not again at the next poll, nor after a
    // change undone between two polls.
    attache.relire();
    proc.regler ("duree", 6.0f);
    proc.regler ("duree", 4.0f);
    attache.relire();
    EXPECT_EQ (vus.size(), 2u);
    for (auto f : fils)
        EXPECT_EQ (f, std::this_thread::get_id());
}

TEST (AttacheParametre, ReglageEnUnGesteMontreAussitot)
{
    essai::Processeur proc;
    essai::Gestes gestes (proc.parametre ("synchro"));
    std::vector<float> vus;
    juce::StringArray journalAuRappel;
    AttacheParametre attache (proc.parametre ("synchro"),
                              [&] (float v)
                              {
                                  vus.push_back (v);
                                  journalAuRappel = gestes.journal;
                              });
    attache.montrerValeur();

    attache.reglerEnUnGeste (3.0f);
    const juce::StringArray geste { "begin", "set " + juce::String (3.0f, 3), "end" };
    EXPECT_EQ (gestes.journal, geste);
    ASSERT_EQ (vus.size(), 2u);
    EXPECT_EQ (vus[1], 3.0f);
    // Shown at once, inside the gesture, as JUCE's attachment shows it.
    EXPECT_EQ (journalAuRappel, (juce::StringArray { geste[0], geste[1] }));

    // The value the parameter holds already: no gesture, nothing shown.
    gestes.journal.clear();
    attache.reglerEnUnGeste (3.0f);
    attache.relire();
    EXPECT_TRUE (gestes.journal.isEmpty());
    EXPECT_EQ (vus.size(), 2u);
}

TEST (AttacheParametre, CurseurPrendLaPlageEtNeRenvoiePasCeQuIlMontre)
{
    essai::Processeur proc;
    auto& p = proc.parametre ("aigus");
    const auto plage = p.getNormalisableRange();
    juce::Slider curseur;
    AttacheParametre attache (p, curseur);

    // The parameter's range, skew, interval and texts; its current value.
    EXPECT_EQ (curseur.getMinimum(), (double) plage.start);
    EXPECT_EQ (curseur.getMaximum(), (double) plage.end);
    EXPECT_EQ (curseur.getInterval(), (double) plage.interval);
    EXPECT_EQ (curseur.getSkewFactor(), (double) plage.skew);
    for (float v : { 1000.0f, 2500.0f, 4472.0f, 20000.0f })
    {
        EXPECT_NEAR (curseur.valueToProportionOfLength (v), p.convertTo0to1 (v), 1e-6) << v;
        EXPECT_EQ (curseur.getTextFromValue (v), p.getText (p.convertTo0to1 (v), 0)) << v;
    }
    EXPECT_EQ (curseur.getValue(), 9000.0);

    // The host's value moves the slider at the poll; nothing goes back.
    essai::Gestes gestes (p);
    proc.regler ("aigus", 3000.0f);
    gestes.journal.clear();
    EXPECT_EQ (curseur.getValue(), 9000.0);
    attache.relire();
    EXPECT_EQ (curseur.getValue(), 3000.0);
    EXPECT_TRUE (gestes.journal.isEmpty());

    // The user's move sends the value (the drag around it makes the gesture).
    curseur.setValue (5000.0, juce::sendNotificationSync);
    EXPECT_EQ (gestes.journal, (juce::StringArray { "set " + juce::String (5000.0f, 3) }));
    EXPECT_FLOAT_EQ (proc.valeur ("aigus"), 5000.0f);
}
