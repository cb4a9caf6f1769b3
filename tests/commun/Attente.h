#pragma once

// Bounded waits of the test programs: each gives up when its time is up, so
// that a fault shows as a failed expectation rather than a hung program.

#include <functional>

namespace juce
{
// JUCE's own step of the message loop (what its plug-in message thread runs);
// plug-ins build without modal loops, so runDispatchLoopUntil is not there.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace essais
{
// Runs the message thread (the test's main thread) until the condition
// holds or ms have passed; returns the condition.
bool attendreQue (const std::function<bool()>& condition, int ms = 5000);

// The same without running the message thread, as a host busy elsewhere would.
bool attendreSansMessages (const std::function<bool()>& condition, int ms = 5000);

// Runs the message thread for this long.
void pomper (int ms);
} // namespace essais
