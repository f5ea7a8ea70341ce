#include "platform/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/host_files.h"

namespace kestro {

namespace {

constexpr size_t ReadChunk = 1 << 16;
constexpr size_t WriteChunk = 1 << 16;
constexpr char CtrlZ = 0x1A;

}  // namespace

const char* FileOpName(FileOp op) {
  switch (op) {
    case FileOp::Open: return "open";
    case FileOp::Create: return "create";
    case FileOp::Read: return "read";
    case FileOp::Write: return "write";
    case FileOp::Flush: return "flush";
    case FileOp::Close: return "close";
    case FileOp::Erase: return "erase";
    case FileOp::Rename: return "rename";
  }
  return "file operation";
}

int DosErrorNumber(int err, FileOp op) {
  switch (err) {
    case ENOENT: return 2;   // file not found
    case ENOTDIR: return 3;  // path not found
    case EMFILE:
    case ENFILE: return 4;   // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return 5;   // file access denied
    case EXDEV: return 17;   // not same device
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return 101;            // disk write error
    default: break;
  }
  switch (op) {
    case FileOp::Read: return 100;   // disk read error
    case FileOp::Close: return 103;  // file not open
    default: return 101;
  }
}

std::string DosFiles::Resolve(std::string_view dosPath) const { return host::Resolve(dosPath); }

bool DosFiles::Exists(std::string_view dosPath) const { return host::PathExists(Resolve(dosPath)); }

std::string DosFiles::RealTarget(std::string_view dosPath) const {
  return host::RealTarget(Resolve(dosPath));
}

int DosFiles::Erase(std::string_view dosPath) {
  const std::string path = Resolve(dosPath);
  if (int e = Injected(FileOp::Erase, path)) return e;
  return host::Erase(path);
}

int DosFiles::Rename(std::string_view fromDosPath, std::string_view toDosPath) {
  const std::string from = Resolve(fromDosPath);
  // Over a symbolic link the file it names is replaced, not the link.
  const std::string to = RealTarget(toDosPath);
  if (int e = Injected(FileOp::Rename, to)) return e;
  return host::Replace(from, to);
}

// ---------------------------------------------------------------------------------

TextReader::~TextReader() {
  if (fd_ >= 0) host::Close(fd_);
}

int TextReader::Open(std::string_view dosPath) {
  if (fd_ >= 0) Close();
  hostPath_ = files_.Resolve(dosPath);
  error_ = 0;
  ended_ = false;
  pendingLf_ = false;
  begin_ = end_ = 0;
  bytesRead_ = 0;
  ctrlZOffset_ = -1;
  if (int e = files_.Injected(FileOp::Open, hostPath_)) return e;
  int fd = -1;
  if (int e = host::Open(hostPath_, host::OpenMode::Read, fd)) return e;
  long long size = 0;
  bool regular = false, directory = false;
  if (int e = host::Size(fd, size, regular, directory); e || directory) {
    host::Close(fd);
    return e ? e : EISDIR;
  }
  fd_ = fd;
  buffer_.resize(ReadChunk);
  return 0;
}

bool TextReader::Fill() {
  if (ended_ || fd_ < 0) return false;
  if (int e = files_.Injected(FileOp::Read, hostPath_)) {
    error_ = e;
    ended_ = true;
    return false;
  }
  size_t got = 0;
  if (int e = host::Read(fd_, buffer_.data(), buffer_.size(), got)) {
    error_ = e;
    ended_ = true;
    return false;
  }
  if (got == 0) {
    ended_ = true;
    return false;
  }
  begin_ = 0;
  end_ = got;
  nextLf_ = nextCr_ = SIZE_MAX;
  const long long chunkStart = bytesRead_;
  bytesRead_ += static_cast<long long>(got);
  if (const void* z = std::memchr(buffer_.data(), CtrlZ, end_)) {
    end_ = static_cast<size_t>(static_cast<const char*>(z) - buffer_.data());
    ctrlZOffset_ = chunkStart + static_cast<long long>(end_);
    ended_ = true;  // nothing after a Ctrl-Z is content
  }
  return true;
}

size_t TextReader::NextOf(size_t& cache, char c) const {
  if (cache < begin_ || cache > end_) {
    const void* p = std::memchr(buffer_.data() + begin_, c, end_ - begin_);
    cache = p ? static_cast<size_t>(static_cast<const char*>(p) - buffer_.data()) : end_;
  }
  return cache;
}

bool TextReader::ReadLine(std::string& line, size_t maxLength, std::string* whole) {
  line.clear();
  if (whole) whole->clear();
  if (fd_ < 0) return false;
  bool any = false;  // something of this line was seen (content or its end)
  for (;;) {
    if (begin_ == end_) {
      if (!Fill()) return any && error_ == 0;
      if (begin_ == end_) continue;
    }
    const char* data = buffer_.data();
    if (pendingLf_) {
      pendingLf_ = false;
      if (data[begin_] == '\n') {
        ++begin_;
        continue;
      }
    }
    const char* start = data + begin_;
    const size_t avail = end_ - begin_;
    const size_t lf = NextOf(nextLf_, '\n');
    const size_t cr = NextOf(nextCr_, '\r');
    const size_t stopAt = std::min(lf, cr);
    const char* stop = stopAt < end_ ? data + stopAt : nullptr;
    const size_t len = stop ? stopAt - begin_ : avail;
    if (line.size() < maxLength) line.append(start, std::min(len, maxLength - line.size()));
    if (whole) whole->append(start, len);
    any = true;
    if (!stop) {
      begin_ = end_;
      continue;
    }
    begin_ += len + 1;
    if (stopAt == cr) {
      if (begin_ < end_) {
        if (data[begin_] == '\n') ++begin_;
      } else {
        pendingLf_ = true;
      }
    }
    return true;
  }
}

int TextReader::CopyRawFrom(long long offset, TextWriter& out) {
  if (fd_ < 0) return EBADF;
  std::vector<char> chunk(ReadChunk);
  for (;;) {
    if (int e = files_.Injected(FileOp::Read, hostPath_)) return e;
    size_t got = 0;
    if (int e = host::ReadAt(fd_, chunk.data(), chunk.size(), offset, got)) return e;
    if (got == 0) return 0;
    if (int e = out.Write(std::string_view(chunk.data(), got))) return e;
    offset += static_cast<long long>(got);
  }
}

int TextReader::Close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  if (int e = files_.Injected(FileOp::Close, hostPath_)) {
    host::Close(fd);
    return e;
  }
  return host::Close(fd);
}

