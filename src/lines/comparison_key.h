#pragma once

#include <string>
#include <string_view>

#include "platform/charset.h"

namespace kestro {

// A line reduced to its letters and digits, upper-cased, accents folded: two lines are
// the same line when their keys are equal. Replaces the text in place.
void ComparisonKey(std::string& text);
std::string KeyOf(std::string_view text);
// KeyOf(text) == key, without building the key: stops at the first difference.
bool KeyEquals(std::string_view text, std::string_view key);

// The same for a text in any set: CP437 by the table above, the others by their letters
// (see AppendKeyChar), each key as UTF-8.
std::string KeyOf(std::string_view text, Charset set);
bool KeyEqualsIn(std::string_view text, std::string_view key, Charset set);
inline bool KeyEquals(std::string_view text, std::string_view key, Charset set) {
  return set == Charset::Cp437 ? KeyEquals(text, key) : KeyEqualsIn(text, key, set);
}

}  // namespace kestro
