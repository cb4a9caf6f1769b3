// The engine's exact output over many scenarios, pinned as one hash per
// scenario: a refactoring or a new vector loop that changes a single bit of
// the output or of the three measures fails here.
#include <gtest/gtest.h>

#include "tests/engine/SondeMoteur.h"

#include <cinttypes>
#include <cstdio>
#include <limits>

namespace
{
// FNV-1a over the bit patterns of floats.
struct Empreinte
{
    uint64_t h = 14695981039346656037ull;
    void ajouter (const float* v, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            uint32_t x;
            std::memcpy (&x, &v[i], 4);
            for (int o = 0; o < 4; ++o)
            {
                h ^= (x >> (8 * o)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    }
};

using Modifier = void (*) (int bloc, Reglages& r);

struct Scenario
{
    const char* nom;
    int canaux;
    double frequence;
    int type;
    int echantillons;
    std::vector<int> blocs; // block sizes, cycled
    Modifier modifier;      // settings before each block (may be null)
    double lissage;         // smoothing time, < 0 keeps the default
    bool mesures = true;    // the three measure arrays given
};

// Noise in bursts with quiet stretches and silences, so that the ducking,
// the envelope and the decay to zero all take part.
float entree (Bruit& b, int i, double frequence)
{
    const double t = i / frequence;
    const double phase = std::fmod (t, 0.4);
    const float a = phase < 0.12 ? 0.5f : (phase < 0.25 ? 0.02f : 0.0f);
    return b (a);
}

uint64_t empreinte (const Scenario& s)
{
    MoteurReverbe m;
    m.preparer (s.frequence, 512, s.canaux);
    if (s.lissage >= 0)
        m.definirLissage (s.lissage);
    Reglages r;
    r.type = s.type;

    const int n = s.echantillons;
    std::vector<float> g ((std::size_t) n), d ((std::size_t) n);
    Bruit bg { 7 }, bd { 99 };
    for (int i = 0; i < n; ++i)
    {
        g[(std::size_t) i] = entree (bg, i, s.frequence);
        d[(std::size_t) i] = entree (bd, i, s.frequence);
    }
    // Bad input: not finite, beyond the bound.
    g[(std::size_t) n / 3] = std::numeric_limits<float>::quiet_NaN();
    d[(std::size_t) n / 3 + 5] = std::numeric_limits<float>::infinity();
    g[(std::size_t) n / 2] = 20000.0f;
    std::vector<float> e ((std::size_t) n), w ((std::size_t) n), k ((std::size_t) n);

    int i = 0, bloc = 0;
    while (i < n)
    {
        const int taille = std::min (s.blocs[(std::size_t) bloc % s.blocs.size()], n - i);
        if (s.modifier != nullptr)
            s.modifier (bloc, r);
        float* canaux[2] = { g.data() + i, d.data() + i };
        if (s.mesures)
            m.traiter (canaux, s.canaux, taille, r, e.data() + i, w.data() + i, k.data() + i);
        else
            m.traiter (canaux, s.canaux, taille, r, nullptr, nullptr, nullptr);
        i += taille;
        ++bloc;
    }

    Empreinte h;
    h.ajouter (g.data(), n);
    if (s.canaux == 2)
        h.ajouter (d.data(), n);
    h.ajouter (e.data(), n);
    h.ajouter (w.data(), n);
    h.ajouter (k.data(), n);
    return h.h;
}

// Every setting moved, each on its own rhythm.
void toutBouge (int b, Reglages& r)
{
    const float tri = (float) std::abs ((b % 40) - 20) / 20.0f;
    r.duree = 0.2f + 9.8f * tri * tri;
    r.predelai = (b / 7) % 2 ? 180.0f : 3.0f;
    r.taille = 100 * (1 - tri);
    r.aigus = 1000 + 19000 * tri;
    r.graves = 20 + 980 * (1 - tri);
    r.largeur = (float) ((b * 13) % 101);
    r.ducking = (float) ((b * 29) % 101);
    r.mix = (float) ((b * 7) % 101);
    r.toutwet = (b / 11) % 3 == 2;
}

void typeChange (int b, Reglages& r)
{
    r.type = (b / 5) % 4;
    r.mix = 60;
}

void tailleChange (int b, Reglages& r)
{
    r.taille = (b / 4) % 2 ? 95.0f : 10.0f;
    r.duree = 4.0f;
}

void predelaiChange (int b, Reglages& r)
{
    r.predelai = (float) ((b * 37) % 500);
    r.toutwet = true;
}

// Type, size and pre-delay together, mid-crossfade.
void geometrieChange (int b, Reglages& r)
{
    r.type = (b / 3) % 4;
    r.taille = (float) ((b * 17) % 101);
    r.predelai = (float) ((b * 53) % 300);
    r.ducking = 80;
}

// Values out of range and not finite are bounded by the engine.
void horsBornes (int b, Reglages& r)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    r.type = (b % 3 == 0) ? 9 : -2;
    r.duree = (b % 2) ? nan : 50.0f;
    r.taille = (b % 2) ? -10.0f : nan;
    r.aigus = 1e9f;
    r.graves = -5;
    r.mix = (b % 4 == 0) ? nan : 150.0f;
}

const std::vector<int> impairs = { 1, 7, 31, 33, 100, 257, 13, 511, 3, 64 };
const std::vector<int> grands = { 512 };
const std::vector<int> unParUn = { 1 };

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> v;
    for (int canaux = 1; canaux <= 2; ++canaux)
        for (double f : { 44100.0, 96000.0 })
            for (int type = 0; type < 4; ++type)
                v.push_back ({ "fixe", canaux, f, type, (int) f / 2, impairs, nullptr, -1 });
    v.push_back ({ "toutBouge stereo 44.1", 2, 44100, 2, 44100, impairs, toutBouge, -1 });
    v.push_back ({ "toutBouge mono 96", 1, 96000, 0, 96000, impairs, toutBouge, -1 });
    v.push_back ({ "toutBouge stereo sans lissage", 2, 48000, 3, 48000, impairs, toutBouge, 0 });
    v.push_back ({ "toutBouge stereo lissage lent", 2, 48000, 1, 48000, grands, toutBouge, 0.2 });
    v.push_back ({ "type stereo 44.1", 2, 44100, 0, 44100, impairs, typeChange, -1 });
    v.push_back ({ "type mono 96", 1, 96000, 1, 96000, grands, typeChange, -1 });
    v.push_back ({ "taille stereo 96", 2, 96000, 2, 96000, impairs, tailleChange, -1 });
    v.push_back ({ "taille mono 44.1", 1, 44100, 3, 44100, impairs, tailleChange, -1 });
    v.push_back ({ "predelai stereo 44.1", 2, 44100, 1, 44100, impairs, predelaiChange, -1 });
    v.push_back ({ "predelai mono 96", 1, 96000, 2, 96000, grands, predelaiChange, -1 });
    v.push_back ({ "geometrie stereo 96", 2, 96000, 0, 96000, impairs, geometrieChange, -1 });
    v.push_back ({ "geometrie mono un par un", 1, 44100, 2, 20000, unParUn, geometrieChange, -1 });
    v.push_back ({ "hors bornes stereo", 2, 44100, 0, 44100, impairs, horsBornes, -1 });
    v.push_back ({ "toutBouge stereo sans mesures", 2, 48000, 2, 48000, impairs, toutBouge, -1, false });
    return v;
}

// Computed once from the engine as it stands; in the order of scenarios().
const uint64_t attendus[] = {
    0x73cad4b917d771c1ull, 0x15d6a4e0c0d48a5dull, 0xc8dcbfa09920bae1ull, 0x68f67a6422077b22ull, 0x185baaa42ad0ce8eull,
    0x6abd73504b3cc95bull, 0xdfaf542b9bb36e02ull, 0x328c802ee97d605full, 0xf15d6e9626ddaff7ull, 0x90b29f52f93c77ecull,
    0xb376afabe0c1f393ull, 0x79d9a6c9d4aa17ccull, 0x870c03dd922c18beull, 0xa81d609a5031d39eull, 0xbc1f7c05ade8e004ull,
    0xe40d955cacfb8719ull, 0x33a0a7280756620eull, 0x63a64a820e1cb9d1ull, 0xb2f32f13fe3f755full, 0x9536aca74d8f452bull,
    0xa5694d453c30420dull, 0x7ae8ec59f9338f46ull, 0x0512da90cac2290bull, 0x26147152d871018dull, 0xa943c726233491b3ull,
    0xfd884027802a7595ull, 0x4acaeb424a07eb56ull, 0x7ca239496888a245ull, 0x7c8603f78d161adeull, 0x892ab4e60907a93aull,
};
} // namespace

TEST (EmpreinteSortie, ChaqueScenarioDonneLesMemesBits)
{
    const auto liste = scenarios();
    ASSERT_EQ (liste.size(), sizeof attendus / sizeof attendus[0]);
    for (std::size_t i = 0; i < liste.size(); ++i)
    {
        const Scenario& s = liste[i];
        const uint64_t h = empreinte (s);
        char texte[32];
        std::snprintf (texte, sizeof texte, "0x%016" PRIx64 "ull", h);
        EXPECT_EQ (h, attendus[i]) << i << ": " << s.nom << ", " << s.canaux << " canal(aux), " << s.frequence
                                   << " Hz, type " << s.type << ": " << texte;
    }
}

TEST (EmpreinteSortie, LeMemeScenarioDeuxFoisDonneLesMemesBits)
{
    // The engine keeps nothing between instances: the hash is a property of
    // the scenario alone.
    const auto liste = scenarios();
    EXPECT_EQ (empreinte (liste[16]), empreinte (liste[16]));
}
