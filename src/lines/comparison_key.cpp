#include "lines/comparison_key.h"

#include <array>

namespace kestro {

namespace {
// 0 drops the character.
constexpr std::array<char, 256> KeyTable = [] {
  std::array<char, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c - 0x20);
  for (int c : {0x83, 0x84, 0x85, 0x86, 0x8E, 0x8F, 0xA0}) t[static_cast<size_t>(c)] = 'A';
  for (int c : {0x80, 0x87}) t[static_cast<size_t>(c)] = 'C';
  for (int c : {0x82, 0x88, 0x89, 0x8A, 0x90}) t[static_cast<size_t>(c)] = 'E';
  for (int c : {0x8B, 0x8C, 0xA1}) t[static_cast<size_t>(c)] = 'I';
  for (int c : {0xA4, 0xA5}) t[static_cast<size_t>(c)] = 'N';
  for (int c : {0x93, 0x94, 0x95, 0x99, 0xA2}) t[static_cast<size_t>(c)] = 'O';
  for (int c : {0x81, 0x96, 0x97, 0x9A, 0xA3}) t[static_cast<size_t>(c)] = 'U';
  t[0x98] = 'Y';
  return t;
}();
}  // namespace

std::string KeyOf(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (unsigned char c : text)
    if (const char k = KeyTable[c]) key += k;
  return key;
}

bool KeyEquals(std::string_view text, std::string_view key) {
  size_t k = 0;
  for (unsigned char c : text) {
    const char ch = KeyTable[c];
    if (!ch) continue;
    if (k == key.size() || key[k] != ch) return false;
    ++k;
  }
  return k == key.size();
}

bool SameKey(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  for (;;) {
    char x = 0, y = 0;
    while (i < a.size() && !(x = KeyTable[static_cast<unsigned char>(a[i])])) ++i;
    while (j < b.size() && !(y = KeyTable[static_cast<unsigned char>(b[j])])) ++j;
    if (x != y) return false;
    if (!x) return true;  // both ran out
    ++i;
    ++j;
  }
}

uint64_t KeyHash(std::string_view text) {
  // Eight key characters to a word, one multiply per word.
  constexpr uint64_t Mul = 0x9E3779B97F4A7C15ull;
  uint64_t h = 0x243F6A8885A308D3ull;
  uint64_t word = 0;
  unsigned filled = 0;
  for (unsigned char c : text) {
    const auto k = static_cast<unsigned char>(KeyTable[c]);
    if (!k) continue;
    word = (word << 8) | k;
    if (++filled % 8 == 0) {
      h = (h ^ word) * Mul;
      h ^= h >> 32;
      word = 0;
    }
  }
  h = (h ^ word ^ (uint64_t{filled} << 56)) * Mul;
  return h ^ (h >> 29);
}

void ComparisonKey(std::string& text) { text = KeyOf(text); }

}  // namespace kestro
