#include "lines/comparison_key.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "lines/same_line.h"
#include "platform/cpu_features.h"
#include "platform/set_tables.h"
#include "platform/text_walk.h"

namespace kestro {

namespace {

using OneByteTable = std::array<char, 256>;

// The keys of a set whose bytes each key as one byte or none, by its table.
std::string KeyBy(std::string_view text, const OneByteTable& table) {
  std::string key;
  key.reserve(text.size());
  for (unsigned char c : text)
    if (const char k = table[c]) key += k;
  return key;
}

bool KeyEqualsBy(std::string_view text, std::string_view key, const OneByteTable& table) {
  size_t k = 0;
  for (unsigned char c : text) {
    const char ch = table[c];
    if (!ch) continue;
    if (k == key.size() || key[k] != ch) return false;
    ++k;
  }
  return k == key.size();
}

// A line's key gathered without a branch into `key` (room for 256 characters).
size_t GatherKeyBytes(std::string_view text, char* key, const OneByteTable& table) {
  size_t n = 0;
  for (const unsigned char c : text) {
    const char k = table[c];
    key[n] = k;
    n += k != 0;
  }
  return n;
}

}  // namespace

std::string KeyOf(std::string_view text) { return KeyBy(text, KeyTable437); }
bool KeyEquals(std::string_view text, std::string_view key) { return KeyEqualsBy(text, key, KeyTable437); }

namespace {

// A key's hash, fed its characters in order in pieces of up to eight: eight characters
// to a word (the first in the lowest byte), one multiply per word, so the hash is the
// key's alone, however its characters came.
class KeyHasher {
 public:
  void Add(unsigned char k) {
    if (k) Add(k, 1);
  }
  // `n` characters, in the low bytes of `piece` (the bytes above them 0).
  void Add(uint64_t piece, size_t n) {
    filled_ += n;
    word_ |= piece << (8 * held_);
    held_ += n;
    if (held_ >= 8) {
      Mix(word_);
      held_ -= 8;
      word_ = held_ ? piece >> (8 * (n - held_)) : 0;
    }
  }
  // A whole key at once, into a hasher given nothing yet: the same hash as its bytes
  // added one by one.
  void AddKey(const char* key, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, key + i, sizeof w);
      Mix(w);
    }
    word_ = 0;
    std::memcpy(&word_, key + i, n - i);
    held_ = n - i;
    filled_ = n;
  }
  uint64_t End() {
    if (held_) Mix(word_);
    const uint64_t h = (h_ ^ (uint64_t{filled_} << 56)) * Mul;
    return h ^ (h >> 29);
  }

 private:
  static constexpr uint64_t Mul = 0x9E3779B97F4A7C15ull;
  void Mix(uint64_t word) {
    h_ = (h_ ^ word) * Mul;
    h_ ^= h_ >> 32;
  }
  uint64_t h_ = 0x243F6A8885A308D3ull;
  uint64_t word_ = 0;
  size_t held_ = 0;  // characters in word_, below 8
  size_t filled_ = 0;
};

// `Map` gives a byte's share of the key (0 for none).
template <typename Map>
uint64_t HashOfKey(std::string_view text, Map map) {
  KeyHasher h;
  for (const unsigned char c : text) h.Add(static_cast<unsigned char>(map(c)));
  return h.End();
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KESTRO_KEY_SSSE3 1

// For each mask of eight bytes, the places of the bytes it keeps, first; 80h clears.
const std::array<uint64_t, 256> KeptPlaces = [] {
  std::array<uint64_t, 256> t{};
  for (size_t m = 0; m < 256; ++m) {
    size_t n = 0;
    for (size_t b = 0; b < 8; ++b)
      if ((m >> b) & 1) t[m] |= uint64_t{b} << (8 * n++);
    for (; n < 8; ++n) t[m] |= uint64_t{0x80} << (8 * n);
  }
  return t;
}();

// CP437's key sixteen bytes at a time, handed to `piece` (up to eight characters in
// the low bytes of a word, and how many) in order: an ASCII stretch keeps its digits and
// letters, upper-cased, as the table does; a stretch with a byte above 7Fh goes through
// the table. The last stretch ends at the text's end, leaving out the bytes already
// taken, so nothing past the text is read. The text has sixteen bytes or more.
// Whether the text had a byte above 7Fh.
template <typename Piece>
__attribute__((target("ssse3,popcnt"))) bool KeyPieces437(std::string_view text, Piece piece) {
  bool high = false;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  const __m128i belowA = _mm_set1_epi8('A' - 1), aboveZ = _mm_set1_epi8('Z' + 1);
  const __m128i belowa = _mm_set1_epi8('a' - 1), abovez = _mm_set1_epi8('z' + 1);
  const __m128i below0 = _mm_set1_epi8('0' - 1), above9 = _mm_set1_epi8('9' + 1);
  const __m128i caseBit = _mm_set1_epi8(0x20), eight = _mm_set1_epi8(8);
  for (size_t i = 0; i < size; i += 16) {
    const size_t at = size - i < 16 ? size - 16 : i;
    const size_t skip = i - at;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    if (_mm_movemask_epi8(v)) {
      high = true;
      for (size_t k = i; k < at + 16; ++k)
        if (const auto c = static_cast<unsigned char>(KeyTable437[p[k]])) piece(uint64_t{c}, 1);
      continue;
    }
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, belowa), _mm_cmplt_epi8(v, abovez));
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, belowA), _mm_cmplt_epi8(v, aboveZ));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, below0), _mm_cmplt_epi8(v, above9));
    const __m128i key = _mm_sub_epi8(v, _mm_and_si128(lower, caseBit));
    const auto kept = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(lower, _mm_or_si128(upper, digit)))) >> skip << skip;
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&KeptPlaces[kept & 0xFF]));
    const __m128i upperHalf = _mm_add_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&KeptPlaces[kept >> 8])), eight);
    piece(static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_shuffle_epi8(key, low))), static_cast<size_t>(__builtin_popcount(kept & 0xFF)));
    piece(static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_shuffle_epi8(key, upperHalf))), static_cast<size_t>(__builtin_popcount(kept >> 8)));
  }
  return high;
}

