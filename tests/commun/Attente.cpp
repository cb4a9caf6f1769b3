/*
 * Polls a condition until it holds or a millisecond deadline passes, optionally dispatching
 * messages between checks.
 */
#include "tests/commun/Attente.h"

#include <juce_events/juce_events.h>

namespace essais
{
namespace
{
// The condition is checked before the deadline, so a condition already true returns true even when
// ms is 0. A 1 ms sleep happens only when no message was dispatched, so a busy queue is drained
// without delay.
bool attendre (const std::function<bool()>& condition, int ms, bool messages)
{
    const auto fin = juce::Time::getMillisecondCounterHiRes() + ms;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > fin)
            return false;

        if (! messages || ! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}
} // namespace

bool attendreQue (const std::function<bool()>& condition, int ms) { return attendre (condition, ms, true); }

bool attendreSansMessages (const std::function<bool()>& condition, int ms) { return attendre (condition, ms, false); }

// The condition never holds, so this always runs the full time; the false result is discarded.
void pomper (int ms)
{
    attendreQue ([] { return false; }, ms);
}
} // namespace essais
