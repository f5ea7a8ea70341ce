#include "bases/base_file.h"

#include <algorithm>

namespace kestro {

namespace {
// Large enough that a base read in order takes a read per many messages, small enough
// that the three files of a JAM base cost little beside the lines kept.
constexpr size_t WindowBytes = 64 * 1024;
}  // namespace

BaseFile::~BaseFile() { Close(); }

int BaseFile::Open(const std::string& hostPath) {
  Close();
  hostPath_ = hostPath;
  bool regular = false;
  const int err = files_.OpenToRead(hostPath, fd_, size_, regular);
  if (err) {
    fd_ = -1;
    return err;
  }
  if (!regular) size_ = 0;  // a device or pipe holds no base
  return 0;
}

int BaseFile::Read(long long offset, size_t length, std::string_view& out) {
  out = {};
  if (fd_ < 0 || offset < 0 || offset >= size_) return 0;
  length = static_cast<size_t>(std::min<long long>(static_cast<long long>(length), size_ - offset));
  if (offset >= windowStart_ && offset + static_cast<long long>(length) <= windowStart_ + static_cast<long long>(windowBytes_)) {
    out = {window_.data() + (offset - windowStart_), length};
    return 0;
  }
  const size_t want = static_cast<size_t>(std::min<long long>(std::max(length, WindowBytes), size_ - offset));
  if (window_.size() < want) {
    window_.resize(want);
  } else if (window_.size() > WindowBytes && want <= WindowBytes) {
    window_ = std::vector<char>(WindowBytes);  // a big message's room goes back after it
    windowBytes_ = 0;
  }
  if (const int err = files_.Injected(FileOp::Read, hostPath_)) return err;
  size_t filled = 0;
  while (filled < want) {
    size_t got = 0;
    if (const int err = host::ReadAt(fd_, window_.data() + filled, want - filled, offset + static_cast<long long>(filled), got)) {
      windowBytes_ = 0;
      return err;
    }
    if (got == 0) break;  // cut shorter since it was opened
    filled += got;
  }
  windowStart_ = offset;
  windowBytes_ = filled;
  out = {window_.data(), std::min(length, filled)};
  return 0;
}

int BaseFile::Close() {
  if (fd_ < 0) return 0;
  const int err = files_.CloseRead(hostPath_, fd_);
  fd_ = -1;
  window_ = {};
  windowBytes_ = 0;
  return err;
}

}  // namespace kestro
