#pragma once

#include <string>
#include <string_view>

namespace kestro {

// A line reduced to its letters and digits, upper-cased, accents folded: two lines are
// the same line when their keys are equal. Replaces the text in place.
void ComparisonKey(std::string& text);
std::string KeyOf(std::string_view text);
// KeyOf(text) == key, without building the key: stops at the first difference.
bool KeyEquals(std::string_view text, std::string_view key);

}  // namespace kestro
