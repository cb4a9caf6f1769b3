// Counts heap allocations made on the audio path: this program replaces the
// global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "plugin/ReverbeProcessor.h"

namespace
{
thread_local bool surveiller = false;
std::atomic<int> allocations { 0 };

void* allouer (std::size_t taille)
{
    if (surveiller)
        allocations.fetch_add (1);
    if (auto* p = std::malloc (taille == 0 ? 1 : taille))
        return p;
    throw std::bad_alloc();
}

void* allouerAligne (std::size_t taille, std::align_val_t alignement)
{
    if (surveiller)
        allocations.fetch_add (1);
    const auto a = (std::size_t) alignement;
   #if JUCE_WINDOWS
    // Windows' C library has no aligned_alloc; its aligned blocks have their own free.
    if (auto* p = _aligned_malloc ((taille + a - 1) / a * a, a))
   #else
    if (auto* p = std::aligned_alloc (a, (taille + a - 1) / a * a))
   #endif
        return p;
    throw std::bad_alloc();
}

void libererAligne (void* p)
{
   #if JUCE_WINDOWS
    _aligned_free (p);
   #else
    std::free (p);
   #endif
}

struct Surveillance
{
    Surveillance() { surveiller = true; }
    ~Surveillance() { surveiller = false; }
};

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

void* operator new (std::size_t t) { return allouer (t); }
void* operator new[] (std::size_t t) { return allouer (t); }
void* operator new (std::size_t t, const std::nothrow_t&) noexcept
{
    try { return allouer (t); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t t, const std::nothrow_t&) noexcept
{
    try { return allouer (t); } catch (...) { return nullptr; }
}
void* operator new (std::size_t t, std::align_val_t a) { return allouerAligne (t, a); }
void* operator new[] (std::size_t t, std::align_val_t a) { return allouerAligne (t, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { libererAligne (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { libererAligne (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { libererAligne (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { libererAligne (p); }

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
