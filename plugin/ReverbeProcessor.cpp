#include "plugin/ReverbeProcessor.h"
#include "editor/Prechauffage.h"
#include "editor/ReverbeEditor.h"
#include "plugin/CablageReseau.h"
#include "plugin/LancerAnalyse.h"
#include "plugin/TexteEtat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>

namespace
{
// Adds x to an atomic double; another thread may exchange it with zero at
// any moment, so a plain load-add-store could lose that reset.
void ajouter (std::atomic<double>& somme, double x) noexcept
{
    auto ancien = somme.load (std::memory_order_relaxed);
    while (! somme.compare_exchange_weak (ancien, ancien + x, std::memory_order_relaxed))
    {
    }
}

void elever (std::atomic<float>& maximum, float x) noexcept
{
    auto ancien = maximum.load (std::memory_order_relaxed);
    while (x > ancien && ! maximum.compare_exchange_weak (ancien, x, std::memory_order_relaxed))
    {
    }
}

// Mean power of a 10 ms step in dB, -120 for silence or a broken sum.
float niveau (double somme, int pas) noexcept
{
    if (std::isfinite (somme))
    {
        const double m = somme / pas;
        if (m > 1e-12)
            return (float) (10.0 * std::log10 (m));
    }
    return -120.0f;
}

// Nearest multiple of `pas`, halves away from zero, in single precision.
float arrondir (float valeur, float pas) noexcept { return std::round (valeur / pas) * pas; }

// The block is no larger than a state is, and its XML text, as
// getXmlFromBinary would hand it to the parser, is one that the parser can
// read safely.
bool blocSur (const void* data, int taille)
{
    if (data == nullptr || taille <= 8 || taille > tailleEtatMax
        || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return false;
    const auto longueur = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    return longueur > 0
        && texteEtatSur (static_cast<const char*> (data) + 8, (std::size_t) juce::jmin (taille - 8, longueur));
}

// A parameter tree has no text nodes: text and CDATA in a restored element
// are dropped before it becomes a tree (the block's nesting is bounded).
void retirerTextes (juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* enfant : element.getChildIterator())
        retirerTextes (*enfant);
}

// The text is a plain finite number, and nothing else.
bool estNombreFini (const juce::String& texte, double& valeur)
{
    const auto utf8 = texte.trim().toStdString();
    const auto* debut = utf8.data();
    const auto* fin = debut + utf8.size();
    const auto [ptr, erreur] = std::from_chars (debut, fin, valeur);
    return erreur == std::errc() && ptr == fin && std::isfinite (valeur);
}

// The order in which the parameter tree files its parameters (by id), and so
// the order of a fresh instance's saved state.
const std::array<const char*, 11>& ordreEtat()
{
    static const auto ordre = []
    {
        auto ids = idsParametres;
        std::sort (ids.begin(), ids.end(), [] (const char* a, const char* b) { return std::strcmp (a, b) < 0; });
        return ids;
    }();
    return ordre;
}

// The values a restored tree gives the parameters, in a state of the
// processor's own kind: one PARAM per parameter, in the order of a fresh
// save, with only its id and the value the parameter will hold. As when such
// a tree was installed as it came: every child filed under a parameter's id
// counts, the last one winning; a parameter without a child, or whose child
// has no value, takes its default. A value that is not a finite number (the
// tree would hand "nan" or text to its parameter as NaN or 0) keeps the
// parameter's current value. Each value is the one the parameter takes,
// limited to its range and snapped to its step, so that the tree, and every
// save made from it, says what the parameters hold.
juce::ValueTree etatRestaure (juce::AudioProcessorValueTreeState& arbre, const juce::ValueTree& restaure)
{
    const auto defaut = [] (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getDefaultValue()); };
    std::map<juce::String, float> valeurs;
    for (const auto* id : idsParametres)
        valeurs[id] = defaut (*arbre.getParameter (id));

    for (const auto& enfant : restaure)
    {
        const auto id = enfant.getProperty ("id").toString();
        const auto* parametre = arbre.getParameter (id);
        if (parametre == nullptr)
            continue;
        double valeur = 0.0;
        if (! enfant.hasProperty ("value"))
            valeurs[id] = defaut (*parametre);
        else if (estNombreFini (enfant.getProperty ("value").toString(), valeur))
            valeurs[id] = parametre->convertFrom0to1 (parametre->convertTo0to1 ((float) valeur));
        else
            valeurs[id] = parametre->convertFrom0to1 (parametre->getValue());
    }

