#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "platform/host_files.h"
#include "platform/wide_text.h"

namespace kestro::host {

namespace {

// The errno value the DOS file layer reports for a Windows error.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_HANDLE: return EBADF;
    default: return EIO;
  }
}

int LastErrno() { return ErrnoOf(::GetLastError()); }

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

int Position(HANDLE h, long long& position) {
  LARGE_INTEGER zero{}, pos{};
  if (!::SetFilePointerEx(h, zero, &pos, FILE_CURRENT)) return LastErrno();
  position = pos.QuadPart;
  return 0;
}

int MoveTo(HANDLE h, long long position) {
  LARGE_INTEGER to{};
  to.QuadPart = position;
  return ::SetFilePointerEx(h, to, nullptr, FILE_BEGIN) ? 0 : LastErrno();
}

int TruncateHandle(HANDLE h, long long size) {
  long long was = 0;
  if (int e = Position(h, was)) return e;
  if (int e = MoveTo(h, size)) return e;
  const int e = ::SetEndOfFile(h) ? 0 : LastErrno();
  // Like ftruncate: the position the next write starts from stays.
  const int back = MoveTo(h, was);
  return e ? e : back;
}

}  // namespace

// The file system matches names without regard to case itself; only the separators
// are made the system's own.
std::string Resolve(std::string_view dosPath) {
  std::string path(dosPath);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string DirectoryOf(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of("\\/");
  const bool drive = hostPath.size() >= 2 && hostPath[1] == ':';
  if (slash == std::string::npos) return drive ? hostPath.substr(0, 2) + "." : ".";
  // The root of a drive, or of the current one: what is joined to it brings the separator.
  if (slash == 0 || (drive && slash == 2)) return hostPath.substr(0, slash);
  std::string dir = hostPath.substr(0, slash);
  while (dir.size() > 1 && IsSeparator(dir.back())) dir.pop_back();
  return dir;
}

bool PathExists(const std::string& path) {
  return ::GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string RealTarget(const std::string& path) {
  const std::wstring wide = WidePath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  HANDLE h = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  std::wstring target(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(h, target.data(), static_cast<DWORD>(target.size()), VOLUME_NAME_DOS);
  if (n >= target.size()) {
    target.resize(n + 1);
    n = ::GetFinalPathNameByHandleW(h, target.data(), static_cast<DWORD>(target.size()), VOLUME_NAME_DOS);
  }
  ::CloseHandle(h);
  if (n == 0 || n >= target.size()) return path;
  target.resize(n);
  // The name comes back in its long form, \\?\C:\...; the short one is what users know.
  if (target.starts_with(L"\\\\?\\UNC\\")) {
    target = L"\\\\" + target.substr(8);
  } else if (target.starts_with(L"\\\\?\\")) {
    target = target.substr(4);
  }
  return Utf8FromWide(target);
}

int Erase(const std::string& path) { return ::DeleteFileW(WidePath(path).c_str()) ? 0 : LastErrno(); }

// rename() fails over an existing file on Windows; the rewrite needs the replacement
// on disk before it reports success.
int Replace(const std::string& from, const std::string& to) {
  // Another run that tries the lock has the file open for a moment: try again a while.
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return 0;
    const DWORD error = ::GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 40) return ErrnoOf(error);
    ::Sleep(5);
  }
}

int CreateUnnamed(const std::string&, int& fd) {
  fd = -1;
  return EOPNOTSUPP;
}
int NameUnnamed(int, const std::string&) { return EOPNOTSUPP; }
int Reopen(int, int& other) {
  other = -1;
  return EOPNOTSUPP;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  return ::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : LastErrno();
}

int Open(const std::string& path, OpenMode mode, int& fd) {
  fd = -1;
  DWORD access = GENERIC_WRITE, disposition = OPEN_EXISTING;
  int flags = _O_BINARY;
  switch (mode) {
    case OpenMode::Read: access = GENERIC_READ, flags |= _O_RDONLY; break;
    // Appends seek to the end under the lock every writer of a tagline file holds.
    case OpenMode::ReadWrite:
    case OpenMode::Append: access = GENERIC_READ | GENERIC_WRITE, flags |= _O_RDWR; break;
    case OpenMode::CreateTruncate: disposition = CREATE_ALWAYS, flags |= _O_WRONLY; break;
    case OpenMode::CreateExclusive: disposition = CREATE_NEW, flags |= _O_WRONLY; break;
  }
  // Shared for deleting too, so that a rewrite can replace a file that is still open.
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  // Appends go to the end, where the lock's holder finds it.
  if (mode == OpenMode::Append) {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(h, zero, nullptr, FILE_END)) {
      const int e = LastErrno();
      ::CloseHandle(h);
      return e;
    }
  }
  fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) {
    ::CloseHandle(h);
    return EMFILE;
  }
  return 0;
}

int Close(int fd) { return ::_close(fd) == 0 ? 0 : errno; }

int Read(int fd, char* data, size_t size, size_t& got) {
  got = 0;
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  if (!::ReadFile(HandleOf(fd), data, want, &n, nullptr)) {
    const DWORD error = ::GetLastError();
    return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? 0 : ErrnoOf(error);
  }
  got = n;
  return 0;
}

int ReadAt(int fd, char* data, size_t size, long long offset, size_t& got) {
  got = 0;
  HANDLE h = HandleOf(fd);
  long long was = 0;
  if (int e = Position(h, was)) return e;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  int e = 0;
  if (!::ReadFile(h, data, want, &n, &at)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_HANDLE_EOF) e = ErrnoOf(error);
  }
  got = e ? 0 : n;
  // A read at an offset moves a synchronous handle's position; pread does not.
  const int back = MoveTo(h, was);
  return e ? e : back;
}

