#pragma once

#include <array>
#include <string>

#include "platform/charset.h"

namespace kestro {

extern const std::array<unsigned char, 256> UpperTable437;

// One character upper-cased as UpperCase437 does it.
inline unsigned char UpperChar437(unsigned char c) { return UpperTable437[c]; }

// Upper-cases ASCII letters and eleven accented letters of code page 437, in place.
void UpperCase437(std::string& text);

// The same for a text in `set`: CP437 by the table, any other set in its ASCII letters
// alone, since its upper bytes are other letters or parts of one.
void UpperCaseIn(std::string& text, Charset set);

}  // namespace kestro