__attribute__((target("ssse3,popcnt"))) uint64_t KeyHash437Ssse3(std::string_view text, bool& high) {
  KeyHasher h;
  high = KeyPieces437(text, [&h](uint64_t piece, size_t n) { h.Add(piece, n); });
  return h.End();
}

// The key gathered into `key`, which has room for the text's bytes and eight more.
__attribute__((target("ssse3,popcnt"))) size_t GatherKey437Ssse3(std::string_view text, char* key) {
  size_t filled = 0;
  KeyPieces437(text, [&](uint64_t piece, size_t n) {
    std::memcpy(key + filled, &piece, sizeof piece);
    filled += n;
  });
  return filled;
}

#endif

// A line's key gathered into `key` (room for 256 characters and eight more); CP437's
// sixteen bytes at a time where the processor can.
size_t GatherKey(std::string_view text, char* key, const OneByteTable& table) {
#if defined(KESTRO_KEY_SSSE3)
  if (&table == &KeyTable437 && text.size() >= 16 && CpuHasSsse3AndPopcnt()) return GatherKey437Ssse3(text, key);
#endif
  return GatherKeyBytes(text, key, table);
}

bool SameKeyBy(std::string_view a, std::string_view b, const OneByteTable& table) {
  constexpr size_t Room = 256;
  if (a.size() <= Room && b.size() <= Room) {
    char x[Room + 8], y[Room + 8];
    const size_t n = GatherKey(a, x, table);
    return n == GatherKey(b, y, table) && std::memcmp(x, y, n) == 0;
  }
  size_t i = 0, j = 0;
  for (;;) {
    char x = 0, y = 0;
    while (i < a.size() && !(x = table[static_cast<unsigned char>(a[i])])) ++i;
    while (j < b.size() && !(y = table[static_cast<unsigned char>(b[j])])) ++j;
    if (x != y) return false;
    if (!x) return true;  // both ran out
    ++i;
    ++j;
  }
}

// ByteKeys packed for the hash: a byte's share (at most two characters of three bytes)
// in the low bytes of a word.
struct PackedKey {
  uint64_t bytes = 0;
  uint8_t n = 0;
};

const std::array<PackedKey, 256>& PackedByteKeys(Charset set) {
  static SetTables<std::array<PackedKey, 256>> tables;
  return tables.Of(IsMultiByte(set) ? Charset::Cp437 : set, [](Charset cs) {
    std::array<PackedKey, 256> t{};
    const auto& pieces = ByteKeys(cs);
    for (size_t b = 0; b < 256; ++b) {
      PackedKey& k = t[b];
      for (const char c : pieces[b]) k.bytes |= uint64_t{static_cast<unsigned char>(c)} << (8 * k.n++);
    }
    return t;
  });
}

// A text's key byte by byte as it is read, for comparing keys without building them.
class KeyBytes {
 public:
  KeyBytes(std::string_view text, Charset set)
      : text_(text), walk_(text, set), packed_(IsMultiByte(set) ? nullptr : PackedByteKeys(set).data()) {}
  // The next byte of the key, -1 at its end.
  int Next() {
    while (!left_) {
      if (packed_) {
        if (at_ == text_.size()) return -1;
        const PackedKey& k = packed_[static_cast<unsigned char>(text_[at_++])];
        held_ = k.bytes;
        left_ = k.n;
        continue;
      }
      WalkChar c;
      if (!walk_.Next(c)) return -1;
      if (c.ch < 0x80) {
        held_ = static_cast<unsigned char>(KeyTable437[c.ch]);
        left_ = held_ ? 1 : 0;
        continue;
      }
      piece_.clear();
      AppendKeyChar(piece_, c.ch);
      held_ = 0;
      left_ = static_cast<uint8_t>(piece_.size());
      for (size_t k = 0; k < piece_.size(); ++k) held_ |= uint64_t{static_cast<unsigned char>(piece_[k])} << (8 * k);
    }
    const int b = static_cast<int>(held_ & 0xFF);
    held_ >>= 8;
    --left_;
    return b;
  }

