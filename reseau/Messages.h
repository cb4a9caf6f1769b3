#pragma once

#include <initializer_list>
#include <utility>

#include <juce_core/juce_core.h>

// The instance network's messages: JSON objects sent as one line of UTF-8
// text, each framed on the TCP stream by the magic number, the payload length
// (both 32-bit little-endian) and the payload.
namespace velmora::reseau
{
// "VELM" read as a big-endian number; on the stream the bytes 4D 4C 45 56.
inline constexpr juce::uint32 nombreMagique = 0x56454C4Du;

// A message object whose properties keep the order of the pairs (a key set
// twice keeps its first place and takes the last value).
juce::var creerObjet (std::initializer_list<std::pair<const char*, juce::var>> paires);

// The JSON text of a value on one line: ", " between elements, ": " after
// keys, strings in plain UTF-8 apart from the quote, the backslash and the
// control characters, doubles with at most 15 decimal places and null when
// not finite.
juce::String texteJson (const juce::var& valeur);

// The payload of a message: its JSON text as UTF-8 bytes, no terminating zero.
juce::MemoryBlock versBloc (const juce::var& message);

// The keys of the system's messages as identifiers made once. Making a
// juce::Identifier from text looks it up in JUCE's process-wide pool, under
// one lock that every instance in the process shares: a message's keys take
// these instead (creerObjet and the reading below look them up by text).
struct Cles
{
    const juce::Identifier type { "type" }, id { "id" }, plugin { "plugin" }, role { "role" }, version { "version" },
        piste { "piste" }, logiciel { "logiciel" }, parametres { "parametres" }, parametre { "parametre" },
        valeur { "valeur" }, brut { "brut" }, nom { "nom" }, texte { "texte" }, pas { "pas" }, entree { "entree" },
        sec { "sec" }, reverbe { "reverbe" }, ducking { "ducking" }, tempo { "tempo" };
};

const Cles& cles();

// A JSON text read as juce::JSON::parse reads it: the same grammar (strings
// in double or single quotes, JUCE's escapes, its number reading), the same
// values, kinds and key order, the same texts refused (a void value), and
// nothing read after the outer object or array. The levels are kept on a
// stack of its own, not one call each, so no nesting can exhaust a thread's
// stack; a text nesting deeper than profondeurMax is refused all the same (a
// value that deep would still be freed and written by recursion). Also
// refused: a minus sign that only blanks follow, after which JUCE's parser
// reads past the end of the text. profondeurLue, when given, receives the
// depth read: -1 for a refused text, profondeurMax + 1 for one too deep.
juce::var lireJson (const juce::String& texte, int* profondeurLue = nullptr);

// A received payload parsed as JSON, as JUCE reads it: the text ends at the
// first zero byte, and a sequence that is not well-formed UTF-8 (cut short by
// the end of the block included) reads as U+FFFD; then lireJson. Anything that
// is not a JSON object or array, or nests deeper than profondeurMax, gives a
// void value, whose "type" reads as the empty text.
juce::var lireMessage (const juce::MemoryBlock& bloc);

// Deeper payloads are refused: the value's destruction and the writer recurse
// once per level. The limit keeps writing and freeing the
// deepest payload within pileLectureMax of stack, a small part of the
// smallest stack a thread has (1 MiB on Windows).
inline constexpr int profondeurMax = 256; // about 160 bytes of stack per level
inline constexpr size_t pileLectureMax = 64 * 1024;
} // namespace velmora::reseau
