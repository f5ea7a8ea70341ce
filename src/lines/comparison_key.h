#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestro {

// A line reduced to its letters and digits, upper-cased, accents folded: two lines are
// the same line when their keys are equal. Replaces the text in place.
void ComparisonKey(std::string& text);
std::string KeyOf(std::string_view text);
// KeyOf(text) == key, without building the key: stops at the first difference.
bool KeyEquals(std::string_view text, std::string_view key);
// KeyOf(a) == KeyOf(b), and a hash of KeyOf(text), neither building a key.
bool SameKey(std::string_view a, std::string_view b);
uint64_t KeyHash(std::string_view text);

}  // namespace kestro
