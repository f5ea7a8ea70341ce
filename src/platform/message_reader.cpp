#include "platform/message_reader.h"

#include "platform/charset.h"
#include "platform/cpu_features.h"
#include "platform/host_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KESTRO_AVX2 1
#endif

namespace kestro {

namespace {

constexpr char CtrlZ = 0x1A;

constexpr size_t Chunk = 64;
// How far after a line's first byte the bytes that may follow are looked at; a block
// has that much room behind its stretches as well.
constexpr size_t FurthestPlace = 8;

// One pass over a block: for each 64-byte stretch the bits of its line ends (CR or LF)
// and of its bytes among `bytes` (at most 8), the latter only when `marking`.
#if defined(KESTRO_AVX2)
__attribute__((target("avx2"))) void IndexAvx2(const char* p, size_t chunks, const std::vector<char>& bytes,
                                               bool marking, uint64_t* ends, uint64_t* marked) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  __m256i wanted[8];
  const size_t n = marking ? std::min<size_t>(bytes.size(), 8) : 0;
  for (size_t k = 0; k < n; ++k) wanted[k] = _mm256_set1_epi8(bytes[k]);
  for (size_t c = 0; c < chunks; ++c, p += Chunk) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const auto endLo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(lo, lf), _mm256_cmpeq_epi8(lo, cr))));
    const auto endHi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(hi, lf), _mm256_cmpeq_epi8(hi, cr))));
    ends[c] = endLo | (uint64_t{endHi} << 32);
    if (!marking) continue;
    __m256i anyLo = _mm256_setzero_si256(), anyHi = _mm256_setzero_si256();
    for (size_t k = 0; k < n; ++k) {
      anyLo = _mm256_or_si256(anyLo, _mm256_cmpeq_epi8(lo, wanted[k]));
      anyHi = _mm256_or_si256(anyHi, _mm256_cmpeq_epi8(hi, wanted[k]));
    }
    marked[c] = static_cast<uint32_t>(_mm256_movemask_epi8(anyLo)) |
                (uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(anyHi))} << 32);
  }
}

// The same with the marked bytes at several places: a bit is set where the byte is
// among places[0]'s bytes, the byte one place on among places[1]'s, and so on (each
// place giving its distance, below FurthestPlace, and its bytes, at most 8; the first
// distance is 0), and the byte starts a line: a line end is before it (`before` for the
// first byte). Reads up to FurthestPlace bytes past the stretches, and the byte before
// each one after the first.
//
// No line ends are kept: most stretches hold no byte that matches at every place, and
// for them the places' comparisons alone answer. The reader finds the end of a line it
// hands out itself.
//
// One kernel for each count of places and of bytes a place (each place's own bytes
// repeated up to that count), so that every comparison is laid out in straight code.
constexpr size_t MostPlaces = 4;
constexpr size_t MostPlaceBytes = 8;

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
    for (size_t i = 0; i < stretches; ++i, p += Chunk) {
      const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
      __m256i allLo = _mm256_setzero_si256(), allHi = allLo;
#pragma GCC unroll 4
      for (size_t k = 0; k < Places; ++k) {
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
      uint64_t& m = marked[word * 64 + i];
      m = 0;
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

bool IndexPlacesAvx2(const char* p, size_t chunks, const std::vector<std::pair<size_t, std::vector<char>>>& places,
                     uint64_t before, uint64_t* marked, uint64_t* filled) {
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
    // A place no byte may hold rules every line out; the plain passes say so.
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

MessageReader::Kernel BestKernel() {
  static const bool avx2 = CpuHasAvx2();
  return avx2 ? MessageReader::Kernel::Avx2 : MessageReader::Kernel::Plain;
}
#else
MessageReader::Kernel BestKernel() { return MessageReader::Kernel::Plain; }
#endif

void IndexPlain(const char* p, size_t chunks, const std::vector<char>& bytes, bool marking, uint64_t* ends,
                uint64_t* marked) {
  for (size_t c = 0; c < chunks; ++c, p += Chunk) {
    uint64_t e = 0, m = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (size_t i = 0; i < Chunk; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      e |= uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))))} << i;
      if (!marking) continue;
      __m128i any = _mm_setzero_si128();
      for (char b : bytes) any = _mm_or_si128(any, _mm_cmpeq_epi8(v, _mm_set1_epi8(b)));
      m |= uint64_t{static_cast<unsigned>(_mm_movemask_epi8(any))} << i;
    }
#else
    for (size_t i = 0; i < Chunk; ++i) {
      if (p[i] == '\n' || p[i] == '\r') e |= uint64_t{1} << i;
      if (marking && std::find(bytes.begin(), bytes.end(), p[i]) != bytes.end()) m |= uint64_t{1} << i;
    }
