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
constexpr unsigned EndCr = 1;
constexpr unsigned EndLf = 2;
// A temporary file is made as ".kestro-new-<pid>-<random>.tmp" and at once renamed to
// ".kestro-<device>-<file number>.tmp", its own identity in hex: no file but that one
// can carry that name, which is how a later run knows a leftover for Kestro's own. One
// left under its first name is never removed.
constexpr char TempPrefix[] = ".kestro-";
constexpr char TempSuffix[] = ".tmp";

std::string MarkedTempName(const host::FileId& id) {
  char name[80];
  std::snprintf(name, sizeof name, "%s%llx-%llx%s", TempPrefix, id.device, id.inode, TempSuffix);
  return name;
}

// The identity a temporary file's name claims; false when the name is none of ours.
bool ClaimedIdentity(std::string_view name, host::FileId& id) {
  const std::string_view prefix = TempPrefix, suffix = TempSuffix;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 16 || name.size() - dash - 1 > 16 || dash + 1 == name.size())
    return false;
  auto hex = [](std::string_view digits, unsigned long long& value) {
    value = 0;
    for (char c : digits) {
      if (c >= '0' && c <= '9') value = value * 16 + static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') value = value * 16 + static_cast<unsigned>(c - 'a' + 10);
      else return false;
    }
    return true;
  };
  return hex(name.substr(0, dash), id.device) && hex(name.substr(dash + 1), id.inode) &&
         MarkedTempName(id) == std::string(prefix) + std::string(name) + std::string(suffix);
}

bool SameFile(const host::FileId& found, const FileIdentity& id) {
  return found.device == id.device && found.inode == id.inode;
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
    case NotRegularFile:
    case FileReplaced: return 5;  // file access denied (another file took its place)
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
  if (int e = host::Replace(from, to)) return e;
  // The new name lasts only once the folder is on disk.
  host::SyncDirectory(host::DirectoryOf(to));
  return 0;
}

int DosFiles::ReplaceChecked(const std::string& tempHostPath, const FileIdentity& target) {
  if (int e = Injected(FileOp::Rename, target.hostPath)) return e;
  // The rename replaces a name and never follows a link there; the check before it makes
  // sure the name still stands for the file that was read.
  host::FileId there;
  if (int e = host::IdentityAt(target.hostPath, false, there)) return e;
  if (!there.regular || !SameFile(there, target)) return FileReplaced;
  if (int e = host::Replace(tempHostPath, target.hostPath)) return e;
  // A file system that cannot sync a directory has nothing more to do.
  host::SyncDirectory(host::DirectoryOf(target.hostPath));
  return 0;
}

int DosFiles::OpenToRead(const std::string& hostPath, int& fd, long long& size, bool& regular,
                         bool regularOnly) const {
  fd = -1;
  if (int e = Injected(FileOp::Open, hostPath)) return e;
  int opened = -1;
  if (int e = host::Open(hostPath, host::OpenMode::Read, opened)) return e;
  bool directory = false;
  if (int e = host::Size(opened, size, regular, directory); e || directory || (regularOnly && !regular)) {
    host::Close(opened);
    return e ? e : directory ? EISDIR : NotRegularFile;
  }
  fd = opened;
  return 0;
}

int DosFiles::CloseRead(const std::string& hostPath, int fd) const {
  if (int e = Injected(FileOp::Close, hostPath)) {
    host::Close(fd);
    return e;
  }
  return host::Close(fd);
}

int DosFiles::CanWrite(std::string_view dosPath) {
  const std::string path = Resolve(dosPath);
  if (int e = Injected(FileOp::Open, path)) return e;
  return host::CanOpenForWriting(path);
}

int DosFiles::CanMakeTempBeside(std::string_view dosPath) {
  TextWriter probe(*this);
  if (int e = probe.CreateTempBeside(dosPath)) return e;
  const std::string temp = probe.hostPath();
  probe.Close();
  const int e = host::Erase(temp);
  probe.ReleaseTemp();
  return e;
}

int DosFiles::CanErase(std::string_view dosPath) const {
  return host::CanErase(Resolve(dosPath));
}

