#include "plugin/ReverbeProcessor.h"

ReverbeProcessor::ReverbeProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Entree", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Sortie", juce::AudioChannelSet::stereo(), true))
{
}

ReverbeProcessor::~ReverbeProcessor() = default;

juce::AudioProcessorEditor* ReverbeProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ReverbeProcessor();
}
