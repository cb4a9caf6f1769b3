#pragma once

#include <cstddef>

// Screening of a saved state's XML text before juce::parseXML reads it.
//
// The parser expands entities defined in a DOCTYPE without any limit and
// recurses once per nesting level on the calling (host) thread, so a hostile
// or corrupt block could exhaust that thread's stack. The processor writes
// one-line UTF-8 XML two levels deep, with no DOCTYPE and no entity beyond
// the predefined ones and character references; a text that is not of that
// kind is not one of its states and is refused as a whole.

// Largest state block read, in bytes; a larger one is refused unread. The
// processor writes under 500 bytes: this leaves room for three orders of
// magnitude of growth in later versions, while the screening and the parse
// of a text this long, within the counts below, take tens of milliseconds.
inline constexpr int tailleEtatMax = 1 << 20;

// Deepest element nesting accepted. Restoring costs under 300 bytes of stack
// per level: 64 levels stay under 20 KiB, within any host thread's stack.
inline constexpr int profondeurEtatMax = 64;

// Most elements, and most attributes on one element, accepted. The processor
// writes 12 elements (the root and one PARAM per parameter), none with more
// than two attributes; these bounds leave room for later versions' states
// while keeping what the parser and juce::ValueTree build small (a tree
// searches its properties to set one, so 100,000 attributes on one element
// take seconds to restore).
inline constexpr int elementsEtatMax = 1024;
inline constexpr int attributsElementMax = 64;

// True when `texte` (the `longueur` bytes that juce::AudioProcessor::
// getXmlFromBinary hands to the parser; a zero byte ends it earlier) is safe
// to parse:
// - valid UTF-8, and an XML declaration, if any, of a UTF encoding;
// - no DOCTYPE or other "<!" declaration (comments and CDATA excepted);
// - every "&" starts "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" or a
//   decimal or hexadecimal character reference to a valid character;
// - tags of ASCII XML names and quoted attribute values, nested at most
//   profondeurEtatMax deep (open minus close tags; comments, CDATA,
//   processing instructions and attribute values are skipped), every
//   element closed, and every comment, CDATA section, processing
//   instruction, tag and value ended;
// - at most elementsEtatMax elements, each of at most attributsElementMax
//   attributes.
bool texteEtatSur (const char* texte, std::size_t longueur);
