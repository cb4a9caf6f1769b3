#include <cstdlib>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Every test program runs with a message manager, as a host gives the plug-in.
struct EnvironnementJuce : ::testing::Environment
{
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

int main (int argc, char** argv)
{
#if ! JUCE_WINDOWS
    // Without DISPLAY, JUCE tries ":0.0": with tests in parallel that may be
    // another test's private Xvfb, which goes away mid-test. Stay headless.
    if (std::getenv ("DISPLAY") == nullptr)
        setenv ("DISPLAY", ":-1", 0);
#endif

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new EnvironnementJuce());
    return RUN_ALL_TESTS();
}
