#include "platform/line_starts.h"

#include <algorithm>

#include "platform/cpu_features.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KESTRO_AVX2 1
#endif

namespace kestro {

std::vector<char> MarkedBytes(const std::array<bool, 256>& table) {
  std::vector<char> bytes;
  for (int b = 0; b < 256; ++b)
    if (table[static_cast<size_t>(b)] && b != '\n' && b != '\r') bytes.push_back(static_cast<char>(b));
  return bytes;
}

namespace {

constexpr size_t MostPlaceBytes = 8;

}  // namespace

StartPlaces PlacesOf(const std::array<bool, 256>& starts, const std::vector<std::array<bool, 256>>* next,
                     StartPlaces* allNext) {
  StartPlaces places;
  if (allNext) allNext->clear();
  std::vector<char> first = MarkedBytes(starts);
  if (first.size() > MostPlaceBytes) return places;
  StartPlaces following;
  if (next) {
    for (size_t k = 0; k < next->size() && k + 1 < StartsReach; ++k) {
      std::vector<char> bytes = MarkedBytes((*next)[k]);
      if (bytes.size() <= MostPlaceBytes) following.emplace_back(k + 1, std::move(bytes));
    }
  }
  places.emplace_back(0, std::move(first));
  places.insert(places.end(), following.begin(), following.begin() + std::min<size_t>(following.size(), 3));
  if (allNext) *allNext = std::move(following);
  return places;
}

#if defined(KESTRO_AVX2)
namespace {

// One pass over stretches of 64 bytes: a bit is set where the byte is among places[0]'s
// bytes, the byte one place on among places[1]'s, and so on (each place giving its
// distance, below StartsReach, and its bytes, at most 8; the first distance is 0), and
// the byte starts a line: a line end is before it (`before` for the first byte). Reads
// up to StartsReach bytes past the stretches, and the byte before each one after the
// first.
//
// No line ends are kept: most stretches hold no byte that matches at every place, and
// for them the places' comparisons alone answer. The caller finds the end of a line it
// takes itself.
//
// One kernel for each count of places and of bytes a place (each place's own bytes
// repeated up to that count), so that every comparison is laid out in straight code.
constexpr size_t MostPlaces = 4;

// Bytes 0: each place's bytes are ASCII with low four bits of their own, and a place
// holds the byte its table gives for those bits, as line ends are found.
template <size_t Places, size_t Bytes>
__attribute__((target("avx2"))) void IndexPlacesFixed(const char* p, size_t chunks, const size_t* offsets,
                                                      const char (*bytes)[MostPlaceBytes], const char (*tables)[16],
                                                      uint64_t before, uint64_t* marked, uint64_t* filled) {
  // A line end is the one byte its low four bits pick from this table (a byte past ASCII
  // picks a zero, which it never equals).
  const __m256i endTable = _mm256_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, '\n', -128,
                                            -128, '\r', -128, -128, -128, -128, -128, -128, -128, -128, -128, -128,
                                            -128, -128, '\n', -128, -128, '\r', -128, -128);
  constexpr size_t Compared = Bytes ? Bytes : 1;
  __m256i wanted[Places][Compared];
  __m256i table[Places];
  size_t at[Places];  // in registers: the stores below could otherwise be the offsets'
  for (size_t k = 0; k < Places; ++k) {
    at[k] = offsets[k];
    for (size_t j = 0; j < Compared; ++j) wanted[k][j] = _mm256_set1_epi8(bytes[k][j]);
    table[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tables[k])));
  }
  const char* const first = p;
  // By words of `filled`: 64 stretches each.
  for (size_t word = 0; word * 64 < chunks; ++word) {
    const size_t stretches = std::min<size_t>(64, chunks - word * 64);
    uint64_t fill = 0;
    for (size_t i = 0; i < stretches; ++i, p += StartsChunk) {
      const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
      __m256i allLo = _mm256_setzero_si256(), allHi = allLo;
      uint64_t& m = marked[word * 64 + i];
      m = 0;
#pragma GCC unroll 4
      for (size_t k = 0; k < Places; ++k) {
        if (k == 2) {
          // In text the first two places rule out nearly every stretch: the others are
          // compared only where those left a byte.
          const __m256i two = _mm256_or_si256(allLo, allHi);
          if (_mm256_testz_si256(two, two)) break;
        }
        const __m256i vlo = k == 0 ? lo : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at[k]));
        const __m256i vhi = k == 0 ? hi : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 + at[k]));
        __m256i anyLo, anyHi;
        if constexpr (Bytes == 0) {
          anyLo = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table[k], vlo), vlo);
          anyHi = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table[k], vhi), vhi);
        } else {
          anyLo = _mm256_cmpeq_epi8(vlo, wanted[k][0]);
          anyHi = _mm256_cmpeq_epi8(vhi, wanted[k][0]);
#pragma GCC unroll 8
          for (size_t j = 1; j < Bytes; ++j) {
            anyLo = _mm256_or_si256(anyLo, _mm256_cmpeq_epi8(vlo, wanted[k][j]));
            anyHi = _mm256_or_si256(anyHi, _mm256_cmpeq_epi8(vhi, wanted[k][j]));
          }
        }
        allLo = k == 0 ? anyLo : _mm256_and_si256(allLo, anyLo);
        allHi = k == 0 ? anyHi : _mm256_and_si256(allHi, anyHi);
      }
      const __m256i any = _mm256_or_si256(allLo, allHi);
      if (_mm256_testz_si256(any, any)) continue;
      const auto endLo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(endTable, lo), lo)));
      const auto endHi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(endTable, hi), hi)));
      const uint64_t e = endLo | (uint64_t{endHi} << 32);
      const uint64_t endBefore = p == first ? before : uint64_t{p[-1] == '\n' || p[-1] == '\r'};
      m = (static_cast<uint32_t>(_mm256_movemask_epi8(allLo)) |
           (uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(allHi))} << 32)) &
          ((e << 1) | endBefore);
      fill |= uint64_t{m != 0} << i;
    }
    filled[word] = fill;
  }
}