#endif
    ends[c] = e;
    marked[c] = m;
  }
}

}  // namespace

// The block has a chunk's room behind its end, so a stretch is always read whole.
MessageReader::MessageReader(DosFiles& files, size_t lineLimit, size_t blockBytes, Kernel kernel)
    : files_(files),
      lineLimit_(lineLimit),
      blockBytes_(std::max<size_t>(blockBytes, 1)),
      avx2_(std::min(kernel, BestKernel()) == Kernel::Avx2) {
  carry_.reserve(lineLimit);
}

void MessageReader::SizeBlock(size_t bytes) {
  // A message of a few kilobytes gets a block of its size, not the largest one.
  block_.resize(bytes + Chunk + FurthestPlace);
  endBits_.resize(block_.size() / Chunk + 1);
  startBits_.resize(block_.size() / Chunk + 1);
  filledWords_.resize(startBits_.size() / 64 + 1);
}

MessageReader::~MessageReader() {
  if (fd_ >= 0) host::Close(fd_);
}

int MessageReader::Open(std::string_view dosPath) {
  if (fd_ >= 0) Close();
  hostPath_ = files_.Resolve(dosPath);
  error_ = 0;
  over_ = pendingLf_ = pauseDue_ = carrying_ = carryHandedOut_ = passing_ = false;
  lastByte_ = '\n';
  atStart_ = true;
  pos_ = end_ = 0;
  carry_.clear();
  long long size = 0;
  bool regular = false;
  if (int e = files_.OpenToRead(hostPath_, fd_, size, regular)) return e;
  endless_ = !regular;
  const size_t wanted = regular && size >= 0 && static_cast<unsigned long long>(size) < blockBytes_
                            ? (static_cast<size_t>(size) + Chunk) / Chunk * Chunk
                            : blockBytes_;
  SizeBlock(wanted);
  return 0;
}

MessageReader::Fill MessageReader::FillBlock(int waitMillis) {
  if (over_ || fd_ < 0) return Fill::Over;
  if (int e = files_.Injected(FileOp::Read, hostPath_)) {
    error_ = e;
    over_ = true;
    return Fill::Over;
  }
  if (endless_) {
    // Wait for the bytes here, not in read(): a pipe that stays silent must not keep
    // the keyboard from being looked at.
    if (!host::WaitReadable(fd_, waitMillis)) return Fill::Nothing;
  }
  if (end_ > 0) lastByte_ = block_[end_ - 1];  // before the block is overwritten
  size_t got = 0;
  if (int e = host::Read(fd_, block_.data(), block_.size() - Chunk - FurthestPlace, got)) {
    if (e == EAGAIN || e == EWOULDBLOCK) return Fill::Nothing;
    error_ = e;
    over_ = true;
    return Fill::Over;
  }
  if (got == 0) {
    over_ = true;
    return Fill::Over;
  }
  pos_ = 0;
  end_ = got;
  if (const void* z = std::memchr(block_.data(), CtrlZ, end_)) {
    end_ = static_cast<size_t>(static_cast<const char*>(z) - block_.data());
    over_ = true;  // nothing after a Ctrl-Z is content
  }
  if (atStart_) {
    atStart_ = false;
    // A UTF-8 byte-order mark is no text of the first line.
    if (end_ >= 3 && std::memcmp(block_.data(), "\xEF\xBB\xBF", 3) == 0) {
      std::memmove(block_.data(), block_.data() + 3, end_ - 3);
      end_ -= 3;
    }
  }
  Index();
  pauseDue_ = endless_ || pauseEveryBlock_;
  return Fill::Data;
}

namespace {

// The bytes a table marks, line ends left out: they are never inside a line.
std::vector<char> MarkedBytes(const std::array<bool, 256>& table) {
  std::vector<char> bytes;
  for (int b = 0; b < 256; ++b)
    if (table[static_cast<size_t>(b)] && b != '\n' && b != '\r') bytes.push_back(static_cast<char>(b));
  return bytes;
}

}  // namespace

void MessageReader::OnlyLinesStartingWith(const std::array<bool, 256>* starts,
                                          const std::vector<std::array<bool, 256>>* next) {
  starts_ = starts;
  startBytes_ = starts ? MarkedBytes(*starts) : std::vector<char>{};
  byStart_ = starts && startBytes_.size() <= 8;
  nextBytes_.clear();
  places_.clear();
  if (byStart_ && next) {
    for (size_t k = 0; k < next->size() && k + 1 < FurthestPlace; ++k) {
      std::vector<char> bytes = MarkedBytes((*next)[k]);
      if (bytes.size() <= 8) nextBytes_.emplace_back(k + 1, std::move(bytes));
    }
    places_.emplace_back(0, startBytes_);
    places_.insert(places_.end(), nextBytes_.begin(), nextBytes_.begin() + std::min<size_t>(nextBytes_.size(), 3));
  }
}

