#pragma once

#include <array>
#include <string>

namespace kestro {

extern const std::array<unsigned char, 256> UpperTable437;

// One character upper-cased as UpperCase437 does it.
inline unsigned char UpperChar437(unsigned char c) { return UpperTable437[c]; }

// Upper-cases ASCII letters and eleven accented letters of code page 437, in place.
void UpperCase437(std::string& text);

}  // namespace kestro
