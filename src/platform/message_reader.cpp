#include "platform/message_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestro {

namespace {

constexpr char CtrlZ = 0x1A;

constexpr size_t Chunk = 64;

}  // namespace

// The block has a chunk's room behind its end, so a stretch is always read whole.
MessageReader::MessageReader(DosFiles& files, size_t lineLimit, size_t blockBytes)
    : files_(files), lineLimit_(lineLimit), block_(std::max<size_t>(blockBytes, 1) + Chunk) {
  carry_.reserve(lineLimit);
}

MessageReader::~MessageReader() {
  if (fd_ >= 0) ::close(fd_);
}

int MessageReader::Open(std::string_view dosPath) {
  if (fd_ >= 0) Close();
  hostPath_ = files_.Resolve(dosPath);
  error_ = 0;
  over_ = pendingLf_ = pauseDue_ = carrying_ = carryHandedOut_ = passing_ = false;
  chunk_ = SIZE_MAX;
  lastByte_ = '\n';
  pos_ = end_ = 0;
  carry_.clear();
  if (int e = files_.Injected(FileOp::Open, hostPath_)) return e;
  const int fd = ::open(hostPath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return e;
  }
  endless_ = !S_ISREG(st.st_mode);
  fd_ = fd;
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
    pollfd p{fd_, POLLIN, 0};
    int ready;
    do ready = ::poll(&p, 1, waitMillis);
    while (ready < 0 && errno == EINTR);
    if (ready == 0) return Fill::Nothing;
  }
  if (end_ > 0) lastByte_ = block_[end_ - 1];  // before the block is overwritten
  ssize_t got;
  do got = ::read(fd_, block_.data(), block_.size() - Chunk);
  while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Fill::Nothing;
  if (got < 0) {
    error_ = errno;
    over_ = true;
    return Fill::Over;
  }
  if (got == 0) {
    over_ = true;
    return Fill::Over;
  }
  pos_ = 0;
  end_ = static_cast<size_t>(got);
  chunk_ = SIZE_MAX;
  if (const void* z = std::memchr(block_.data(), CtrlZ, end_)) {
    end_ = static_cast<size_t>(static_cast<const char*>(z) - block_.data());
    over_ = true;  // nothing after a Ctrl-Z is content
  }
  pauseDue_ = endless_;
  return Fill::Data;
}

void MessageReader::OnlyLinesStartingWith(const std::array<bool, 256>* starts) {
  starts_ = starts;
  startBytes_.clear();
  if (starts)
    for (int b = 0; b < 256; ++b)
      if ((*starts)[static_cast<size_t>(b)] && b != '\n' && b != '\r') startBytes_.push_back(static_cast<char>(b));
  byStart_ = starts && startBytes_.size() <= 8;
  chunk_ = SIZE_MAX;
}

void MessageReader::Look(size_t chunk) {
  const char* p = block_.data() + chunk;
  uint64_t ends = 0, marked = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (size_t i = 0; i < Chunk; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
    ends |= uint64_t{hits} << i;
    if (byStart_) {
      __m128i any = _mm_setzero_si128();
      for (char c : startBytes_) any = _mm_or_si128(any, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
      marked |= uint64_t{static_cast<unsigned>(_mm_movemask_epi8(any))} << i;
    }
  }
#else
  for (size_t i = 0; i < Chunk; ++i) {
    if (p[i] == '\n' || p[i] == '\r') ends |= uint64_t{1} << i;
    if (byStart_ && (*starts_)[static_cast<unsigned char>(p[i])]) marked |= uint64_t{1} << i;
  }
#endif
  // Bytes behind the content's end are neither.
  if (end_ - chunk < Chunk) {
    const uint64_t inside = (uint64_t{1} << (end_ - chunk)) - 1;
    ends &= inside;
    marked &= inside;
  }
  const char before = chunk ? p[-1] : lastByte_;
  const uint64_t startsLine = (ends << 1) | (before == '\n' || before == '\r' ? 1 : 0);
  chunk_ = chunk;
  chunkEnds_ = ends;
  chunkStarts_ = marked & startsLine;
}

size_t MessageReader::NextEnd(size_t pos) {
  size_t chunk = pos & ~(Chunk - 1);
  if (chunk != chunk_) Look(chunk);
  uint64_t ends = chunkEnds_ & (~uint64_t{0} << (pos - chunk));
  while (!ends) {
    chunk += Chunk;
    if (chunk >= end_) return end_;
    Look(chunk);
    ends = chunkEnds_;
  }
  return chunk + static_cast<size_t>(__builtin_ctzll(ends));
}

size_t MessageReader::NextStart(size_t pos) {
  size_t chunk = pos & ~(Chunk - 1);
  if (chunk != chunk_) Look(chunk);
  uint64_t starts = chunkStarts_ & (~uint64_t{0} << (pos - chunk));
  while (!starts) {
    chunk += Chunk;
    if (chunk >= end_) return end_;
    Look(chunk);
    starts = chunkStarts_;
  }
  return chunk + static_cast<size_t>(__builtin_ctzll(starts));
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
    const size_t stopAt = NextEnd(pos_);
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
  if (int e = files_.Injected(FileOp::Close, hostPath_)) {
    ::close(fd);
    return e;
  }
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace kestro
