/*
 * Drives ReverbeProcessor through prepareToPlay and processBlock to check its identity, bus
 * layouts, latency and tail, how it feeds MoteurReverbe, and the measurements it publishes. Those
 * are a ring of tailleHistorique entries, one per 10 ms step (input and reverb levels in dB and
 * the step's largest ducking), running sums, a sample count, a peak, the time of the last signal
 * and the host tempo. Prepare sets a mono or stereo layout, prepares at 44.1 kHz and stops the
 * measurement thread so a test reads exactly what the blocks wrote; jouer then feeds a source in
 * host-sized blocks. TeteFixe plays the host's play head with an optional tempo, and bruit makes
 * seeded noise so a processor run and a direct engine run can see the same input.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "plugin/ReverbeProcessor.h"

namespace
{
constexpr double frequence = 44100.0;

// The position carries a tempo only when bpm is set, so a test can switch the host tempo on, off,
// or to an out-of-range value between blocks.
struct TeteFixe : juce::AudioPlayHead
{
    std::optional<double> bpm;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
};

// Uniform noise in [−niveau, niveau) on each sample; the same graine gives the same samples, so a
// test can rebuild an input exactly.
juce::AudioBuffer<float> bruit (int canaux, int n, float niveau, int graine = 7)
{
    juce::Random r (graine);
    juce::AudioBuffer<float> b (canaux, n);
    for (int c = 0; c < canaux; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, niveau * (r.nextFloat() * 2 - 1));
    return b;
}

// A processor prepared at 44.1 kHz with the given channel layout.
struct Prepare
{
    ReverbeProcessor p;
    juce::MidiBuffer midi;

    // Input and output get the same set, the matching mono or stereo pairs that DispositionsDeBus
    // shows being accepted.
    explicit Prepare (int canaux = 2, int bloc = 512)
    {
        const auto s = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (s);
        l.outputBuses.add (s);
        EXPECT_TRUE (p.setBusesLayout (l));
        p.prepareToPlay (frequence, bloc);
        // The measurement thread takes and resets the sums and the peak every
        // 300 ms; stopped here, they hold exactly what the blocks put in.
        p.filMesures->stopThread (2000);
    }

    // Runs n samples of `source` (silence when null) in host blocks of `bloc`.
    void jouer (int n, int bloc, const juce::AudioBuffer<float>* source = nullptr, bool contourne = false)
    {
        // The buffer takes the processor's main input channel count, so a source must have at
        // least that many channels.
        const auto canaux = p.getMainBusNumInputChannels();
        juce::AudioBuffer<float> b (canaux, bloc);
        for (int fait = 0; fait < n; fait += bloc)
        {
            const auto k = juce::jmin (bloc, n - fait);
            // Resizing within the allocated size keeps the last, shorter block from reallocating;
            // its contents are overwritten just below, so they need not be kept.
            b.setSize (canaux, k, false, false, true);
            for (int c = 0; c < canaux; ++c)
                if (source != nullptr)
                    b.copyFrom (c, 0, *source, c, fait, k);
                else
                    b.clear (c, 0, k);
            // contourne sends the blocks through the host's bypass path instead of the normal one.
            if (contourne)
                p.processBlockBypassed (b, midi);
            else
                p.processBlock (b, midi);
        }
    }
};
} // namespace

// Name, MIDI flags, editor, a single fixed program, and one input and one output bus, named Entree
// and Sortie, stereo by default.
TEST (Processeur, IdentiteEtProgrammes)
{
    ReverbeProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Orvane"));
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    // One program with a name; there is no other to select or rename.
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), juce::String::fromUTF8 ("Par défaut"));
    // Any index other than 0 gives an empty name, and renaming program 0 is ignored.
    for (const int autre : { -1, 1, 3 })
        EXPECT_TRUE (p.getProgramName (autre).isEmpty()) << autre;
    p.setCurrentProgram (0);
    p.changeProgramName (0, "Autre");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), juce::String::fromUTF8 ("Par défaut"));
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Entree");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Sortie");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabledByDefault());
}

// Only the same mono or stereo set on both sides is accepted; mismatched, disabled or 5.1 layouts
// are refused.
TEST (Processeur, DispositionsDeBus)
{
    using S = juce::AudioChannelSet;
    struct Cas
    {
        S entree, sortie;
        bool acceptee;
    };
    const Cas table[] = {
        { S::mono(), S::mono(), true },          { S::stereo(), S::stereo(), true },
        { S::mono(), S::stereo(), false },       { S::stereo(), S::mono(), false },
        { S::disabled(), S::stereo(), false },   { S::stereo(), S::disabled(), false },
        { S::disabled(), S::disabled(), false }, { S::create5point1(), S::create5point1(), false },
    };
    ReverbeProcessor p;
    for (const auto& c : table)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (c.entree);
        l.outputBuses.add (c.sortie);
        EXPECT_EQ (p.checkBusesLayoutSupported (l), c.acceptee)
            << c.entree.getDescription() << " > " << c.sortie.getDescription();
    }
}

TEST (Processeur, LatenceEtQueue)
{
    Prepare e;
    EXPECT_EQ (e.p.getLatencySamples(), 0);
    // At the defaults there is no latency and the tail is 2.18 s.
    EXPECT_NEAR (e.p.getTailLengthSeconds(), 2.18, 1e-6);

    // The longest settings stay within 30 s.
    for (auto* id : { "type", "duree", "predelai", "taille" })
        e.p.arbre.getParameter (id)->setValueNotifyingHost (1.0f);
    const auto queue = e.p.getTailLengthSeconds();
    EXPECT_GT (queue, 0.0);
    EXPECT_LE (queue, 30.0);
}

// The engine runs over a 3000-sample host block as 1024 + 1024 + 952.
TEST (Processeur, BlocLongEnTroncons)
{
    // The host block of 3000 exceeds the engine's 1024-sample slice; the expected output comes
    // from feeding the same noise to a fresh MoteurReverbe in slices with the processor's own
    // snapshot, and the two must agree sample for sample, so a change to the slicing or to the
    // state carried between slices shows here.
    Prepare e (2, 3000);
    const auto entree = bruit (2, 3000, 0.3f);
    auto b = entree;
    e.p.processBlock (b, e.midi);

    MoteurReverbe m;
    m.preparer (frequence, 3000, 2);
    auto attendu = entree;
    // traiter writes its per-sample input, reverb and ducking measures into these three buffers,
    // which must hold a whole slice; here they are only scratch.
    float tampons[3][1024];
    for (int debut : { 0, 1024, 2048 })
    {
        float* canaux[2] = { attendu.getWritePointer (0) + debut, attendu.getWritePointer (1) + debut };
        m.traiter (canaux, 2, juce::jmin (1024, 3000 - debut), e.p.lireReglages(), tampons[0], tampons[1], tampons[2]);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ (b.getSample (c, i), attendu.getSample (c, i)) << c << " " << i;

    EXPECT_EQ (e.p.nombreEchantillons.load(), 3000);
    // 3000 samples make 3000 / 441 = 6 full steps (2646 samples), with 354 left in the running
    // step.
    EXPECT_EQ (e.p.compteurHistorique.load(), 3000 / 441);
}

// The history entries and the measurement sums are folded from the engine's
// per-sample measures: mean power in dB per 441-sample step, the step's
// largest ducking, and plain sums over every sample; steps straddle blocks.
TEST (Processeur, HistoriquesEtSommesDesMesuresDuMoteur)
{
    // 6 × 441 + 123 = 2769 samples in blocks of 300: none of the step ends 441, 882, … 2646 falls
    // on a block edge, and 123 samples stay in an unfinished seventh step.
    constexpr int bloc = 300, total = 441 * 6 + 123;
    Prepare e (2, bloc);
    // Normalised 0.8 of the ducking range, so the step maxima checked below are not all zero.
    e.p.arbre.getParameter ("ducking")->setValueNotifyingHost (0.8f);
    // Taken after the change so the reference engine runs with the same settings as the processor.
    const auto r = e.p.lireReglages();
    const auto entree = bruit (2, total, 0.5f);
    e.jouer (total, bloc, &entree);

    MoteurReverbe m;
    m.preparer (frequence, bloc, 2);
    auto copie = entree;
    std::vector<float> es, ws, ds;
    float tampons[3][1024];
    for (int debut = 0; debut < total; debut += bloc)
    {
        const auto k = juce::jmin (bloc, total - debut);
        float* canaux[2] = { copie.getWritePointer (0) + debut, copie.getWritePointer (1) + debut };
        m.traiter (canaux, 2, k, r, tampons[0], tampons[1], tampons[2]);
        es.insert (es.end(), tampons[0], tampons[0] + k);
        ws.insert (ws.end(), tampons[1], tampons[1] + k);
        ds.insert (ds.end(), tampons[2], tampons[2] + k);
    }

    // Below 1e-12 (the reverb before its pre-delay has passed) reads -120.
    const auto niveau = [] (double s) { return s / 441 > 1e-12 ? (float) (10 * std::log10 (s / 441)) : -120.0f; };
    // Only six full steps fit in the 2769 samples.
    ASSERT_EQ (e.p.compteurHistorique.load(), 6);
    float plusGrandDucking = 0.0f;
    for (size_t pas = 0; pas < 6; ++pas)
    {
        double se = 0, sw = 0;
        float dmax = 0.0f;
        for (size_t i = pas * 441; i < (pas + 1) * 441; ++i)
        {
            se += es[i];
            sw += ws[i];
            dmax = std::max (dmax, ds[i]);
        }
        // A step whose measures sum to 4.41 has a mean of 0.01 and reads 10 × log10 (0.01) = −20
        // dB.
        EXPECT_FLOAT_EQ (e.p.historiqueEntree[pas].load(), niveau (se)) << pas;
        EXPECT_FLOAT_EQ (e.p.historiqueReverbe[pas].load(), niveau (sw)) << pas;
        // Ducking entries must match exactly, being a maximum rather than a sum.
        EXPECT_EQ (e.p.historiqueDucking[pas].load(), dmax) << pas;
        plusGrandDucking = std::max (plusGrandDucking, dmax);
    }
    EXPECT_GT (plusGrandDucking, 0.0f);

    const auto somme = [] (const std::vector<float>& v)
    {
        double s = 0;
        for (auto x : v)
            s += x;
        return s;
    };
    // Sums are compared with a relative tolerance of 1e-9; the ducking one adds an absolute 1e-12
    // so an all-zero sum still compares.
    EXPECT_NEAR (e.p.sommeEntree.load(), somme (es), 1e-9 * somme (es));
    EXPECT_NEAR (e.p.sommeReverbe.load(), somme (ws), 1e-9 * somme (ws));
    EXPECT_NEAR (e.p.sommeDucking.load(), somme (ds), 1e-9 * somme (ds) + 1e-12);
    EXPECT_EQ (e.p.nombreEchantillons.load(), total);
}

// One entry per 441 samples at 44.1 kHz, whatever the host block size.
TEST (Processeur, UnPasParDixMillisecondes)
{
    // Blocks smaller than, equal to, not dividing and larger than 441 must give the same count:
    // 441 × 7 + 440 = 3527 samples leave the eighth step one sample short, and one more completes
    // it.
    for (int bloc : { 1, 64, 441, 512, 3000 })
    {
        Prepare e (2, bloc);
        e.jouer (441 * 7 + 440, bloc);
        EXPECT_EQ (e.p.compteurHistorique.load(), 7) << bloc;
        e.jouer (1, bloc);
        EXPECT_EQ (e.p.compteurHistorique.load(), 8) << bloc;
    }

    // Re-prepared at 96 kHz the step is 960 samples, so 2880 samples make three entries.
    Prepare e96;
    e96.p.prepareToPlay (96000.0, 512);
    e96.jouer (960 * 3, 512);
    EXPECT_EQ (e96.p.compteurHistorique.load(), 3);
}

// A new prepareToPlay (the host re-activating, or changing rate or block
// size) keeps the histories, the measurement sums, the peak and the tempo,
// and starts the running 10 ms step afresh at the new rate.
TEST (Processeur, PreparerGardeHistoriquesSommesEtTempo)
{
    Prepare e (2, 500);
    TeteFixe tete;
    tete.bpm = 97.0;
    e.p.setPlayHead (&tete);
    const auto son = bruit (2, 441 * 3 + 300, 0.5f);
    e.jouer (son.getNumSamples(), 500, &son); // three entries and 300 samples of a fourth
    e.p.setPlayHead (nullptr);

    // Copies of every ring entry, the sums, the count and the peak, to compare after each
    // re-preparation.
    const auto compte = e.p.compteurHistorique.load();
    ASSERT_EQ (compte, 3);
    std::vector<float> entree, reverbe, ducking;
    for (size_t i = 0; i < (size_t) ReverbeProcessor::tailleHistorique; ++i)
    {
        entree.push_back (e.p.historiqueEntree[i]);
        reverbe.push_back (e.p.historiqueReverbe[i]);
        ducking.push_back (e.p.historiqueDucking[i]);
    }
    const double sommes[] = { e.p.sommeEntree, e.p.sommeReverbe, e.p.sommeDucking };
    const auto n = e.p.nombreEchantillons.load();
    const auto crete = e.p.crete.load();

    for (const double nouvelle : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (nouvelle);
        // Re-preparing at the same rate and at a new one must both leave these values as they
        // were.
        e.p.prepareToPlay (nouvelle, 256);
        EXPECT_EQ (e.p.compteurHistorique.load(), compte);
        for (size_t i = 0; i < entree.size(); ++i)
        {
            ASSERT_EQ (e.p.historiqueEntree[i].load(), entree[i]) << i;
            ASSERT_EQ (e.p.historiqueReverbe[i].load(), reverbe[i]) << i;
            ASSERT_EQ (e.p.historiqueDucking[i].load(), ducking[i]) << i;
        }
        EXPECT_EQ (e.p.sommeEntree.load(), sommes[0]);
        EXPECT_EQ (e.p.sommeReverbe.load(), sommes[1]);
        EXPECT_EQ (e.p.sommeDucking.load(), sommes[2]);
        EXPECT_EQ (e.p.nombreEchantillons.load(), n);
        EXPECT_EQ (e.p.crete.load(), crete);
        EXPECT_EQ (e.p.tempo.load(), 97.0);
    }

    // The 300 samples already counted are dropped: the next entry takes a
    // whole step at 48 kHz, and holds only the silence played since.
    const auto pas = 480;
    // At 48 kHz 479 samples leave the count at 3; the 480th completes the step, which is written
    // at index 3.
    e.jouer (pas - 1, 256);
    EXPECT_EQ (e.p.compteurHistorique.load(), compte);
    e.jouer (1, 256);
    ASSERT_EQ (e.p.compteurHistorique.load(), compte + 1);
    EXPECT_EQ (e.p.historiqueEntree[(size_t) compte].load(), -120.0f);
}

// A host that prepares with a sample rate of 0, a negative or non-finite one,
// or a block size of 0, still gets finite audio and a history step of at
// least one sample.
TEST (Processeur, FrequencesAberrantes)
{
    // pasAttendus of 2048 means one entry for each of the 2048 samples, a step of one sample for a
    // zero, negative, NaN or infinite rate; a block size of 0 at 44.1 kHz keeps the 441-sample
    // step, 2048 / 441 = 4 entries.
    const struct
    {
        double frequence;
        int bloc, pasAttendus;
    } table[] = {
        { 0.0, 512, 2048 },
        { -44100.0, 512, 2048 },
        { std::numeric_limits<double>::quiet_NaN(), 512, 2048 },
        { std::numeric_limits<double>::infinity(), 512, 2048 },
        { 44100.0, 0, 2048 / 441 },
    };
    for (const auto& c : table)
    {
        Prepare e (2, 512);
        // The odd values go through a second prepareToPlay, after Prepare's own at 44.1 kHz.
        e.p.prepareToPlay (c.frequence, c.bloc);
        auto entree = bruit (2, 2048, 0.3f);
        auto sortie = entree;
        e.p.processBlock (sortie, e.midi);
        EXPECT_EQ (e.p.compteurHistorique.load(), c.pasAttendus) << c.frequence;
        for (int canal = 0; canal < 2; ++canal)
            for (int i = 0; i < 2048; ++i)
                ASSERT_TRUE (std::isfinite (sortie.getSample (canal, i))) << c.frequence << " " << i;
        // The output must be non-silent as well as finite.
        EXPECT_GT (sortie.getMagnitude (0, 2048), 0.0f) << c.frequence;
    }
}

TEST (Processeur, SilenceDonneMoins120)
{
    // Mono in blocks of 64; the 5.0 in every entry shows what the run overwrites: four steps of
    // silence set indices 0 to 3 and leave index 4, and the peak and the last-signal time stay at
    // 0.
    Prepare e (1, 64);
    for (int i = 0; i < ReverbeProcessor::tailleHistorique; ++i)
    {
        e.p.historiqueEntree[(size_t) i] = 5.0f;
        e.p.historiqueReverbe[(size_t) i] = 5.0f;
        e.p.historiqueDucking[(size_t) i] = 5.0f;
    }
    e.jouer (441 * 4, 64);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (e.p.historiqueEntree[i].load(), -120.0f);
        EXPECT_EQ (e.p.historiqueReverbe[i].load(), -120.0f);
        EXPECT_EQ (e.p.historiqueDucking[i].load(), 0.0f);
    }
    EXPECT_EQ (e.p.historiqueEntree[4].load(), 5.0f);
    EXPECT_EQ (e.p.crete.load(), 0.0f);
    EXPECT_EQ (e.p.dernierSignalMs.load(), 0.0);
}

// A fresh processor's ring already reads silence: −120 dB levels, no ducking, and a count of 0.
TEST (Processeur, HistoriquesInitiaux)
{
    ReverbeProcessor p;
    for (size_t i = 0; i < (size_t) ReverbeProcessor::tailleHistorique; ++i)
    {
        ASSERT_EQ (p.historiqueEntree[i].load(), -120.0f);
        ASSERT_EQ (p.historiqueReverbe[i].load(), -120.0f);
        ASSERT_EQ (p.historiqueDucking[i].load(), 0.0f);
    }
    EXPECT_EQ (p.compteurHistorique.load(), 0);
}

// After INT_MAX the ring goes on at 1024: the step at INT_MAX lands at index
// 1023 and the next one at index 0.
TEST (Processeur, CompteurApresIntMax)
{
    // INT_MAX is 2³¹ − 1, so INT_MAX mod 1024 is 1023; going on at 1024 instead of overflowing
    // keeps the next index, 1024 mod 1024 = 0, in sequence.
    Prepare e;
    e.p.compteurHistorique = INT_MAX;
    e.p.historiqueEntree[1023] = 5.0f;
    e.p.historiqueEntree[0] = 5.0f;
    e.jouer (441, 441);
    EXPECT_EQ (e.p.compteurHistorique.load(), 1024);
    EXPECT_EQ (e.p.historiqueEntree[1023].load(), -120.0f);
    EXPECT_EQ (e.p.historiqueEntree[0].load(), 5.0f);
    e.jouer (441, 441);
    EXPECT_EQ (e.p.compteurHistorique.load(), 1025);
    EXPECT_EQ (e.p.historiqueEntree[0].load(), -120.0f);
}

// After 512 clean samples, a block with one NaN or infinite sample must leave the sums and the
// peak finite and no lower than before, and no ring entry may become non-finite.
TEST (Processeur, BlocNonFiniHorsDesSommes)
{
    Prepare e;
    auto propre = bruit (2, 512, 0.2f);
    e.jouer (512, 512, &propre);
    const auto avant = e.p.sommeEntree.load();
    const auto crete = e.p.crete.load();

    for (float mauvais : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto b = bruit (2, 512, 0.2f);
        b.setSample (0, 100, mauvais);
        e.p.processBlock (b, e.midi);
        EXPECT_TRUE (std::isfinite (e.p.sommeEntree.load()));
        EXPECT_TRUE (std::isfinite (e.p.sommeReverbe.load()));
        EXPECT_TRUE (std::isfinite (e.p.sommeDucking.load()));
        EXPECT_TRUE (std::isfinite (e.p.crete.load()));
        EXPECT_GE (e.p.sommeEntree.load(), avant);
        EXPECT_GE (e.p.crete.load(), crete);
    }
    for (size_t i = 0; i < (size_t) ReverbeProcessor::tailleHistorique; ++i)
        ASSERT_TRUE (std::isfinite (e.p.historiqueEntree[i].load()));
}

// −0.0005 gives a peak of 0.0005, its magnitude, but leaves dernierSignalMs at 0, so a sample that
// small does not count as signal; 0.5 does, and stamps a time no earlier than the counter read
// just before the call.
TEST (Processeur, CreteEtDernierSignal)
{
    Prepare e;
    auto b = bruit (2, 256, 0.0f);
    b.setSample (1, 10, -0.0005f);
    e.p.processBlock (b, e.midi);
    EXPECT_FLOAT_EQ (e.p.crete.load(), 0.0005f);
    EXPECT_EQ (e.p.dernierSignalMs.load(), 0.0);

    b.clear();
    b.setSample (0, 3, 0.5f);
    const auto avant = juce::Time::getMillisecondCounterHiRes();
    e.p.processBlock (b, e.midi);
    EXPECT_FLOAT_EQ (e.p.crete.load(), 0.5f);
    EXPECT_GE (e.p.dernierSignalMs.load(), avant);

    // The peak is kept as a maximum until taken.
    b.clear();
    b.setSample (0, 3, 0.1f);
    e.p.processBlock (b, e.midi);
    EXPECT_FLOAT_EQ (e.p.crete.load(), 0.5f);
}

// 1 and 1000 BPM are refused and keep the stored tempo, which starts at 0; 120 is taken; no tempo,
// or 0.5, keeps 120; 999.5 and 1.5 are taken.
TEST (Processeur, TempoDeLaTeteDeLecture)
{
    Prepare e;
    TeteFixe tete;
    e.p.setPlayHead (&tete);
    const struct
    {
        std::optional<double> bpm;
        double attendu;
    } table[] = { { 1.0, 0.0 },   { 1000.0, 0.0 },  { 120.0, 120.0 }, { std::nullopt, 120.0 },
                  { 0.5, 120.0 }, { 999.5, 999.5 }, { 1.5, 1.5 } };
    for (const auto& c : table)
    {
        tete.bpm = c.bpm;
        e.jouer (64, 64);
        EXPECT_EQ (e.p.tempo.load(), c.attendu) << (c.bpm ? *c.bpm : -1.0);
    }
    // Detached before tete goes out of scope, since the processor keeps the play head pointer.
    e.p.setPlayHead (nullptr);
}

TEST (Processeur, ContournementRendLeSec)
{
    for (int canaux : { 1, 2 })
    {
        Prepare e (canaux, 512);
        auto entree = bruit (canaux, 44100, 0.3f);
        e.jouer (44100, 512, &entree); // reverb running at 25 % mix
        const auto compte = e.p.compteurHistorique.load();
        // exchange takes the peak and resets it to 0, so the check below sees only what the
        // bypassed blocks add.
        const auto crete = e.p.crete.exchange (0.0f);

        // One second of bypass lets the engine's smoothing settle on mix 0.
        e.jouer (44100, 512, &entree, true);
        // Bypassed blocks still advance the history but add nothing to the peak.
        EXPECT_GT (e.p.compteurHistorique.load(), compte);
        EXPECT_EQ (e.p.crete.load(), 0.0f);
        EXPECT_GT (crete, 0.0f);

        auto b = bruit (canaux, 512, 0.3f, 99);
        const auto sec = b;
        e.p.processBlockBypassed (b, e.midi);
        for (int c = 0; c < canaux; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (b.getSample (c, i), sec.getSample (c, i), 1e-4) << canaux << " " << c << " " << i;
    }
}

TEST (Processeur, TamponVideOuTropEtroit)
{
    // An empty buffer, and a one-channel buffer given to a stereo processor, are both left alone:
    // no samples counted, no peak, and the narrow buffer's samples unchanged.
    Prepare e (2, 512);
    juce::AudioBuffer<float> vide (2, 0);
    e.p.processBlock (vide, e.midi);
    auto etroit = bruit (1, 512, 0.5f);
    const auto copie = etroit;
    e.p.processBlock (etroit, e.midi);
    EXPECT_EQ (e.p.nombreEchantillons.load(), 0);
    EXPECT_EQ (e.p.crete.load(), 0.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (etroit.getSample (0, i), copie.getSample (0, i));

    // Extra channels beyond the main input are cleared.
    Prepare mono (1, 256);
    auto large = bruit (2, 256, 0.5f);
    mono.p.processBlock (large, mono.midi);
    // The whole of channel 1 must be zero.
    EXPECT_EQ (large.getMagnitude (1, 0, 256), 0.0f);
}
