/*
 * Loads a plug-in bundle and makes instances of its first type, and gives offline tools around an
 * instance. These tools apply a named setting, print parameters and bus properties, read and write
 * the component state, render a buffer block by block followed by the plug-in's tail, measure a
 * level in dB, and read or write WAV files. A failed step leaves its message in texteErreur or in
 * the caller's erreur string and never throws. The playhead given to rendre is advanced by it, so
 * the plug-in sees sample positions that match the audio.
 */
#include "tools/hote/Hote.h"

#include <cmath>

#include "plugin/Parametres.h"
#include "tools/hote/Usine.h"

namespace hote
{
Hote::Hote (const juce::File& bundle)
{
    // A missing bundle returns here with only the error text set, so no types are searched.
    if (! bundle.exists())
    {
        texteErreur = "bundle introuvable : " + bundle.getFullPathName();
        return;
    }

#if JUCE_WINDOWS
    // JUCE 7 loads a Windows module by the path it is given: the DLL inside
    // a bundle folder, not the folder.
    const auto module = bundle.isDirectory() ? bibliothequeDuBundle (bundle) : bundle;
#else
    const auto& module = bundle;
#endif
    format.findAllTypesForFile (types, module.getFullPathName());
    // When the file holds several plug-in types, only the first one is used.
    if (types.isEmpty())
        texteErreur = "aucun plug-in dans " + bundle.getFullPathName();
    else
        description = types.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> Hote::creerInstance (double frequence, int bloc)
{
    if (description == nullptr)
        return {};

    // A failure message is written into texteErreur, so erreur() reports why the instance is null.
    auto instance = format.createInstanceFromDescription (*description, frequence, bloc, texteErreur);
    return instance;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TeteLecture::getPosition() const
{
    // The playhead always reports playing, and reports a tempo only when one was set; its sample
    // position is the one rendre advances after each block.
    PositionInfo info;
    if (tempo)
        info.setBpm (*tempo);
    info.setTimeInSamples (position);
    info.setIsPlaying (true);
    return info;
}

bool appliquerReglage (juce::AudioPluginInstance& instance, const juce::String& affectation, juce::String& erreur)
{
    // "gain = 3" gives id "gain" and text "3". Without '=', the whole string is the id and the
    // text is empty.
    const auto id = affectation.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto texte = affectation.fromFirstOccurrenceOf ("=", false, false).trim();

    // The position in idsParametres is taken as the instance's parameter index. The loop does not
    // break, so on a duplicate id the last match wins; the index must also be below the instance's
    // parameter count.
    int index = -1;
    for (size_t i = 0; i < idsParametres.size(); ++i)
        if (id == idsParametres[i])
            index = (int) i;

    const auto& parametres = instance.getParameters();
    if (index < 0 || index >= parametres.size())
    {
        erreur = "parametre inconnu : " + id;
        return false;
    }

    // The plug-in turns a text it does not know into the range's start (a
    // choice's first entry, a float's minimum): refuse it here instead, so
    // that a mistyped setting never passes for an applied one.
    auto* p = parametres[index];
    const auto valeur = p->getValueForText (texte);
    // A discrete value must survive the round trip from text to value and back, ignoring case. A
    // continuous one must look numeric: "-3.5" passes, but "3 dB" fails on the space and the
    // letters.
    const bool connu = p->isDiscrete()
        ? p->getText (valeur, 100).equalsIgnoreCase (texte)
        : texte.isNotEmpty() && texte.containsOnly ("0123456789.-+eE") && std::isfinite (texte.getDoubleValue());
    if (! connu)
    {
        erreur = "valeur inconnue pour " + id + " : " + texte;
        return false;
    }
    // valeur is the normalised value that getValueForText produced.
    p->setValue (valeur);
    return true;
}

void imprimerParametres (juce::AudioPluginInstance& instance, std::ostream& sortie)
{
    const auto& parametres = instance.getParameters();
    sortie << "parametres " << parametres.size() << "\n";
    for (int i = 0; i < parametres.size(); ++i)
    {
        auto* p = parametres[i];
        sortie << "parametre " << i << " \"" << p->getName (100) << "\" defaut=\""
               << p->getText (p->getDefaultValue(), 100) << "\" texte=\"" << p->getCurrentValueAsText() << "\" label=\""
               << p->getLabel() << "\" pas=" << p->getNumSteps() << "\n";
    }
}

namespace
{
juce::String texteDisposition (const juce::AudioChannelSet& s)
{
    return s.isDisabled() ? juce::String ("aucun") : s.getDescription();
}
} // namespace

void imprimerProprietes (juce::AudioPluginInstance& instance, std::ostream& sortie)
{
    // Input buses are printed first, then output buses, each with its default layout and whether
    // it is on by default.
    for (const bool entree : { true, false })
        for (int i = 0; i < instance.getBusCount (entree); ++i)
            if (auto* bus = instance.getBus (entree, i))
                sortie << "bus " << (entree ? "entree" : "sortie") << " " << i << " \"" << bus->getName()
                       << "\" defaut=\"" << texteDisposition (bus->getDefaultLayout())
                       << "\" actif=" << (bus->isEnabledByDefault() ? "oui" : "non") << "\n";

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    // Each pair is one input bus and one output bus. These layouts are only checked here, not
    // applied to the instance.
    const std::pair<juce::AudioChannelSet, juce::AudioChannelSet> essais[] = {
        { mono, mono }, { stereo, stereo }, { mono, stereo }, { stereo, mono }
    };
    for (const auto& [e, s] : essais)
    {
        juce::AudioProcessor::BusesLayout disposition;
        disposition.inputBuses.add (e);
        disposition.outputBuses.add (s);
        sortie << "disposition " << (e == mono ? "mono" : "stereo") << ">" << (s == mono ? "mono" : "stereo") << " "
               << (instance.checkBusesLayoutSupported (disposition) ? "acceptee" : "refusee") << "\n";
    }

    sortie << "latence " << instance.getLatencySamples() << "\n";
    sortie << "queue " << juce::String (instance.getTailLengthSeconds(), 4) << "\n";
    sortie << "midi entree=" << (instance.acceptsMidi() ? "oui" : "non")
           << " sortie=" << (instance.producesMidi() ? "oui" : "non") << "\n";
    sortie << "editeur " << (instance.hasEditor() ? "oui" : "non") << "\n";
}

// JUCE's host keeps the component state base64-encoded inside its own XML.
juce::MemoryBlock lireEtat (juce::AudioPluginInstance& instance)
{
    // The host's block is XML, and the plug-in's own state is the base64 text of its IComponent
    // child. The result is an empty block when the XML cannot be read or the child is absent.
    juce::MemoryBlock blocHote;
    instance.getStateInformation (blocHote);

    juce::MemoryBlock etat;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (blocHote.getData(), (int) blocHote.getSize()))
        if (auto* composant = xml->getChildByName ("IComponent"))
            etat.fromBase64Encoding (composant->getAllSubText());
    return etat;
}

void ecrireEtat (juce::AudioPluginInstance& instance, const juce::MemoryBlock& etat)
{
    // This is the mirror of lireEtat, so a block it read can be written back unchanged.
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (etat.toBase64Encoding());

    juce::MemoryBlock blocHote;
    juce::AudioProcessor::copyXmlToBinary (xml, blocHote);
    instance.setStateInformation (blocHote.getData(), (int) blocHote.getSize());
}

Rendu rendre (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& entree, double frequence, int bloc,
              TeteLecture& tete)
{
    const auto canaux = entree.getNumChannels();
    // One input channel gives mono; any other count gives stereo. The two arrays in sortieCanaux
    // match lireWav's limit of one or two channels.
    const auto disposition = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout bus;
    bus.inputBuses.add (disposition);
    bus.outputBuses.add (disposition);
    instance.setBusesLayout (bus);

    instance.setPlayHead (&tete);
    instance.setRateAndBufferSizeDetails (frequence, bloc);
    instance.prepareToPlay (frequence, bloc);

    Rendu rendu;
    rendu.echantillonsEntree = entree.getNumSamples();

    juce::AudioBuffer<float> tampon (canaux, bloc);
    juce::MidiBuffer midi;
    juce::Array<float> sortieCanaux[2];

    // Copies n samples of source from debut into tampon, or silence when source is null. It then
    // processes them, moves the playhead on by n and appends the output channel by channel.
    auto traiter = [&] (const juce::AudioBuffer<float>* source, int debut, int n)
    {
        // Resizing with avoidReallocating keeps the memory when the last block is shorter: 1000
        // input samples at bloc 512 give blocks of 512 and then 488.
        tampon.setSize (canaux, n, false, false, true);
        for (int c = 0; c < canaux; ++c)
        {
            if (source != nullptr)
                tampon.copyFrom (c, 0, *source, c, debut, n);
            else
                tampon.clear (c, 0, n);
        }
        instance.processBlock (tampon, midi);
        tete.position += n;
        for (int c = 0; c < canaux; ++c)
            sortieCanaux[c].addArray (tampon.getReadPointer (c), n);
    };

    for (int debut = 0; debut < entree.getNumSamples(); debut += bloc)
        traiter (&entree, debut, juce::jmin (bloc, entree.getNumSamples() - debut));

    // The tail is read once the settings have reached the plug-in with the audio.
    rendu.queueSecondes = instance.getTailLengthSeconds();
    // The tail is rounded up to whole samples. A 0.5 s tail at 48000 Hz gives 24000 samples,
    // played as 46 silent blocks of 512 and then one of 448.
    const auto queue = (int) std::ceil (rendu.queueSecondes * frequence);
    for (int fait = 0; fait < queue; fait += bloc)
        traiter (nullptr, 0, juce::jmin (bloc, queue - fait));

    instance.releaseResources();
    instance.setPlayHead (nullptr);

    // The output's length is the input's length plus the tail's length in samples.
    rendu.sortie.setSize (canaux, sortieCanaux[0].size());
    for (int c = 0; c < canaux; ++c)
        rendu.sortie.copyFrom (c, 0, sortieCanaux[c].getRawDataPointer(), sortieCanaux[c].size());
    return rendu;
}

double niveauDb (const juce::AudioBuffer<float>& audio, int debut, int fin)
{
    // The range is clamped to the buffer, so an out-of-range or reversed range reads nothing.
    debut = juce::jlimit (0, audio.getNumSamples(), debut);
    fin = juce::jlimit (debut, audio.getNumSamples(), fin);
    double somme = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = debut; i < fin; ++i)
            somme += (double) audio.getSample (c, i) * audio.getSample (c, i);
    const auto n = (double) (fin - debut) * audio.getNumChannels();
    // This is the mean square over every channel in the range, in dB. A constant 0.5 gives
    // 10·log10(0.25) ≈ -6.02, and an empty or silent range gives -200.
    return n > 0 && somme > 0 ? 10.0 * std::log10 (somme / n) : -200.0;
}

bool lireWav (const juce::File& fichier, juce::AudioBuffer<float>& audio, double& frequence, juce::String& erreur)
{
    juce::WavAudioFormat wav;
    // The WAV reader reads from the stream it is given without checking it:
    // a missing or unreadable file must not reach it.
    auto flux = fichier.createInputStream();
    // The reader is given ownership of the stream, hence release(); when no reader is made, flux
    // has already been released.
    std::unique_ptr<juce::AudioFormatReader> lecteur (flux != nullptr ? wav.createReaderFor (flux.release(), true)
                                                                      : nullptr);
    // Files with more than two channels are refused along with unreadable ones.
    if (lecteur == nullptr || lecteur->numChannels < 1 || lecteur->numChannels > 2)
    {
        erreur = "fichier WAV mono ou stereo illisible : " + fichier.getFullPathName();
        return false;
    }
    audio.setSize ((int) lecteur->numChannels, (int) lecteur->lengthInSamples);
    lecteur->read (&audio, 0, (int) lecteur->lengthInSamples, 0, true, true);
    frequence = lecteur->sampleRate;
    return true;
}

bool ecrireWav (const juce::File& fichier, const juce::AudioBuffer<float>& audio, double frequence,
                juce::String& erreur, int bits)
{
    // The old file is deleted first, because JUCE's file output stream writes after a file's
    // existing content.
    fichier.deleteFile();
    auto flux = fichier.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> ecrivain;
    if (flux != nullptr)
        ecrivain.reset (
            wav.createWriterFor (flux.get(), frequence, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    if (ecrivain == nullptr)
    {
        erreur = "impossible d'ecrire " + fichier.getFullPathName();
        return false;
    }
    // Ownership passes only once the writer exists; on failure flux still owns the stream and
    // deletes it.
    flux.release(); // the writer owns it now
    return ecrivain->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace hote