// ---------------------------------------------------------------------------------

TextWriter::~TextWriter() {
  if (fd_ >= 0) host::Close(fd_);
}

int TextWriter::OpenWith(std::string_view dosPath, host::OpenMode mode, FileOp op) {
  if (fd_ >= 0) Close();
  buffer_.clear();
  appendStart_ = -1;
  endsMidLine_ = false;
  hostPath_ = files_.Resolve(dosPath);
  if (int e = files_.Injected(op, hostPath_)) return e;
  return host::Open(hostPath_, mode, fd_);
}

int TextWriter::Create(std::string_view dosPath) {
  return OpenWith(dosPath, host::OpenMode::CreateTruncate, FileOp::Create);
}

int TextWriter::OpenAppend(std::string_view dosPath) {
  // Read and write: the file's last bytes are looked at before anything is written.
  if (int e = OpenWith(dosPath, host::OpenMode::ReadWrite, FileOp::Open)) return e;
  long long size = 0;
  bool regular = false, directory = false;
  if (int e = host::Size(fd_, size, regular, directory)) return e;
  long long end = size;
  char lastByte = '\n';
  if (regular && size > 0) {
    // One byte more than the window: the one in front of an end mark filling all of it.
    const long long span = std::min<long long>(size, 129);
    char last[129];
    size_t n = 0;
    if (int e = host::ReadAt(fd_, last, static_cast<size_t>(span), size - span, n)) return e;
    if (static_cast<long long>(n) != span) return EIO;
    // Only an end-of-file mark goes: the Ctrl-Z run that nothing follows. Bytes after
    // a Ctrl-Z are someone's text and stay.
    long long keep = span;
    while (keep > 0 && span - keep < 128 && last[keep - 1] == CtrlZ) --keep;
    if (keep < span) {
      end = size - span + keep;
      if (int e = host::Truncate(fd_, end)) return e;
    }
    if (keep > 0) lastByte = last[keep - 1];
  }
  long long pos = 0;
  if (int e = host::SeekEnd(fd_, pos)) return e;
  appendStart_ = pos;
  endsMidLine_ = pos > 0 && lastByte != '\r' && lastByte != '\n';
  return 0;
}

int TextWriter::CreateTempBeside(std::string_view dosPath) {
  if (fd_ >= 0) Close();
  buffer_.clear();
  appendStart_ = -1;
  // Beside the file a link points to, so that the rename replaces that file.
  const std::string target = files_.RealTarget(dosPath);
  const std::string dir = host::DirectoryOf(target);
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, ".kestro-%08x.tmp", static_cast<unsigned>(rd()));
    hostPath_ = dir + host::Separator + name;
    if (int e = files_.Injected(FileOp::Create, hostPath_)) return e;
    const int e = host::Open(hostPath_, host::OpenMode::CreateExclusive, fd_);
    if (e == 0) {
      host::CopyPermissions(target, fd_);
      return 0;
    }
    if (e != EEXIST) return e;
  }
  return EEXIST;
}

int TextWriter::FlushBuffer() {
  if (fd_ < 0) return EBADF;
  if (buffer_.empty()) return 0;
  if (int e = files_.Injected(FileOp::Write, hostPath_)) return e;
  if (int e = host::WriteAll(fd_, buffer_.data(), buffer_.size())) return e;
  buffer_.clear();
  return 0;
}

int TextWriter::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  buffer_.append(bytes);
  return buffer_.size() >= WriteChunk ? FlushBuffer() : 0;
}

int TextWriter::WriteLine(std::string_view text) {
  if (int e = Write(text)) return e;
  return Write("\r\n");
}

int TextWriter::Flush() { return FlushBuffer(); }

int TextWriter::Sync() {
  if (int e = FlushBuffer()) return e;
  if (int e = files_.Injected(FileOp::Flush, hostPath_)) return e;
  return host::Sync(fd_);
}

int TextWriter::Close() {
  if (fd_ < 0) return 0;
  int e = FlushBuffer();
  const int fd = fd_;
  fd_ = -1;
  if (!e) e = files_.Injected(FileOp::Close, hostPath_);
  if (const int closed = host::Close(fd); closed && !e) e = closed;
  return e;
}

int TextWriter::UndoAppend() {
  buffer_.clear();
  if (fd_ >= 0) {
    host::Close(fd_);
    fd_ = -1;
  }
  if (appendStart_ < 0) return 0;
  const long long start = appendStart_;
  appendStart_ = -1;
  return host::TruncatePath(hostPath_, start);
}

}  // namespace kestro
