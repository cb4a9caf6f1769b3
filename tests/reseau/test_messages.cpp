#include <gtest/gtest.h>
#include "reseau/Messages.h"

using namespace velmora::reseau;

TEST (Messages, Bienvenue)
{
    EXPECT_EQ (texteJson (creerObjet ({ { "type", "bienvenue" } })), juce::String ("{\"type\": \"bienvenue\"}"));
}
