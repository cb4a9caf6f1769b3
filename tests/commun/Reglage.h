#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace essais
{
// Sets the parameter with this id to a plain value as a host's automation
// does: the normalised value, with the host notified.
inline void regler (juce::AudioProcessor& processeur, const char* id, float valeurPlain)
{
    for (auto* p : processeur.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p); r != nullptr && r->paramID == id)
        {
            r->setValueNotifyingHost (r->convertTo0to1 (valeurPlain));
            return;
        }
    ADD_FAILURE() << "no parameter " << id;
}
} // namespace essais