 private:
  std::string_view text_;
  TextWalk walk_;
  const PackedKey* packed_;
  size_t at_ = 0;
  uint64_t held_ = 0;  // the bytes of the character's share still to give, first lowest
  uint8_t left_ = 0;
  std::string piece_;  // one character's share: short enough to stay inside the string
};

bool SameKeyBytes(KeyBytes a, KeyBytes b) {
  for (;;) {
    const int x = a.Next();
    if (x != b.Next()) return false;
    if (x < 0) return true;
  }
}

}  // namespace

bool SameKey(std::string_view a, std::string_view b) { return SameKeyBy(a, b, KeyTable437); }

namespace {

// CP437's key hash, and whether the text had a byte above 7Fh.
uint64_t KeyHash437(std::string_view text, bool& high) {
#if defined(KESTRO_KEY_SSSE3)
  if (text.size() >= 16 && CpuHasSsse3AndPopcnt()) return KeyHash437Ssse3(text, high);
#endif
  unsigned char any = 0;
  const uint64_t hash = HashOfKey(text, [&any](unsigned char c) {
    any |= c;
    return KeyTable437[c];
  });
  high = any >= 0x80;
  return hash;
}

}  // namespace

uint64_t KeyHash(std::string_view text) {
  bool high = false;
  return KeyHash437(text, high);
}

uint64_t KeyHash(std::string_view text, LineSets sets, Charset& set) {
  if (sets.set != Charset::Cp437) {
    set = sets.Of(text);
    return KeyHash(text, set);
  }
  // Without a byte above 7Fh a text is no UTF-8 of more than ASCII: CP437 without asking.
  bool high = false;
  const uint64_t hash = KeyHash437(text, high);
  set = high ? sets.Of(text) : Charset::Cp437;
  return set == Charset::Cp437 ? hash : KeyHash(text, set);
}

std::string KeyOf(std::string_view text, Charset set) {
  if (const auto* one = OneByteKeys(set)) return KeyBy(text, *one);
  std::string key;
  key.reserve(text.size());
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
  if (const auto* one = OneByteKeys(set)) return KeyEqualsBy(text, key, *one);
  KeyBytes bytes(text, set);
  for (const char k : key)
    if (bytes.Next() != static_cast<unsigned char>(k)) return false;
  return bytes.Next() < 0;
}

bool SameKey(std::string_view a, std::string_view b, Charset set) {
  // A line seen again is most often the same bytes again.
  if (a == b) return true;
  if (const auto* one = OneByteKeys(set)) return SameKeyBy(a, b, *one);
  return SameKeyBytes(KeyBytes(a, set), KeyBytes(b, set));
}

bool SameKey(std::string_view a, Charset setA, std::string_view b, Charset setB) {
  if (setA == setB) return SameKey(a, b, setA);
  return SameKeyBytes(KeyBytes(a, setA), KeyBytes(b, setB));
}

uint64_t KeyHash(std::string_view text, Charset set) {
  if (const auto* one = OneByteKeys(set)) {
    // CP437's table has its own hash, sixteen bytes at a time.
    if (one == &KeyTable437) return KeyHash(text);
    return HashOfKey(text, [one](unsigned char c) { return (*one)[c]; });
  }
  // Another set's key is fed to the hash as it is made, never built: a line is hashed
  // for every line an area or a list holds.
  KeyHasher h;
  if (!IsMultiByte(set)) {
    const auto& pieces = PackedByteKeys(set);
    // A line's key is gathered whole, a word stored for each byte and the place moved on
    // by its share, then hashed a word at a time: no branch for each byte.
    constexpr size_t Gathered = 256;
    if (std::endian::native == std::endian::little && text.size() <= Gathered) {
      char key[Gathered * sizeof(uint64_t) + sizeof(uint64_t)];
      size_t n = 0;
#pragma GCC unroll 4
      for (const unsigned char c : text) {
        std::memcpy(key + n, &pieces[c].bytes, sizeof(uint64_t));
        n += pieces[c].n;
      }
      h.AddKey(key, n);
      return h.End();
    }
    for (const unsigned char c : text)
      if (pieces[c].n) h.Add(pieces[c].bytes, pieces[c].n);
    return h.End();
  }
  KeyBytes bytes(text, set);
  for (int b; (b = bytes.Next()) >= 0;) h.Add(static_cast<unsigned char>(b));
  return h.End();
}

}  // namespace kestro
