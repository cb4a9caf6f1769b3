// The fingerprint and the render's powers summed in the order the algorithm
// gives: every squared sample added straight into its frame entry (channels
// adding into the same entries), and one dry and one wet sum per render block
// over all its channels. Rounding makes any other order differ in the last
// bits, and on sparse stereo hits the level residues of silent frames carry
// such differences into the peak prominences by several dB. The references
// below follow the steps one by one, with nothing shared with the code under
// test but the biquad design.

#include <gtest/gtest.h>
#include "autoreglage/Analyse.h"
#include "autoreglage/EmpreinteSon.h"
#include "engine/MoteurReverbe.h"
#include "tests/autoreglage/Signaux.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace velmora::autoreglage;

namespace
{
std::vector<double> niveauxReference (const std::vector<double>& e, int h, int c)
{
    std::vector<double> L (e.size());
    double s = 0.0;
    for (size_t k = 0; k < e.size(); ++k)
    {
        s += e[k];
        if (k >= 4)
            s -= e[k - 4];
        L[k] = 10.0 * std::log10 (std::max (0.0, s) / (4.0 * h * c) + 1e-20);
    }
    return L;
}

std::vector<double> maximumReference (const std::vector<double>& v)
{
    std::vector<double> M (v.size());
    for (size_t k = 0; k < v.size(); ++k)
    {
        M[k] = v[k];
        for (size_t q = k >= 99 ? k - 99 : 0; q < k; ++q)
            M[k] = std::max (M[k], v[q]);
    }
    return M;
}

EmpreinteSon empreinteReference (const juce::AudioBuffer<float>& audio, double fs)
{
    EmpreinteSon r;
    const int c = std::min (audio.getNumChannels(), 2);
    const int h = std::max (1, (int) std::lround (0.005 * fs));
    const int N = audio.getNumSamples() / h;
    if (N < 12 || c < 1)
        return r;

    const auto n = (size_t) N;
    std::vector<double> lows (n, 0.0), mids (n, 0.0), highs (n, 0.0), fulls (n, 0.0);
    double *low = lows.data(), *mid = mids.data(), *high = highs.data(), *full = fulls.data();
    for (int ch = 0; ch < c; ++ch)
    {
        FiltreBiquad f[8] = { concevoirFiltre (150, fs, false),  concevoirFiltre (150, fs, false),
                              concevoirFiltre (150, fs, true),   concevoirFiltre (150, fs, true),
                              concevoirFiltre (5000, fs, false), concevoirFiltre (5000, fs, false),
                              concevoirFiltre (5000, fs, true),  concevoirFiltre (5000, fs, true) };
        for (int j = 0; j < N; ++j)
            for (int i = j * h; i < j * h + h; ++i)
            {
                double x = audio.getSample (ch, i);
                if (! std::isfinite (x))
                    x = 0.0;
                const double yl = filtrer (f[1], filtrer (f[0], x));
                const double ym = filtrer (f[5], filtrer (f[4], filtrer (f[3], filtrer (f[2], x))));
                const double yh = filtrer (f[7], filtrer (f[6], x));
                low[j] += yl * yl;
                mid[j] += ym * ym;
                high[j] += yh * yh;
                full[j] += x * x;
            }
    }

    double Sg = 0, Sm = 0, Sa = 0;
    for (int j = 0; j < N; ++j)
    {
        Sg += low[j];
        Sm += mid[j];
        Sa += high[j];
    }
    const double E = Sg + Sm + Sa;
    if (E <= 1e-12)
        return r;

    const auto Ls = niveauxReference (fulls, h, c);
    const auto Ms = maximumReference (Ls);
    const double *L = Ls.data(), *M = Ms.data();
    const double H = *std::max_element (Ls.begin(), Ls.end());

    int m = 0, t = 0;
    for (int l = 4; l < N; ++l)
        if (M[l] >= H - 40)
        {
            ++m;
            t += L[l] > M[l] - 10 ? 1 : 0;
        }

    std::vector<double> prominences;
    for (int p = 10; p <= N - 11; ++p)
    {
        bool pic = L[p] >= H - 30;
        for (int q = p - 10; q < p; ++q)
            pic = pic && L[p] > L[q];
        for (int q = p + 1; q <= p + 10; ++q)
            pic = pic && L[p] >= L[q];
        if (pic)
            prominences.push_back (L[p] - std::min ({ L[p - 8], L[p - 7], L[p - 6], L[p - 5], L[p - 4] }));
    }
    std::sort (prominences.begin(), prominences.end());

    int last = -1000, count = 0;
    for (int o = 10; o < N; ++o)
        if (M[o] >= H - 40 && L[o] >= M[o] - 15 && o - last >= 20)
        {
            double u = L[o];
            for (int q = o - 10; q < o; ++q)
                u = std::min (u, L[q]);
            if (L[o] - u >= 6)
            {
                ++count;
                last = o;
            }
        }

    const auto Lgs = niveauxReference (lows, h, c);
    const auto Mgs = maximumReference (Lgs);
    const double *Lg = Lgs.data(), *Mg = Mgs.data();
    const double seuil = *std::max_element (Lgs.begin(), Lgs.end()) - 30;
    double total = 0, together = 0;
    for (int b = 0; b < N; ++b)
    {
        const double e = high[b] + mid[b];
        total += e;
        if (Lg[b] > seuil && Lg[b] > Mg[b] - 12)
            together += e;
    }

    r.grave = Sg / E;
    r.medium = Sm / E;
    r.aigu = Sa / E;
    r.tenue = m == 0 ? 1.0 : (double) t / m;
    r.attaque = prominences.empty() ? 0.0 : prominences[prominences.size() / 2];
    r.simultaneite = total > 0 ? together / total : 1.0;
    r.attaquesParSeconde = m == 0 ? 0.0 : count / (m * 0.005);
    return r;
}

// 45 frames of 221 samples at 44.1 kHz; independent noise on each channel in
// frames 2-3 and 30-31, digital silence elsewhere.
juce::AudioBuffer<float> deuxCoupsDeBruit()
{
    const int h = 221;
    juce::AudioBuffer<float> b (2, 45 * h);
    b.clear();
    // minstd_rand's own values (1 .. 2^31 - 2): the same with every library.
    std::minstd_rand gen (4);
    for (int canal = 0; canal < 2; ++canal)
        for (int trame : { 2, 3, 30, 31 })
            for (int i = trame * h; i < (trame + 1) * h; ++i)
                b.setSample (canal, i, (float) (0.5 * ((double) gen() / 1073741823.5 - 1.0)));
    return b;
}

juce::AudioBuffer<float> canauxDifferents (double fs)
{
    auto b = signaux::boucleBatterie (2, fs, 3.0);
    const auto voix = signaux::voixChantee (1, fs, 3.0);
    b.addFrom (1, 0, voix, 0, 0, b.getNumSamples(), 0.7f);
    return b;
}

void attendreMemesBits (const EmpreinteSon& a, const EmpreinteSon& b, const char* quoi)
{
    EXPECT_EQ (a.grave, b.grave) << quoi;
    EXPECT_EQ (a.medium, b.medium) << quoi;
    EXPECT_EQ (a.aigu, b.aigu) << quoi;
    EXPECT_EQ (a.tenue, b.tenue) << quoi;
    EXPECT_EQ (a.attaque, b.attaque) << quoi;
    EXPECT_EQ (a.simultaneite, b.simultaneite) << quoi;
    EXPECT_EQ (a.attaquesParSeconde, b.attaquesParSeconde) << quoi;
}

// Two passes in blocks of 4096 samples; in the second, one dry and one wet sum
// per block over every sample of its channels, each added to its total.
std::pair<double, double> puissancesReference (const juce::AudioBuffer<float>& audio, double fs, const Reglages& r)
{
    const int c = std::min (audio.getNumChannels(), 2);
    const int n = audio.getNumSamples();
    auto moteur = std::make_unique<MoteurReverbe>();
    moteur->preparer (fs, 0, c);
    juce::AudioBuffer<float> travail (c, 4096);
    const auto carre = [] (float v) { return std::isfinite (v) ? (double) v * (double) v : 0.0; };
    double dry = 0, wet = 0;
    for (int passe = 0; passe < 2; ++passe)
        for (int debut = 0; debut < n; debut += 4096)
        {
            const int k = std::min (4096, n - debut);
            double sx = 0, sy = 0;
            for (int ch = 0; ch < c; ++ch)
                for (int i = 0; i < k; ++i)
                {
                    travail.setSample (ch, i, audio.getSample (ch, debut + i));
                    sx += carre (audio.getSample (ch, debut + i));
                }
            float* canaux[2] = { travail.getWritePointer (0), c == 2 ? travail.getWritePointer (1) : nullptr };
            moteur->traiter (canaux, c, k, r, nullptr, nullptr, nullptr);
            for (int ch = 0; ch < c; ++ch)
                for (int i = 0; i < k; ++i)
                    sy += carre (travail.getSample (ch, i));
            if (passe == 1)
            {
                dry += sx;
                wet += sy;
            }
        }
    return { dry, wet };
}
} // namespace

