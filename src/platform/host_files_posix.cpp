/*
 * Turns DOS-style paths into host paths and does the opening, reading, writing, locking and
 * renaming behind them with POSIX and Linux calls. Callers hold the descriptors and paths; nothing
 * is remembered here between calls, and only GuardTempFile passes a path on, to the signal code.
 * The pieces of a rewrite fit together: a new file made unnamed or exclusively starts private,
 * takes over the old file's permissions, owner and attributes, and is put in place by a link or
 * rename that SyncDirectory can then make lasting. Identities and stamps go through one conversion
 * of the stat result, so those of a descriptor and of a path can be compared.
 */
#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal_signals.h"

namespace kestro::host {

namespace {

// Only a to z are folded; other bytes, such as those of accented letters in UTF-8, must be the
// same in both names.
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
  // The folder is empty while the first component of a relative path is looked up.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return name;
  std::string found = name;
  // Where several names differ only in case, the first one readdir returns is taken, and that
  // order is not defined.
  while (dirent* e = ::readdir(d)) {
    if (SameIgnoringCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

// '\' read as '/', and each component that does not exist under its exact name matched
// without regard to case; components that match nothing are kept as given.
std::string Resolve(std::string_view dosPath) {
  std::string path(dosPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || PathExists(path)) return path;

  // With a folder Tags that holds my.tag, "TAGS\MY.TAG" becomes "Tags/" after the first round and
  // "Tags/my.tag" after the second. Each lookup uses the part already corrected, so it searches
  // the folder that really exists.
  std::string resolved;
  size_t pos = 0;
  if (path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  // The position may equal the length: after a trailing slash one last, empty part is read and the
  // loop ends.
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

std::string DirectoryOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// A link that leads nowhere still exists here. Any failure of lstat counts as absence, also a
// folder that may not be searched.
bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Only a link in the last component is resolved; any other path comes back as given, even when a
// folder above it is a link. A link whose target is missing comes back as itself.
std::string RealTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string target(real);
  std::free(real);
  return target;
}

int Erase(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int Replace(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int CreateUnnamed(const std::string& dir, int& fd) {
#ifdef O_TMPFILE
  fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) return 0;
  // Whatever the reason for the failure, the caller is told the same thing: there is no unnamed
  // file to be had here.
  fd = -1;
  return EOPNOTSUPP;
#else
  (void)dir;
  fd = -1;
  return EOPNOTSUPP;
#endif
}

namespace {
// Linux's link to an open file, which leads to it even when it has no name; /proc must be mounted.
std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
}  // namespace

int NameUnnamed(int fd, const std::string& path) {
  // AT_SYMLINK_FOLLOW is needed to link the file behind the /proc entry and not the entry itself.
  // A link never replaces an existing name, which is where EEXIST comes from.
  return ::linkat(AT_FDCWD, ProcPath(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int Reopen(int fd, int& other) {
  // A dup would share the lock and the read position with `fd`; a new open has its own.
  other = ::open(ProcPath(fd).c_str(), O_RDONLY | O_CLOEXEC);
  return other >= 0 ? 0 : errno;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two say that the file system or the kernel lacks the flag; any other error is the real
  // answer and ends the attempt.
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system without it: a second name, then the first one goes.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  (void)::unlink(from.c_str());
  return 0;
}

int Open(const std::string& path, OpenMode mode, int& fd) {
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::Append: flags |= O_RDWR | O_APPEND; break;
    case OpenMode::CreateTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case OpenMode::CreateExclusive: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
  }
  // A temporary file is nobody else's to read until it has the rights of the file it
  // replaces.
  fd = ::open(path.c_str(), flags, mode == OpenMode::CreateExclusive ? 0600 : 0666);
  return fd >= 0 ? 0 : errno;
}

// Not tried again after EINTR: Linux has already let the descriptor go, and its number may belong
// to another open by then.
int Close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

// May give fewer bytes than asked for. Since Open sets O_NONBLOCK, a pipe that is empty but still
// has a writer gives EAGAIN; WaitReadable does the waiting.
int Read(int fd, char* data, size_t size, size_t& got) {
  ssize_t n;
  do n = ::read(fd, data, size);
  while (n < 0 && errno == EINTR);
  got = n > 0 ? static_cast<size_t>(n) : 0;
  return n < 0 ? errno : 0;
}

int ReadAt(int fd, char* data, size_t size, long long offset, size_t& got) {
  ssize_t n;
  do n = ::pread(fd, data, size, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
  got = n > 0 ? static_cast<size_t>(n) : 0;
  return n < 0 ? errno : 0;
}

// A write may take only part of the data: if 4 of 10 bytes go out, the next round sends 6 from
// data + 4. After an error, some of the bytes may already be in the file.
int WriteAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

int WriteAt(int fd, const char* data, size_t size, long long offset) {
  size_t done = 0;
  while (done < size) {
    // Linux ignores the offset on a descriptor opened with O_APPEND and writes at the end, so such
    // a one must not come here.
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + static_cast<long long>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

int Sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int Size(int fd, long long& size, bool& regular, bool& directory) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  size = st.st_size;
  regular = S_ISREG(st.st_mode);
  directory = S_ISDIR(st.st_mode);
  return 0;
}

int SeekEnd(int fd, long long& position) {
  const off_t pos = ::lseek(fd, 0, SEEK_END);
  if (pos < 0) return errno;
  position = pos;
  return 0;
}

int Truncate(int fd, long long size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno; }

int TruncatePath(const std::string& path, long long size) {
  return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

void CopyPermissions(const std::string& from, int fd) {
  struct stat old {};
  if (::stat(from.c_str(), &old) == 0) {
    (void)::fchmod(fd, old.st_mode & 07777);
    return;
  }
  // The umask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644,
  // in place of the 0600 a private new file starts with.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  (void)::fchmod(fd, 0666 & ~mask);
}

void CopyOwner(const std::string& from, const std::string& to) {
  struct stat old {}, now {};
  if (::stat(from.c_str(), &old) != 0 || ::lstat(to.c_str(), &now) != 0) return;
  // Changing the owner can clear the set-user-ID and set-group-ID bits, so nothing is called when
  // both already match.
  if (old.st_uid == now.st_uid && old.st_gid == now.st_gid) return;
  // Only root may give a file away; the group alone may still be one of ours.
  if (::lchown(to.c_str(), old.st_uid, old.st_gid) != 0) (void)::lchown(to.c_str(), static_cast<uid_t>(-1), old.st_gid);
}

void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

namespace {
FileId IdOf(const struct stat& st) {
  // An inode number is unique only within its device, so both are needed to tell files apart.
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), S_ISREG(st.st_mode)};
}
}  // namespace

int IdentityOf(int fd, FileId& id) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  id = IdOf(st);
  return 0;
}

namespace {
FileStamp StampOfStat(const struct stat& st) {
  FileStamp s;
  s.id = IdOf(st);
  s.size = st.st_size;
  // The time of the last change to the contents, in one number: 2 s and 5 ns give 2,000,000,005. A
  // change of permissions alone does not move it.
  s.changedNanos = static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
  s.links = static_cast<unsigned long>(st.st_nlink);
  s.ours = st.st_uid == ::geteuid();
  return s;
}
}  // namespace

int StampOf(int fd, FileStamp& stamp) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  stamp = StampOfStat(st);
  return 0;
}

int StampAt(const std::string& path, FileStamp& stamp) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno;
  stamp = StampOfStat(st);
  return 0;
}

// A lock held elsewhere is an answer and not an error: the result is 0 with `busy` set, so a
// caller has to look at both. Another open of the file in this same process counts as elsewhere
// too.
int TryLock(int fd, bool& busy) {
  busy = false;
  int r;
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r == 0) return 0;
  if (errno == EWOULDBLOCK) {
    busy = true;
    return 0;
  }
  return errno;
}

int Unlock(int fd) { return ::flock(fd, LOCK_UN) == 0 ? 0 : errno; }

// Removing a name is a right on the folder, so the file's own permission bits are not looked at.
int CanErase(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return errno;
  struct stat d {}, f {};
  if (::stat(dir.c_str(), &d) != 0 || ::lstat(path.c_str(), &f) != 0) return errno;
  // In a sticky folder (/tmp) only the owner of the file or of the folder may remove it.
  const uid_t me = ::geteuid();
  // In a folder of root's with mode 1777, user 1000 gets EPERM for a file of user 1001 but may
  // remove their own.
  if ((d.st_mode & S_ISVTX) && me != 0 && f.st_uid != me && d.st_uid != me) return EPERM;
  return 0;
}

void CopyExtendedAttributes(int fromFd, int toFd) {
  const ssize_t listSize = ::flistxattr(fromFd, nullptr, 0);
  // Zero means no attributes, and a negative size that they cannot be listed; either way there is
  // nothing to copy.
  if (listSize <= 0) return;
  std::string names(static_cast<size_t>(listSize), '\0');
  const ssize_t got = ::flistxattr(fromFd, names.data(), names.size());
  if (got <= 0) return;
  // The list may have become shorter between the two calls.
  names.resize(static_cast<size_t>(got));
  std::string value;
  // The names lie one after another, each ended by a zero byte: "user.a" starts at 0 and the next
  // name at 7.
  for (size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    const ssize_t size = ::fgetxattr(fromFd, name, nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<size_t>(size));
    const ssize_t n = ::fgetxattr(fromFd, name, value.data(), value.size());
    // An attribute that went away or outgrew the buffer since its size was asked is left out; the
    // others are still copied.
    if (n < 0) continue;
    // What this user may not set (another user's trusted or security names) stays behind.
    (void)::fsetxattr(toFd, name, value.data(), static_cast<size_t>(n), 0);
  }
}

int IdentityAt(const std::string& path, bool followLinks, FileId& id) {
  struct stat st {};
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return errno;
  id = IdOf(st);
  return 0;
}

int CanOpenForWriting(const std::string& path) {
  // Neither creates nor truncates. Without O_NONBLOCK, a FIFO that nobody reads would hold the
  // program here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// Adds to `names` without clearing it, in the order the folder gives them.
int ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return errno;
  while (dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  return 0;
}

bool WaitReadable(int fd, int millis) {
  pollfd p{fd, POLLIN, 0};
  int ready;
  do ready = ::poll(&p, 1, millis);
  while (ready < 0 && errno == EINTR);
  // Only a timeout gives false. A closed pipe or a failed poll gives true, so that the caller's
  // read finds the end or the error. An interrupted wait starts again with the full `millis`.
  return ready != 0;
}

long ProcessId() { return static_cast<long>(::getpid()); }

// Signal 0 sends nothing and only checks the process. EPERM means that it lives but belongs to
// another user, so only ESRCH counts as gone.
bool ProcessGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

void GuardTempFile(const std::string& path) { terminal_signals::GuardTempFile(path); }

}  // namespace kestro::host