void DosFiles::RemoveLeftovers(const std::string& hostDirectory) {
  std::vector<std::string> names;
  if (host::ListDirectory(hostDirectory, names) != 0) return;
  for (const std::string& name : names) {
    host::FileId claimed;
    if (!ClaimedIdentity(name, claimed)) continue;
    const std::string path = hostDirectory + host::Separator + name;
    // Looked at without following a link: a link, a FIFO, a file of another user or of
    // more than one name is nobody's leftover to remove.
    host::FileStamp there;
    if (host::StampAt(path, there) != 0 || !there.id.regular || !there.ours || there.links != 1 ||
        there.id.device != claimed.device || there.id.inode != claimed.inode)
      continue;
    int fd = -1;
    if (host::Open(path, host::OpenMode::Read, fd) != 0) continue;
    host::FileStamp opened;
    bool busy = true;
    // The lock is the life of the run that made it, wherever that run is (another pid
    // namespace, another machine on the same share).
    if (host::StampOf(fd, opened) == 0 && opened.id.device == claimed.device && opened.id.inode == claimed.inode &&
        host::TryLock(fd, busy) == 0 && !busy) {
      host::FileStamp still;
      if (host::StampAt(path, still) == 0 && still.id.device == claimed.device && still.id.inode == claimed.inode)
        (void)host::Erase(path);
    }
    host::Close(fd);
  }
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
  long long size = 0;
  regular_ = false;
  if (int e = files_.OpenToRead(hostPath_, fd_, size, regular_, true)) return e;
  // A small file (an empty tagline file, most often) gets a buffer of its size: the pages
  // of a whole chunk cost a start-up more than reading the file.
  const bool small = regular_ && size >= 0 && static_cast<unsigned long long>(size) < ReadChunk;
  buffer_.resize(small ? std::max<size_t>(static_cast<size_t>(size) + 1, 512) : ReadChunk);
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
  host::FileId found;
  const int e = host::IdentityOf(fd_, found) ? EIO : SameFile(found, id) ? 0 : FileReplaced;
  if (e) Close();
  return e;
}

int TextReader::Identify(FileIdentity& id) const {
  if (fd_ < 0) return EBADF;
  host::FileId found;
  if (int e = host::IdentityOf(fd_, found)) return e;
  id.hostPath = files_.RealTarget(hostPath_);
  id.device = found.device;
  id.inode = found.inode;
  // The link may have been changed between the open and now.
  host::FileId there;
  if (host::IdentityAt(id.hostPath, true, there) != 0 || !SameFile(there, id)) return FileReplaced;
  return 0;
}

int TextReader::ReadAll(std::string& bytes) {
  bytes.clear();
  if (fd_ < 0) return EBADF;
  long long size = 0;
  bool regular = false, directory = false;
  // Room for the whole file and one more read, which finds its end.
  if (host::Size(fd_, size, regular, directory) == 0 && size > 0) bytes.reserve(static_cast<size_t>(size) + ReadChunk);
  size_t have = 0;
  for (;;) {
    if (int e = files_.Injected(FileOp::Read, hostPath_)) return e;
    if (bytes.size() - have < ReadChunk) bytes.resize(std::max(have + ReadChunk, bytes.capacity()));
    size_t got = 0;
    if (int e = host::ReadAt(fd_, bytes.data() + have, bytes.size() - have, static_cast<long long>(have), got)) {
      bytes.clear();
      return e;
    }
    if (got == 0) break;
    have += got;
  }
  bytes.resize(have);
  return 0;
}

int TextReader::Holds(std::string_view bytes, bool& same) {
  same = false;
  if (fd_ < 0) return EBADF;
  constexpr size_t Piece = size_t{1} << 20;
  std::vector<char> piece(Piece);
  size_t at = 0;
  for (;;) {
    if (int e = files_.Injected(FileOp::Read, hostPath_)) return e;
    size_t got = 0;
    if (int e = host::ReadAt(fd_, piece.data(), piece.size(), static_cast<long long>(at), got)) return e;
    if (got == 0) break;
    if (got > bytes.size() - at || std::memcmp(piece.data(), bytes.data() + at, got) != 0) return 0;
    at += got;
  }
  same = at == bytes.size();
  return 0;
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
  return files_.CloseRead(hostPath_, fd);
}

// ---------------------------------------------------------------------------------

TextWriter::~TextWriter() {
  if (fd_ >= 0) host::Close(fd_);
  if (lockFd_ >= 0) host::Close(lockFd_);
  if (guarded_) host::GuardTempFile({});
}

int TextWriter::OpenWith(std::string_view dosPath, host::OpenMode mode, FileOp op) {
  if (fd_ >= 0) Close();
  buffer_.clear();
  appendStart_ = -1;
  cutMark_.clear();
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
  if (int e = OpenWith(dosPath, host::OpenMode::Append, FileOp::Open)) return e;
  long long size = 0;
  bool regular = false, directory = false;
  if (int e = host::Size(fd_, size, regular, directory)) return e;
  if (!regular) {
    host::Close(fd_);
    fd_ = -1;
    return directory ? EISDIR : NotRegularFile;
  }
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
      cutMark_.assign(last + keep, static_cast<size_t>(span - keep));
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
  const std::string dir = host::DirectoryOf(target.hostPath);
  files_.RemoveLeftovers(dir);
  if (CreateMarked(dir) == 0) {
    CopyAttributesOf(target);
    return 0;
  }
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "%snew-%ld-%08x%s", TempPrefix, host::ProcessId(), static_cast<unsigned>(rd()),
                  TempSuffix);
    hostPath_ = dir + host::Separator + name;
    if (int e = files_.Injected(FileOp::Create, hostPath_)) return e;
    // Known to the handlers before it exists: a signal in between finds nothing to remove.
    host::GuardTempFile(hostPath_);
    guarded_ = true;
    const int e = host::Open(hostPath_, host::OpenMode::CreateExclusive, fd_);
    if (e == 0) {
      MarkTemp();
      CopyAttributesOf(target);
      return 0;
    }
    ReleaseTemp();
    if (e != EEXIST) return e;
  }
  return EEXIST;
}

