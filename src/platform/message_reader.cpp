#include "platform/message_reader.h"

#include "platform/charset.h"
#include "platform/cpu_features.h"
#include "platform/host_files.h"
#include "platform/line_starts.h"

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

constexpr size_t Chunk = StartsChunk;
// How far after a line's first byte the bytes that may follow are looked at; a block
// has that much room behind its stretches as well.
constexpr size_t FurthestPlace = StartsReach;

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

MessageReader::Kernel BestKernel() {
  return CpuHasAvx2() ? MessageReader::Kernel::Avx2 : MessageReader::Kernel::Plain;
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

void MessageReader::OnlyLinesStartingWith(const std::array<bool, 256>* starts,
                                          const std::vector<std::array<bool, 256>>* next, const LineAnchors& anchors) {
  starts_ = starts;
  anchors_ = anchors;
  startBytes_ = starts ? MarkedBytes(*starts) : std::vector<char>{};
  byStart_ = starts && startBytes_.size() <= 8;
  nextBytes_.clear();
  places_.clear();
  if (byStart_ && next) places_ = PlacesOf(*starts, next, &nextBytes_);
}

void MessageReader::Index() {
  const size_t chunks = (end_ + Chunk - 1) / Chunk;
  uint64_t* ends = endBits_.data();
  uint64_t* starts = startBits_.data();
  endsIndexed_ = true;
  const auto isEnd = [](char b) { return b == '\n' || b == '\r'; };
#if defined(KESTRO_AVX2)
  const bool placed = avx2_ && places_.size() > 1 && places_.size() == nextBytes_.size() + 1;
  // A block of no blank (a file of dots) is passed over at the speed of a search.
  const bool unanchored =
      placed && !anchors_.bytes.empty() && std::none_of(anchors_.bytes.begin(), anchors_.bytes.end(), [&](char a) {
        return std::memchr(block_.data(), a, end_) != nullptr;
      });
  if (unanchored) {
    std::fill(starts, starts + chunks, 0);
    std::fill(filledWords_.begin(), filledWords_.end(), 0);
  }
  if (placed && (unanchored || IndexLineStarts(block_.data(), chunks, places_, isEnd(lastByte_), starts,
                                                filledWords_.data()))) {
    // Near the content's end the bytes read past it are no content: those places are
    // looked at again, any byte past the end counting as one that may follow; so are
    // the lines whose blank would lie past it.
    const size_t reach = std::max(places_.back().first, unanchored ? anchors_.furthest : 0);
    for (size_t q = end_ > reach ? end_ - reach : 0; q < end_; ++q) {
      bool may = isEnd(q == 0 ? lastByte_ : block_[q - 1]);
      for (const auto& [place, bytes] : places_)
        if (q + place < end_ && std::find(bytes.begin(), bytes.end(), block_[q + place]) == bytes.end()) may = false;
      const uint64_t bit = uint64_t{1} << (q % Chunk);
      starts[q / Chunk] = may ? starts[q / Chunk] | bit : starts[q / Chunk] & ~bit;
    }
    endsIndexed_ = false;
  } else if (avx2_) {
    IndexAvx2(block_.data(), chunks, startBytes_, byStart_, ends, starts);
  } else
#endif
    IndexPlain(block_.data(), chunks, startBytes_, byStart_, ends, starts);
  // Bytes behind the content's end are neither.
  if (end_ % Chunk) {
    const uint64_t inside = (uint64_t{1} << (end_ % Chunk)) - 1;
    if (endsIndexed_) ends[chunks - 1] &= inside;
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
  if (!endsIndexed_) {
    // The places' pass told them; only the last two words were changed since.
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
