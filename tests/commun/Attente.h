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
// How many times longer the sanitizer builds take for the same work (their
// runtimes check every access): the time bounds of the tests scale by it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int lenteur = 3;
#else
constexpr int lenteur = 1;
#endif

// Runs the message thread (the test's main thread) until the condition
// holds or ms have passed; returns the condition.
bool attendreQue (const std::function<bool()>& condition, int ms = 5000);

// The same without running the message thread, as a host busy elsewhere would.
bool attendreSansMessages (const std::function<bool()>& condition, int ms = 5000);

// Runs the message thread for this long.
void pomper (int ms);
} // namespace essais