template <size_t Places>
__attribute__((target("avx2"))) void IndexPlacesOf(size_t bytesEach, const char* p, size_t chunks, const size_t* offsets,
                                                   const char (*bytes)[MostPlaceBytes], const char (*tables)[16],
                                                   uint64_t before, uint64_t* marked, uint64_t* filled) {
  const auto run = [&](auto kernel) { kernel(p, chunks, offsets, bytes, tables, before, marked, filled); };
  if (bytesEach == 0) run(IndexPlacesFixed<Places, 0>);
  else if (bytesEach <= 1) run(IndexPlacesFixed<Places, 1>);
  else if (bytesEach <= 2) run(IndexPlacesFixed<Places, 2>);
  else if (bytesEach <= 4) run(IndexPlacesFixed<Places, 4>);
  else run(IndexPlacesFixed<Places, 8>);
}

bool IndexPlacesAvx2(const char* p, size_t chunks, const StartPlaces& places, uint64_t before, uint64_t* marked,
                     uint64_t* filled) {
  if (places.size() < 2 || places.size() > MostPlaces || places[0].first != 0) return false;
  size_t offsets[MostPlaces];
  char bytes[MostPlaces][MostPlaceBytes];
  // A low four bits no byte of the place has picks 80h, which no ASCII byte equals (and a
  // byte past ASCII picks a zero).
  char tables[MostPlaces][16];
  size_t most = 1;
  bool tabled = true;
  for (size_t k = 0; k < places.size(); ++k) {
    const std::vector<char>& b = places[k].second;
    // A place no byte may hold rules every line out: the caller's own pass says so.
    if (b.empty() || b.size() > MostPlaceBytes) return false;
    offsets[k] = places[k].first;
    most = std::max(most, b.size());
    for (size_t j = 0; j < MostPlaceBytes; ++j) bytes[k][j] = b[std::min(j, b.size() - 1)];
    std::fill(std::begin(tables[k]), std::end(tables[k]), '\x80');
    for (const char c : b) {
      char& slot = tables[k][static_cast<unsigned char>(c) & 15];
      tabled = tabled && static_cast<unsigned char>(c) < 0x80 && slot == '\x80';
      slot = c;
    }
  }
  // One look-up and one comparison a place, where it takes more than one comparison.
  if (tabled && most > 1) most = 0;
  switch (places.size()) {
    case 2: IndexPlacesOf<2>(most, p, chunks, offsets, bytes, tables, before, marked, filled); break;
    case 3: IndexPlacesOf<3>(most, p, chunks, offsets, bytes, tables, before, marked, filled); break;
    default: IndexPlacesOf<4>(most, p, chunks, offsets, bytes, tables, before, marked, filled); break;
  }
  return true;
}

}  // namespace

bool CanIndexLineStarts(const StartPlaces& places) {
  if (!CpuHasAvx2() || places.size() < 2 || places.size() > MostPlaces || places[0].first != 0) return false;
  return std::all_of(places.begin(), places.end(),
                     [](const auto& p) { return !p.second.empty() && p.second.size() <= MostPlaceBytes; });
}

bool IndexLineStarts(const char* text, size_t chunks, const StartPlaces& places, bool before, uint64_t* marked,
                     uint64_t* filled) {
  return CanIndexLineStarts(places) && IndexPlacesAvx2(text, chunks, places, before ? 1 : 0, marked, filled);
}
#else
bool CanIndexLineStarts(const StartPlaces&) { return false; }
bool IndexLineStarts(const char*, size_t, const StartPlaces&, bool, uint64_t*, uint64_t*) { return false; }
#endif

}  // namespace kestro
