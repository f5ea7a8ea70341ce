#include "lines/comparison_key.h"

#include <array>
#include <cstring>

#include "lines/same_line.h"
#include "platform/text_walk.h"

namespace kestro {

namespace {
const std::array<char, 256>& KeyTable = KeyTable437;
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

namespace {

// A line's key gathered without a branch into `key` (room for 256 characters).
size_t GatherKey(std::string_view text, char* key) {
  size_t n = 0;
  for (const unsigned char c : text) {
    const char k = KeyTable[c];
    key[n] = k;
    n += k != 0;
  }
  return n;
}

}  // namespace

bool SameKey(std::string_view a, std::string_view b) {
  constexpr size_t Room = 256;
  if (a.size() <= Room && b.size() <= Room) {
    char x[Room], y[Room];
    const size_t n = GatherKey(a, x);
    return n == GatherKey(b, y) && std::memcmp(x, y, n) == 0;
  }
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

namespace {

// Eight key characters to a word (the first in the lowest byte), one multiply per
// word; `Map` gives a byte's share of the key (0 for none). A line's key is first
// gathered without a branch (each byte written, the end moved on only for a kept one),
// then taken a word at a time; a longer text is taken byte by byte, to the same hash.
template <typename Map>
uint64_t HashOfKey(std::string_view text, Map map) {
  constexpr uint64_t Mul = 0x9E3779B97F4A7C15ull;
  constexpr size_t Room = 256;
  uint64_t h = 0x243F6A8885A308D3ull;
  const auto mix = [&](uint64_t word) {
    h = (h ^ word) * Mul;
    h ^= h >> 32;
  };
  size_t filled = 0;
  if (text.size() <= Room) {
    unsigned char key[Room + 8];
    for (const unsigned char c : text) {
      const auto k = static_cast<unsigned char>(map(c));
      key[filled] = k;
      filled += k != 0;
    }
    std::memset(key + filled, 0, 8);
    for (size_t at = 0; at < filled; at += 8) {
      uint64_t word = 0;
      for (size_t i = 0; i < 8; ++i) word |= uint64_t{key[at + i]} << (8 * i);
      mix(word);
    }
  } else {
    uint64_t word = 0;
    for (const unsigned char c : text) {
      const auto k = static_cast<unsigned char>(map(c));
      if (!k) continue;
      word |= uint64_t{k} << (8 * (filled % 8));
      if (++filled % 8 == 0) {
        mix(word);
        word = 0;
      }
    }
    if (filled % 8) mix(word);
  }
  h = (h ^ (uint64_t{filled} << 56)) * Mul;
  return h ^ (h >> 29);
}

}  // namespace

uint64_t KeyHash(std::string_view text) {
  return HashOfKey(text, [](unsigned char c) { return KeyTable[c]; });
}

std::string KeyOf(std::string_view text, Charset set) {
  std::string key;
  key.reserve(text.size());
  if (const auto* one = OneByteKeys(set)) {
    for (unsigned char c : text)
      if (const char k = (*one)[c]) key += k;
    return key;
  }
  if (!IsMultiByte(set)) {
    const auto& pieces = ByteKeys(set);
    for (unsigned char c : text) key += pieces[c];
    return key;
  }
  // A letter and its marks key as the composed letter: a decomposed й as й, not и.
  TextWalk walk(text, set);
  for (WalkChar c; walk.Next(c);) AppendKeyChar(key, c.ch);
  return key;
}

bool KeyEquals(std::string_view text, std::string_view key, Charset set) {
  if (const auto* one = OneByteKeys(set)) {
    size_t k = 0;
    for (unsigned char c : text) {
      const char ch = (*one)[c];
      if (!ch) continue;
      if (k == key.size() || key[k] != ch) return false;
      ++k;
    }
    return k == key.size();
  }
  return KeyOf(text, set) == key;
}

bool SameKey(std::string_view a, std::string_view b, Charset set) {
  return OneByteKeys(set) ? SameKey(a, b) : KeyOf(a, set) == KeyOf(b, set);
}

bool SameKey(std::string_view a, Charset setA, std::string_view b, Charset setB) {
  if (setA == setB) return SameKey(a, b, setA);
  return KeyOf(a, setA) == KeyOf(b, setB);
}

uint64_t KeyHash(std::string_view text, Charset set) {
  if (const auto* one = OneByteKeys(set)) return HashOfKey(text, [one](unsigned char c) { return (*one)[c]; });
  // Another set's key is built first; its bytes (never 0) are hashed as they are.
  return HashOfKey(KeyOf(text, set), [](unsigned char c) { return static_cast<char>(c); });
}

}  // namespace kestro