int WriteAll(int fd, const char* data, size_t size) {
  HANDLE h = HandleOf(fd);
  while (size > 0) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (!::WriteFile(h, data, want, &n, nullptr)) return LastErrno();
    if (n == 0) return ENOSPC;
    data += n;
    size -= n;
  }
  return 0;
}

int WriteAt(int fd, const char* data, size_t size, long long offset) {
  HANDLE h = HandleOf(fd);
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (!::WriteFile(h, data, want, &n, &at)) return LastErrno();
    if (n == 0) return ENOSPC;
    data += n;
    size -= n;
    offset += n;
  }
  return 0;
}

int Sync(int fd) { return ::FlushFileBuffers(HandleOf(fd)) ? 0 : LastErrno(); }

int Size(int fd, long long& size, bool& regular, bool& directory) {
  HANDLE h = HandleOf(fd);
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info)) {
    size = 0;
    regular = directory = false;
    return 0;
  }
  size = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  regular = !directory;
  return 0;
}

int SeekEnd(int fd, long long& position) {
  LARGE_INTEGER zero{}, pos{};
  if (!::SetFilePointerEx(HandleOf(fd), zero, &pos, FILE_END)) return LastErrno();
  position = pos.QuadPart;
  return 0;
}

int Truncate(int fd, long long size) { return TruncateHandle(HandleOf(fd), size); }

int TruncatePath(const std::string& path, long long size) {
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  const int e = TruncateHandle(h, size);
  const bool closed = ::CloseHandle(h);
  return e ? e : closed ? 0 : LastErrno();
}

// A new file takes the permissions of its folder, as the file it replaces did.
void CopyPermissions(const std::string&, int) {}
// Files take their folder's owner and rights; MOVEFILE_WRITE_THROUGH already waits for
// the rename to reach the disk.
void CopyOwner(const std::string&, const std::string&) {}
void SyncDirectory(const std::string&) {}

namespace {
FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
          (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0};
}
}  // namespace

int IdentityOf(int fd, FileId& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(HandleOf(fd), &info)) return LastErrno();
  id = IdOf(info);
  return 0;
}

namespace {
long long NanosOf(const FILETIME& t) {
  return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 100;
}
FileStamp StampOfInfo(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStamp s;
  s.id = IdOf(info);
  s.size = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  s.changedNanos = NanosOf(info.ftLastWriteTime);
  s.links = info.nNumberOfLinks;
  return s;
}
}  // namespace

int StampOf(int fd, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(HandleOf(fd), &info)) return LastErrno();
  stamp = StampOfInfo(info);
  return 0;
}

int StampAt(const std::string& path, FileStamp& stamp) {
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info);
  const int e = ok ? 0 : LastErrno();
  ::CloseHandle(h);
  if (ok) stamp = StampOfInfo(info);
  return e;
}

namespace {
// A byte no file reaches: locking it keeps out other writers that lock it too and no
// reader, since Windows locks only the bytes they cover.
constexpr DWORD LockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD LockOffsetLow = 0xFFFFFFF0;
}  // namespace

int TryLock(int fd, bool& busy) {
  busy = false;
  OVERLAPPED at{};
  at.Offset = LockOffsetLow;
  at.OffsetHigh = LockOffsetHigh;
  if (::LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return 0;
  const DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
    busy = true;
    return 0;
  }
  return ErrnoOf(error);
}

int Unlock(int fd) {
  OVERLAPPED at{};
  at.Offset = LockOffsetLow;
  at.OffsetHigh = LockOffsetHigh;
  return ::UnlockFileEx(HandleOf(fd), 0, 1, 0, &at) ? 0 : LastErrno();
}

int CanErase(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  return attributes & FILE_ATTRIBUTE_READONLY ? EACCES : 0;
}

// NTFS keeps its alternate streams with the file itself; nothing here carries them over.
void CopyExtendedAttributes(int, int) {}

int IdentityAt(const std::string& path, bool followLinks, FileId& id) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info);
  const int e = ok ? 0 : LastErrno();
  ::CloseHandle(h);
  if (ok) id = IdOf(info);
  return e;
}

int CanOpenForWriting(const std::string& path) {
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  ::CloseHandle(h);
  return 0;
}

int ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  WIN32_FIND_DATAW found{};
  HANDLE h = ::FindFirstFileW(WidePath((dir.empty() ? std::string(".") : dir) + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  do {
    const std::string name = Utf8FromWide(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileW(h, &found));
  ::FindClose(h);
  return 0;
}

bool WaitReadable(int fd, int millis) {
  HANDLE h = HandleOf(fd);
  if (::GetFileType(h) != FILE_TYPE_PIPE) return true;
  // A pipe has nothing to wait on but its count of bytes.
  for (int waited = 0;; waited += 5) {
    DWORD available = 0;
    if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) || available > 0) return true;
    if (waited >= millis) return false;
    ::Sleep(5);
  }
}

long ProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

bool ProcessGone(long pid) {
  HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  const bool gone = ::GetExitCodeProcess(h, &code) && code != STILL_ACTIVE;
  ::CloseHandle(h);
  return gone;
}

// The console's close handler cannot wait for a rewrite; the leftover carries this
// process's id and the next run removes it.
void GuardTempFile(const std::string&) {}

}  // namespace kestro::host
