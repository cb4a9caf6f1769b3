#include "autoreglage/EmpreinteSon.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora::autoreglage
{
FiltreBiquad concevoirFiltre (double frequence, double fs, bool passeHaut)
{
    const double f = std::min (frequence, 0.45 * fs);
    const double w = 2.0 * juce::MathConstants<double>::pi * f / fs;
    const double alpha = std::sin (w) / std::sqrt (2.0);
    const double a0 = 1.0 + alpha;
    const double cw = std::cos (w);

    FiltreBiquad r;
    if (passeHaut)
    {
        r.b0 = r.b2 = (1.0 + cw) / 2.0 / a0;
        r.b1 = -(1.0 + cw) / a0;
    }
    else
    {
        r.b0 = r.b2 = (1.0 - cw) / 2.0 / a0;
        r.b1 = (1.0 - cw) / a0;
    }
    r.a1 = -2.0 * cw / a0;
    r.a2 = (1.0 - alpha) / a0;
    r.z1 = r.z2 = 0.0;
    return r;
}

double filtrer (FiltreBiquad& f, double x)
{
    const double y = f.b0 * x + f.z1;
    f.z1 = f.b1 * x - f.a1 * y + f.z2;
    f.z2 = f.b2 * x - f.a2 * y;
    return y;
}

std::vector<double> niveauxDb (const std::vector<double>& e, int h, int c)
{
    std::vector<double> niveaux (e.size());
    double s = 0.0;
    const double diviseur = 4.0 * h * c;
    for (size_t k = 0; k < e.size(); ++k)
    {
        s += e[k];
        if (k >= 4)
            s -= e[k - 4];
        niveaux[k] = 10.0 * std::log10 (std::max (0.0, s) / diviseur + 1e-20);
    }
    return niveaux;
}

std::vector<double> maximumGlissant (const std::vector<double>& v)
{
    std::vector<double> sortie (v.size());
    for (size_t k = 0; k < v.size(); ++k)
    {
        const size_t debut = k >= 99 ? k - 99 : 0;
        sortie[k] = *std::max_element (v.begin() + (std::ptrdiff_t) debut, v.begin() + (std::ptrdiff_t) k + 1);
    }
    return sortie;
}

double mediane (std::vector<double> valeurs)
{
    if (valeurs.empty())
        return 0.0;
    std::sort (valeurs.begin(), valeurs.end());
    return valeurs[valeurs.size() / 2];
}

std::vector<double> prominencesPics (const std::vector<double>& niveaux, double H)
{
    std::vector<double> prominences;
    const double* L = niveaux.data();
    const int n = (int) niveaux.size();
    for (int p = 10; p <= n - 11; ++p)
    {
        if (L[p] < H - 30.0)
            continue;
        bool pic = true;
        for (int q = p - 10; q < p && pic; ++q)
            pic = L[p] > L[q];
        for (int q = p + 1; q <= p + 10 && pic; ++q)
            pic = L[p] >= L[q];
        if (! pic)
            continue;
        // The rise over the 20 to 40 ms before the peak.
        double creux = L[p - 8];
        for (int q = p - 7; q <= p - 4; ++q)
            creux = std::min (creux, L[q]);
        prominences.push_back (L[p] - creux);
    }
    return prominences;
}

namespace
{
// A frame is active when its running maximum reaches within plageActiveDb
// of the top level, and held when it is within tenueDb of that maximum.
constexpr double plageActiveDb = 40.0;
constexpr double tenueDb = 10.0;

// An onset: an active frame within attaqueSousMaxDb of its running maximum
// that rose monteeAttaqueDb over the fenetreAttaque frames before it, at least
// ecartAttaques frames (100 ms) after the previous onset.
constexpr double attaqueSousMaxDb = 15.0;
constexpr double monteeAttaqueDb = 6.0;
constexpr int fenetreAttaque = 10;
constexpr int ecartAttaques = 20;

// The low band counts as present within plageGravesDb of its loudest frame
// and within tenueGravesDb of its running maximum.
constexpr double plageGravesDb = 30.0;
constexpr double tenueGravesDb = 12.0;

// Energy per frame of one band, and the three bands with the full signal.
struct EnergiesTrames
{
    std::vector<double> bas, milieu, haut, plein;
};

EnergiesTrames energiesTrames (const juce::AudioBuffer<float>& audio, double fs, int c, int h, int N)
{
    const auto trames = (size_t) N;
    EnergiesTrames t { std::vector<double> (trames, 0.0), std::vector<double> (trames, 0.0),
                       std::vector<double> (trames, 0.0), std::vector<double> (trames, 0.0) };
    double* bas = t.bas.data();
    double* milieu = t.milieu.data();
    double* haut = t.haut.data();
    double* plein = t.plein.data();

    for (int canal = 0; canal < c; ++canal)
    {
        FiltreBiquad bas1 = concevoirFiltre (150.0, fs, false), bas2 = bas1;
        FiltreBiquad milieu1 = concevoirFiltre (150.0, fs, true), milieu2 = milieu1;
        FiltreBiquad milieu3 = concevoirFiltre (5000.0, fs, false), milieu4 = milieu3;
        FiltreBiquad haut1 = concevoirFiltre (5000.0, fs, true), haut2 = haut1;

        // Each square goes straight into its frame's entry, on top of what the
        // previous channel left there: summing a frame apart first rounds
        // differently, and the level residues of silent frames, which the
        // peak prominences read, would follow.
        const float* donnees = audio.getReadPointer (canal);
        for (int j = 0; j < N; ++j)
        {
            for (int i = j * h; i < j * h + h; ++i)
            {
                double x = (double) donnees[i];
                if (! std::isfinite (x))
                    x = 0.0;
                const double yb = filtrer (bas2, filtrer (bas1, x));
                const double ym = filtrer (milieu4, filtrer (milieu3, filtrer (milieu2, filtrer (milieu1, x))));
                const double yh = filtrer (haut2, filtrer (haut1, x));
                bas[j] += yb * yb;
                milieu[j] += ym * ym;
                haut[j] += yh * yh;
                plein[j] += x * x;
            }
        }
    }
    return t;
}

// The active frames (from the fourth on, once the level has a full window)
// and how many of them are held.
std::pair<int, int> tramesActivesEtTenues (const double* L, const double* M, double H, int N)
{
    int actives = 0, tenues = 0;
    for (int l = 4; l < N; ++l)
    {
        if (M[l] >= H - plageActiveDb)
        {
            ++actives;
            if (L[l] > M[l] - tenueDb)
                ++tenues;
        }
    }
    return { actives, tenues };
}

int compterAttaques (const double* L, const double* M, double H, int N)
{
    int derniere = -1000, attaques = 0;
    for (int o = fenetreAttaque; o < N; ++o)
    {
        if (M[o] >= H - plageActiveDb && L[o] >= M[o] - attaqueSousMaxDb && o - derniere >= ecartAttaques)
        {
            double u = L[o];
            for (int q = o - fenetreAttaque; q < o; ++q)
                u = std::min (u, L[q]);
            if (L[o] - u >= monteeAttaqueDb)
            {
                ++attaques;
                derniere = o;
            }
        }
    }
    return attaques;
}

// Share of the mid and high energy that plays while the low band is present.
double simultaneite (const EnergiesTrames& t, int h, int c, int N)
{
    const auto listeLg = niveauxDb (t.bas, h, c);
    const auto listeMg = maximumGlissant (listeLg);
    const double* Lg = listeLg.data();
    const double* Mg = listeMg.data();
    const double seuil = *std::max_element (listeLg.begin(), listeLg.end()) - plageGravesDb;
    double total = 0.0, ensemble = 0.0;
    for (int b = 0; b < N; ++b)
    {
        const double e = t.haut[(size_t) b] + t.milieu[(size_t) b];
        total += e;
        if (Lg[b] > seuil && Lg[b] > Mg[b] - tenueGravesDb)
            ensemble += e;
    }
    return total > 0.0 ? ensemble / total : 1.0;
}
} // namespace

EmpreinteSon mesurerSon (const juce::AudioBuffer<float>& audio, double fs)
{
    const EmpreinteSon parDefaut;
    const int c = std::min (audio.getNumChannels(), 2);
    const int h = std::max (1, (int) std::lround (0.005 * fs));
    const int N = audio.getNumSamples() / h;
    if (N < 12 || c < 1)
        return parDefaut;

    const auto trames = energiesTrames (audio, fs, c, h, N);

    double Sg = 0.0, Sm = 0.0, Sa = 0.0;
    for (int j = 0; j < N; ++j)
    {
        Sg += trames.bas[(size_t) j];
        Sm += trames.milieu[(size_t) j];
        Sa += trames.haut[(size_t) j];
    }
    const double E = Sg + Sm + Sa;
    if (E <= 1e-12)
        return parDefaut;

    const auto listeL = niveauxDb (trames.plein, h, c);
    const auto listeM = maximumGlissant (listeL);
    const double H = *std::max_element (listeL.begin(), listeL.end());
    const auto [actives, tenues] = tramesActivesEtTenues (listeL.data(), listeM.data(), H, N);
    const int attaques = compterAttaques (listeL.data(), listeM.data(), H, N);

    EmpreinteSon r;
    r.grave = Sg / E;
    r.medium = Sm / E;
    r.aigu = Sa / E;
    r.tenue = actives == 0 ? 1.0 : (double) tenues / actives;
    r.attaque = mediane (prominencesPics (listeL, H));
    r.simultaneite = simultaneite (trames, h, c, N);
    // The nominal 5 ms frame, whatever the rounded frame length.
    r.attaquesParSeconde = actives == 0 ? 0.0 : attaques / (actives * 0.005);
    return r;
}
} // namespace velmora::autoreglage
