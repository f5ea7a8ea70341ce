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

// The first CR or LF in [p, end), or end.
const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (hits) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
  }
#endif
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

}  // namespace

MessageReader::MessageReader(DosFiles& files, size_t lineLimit, size_t blockBytes)
    : files_(files), lineLimit_(lineLimit), block_(std::max<size_t>(blockBytes, 1)) {
  carry_.reserve(lineLimit);
}

MessageReader::~MessageReader() {
  if (fd_ >= 0) ::close(fd_);
}

int MessageReader::Open(std::string_view dosPath) {
  if (fd_ >= 0) Close();
  hostPath_ = files_.Resolve(dosPath);
  error_ = 0;
  over_ = pendingLf_ = pauseDue_ = carrying_ = carryHandedOut_ = false;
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
  ssize_t got;
  do got = ::read(fd_, block_.data(), block_.size());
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
  if (const void* z = std::memchr(block_.data(), CtrlZ, end_)) {
    end_ = static_cast<size_t>(static_cast<const char*>(z) - block_.data());
    over_ = true;  // nothing after a Ctrl-Z is content
  }
  pauseDue_ = endless_;
  return Fill::Data;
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
    const char* start = data + pos_;
    const char* stop = FindLineEnd(start, data + end_);
    const size_t length = static_cast<size_t>(stop - start);
    if (stop == data + end_) {
      // The line goes on in the next block.
      if (carry_.size() < lineLimit_) carry_.append(start, std::min(length, lineLimit_ - carry_.size()));
      carrying_ = true;
      pos_ = end_;
      continue;
    }
    pos_ += length + 1;
    if (*stop == '\r') {
      if (pos_ < end_) {
        if (data[pos_] == '\n') ++pos_;
      } else {
        pendingLf_ = true;
      }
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
