#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/terminal_signals.h"

namespace kestro {

namespace {

constexpr size_t ReadChunk = 1 << 16;
constexpr size_t WriteChunk = 1 << 16;
constexpr char CtrlZ = 0x1A;
constexpr unsigned EndCr = 1;
constexpr unsigned EndLf = 2;
// Temporary files are ".kestro-<pid>-<random>.tmp": the process id tells a leftover of a
// process that died (a SIGKILL, a power cut) from one of a rewrite still running.
constexpr char TempPrefix[] = ".kestro-";
constexpr char TempSuffix[] = ".tmp";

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

// The process id in a temporary file's name, or 0 when the name is none of ours.
long TempOwner(std::string_view name) {
  const std::string_view prefix = TempPrefix, suffix = TempSuffix;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return 0;
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || name.size() - dash - 1 != 8) return 0;
  long pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  for (char c : name.substr(dash + 1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
  return pid;
}

bool SameFile(const struct stat& st, const FileIdentity& id) {
  return static_cast<unsigned long long>(st.st_dev) == id.device &&
         static_cast<unsigned long long>(st.st_ino) == id.inode;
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
    case EEXIST:
    case ESTALE: return 5;   // file access denied (ESTALE: another file took its place)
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

int DosFiles::ReplaceChecked(const std::string& tempHostPath, const FileIdentity& target) {
  if (int e = Injected(FileOp::Rename, target.hostPath)) return e;
  // rename() replaces a name and never follows a link there; the check before it makes
  // sure the name still stands for the file that was read.
  struct stat st {};
  if (::lstat(target.hostPath.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) || !SameFile(st, target)) return ESTALE;
  if (::rename(tempHostPath.c_str(), target.hostPath.c_str()) != 0) return errno;
  // The new name is on disk only once the directory is; a file system that cannot sync
  // a directory has nothing more to do.
  const int dir = ::open(DirectoryOf(target.hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return 0;
}

int DosFiles::CanWrite(std::string_view dosPath) {
  const std::string host = Resolve(dosPath);
  if (int e = Injected(FileOp::Open, host)) return e;
  const int fd = ::open(host.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int DosFiles::CanMakeTempBeside(std::string_view dosPath) {
  TextWriter probe(*this);
  if (int e = probe.CreateTempBeside(dosPath)) return e;
  const std::string temp = probe.hostPath();
  probe.Close();
  const int e = ::unlink(temp.c_str()) == 0 ? 0 : errno;
  probe.ReleaseTemp();
  return e;
}

void DosFiles::RemoveDeadLeftovers(const std::string& hostDirectory) {
  DIR* d = ::opendir(hostDirectory.c_str());
  if (!d) return;
  const long self = static_cast<long>(::getpid());
  while (dirent* e = ::readdir(d)) {
    const long pid = TempOwner(e->d_name);
    if (pid <= 0 || pid == self) continue;
    // Only a process that is surely gone: one that exists, or that we may not signal,
    // may still be writing it.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    (void)::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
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
  lineEnd_ = 0;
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
    lineEnd_ = stopAt == cr ? EndCr : EndLf;
    if (stopAt == cr) {
      if (begin_ < end_) {
        if (data[begin_] == '\n') {
          ++begin_;
          lineEnd_ |= EndLf;
        }
      } else {
        pendingLf_ = true;
      }
    }
    return true;
  }
}

bool TextReader::ReadRawLine(std::string& line, size_t maxLength, std::string& raw) {
  if (!ReadLine(line, maxLength, &raw)) return false;
  if (pendingLf_ && begin_ == end_ && Fill()) {
    // The CR was the last byte read; whether an LF follows it decides its line end.
    pendingLf_ = false;
    if (begin_ < end_ && buffer_[begin_] == '\n') {
      ++begin_;
      lineEnd_ |= EndLf;
    }
  }
  if (lineEnd_ & EndCr) raw += '\r';
  if (lineEnd_ & EndLf) raw += '\n';
  return true;
}

int TextReader::OpenIdentified(const FileIdentity& id) {
  if (int e = Open(id.hostPath)) return e;
  struct stat st {};
  const int e = ::fstat(fd_, &st) != 0 ? errno : SameFile(st, id) ? 0 : ESTALE;
  if (e) Close();
  return e;
}

int TextReader::Identify(FileIdentity& id) const {
  if (fd_ < 0) return EBADF;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  id.hostPath = files_.RealTarget(hostPath_);
  id.device = static_cast<unsigned long long>(st.st_dev);
  id.inode = static_cast<unsigned long long>(st.st_ino);
  // The link may have been changed between the open and now.
  struct stat there {};
  if (::stat(id.hostPath.c_str(), &there) != 0 || !SameFile(there, id)) return ESTALE;
  return 0;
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
  if (guarded_) terminal_signals::GuardTempFile({});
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
    const off_t tail = std::min<off_t>(st.st_size, 128);
    // One byte more than the window: the one in front of a Ctrl-Z at the window's start.
    const off_t span = std::min<off_t>(st.st_size, tail + 1);
    char last[129];
    const ssize_t n = ::pread(fd_, last, static_cast<size_t>(span), st.st_size - span);
    if (n < 0) return errno;
    if (n != span) return EIO;
    const char* window = last + (span - tail);
    if (const void* z = std::memchr(window, CtrlZ, static_cast<size_t>(tail))) {
      end = st.st_size - span + (static_cast<const char*>(z) - last);
      if (::ftruncate(fd_, end) != 0) return errno;
    }
    if (end > 0) lastByte = last[end - (st.st_size - span) - 1];
  }
  const off_t pos = ::lseek(fd_, 0, SEEK_END);
  if (pos < 0) return errno;
  appendStart_ = pos;
  endsMidLine_ = pos > 0 && lastByte != '\r' && lastByte != '\n';
  return 0;
}

int TextWriter::CreateTempBeside(std::string_view dosPath) {
  // Beside the file a link points to, so that the rename replaces that file.
  FileIdentity target;
  target.hostPath = files_.RealTarget(dosPath);
  return CreateTempFor(target);
}

int TextWriter::CreateTempFor(const FileIdentity& target) {
  if (fd_ >= 0) Close();
  ReleaseTemp();
  buffer_.clear();
  appendStart_ = -1;
  const std::string dir = DirectoryOf(target.hostPath);
  files_.RemoveDeadLeftovers(dir);
  struct stat old {};
  const bool keep = ::stat(target.hostPath.c_str(), &old) == 0;
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "/%s%ld-%08x%s", TempPrefix, static_cast<long>(::getpid()),
                  static_cast<unsigned>(rd()), TempSuffix);
    hostPath_ = dir + name;
    if (int e = files_.Injected(FileOp::Create, hostPath_)) return e;
    // Known to the handlers before it exists: a signal in between finds nothing to remove.
    terminal_signals::GuardTempFile(hostPath_);
    guarded_ = true;
    const int fd = ::open(hostPath_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      // The rewritten file keeps the owner, group and permissions of the one it replaces,
      // as far as this user may give them: only root may give a file away.
      if (keep) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        (void)::fchmod(fd, old.st_mode & 07777);
      } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(fd, 0666 & ~mask);
      }
      return 0;
    }
    const int e = errno;
    ReleaseTemp();
    if (e != EEXIST) return e;
  }
  return EEXIST;
}

void TextWriter::ReleaseTemp() {
  if (!guarded_) return;
  terminal_signals::GuardTempFile({});
  guarded_ = false;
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