void MessageReader::Index() {
  const size_t chunks = (end_ + Chunk - 1) / Chunk;
  uint64_t* ends = endBits_.data();
  uint64_t* starts = startBits_.data();
  bool placesDone = false;
  endsIndexed_ = true;
  const auto isEnd = [](char b) { return b == '\n' || b == '\r'; };
#if defined(KESTRO_AVX2)
  if (avx2_ && places_.size() > 1 && places_.size() == nextBytes_.size() + 1 &&
      IndexPlacesAvx2(block_.data(), chunks, places_, isEnd(lastByte_) ? 1 : 0, starts, filledWords_.data())) {
    // Near the content's end the bytes read past it are no content: those places are
    // looked at again, any byte past the end counting as one that may follow.
    const size_t reach = places_.back().first;
    for (size_t q = end_ > reach ? end_ - reach : 0; q < end_; ++q) {
      bool may = isEnd(q == 0 ? lastByte_ : block_[q - 1]);
      for (const auto& [place, bytes] : places_)
        if (q + place < end_ && std::find(bytes.begin(), bytes.end(), block_[q + place]) == bytes.end()) may = false;
      const uint64_t bit = uint64_t{1} << (q % Chunk);
      starts[q / Chunk] = may ? starts[q / Chunk] | bit : starts[q / Chunk] & ~bit;
    }
    placesDone = true;
    endsIndexed_ = false;
  } else if (avx2_) {
    IndexAvx2(block_.data(), chunks, startBytes_, byStart_, ends, starts);
  } else
#endif
    IndexPlain(block_.data(), chunks, startBytes_, byStart_, ends, starts);
  // Bytes behind the content's end are neither.
  if (end_ % Chunk) {
    const uint64_t inside = (uint64_t{1} << (end_ % Chunk)) - 1;
    ends[chunks - 1] &= inside;
    starts[chunks - 1] &= inside;
  }
  if (!byStart_) return;
  // The words of start bits that are not empty, from chunk `from` on.
  const auto fill = [&](size_t from) {
    for (size_t c = from; c < chunks; ++c) {
      const uint64_t bit = uint64_t{1} << (c % 64);
      filledWords_[c / 64] = starts[c] ? filledWords_[c / 64] | bit : filledWords_[c / 64] & ~bit;
    }
  };
  if (placesDone) {
    // The kernel told them; only the last two words were changed since.
    fill(chunks > 2 ? chunks - 2 : 0);
    return;
  }
  // A marked byte starts a line when a line end (or the content's start) is before it.
  uint64_t before = isEnd(lastByte_) ? 1 : 0;
  for (size_t c = 0; c < chunks; ++c) {
    starts[c] &= (ends[c] << 1) | before;
    before = ends[c] >> 63;
  }
  // And when the bytes after it are ones that may follow there. Past the content's end
  // any byte may: the line goes on in the next block.
  if (!nextBytes_.empty() && nextBits_.size() < chunks + 1) {
    nextBits_.resize(chunks + 1);
    scratchBits_.resize(chunks + 1);
  }
  for (const auto& [place, bytes] : nextBytes_) {
    uint64_t* marks = nextBits_.data();
#if defined(KESTRO_AVX2)
    if (avx2_)
      IndexAvx2(block_.data(), chunks, bytes, true, scratchBits_.data(), marks);
    else
#endif
      IndexPlain(block_.data(), chunks, bytes, true, scratchBits_.data(), marks);
    if (end_ % Chunk) marks[chunks - 1] |= ~uint64_t{0} << (end_ % Chunk);
    marks[chunks] = ~uint64_t{0};
    for (size_t c = 0; c < chunks; ++c) starts[c] &= (marks[c] >> place) | (marks[c + 1] << (Chunk - place));
  }
  std::fill(filledWords_.begin(), filledWords_.end(), 0);
  fill(0);
}

inline size_t MessageReader::NextSet(const std::vector<uint64_t>& bits, size_t pos) const {
  const size_t word = pos / Chunk;
  const uint64_t b = bits[word] & (~uint64_t{0} << (pos % Chunk));
  if (b) return word * Chunk + static_cast<size_t>(__builtin_ctzll(b));
  return NextSetAfter(bits, word + 1);
}