int TextWriter::CreateMarked(const std::string& dir) {
  // Where the system has files without a name, the temporary file gets its name only once
  // it is locked and the name can be its identity: a kill before that leaves nothing.
  int fd = -1;
  if (int e = host::CreateUnnamed(dir, fd)) return e;
  bool busy = false;
  host::FileId id;
  int e = host::Reopen(fd, lockFd_);
  if (!e) e = host::TryLock(lockFd_, busy);
  if (!e && busy) e = EBUSY;
  if (!e) e = host::IdentityOf(fd, id);
  const std::string marked = dir + host::Separator + MarkedTempName(id);
  if (!e) e = files_.Injected(FileOp::Create, marked);
  if (!e) {
    host::GuardTempFile(marked);
    guarded_ = true;
    e = host::NameUnnamed(fd, marked);
  }
  if (e) {
    host::Close(fd);
    ReleaseTemp();
    return e;
  }
  fd_ = fd;
  hostPath_ = marked;
  return 0;
}

void TextWriter::CopyAttributesOf(const FileIdentity& target) {
  // The rewritten file keeps the permissions, attributes, owner and group of the one it
  // replaces, as far as this user may give them: only root may give a file away.
  host::CopyOwner(target.hostPath, hostPath_);
  host::CopyPermissions(target.hostPath, fd_);
  int from = -1;
  if (host::Open(target.hostPath, host::OpenMode::Read, from) == 0) {
    host::CopyExtendedAttributes(from, fd_);
    host::Close(from);
  }
}

void TextWriter::MarkTemp() {
  // Locked before it is named as ours, so a run that finds it marked finds it locked,
  // through an open of its own that lasts until the file is renamed or erased.
  bool busy = false;
  host::FileId id;
  if (host::Open(hostPath_, host::OpenMode::Read, lockFd_) != 0) return;
  if (host::TryLock(lockFd_, busy) != 0 || busy || host::IdentityOf(fd_, id) != 0) return;
  const std::string marked = host::DirectoryOf(hostPath_) + host::Separator + MarkedTempName(id);
  if (host::RenameNoReplace(hostPath_, marked) != 0) return;  // stays unmarked: never taken for a leftover
  hostPath_ = marked;
  host::GuardTempFile(hostPath_);
}

void TextWriter::ReleaseTemp() {
  if (lockFd_ >= 0) {
    host::Close(lockFd_);
    lockFd_ = -1;
  }
  if (!guarded_) return;
  host::GuardTempFile({});
  guarded_ = false;
}

int TextWriter::FlushBuffer(bool all) {
  if (fd_ < 0) return EBADF;
  size_t done = 0;
  int e = 0;
  while (!e && done < buffer_.size()) {
    const std::string_view rest(buffer_.data() + done, buffer_.size() - done);
    size_t block = rest.size();
    if (rest.size() > WriteChunk) {
      // The block ends at the last line end it holds, or the first one after a longer line.
      size_t end = rest.substr(0, WriteChunk).find_last_of("\r\n");
      if (end == std::string_view::npos) end = rest.find_first_of("\r\n", WriteChunk);
      // A CR LF goes out whole.
      if (end != std::string_view::npos && rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ++end;
      block = end == std::string_view::npos ? rest.size() : end + 1;
    }
    if (!all && block == rest.size()) break;
    e = files_.Injected(FileOp::Write, hostPath_);
    if (!e) e = host::WriteAll(fd_, rest.data(), block);
    if (!e) done += block;
  }
  buffer_.erase(0, done);
  return e;
}

int TextWriter::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  buffer_.append(bytes);
  return buffer_.size() >= 2 * WriteChunk ? FlushBuffer(false) : 0;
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
  if (int e = host::TruncatePath(hostPath_, start)) return e;
  if (cutMark_.empty()) return 0;
  // The mark takes the room the new lines just gave back.
  int fd = -1;
  if (int e = host::Open(hostPath_, host::OpenMode::Append, fd)) return e;
  int e = host::WriteAll(fd, cutMark_.data(), cutMark_.size());
  if (const int closed = host::Close(fd); !e) e = closed;
  if (!e) cutMark_.clear();
  return e;
}

}  // namespace kestro