    juce::ValueTree etat (ReverbeProcessor::typeEtat);
    for (const auto* id : ordreEtat())
        etat.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", valeurs[id] } }), nullptr);
    return etat;
}
} // namespace

ReverbeProcessor::ReverbeProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Entree", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Sortie", juce::AudioChannelSet::stereo(), true)),
      arbre (*this, nullptr, typeEtat, creerParametres())
{
    for (const auto* id : idsParametres)
        valeursBrutes.push_back (arbre.getRawParameterValue (id));

    for (auto& e : historiqueEntree)
        e.store (-120.0f);
    for (auto& e : historiqueReverbe)
        e.store (-120.0f);
    for (auto& e : historiqueDucking)
        e.store (0.0f);

    prechauffage = velmora::editeur::Prechauffage::lancer();
    filMesures = std::make_unique<FilMesures> (*this);
    filMesures->startThread (juce::Thread::Priority::low);
    brancherReseau (membre, arbre);

    reglageAuto.analyse = [this] (const juce::AudioBuffer<float>& audio, double frequence)
    { return lancerAnalyse (*this, audio, frequence); };
}

ReverbeProcessor::~ReverbeProcessor()
{
    // Stopped first, before anything it reads goes; deleted with the members.
    filMesures->stopThread (2000);
}

int ReverbeProcessor::nombreCanaux() const { return juce::jlimit (1, 2, getMainBusNumInputChannels()); }

bool ReverbeProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto entree = layouts.getMainInputChannelSet();
    return entree == layouts.getMainOutputChannelSet() && ! entree.isDisabled()
        && (entree == juce::AudioChannelSet::mono() || entree == juce::AudioChannelSet::stereo());
}

//==============================================================================
Reglages ReverbeProcessor::lireReglages() const
{
    const auto brut = [this] (int i) { return valeursBrutes[(size_t) i]->load (std::memory_order_relaxed); };

    Reglages r;
    r.type = choixBorne (parType, juce::roundToInt (brut (parType)));
    r.duree = arrondir (brut (parDuree), (float) descriptionParametre (parDuree).pas);

    const auto s = choixBorne (parSynchro, juce::roundToInt (brut (parSynchro)));
    if (s >= 1)
    {
        const auto bpm = tempo.load (std::memory_order_relaxed);
        r.predelai = (float) dureeSynchro (s, bpm > 0.0 ? bpm : 120.0);
    }
    else
    {
        r.predelai = arrondir (brut (parPredelai), (float) descriptionParametre (parPredelai).pas);
    }

    r.taille = std::round (brut (parTaille));
    r.aigus = std::round (brut (parAigus));
    r.graves = std::round (brut (parGraves));
    r.largeur = std::round (brut (parLargeur));
    r.ducking = std::round (brut (parDucking));
    r.mix = std::round (brut (parMix));
    r.toutwet = brut (parToutwet) > 0.5f;
    return r;
}

//==============================================================================
void ReverbeProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto c = nombreCanaux();
    moteur.preparer (sampleRate, maximumExpectedSamplesPerBlock, c);
    setLatencySamples (0);
    pasHistorique = juce::jmax (1, juce::roundToInt (sampleRate * 0.01));
    compteurPas = 0;
    cumulEntree = cumulReverbe = 0.0;
    maxDucking = 0.0f;
    reglageAuto.preparer (sampleRate, c);
}

int ReverbeProcessor::debutBloc (juce::AudioBuffer<float>& buffer)
{
    const auto n = buffer.getNumSamples();
    const auto c = nombreCanaux();

    for (auto canal = c; canal < buffer.getNumChannels(); ++canal)
        buffer.clear (canal, 0, n);

    if (n <= 0 || buffer.getNumChannels() < c)
        return 0;

    reglageAuto.capturer (buffer);
    return c;
}

void ReverbeProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals sansDenormaux;

    const auto c = debutBloc (buffer);
    if (c == 0)
        return;

    const auto n = buffer.getNumSamples();
    float pic = 0.0f;
    for (auto canal = 0; canal < c; ++canal)
        pic = juce::jmax (pic, buffer.getMagnitude (canal, 0, n));

    if (pic > 0.001f)
        dernierSignalMs.store (juce::Time::getMillisecondCounterHiRes());

    elever (crete, std::isfinite (pic) ? pic : 0.0f);

    if (auto* tete = getPlayHead())
        if (const auto position = tete->getPosition())
            if (const auto bpm = position->getBpm())
                if (*bpm > 1.0 && *bpm < 1000.0)
                    tempo.store (*bpm);

    traiterBloc (buffer, c, lireReglages());
}

void ReverbeProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals sansDenormaux;

    const auto c = debutBloc (buffer);
    if (c == 0)
        return;

    // The engine keeps running with the dry signal only, so its tail and
    // smoothing stay live and the histories keep moving.
    auto r = lireReglages();
    r.mix = 0.0f;
    r.toutwet = false;
    traiterBloc (buffer, c, r);
}

void ReverbeProcessor::traiterBloc (juce::AudioBuffer<float>& buffer, int c, const Reglages& r)
{
    const auto n = buffer.getNumSamples();
    auto* gauche = buffer.getWritePointer (0);
    auto* droite = c >= 2 ? buffer.getWritePointer (1) : nullptr;

    double sE = 0.0, sR = 0.0, sD = 0.0;

    for (int debut = 0; debut < n; debut += tailleTroncon)
    {
        const auto k = juce::jmin (tailleTroncon, n - debut);
        float* canaux[2] = { gauche + debut, droite != nullptr ? droite + debut : nullptr };
        moteur.traiter (canaux, c, k, r, tamponEntree, tamponReverbe, tamponDucking);

        for (int j = 0; j < k; ++j)
        {
            const double e = tamponEntree[j];
            const double w = tamponReverbe[j];
            const float d = tamponDucking[j];

            ++compteurPas;
            sE += e;
            sR += w;
            sD += d;
            cumulEntree += e;
            cumulReverbe += w;
            if (d > maxDucking)
                maxDucking = d;

            if (compteurPas >= pasHistorique)
            {
                const auto compte = compteurHistorique.load (std::memory_order_relaxed);
                const auto i = (size_t) (compte & (tailleHistorique - 1));
                historiqueEntree[i].store (niveau (cumulEntree, pasHistorique), std::memory_order_relaxed);
                historiqueReverbe[i].store (niveau (cumulReverbe, pasHistorique), std::memory_order_relaxed);
                historiqueDucking[i].store (maxDucking, std::memory_order_relaxed);
                // After INT_MAX the ring continues at 1024: index 1023 then 0.
                compteurHistorique.store (compte == INT_MAX ? tailleHistorique : compte + 1, std::memory_order_release);
                compteurPas = 0;
                cumulEntree = cumulReverbe = 0.0;
                maxDucking = 0.0f;
            }
        }
    }

    if (std::isfinite (sE) && std::isfinite (sR) && std::isfinite (sD))
    {
        ajouter (sommeEntree, sE);
        ajouter (sommeReverbe, sR);
        ajouter (sommeDucking, sD);
        nombreEchantillons.fetch_add (n);
    }
}

double ReverbeProcessor::getTailLengthSeconds() const
{
    const auto t = dureeQueue (lireReglages());
    return t < 0.0 ? 0.0 : juce::jmin (t, 30.0);
}

//==============================================================================
const juce::String ReverbeProcessor::getProgramName (int index)
{
    return index == 0 ? juce::String::fromUTF8 ("Par défaut") : juce::String();
}

juce::AudioProcessorEditor* ReverbeProcessor::createEditor() { return new ReverbeEditor (*this); }

void ReverbeProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    if (const auto xml = arbre.copyState().createXml())
        copyXmlToBinary (*xml, destination);
}

void ReverbeProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! blocSur (data, sizeInBytes))
        return;

    // The root's tag is compared ignoring case (hasTagName would assert on a
    // case-only difference), and the tree keeps its own type, so that later
    // saves still write "ORVANE".
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (typeEtat))
        return;

    // Only the values reach the tree, as the parameters take them (a choice
    // at 3.5, a value off the step or out of range snapped or limited):
    // whatever else the block held, the next save is the state of the values
    // the instance holds.
    retirerTextes (*xml);
    arbre.replaceState (etatRestaure (arbre, juce::ValueTree::fromXml (*xml)));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new ReverbeProcessor(); }
