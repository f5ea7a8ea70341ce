#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace kestro {

namespace {

constexpr size_t ReadChunk = 1 << 16;
constexpr size_t WriteChunk = 1 << 16;
constexpr char CtrlZ = 0x1A;

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; };
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The entry of `dir` whose name matches `name` without regard to case, or `name`.
std::string MatchInDirectory(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = ::readdir(d)) {
    if (SameIgnoringCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::string DirectoryOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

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
    case EDQUOT: return 101; // disk write error
    default: break;
  }
  switch (op) {
    case FileOp::Read: return 100;   // disk read error
    case FileOp::Close: return 103;  // file not open
    default: return 101;
  }
}

std::string DosFiles::Resolve(std::string_view dosPath) const {
  std::string path(dosPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || PathExists(path)) return path;

  std::string resolved;
  size_t pos = 0;
  if (path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    const bool last = slash >= path.size();
    if (!part.empty() && part != "." && part != "..") {
      const std::string exact = resolved + part;
      if (!PathExists(exact)) part = MatchInDirectory(resolved, part);
    }
    resolved += part;
    if (!last) resolved += '/';
    pos = slash + 1;
  }
  return resolved;
}

bool DosFiles::Exists(std::string_view dosPath) const { return PathExists(Resolve(dosPath)); }

std::string DosFiles::RealTarget(std::string_view dosPath) const {
  const std::string host = Resolve(dosPath);
  struct stat st {};
  if (::lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return host;
  char* real = ::realpath(host.c_str(), nullptr);
  if (!real) return host;
  std::string target(real);
  std::free(real);
  return target;
}

int DosFiles::Erase(std::string_view dosPath) {
  const std::string host = Resolve(dosPath);
  if (int e = Injected(FileOp::Erase, host)) return e;
  return ::unlink(host.c_str()) == 0 ? 0 : errno;
}

int DosFiles::Rename(std::string_view fromDosPath, std::string_view toDosPath) {
  const std::string from = Resolve(fromDosPath);
  // Over a symbolic link the file it names is replaced, not the link.
  const std::string to = RealTarget(toDosPath);
  if (int e = Injected(FileOp::Rename, to)) return e;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// ---------------------------------------------------------------------------------

TextReader::~TextReader() {
  if (fd_ >= 0) ::close(fd_);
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
  const int fd = ::open(hostPath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return e;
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
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.data(), buffer_.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    error_ = errno;
    ended_ = true;
    return false;
  }
  if (got == 0) {
    ended_ = true;
    return false;
  }
  begin_ = 0;
  end_ = static_cast<size_t>(got);
  nextLf_ = nextCr_ = SIZE_MAX;
  const long long chunkStart = bytesRead_;
  bytesRead_ += got;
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
    const ssize_t got = ::pread(fd_, chunk.data(), chunk.size(), static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    if (int e = out.Write(std::string_view(chunk.data(), static_cast<size_t>(got)))) return e;
    offset += got;
  }
}

int TextReader::Close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  if (int e = files_.Injected(FileOp::Close, hostPath_)) {
    ::close(fd);
    return e;
  }
  return ::close(fd) == 0 ? 0 : errno;
}

// ---------------------------------------------------------------------------------

TextWriter::~TextWriter() {
  if (fd_ >= 0) ::close(fd_);
}

int TextWriter::OpenWith(std::string_view dosPath, int flags, FileOp op) {
  if (fd_ >= 0) Close();
  buffer_.clear();
  appendStart_ = -1;
  endsMidLine_ = false;
  hostPath_ = files_.Resolve(dosPath);
  if (int e = files_.Injected(op, hostPath_)) return e;
  const int fd = ::open(hostPath_.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  fd_ = fd;
  return 0;
}

int TextWriter::Create(std::string_view dosPath) {
  return OpenWith(dosPath, O_WRONLY | O_CREAT | O_TRUNC, FileOp::Create);
}

int TextWriter::OpenAppend(std::string_view dosPath) {
  // Read and write: the file's last bytes are looked at before anything is written.
  if (int e = OpenWith(dosPath, O_RDWR, FileOp::Open)) return e;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  off_t end = st.st_size;
  char lastByte = '\n';
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    // One byte more than the window: the one in front of an end mark filling all of it.
    const off_t span = std::min<off_t>(st.st_size, 129);
    char last[129];
    const ssize_t n = ::pread(fd_, last, static_cast<size_t>(span), st.st_size - span);
    if (n < 0) return errno;
    if (n != span) return EIO;
    // Only an end-of-file mark goes: the Ctrl-Z run that nothing follows. Bytes after
    // a Ctrl-Z are someone's text and stay.
    off_t keep = span;
    while (keep > 0 && span - keep < 128 && last[keep - 1] == CtrlZ) --keep;
    if (keep < span) {
      end = st.st_size - span + keep;
      if (::ftruncate(fd_, end) != 0) return errno;
    }
    if (keep > 0) lastByte = last[keep - 1];
  }
  const off_t pos = ::lseek(fd_, 0, SEEK_END);
  if (pos < 0) return errno;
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
  const std::string dir = DirectoryOf(target);
  struct stat old {};
  const bool keepMode = ::stat(target.c_str(), &old) == 0;
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "/.kestro-%08x.tmp", static_cast<unsigned>(rd()));
    hostPath_ = dir + name;
    if (int e = files_.Injected(FileOp::Create, hostPath_)) return e;
    const int fd = ::open(hostPath_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      // The rewritten file keeps the permissions of the one it replaces.
      if (keepMode) (void)::fchmod(fd, old.st_mode & 07777);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int TextWriter::FlushBuffer() {
  if (fd_ < 0) return EBADF;
  if (buffer_.empty()) return 0;
  if (int e = files_.Injected(FileOp::Write, hostPath_)) return e;
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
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
  return ::fsync(fd_) == 0 ? 0 : errno;
}

int TextWriter::Close() {
  if (fd_ < 0) return 0;
  int e = FlushBuffer();
  const int fd = fd_;
  fd_ = -1;
  if (!e) e = files_.Injected(FileOp::Close, hostPath_);
  if (::close(fd) != 0 && !e) e = errno;
  return e;
}

int TextWriter::UndoAppend() {
  buffer_.clear();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (appendStart_ < 0) return 0;
  const off_t start = static_cast<off_t>(appendStart_);
  appendStart_ = -1;
  return ::truncate(hostPath_.c_str(), start) == 0 ? 0 : errno;
}

}  // namespace kestro