size_t MessageReader::LineEnd(size_t pos) const {
  const char* data = block_.data();
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  // The block has a chunk's room behind its end: a stretch of 16 is always read whole.
  for (; pos < end_; pos += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
    if (const auto m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)))))
      return std::min(end_, pos + static_cast<size_t>(__builtin_ctz(m)));
  }
  return end_;
#else
  while (pos < end_ && data[pos] != '\n' && data[pos] != '\r') ++pos;
  return pos;
#endif
}

size_t MessageReader::NextStart(size_t pos) const {
  size_t word = pos / Chunk;
  const uint64_t b = startBits_[word] & (~uint64_t{0} << (pos % Chunk));
  if (b) return word * Chunk + static_cast<size_t>(__builtin_ctzll(b));
  // The next word that is not empty, by the words' own bits.
  const size_t words = (end_ + Chunk - 1) / Chunk;
  ++word;
  size_t at = word / 64;
  uint64_t f = word % 64 ? filledWords_[at] & (~uint64_t{0} << (word % 64)) : filledWords_[at];
  while (!f) {
    if (++at * 64 >= words) return end_;
    f = filledWords_[at];
  }
  word = at * 64 + static_cast<size_t>(__builtin_ctzll(f));
  if (word >= words) return end_;
  return word * Chunk + static_cast<size_t>(__builtin_ctzll(startBits_[word]));
}

size_t MessageReader::NextSetAfter(const std::vector<uint64_t>& bits, size_t word) const {
  // Where few lines are handed out most words are empty: eight are passed over at once.
  const size_t words = (end_ + Chunk - 1) / Chunk;
  const uint64_t* w = bits.data();
  for (; word + 8 <= words; word += 8)
    if (w[word] | w[word + 1] | w[word + 2] | w[word + 3] | w[word + 4] | w[word + 5] | w[word + 6] | w[word + 7]) break;
  for (; word < words; ++word)
    if (w[word]) return word * Chunk + static_cast<size_t>(__builtin_ctzll(w[word]));
  return end_;
}

MessageReader::Got MessageReader::Next(std::string_view& line, int waitMillis) {
  if (carryHandedOut_) {
    carry_.clear();
    carryHandedOut_ = false;
  }
  for (;;) {
    if (pos_ == end_) {
      if (pauseDue_) {
        pauseDue_ = false;
        return Got::Pause;
      }
      switch (FillBlock(waitMillis)) {
        case Fill::Data: continue;
        case Fill::Nothing: return Got::Pause;
        case Fill::Over: break;
      }
      // The content's last line may have no line end; after a read error it counts
      // for nothing.
      passing_ = false;
      if (carrying_ && error_ == 0) {
        carrying_ = false;
        carryHandedOut_ = true;
        line = carry_;
        return Got::Line;
      }
      carrying_ = false;
      return Got::End;
    }
    const char* data = block_.data();
    if (pendingLf_) {
      pendingLf_ = false;
      if (data[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    if (byStart_ && !carrying_ && !passing_) {
      // Straight to the next line that may be handed out; pendingLf_ has no say here,
      // as an LF never starts one.
      pos_ = NextStart(pos_);
      if (pos_ == end_) continue;
    }
    const auto first = static_cast<unsigned char>(data[pos_]);
    const bool passing = passing_ || (!carrying_ && starts_ && (!(*starts_)[first] || first == '\n' || first == '\r'));
    const size_t stopAt = endsIndexed_ ? NextSet(endBits_, pos_) : LineEnd(pos_);
    const char* start = data + pos_;
    const size_t length = stopAt - pos_;
    if (stopAt == end_) {
      // The line goes on in the next block.
      if (passing) {
        passing_ = true;
      } else {
        if (carry_.size() < lineLimit_) carry_.append(start, std::min(length, lineLimit_ - carry_.size()));
        carrying_ = true;
      }
      pos_ = end_;
      continue;
    }
    pos_ = stopAt + 1;
    if (data[stopAt] == '\r') {
      if (pos_ < end_) {
        if (data[pos_] == '\n') ++pos_;
      } else {
        pendingLf_ = true;
      }
    }
    if (passing) {
      passing_ = false;
      continue;
    }
    if (carrying_) {
      if (carry_.size() < lineLimit_) carry_.append(start, std::min(length, lineLimit_ - carry_.size()));
      carrying_ = false;
      carryHandedOut_ = true;
      line = carry_;
    } else {
      line = std::string_view(start, std::min(length, lineLimit_));
    }
    return Got::Line;
  }
}

int MessageReader::Close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  return files_.CloseRead(hostPath_, fd);
}

}  // namespace kestro