TEST (OrdreDesSommes, EmpreinteAuBitPresDeLaReference)
{
    const auto coups = deuxCoupsDeBruit();
    const auto f = mesurerSon (coups, 44100);
    const auto attendu = empreinteReference (coups, 44100);
    attendreMemesBits (f, attendu, "deux coups de bruit");
    // The residues of the silent frames sit far below the hits: the peaks'
    // prominences read them, so a different order moves attaque by dB (here
    // adding each frame's squares in a local sum first gives 186.1 dB).
    EXPECT_NEAR (attendu.attaque, 160.055, 0.001);

    const double fs = 48000;
    struct Cas
    {
        const char* quoi;
        juce::AudioBuffer<float> audio;
        double fs;
    };
    const Cas cas[] = {
        { "batterie et voix", canauxDifferents (fs), fs },
        { "charleys", signaux::charleys (2, fs, 2.0), fs },
        { "voix mono", signaux::voixChantee (1, 44100, 2.0), 44100 },
        { "kick a 96 kHz", signaux::kick (2, 96000, 2.0), 96000 },
    };
    for (const auto& c : cas)
        attendreMemesBits (mesurerSon (c.audio, c.fs), empreinteReference (c.audio, c.fs), c.quoi);
}

TEST (OrdreDesSommes, PuissancesDuRenduUneSommeParBloc)
{
    const double fs = 48000;
    Reglages r;
    r.type = 2;
    r.duree = 2.6f;
    r.predelai = 25.0f;
    r.mix = 100.0f;
    r.toutwet = true;
    // Several blocks and a short last one; stereo with different channels, and mono.
    const juce::AudioBuffer<float> sources[] = { canauxDifferents (fs), signaux::voixChantee (1, fs, 1.5) };
    for (const auto& audio : sources)
    {
        const auto [sec, mouille] = puissancesRendu (audio, fs, r);
        const auto [dry, wet] = puissancesReference (audio, fs, r);
        EXPECT_EQ (sec, dry) << audio.getNumChannels();
        EXPECT_EQ (mouille, wet) << audio.getNumChannels();
        EXPECT_GT (sec, 0.0);
        EXPECT_GT (mouille, 0.0);
    }
}
