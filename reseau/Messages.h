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

// A received payload parsed as JSON, as JUCE reads it: the text ends at the
// first zero byte, and a sequence that is not well-formed UTF-8 (cut short by
// the end of the block included) reads as U+FFFD. Anything that is not a JSON
// object or array, or nests deeper than profondeurMax, gives a void value,
// whose "type" reads as the empty text.
juce::var lireMessage (const juce::MemoryBlock& bloc);

// Deeper payloads are refused before parsing: JUCE's parser, the value's
// destruction and the writer recurse once per level. The limit keeps reading,
// writing and freeing the deepest payload within pileLectureMax of stack, a
// small part of the smallest stack a message thread has (1 MiB on Windows).
inline constexpr int profondeurMax = 256; // about 160 bytes of stack per level
inline constexpr size_t pileLectureMax = 64 * 1024;
} // namespace velmora::reseau
