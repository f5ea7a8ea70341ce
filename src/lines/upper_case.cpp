/*
 * Upper-casing CP437 is one lookup a byte in a 256-entry table, where bytes given no capital map
 * to themselves.
 */
#include "lines/upper_case.h"

#include <array>

namespace kestro {

const std::array<unsigned char, 256> UpperTable437 = [] {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = static_cast<unsigned char>(c - 0x20);
  // These lose their accent: 82h and 8Ah both become a plain E.
  t[0x85] = t[0xA0] = 'A';
  t[0x82] = t[0x8A] = 'E';
  t[0x8D] = t[0xA1] = 'I';
  t[0x95] = t[0xA2] = 'O';
  t[0x97] = t[0xA3] = 'U';
  t[0xA4] = 0xA5;
  return t;
}();

void UpperCase437(std::string& text) {
  // Where char is signed, 85h would be a negative index without the cast.
  for (char& c : text) c = static_cast<char>(UpperTable437[static_cast<unsigned char>(c)]);
}

void UpperCaseIn(std::string& text, Charset set) {
  if (set == Charset::Cp437) {
    UpperCase437(text);
    return;
  }
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
}

}  // namespace kestro
