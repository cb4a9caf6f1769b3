#include <gtest/gtest.h>
#include "plugin/ReverbeProcessor.h"

TEST (Processeur, Nom)
{
    ReverbeProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Orvane"));
}
