#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/charset.h"

namespace kestro {

// A line reduced to its letters and digits, upper-cased, accents folded: two lines are
// the same line when their keys are equal. These four read the text as CP437, by its
// table (KeyTable437).
std::string KeyOf(std::string_view text);
// KeyOf(text) == key, without building the key: stops at the first difference.
bool KeyEquals(std::string_view text, std::string_view key);
// KeyOf(a) == KeyOf(b), and a hash of KeyOf(text), neither building a key.
bool SameKey(std::string_view a, std::string_view b);
uint64_t KeyHash(std::string_view text);

// The same for a text in any set: CP437 by its table, the others by their letters
// (see AppendKeyChar), each key as UTF-8. Which sets key by a table of one byte each is
// the same-line module's (OneByteKeys): those build no key to compare or hash.
std::string KeyOf(std::string_view text, Charset set);
bool KeyEquals(std::string_view text, std::string_view key, Charset set);
bool SameKey(std::string_view a, std::string_view b, Charset set);
// Two lines each in its own set: they are the same line when their letters are.
bool SameKey(std::string_view a, Charset setA, std::string_view b, Charset setB);
uint64_t KeyHash(std::string_view text, Charset set);
// KeyHash in the set the text is read in (sets.Of(text)), which `set` is given; a text of
// ASCII alone is not walked to find it.
uint64_t KeyHash(std::string_view text, LineSets sets, Charset& set);

}  // namespace kestro
