// The few file-system calls the DOS file layer makes, one implementation per system:
// host_files_posix.cpp and host_files_win32.cpp. Host paths are the system's own
// (UTF-8 on Windows, turned into wide characters at the call). Every call that can
// fail returns 0 or an errno value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestro::host {

// The separator a host path is built with.
#ifdef _WIN32
constexpr char Separator = '\\';
#else
constexpr char Separator = '/';
#endif

// The host path for a DOS-style path (see DosFiles::Resolve).
std::string Resolve(std::string_view dosPath);
// The folder a host path stands in: "." for a bare name.
std::string DirectoryOf(const std::string& hostPath);
// Something (a link counts itself) has that name.
bool PathExists(const std::string& path);
// The file a path finally names, symbolic links followed.
std::string RealTarget(const std::string& path);
int Erase(const std::string& path);
// Renames `from` to `to`, replacing a file that has that name.
int Replace(const std::string& from, const std::string& to);
// Windows refuses to rename over a file that this process still has open.
#ifdef _WIN32
constexpr bool RenameNeedsTargetClosed = true;
#else
constexpr bool RenameNeedsTargetClosed = false;
#endif
// A new file in `dir` that has no name yet (and is gone with the process unless named):
// EOPNOTSUPP where the system or file system has none.
int CreateUnnamed(const std::string& dir, int& fd);
// Gives such a file its name, only when nothing has that name (EEXIST then).
int NameUnnamed(int fd, const std::string& path);
// Another open of the file behind `fd`, for reading, with a lock of its own.
int Reopen(int fd, int& other);
// Renames only when nothing has the name `to` (EEXIST then).
int RenameNoReplace(const std::string& from, const std::string& to);

// Files are opened in binary mode, not inherited by child processes, and never wait in
// the open (a FIFO without a writer does not hold the program). Append writes every byte
// at the file's end, wherever another program has put it meanwhile.
enum class OpenMode { Read, ReadWrite, Append, CreateTruncate, CreateExclusive };
int Open(const std::string& path, OpenMode mode, int& fd);
int Close(int fd);
// got is 0 at the end of the file.
int Read(int fd, char* data, size_t size, size_t& got);
// Reads at an offset without moving the position the next Read starts from.
int ReadAt(int fd, char* data, size_t size, long long offset, size_t& got);
int WriteAll(int fd, const char* data, size_t size);
// Writes at an offset (not for a file opened to append).
int WriteAt(int fd, const char* data, size_t size, long long offset);
// For a pipe or device: whether bytes (or their end) can be read within `millis`.
bool WaitReadable(int fd, int millis);
int Sync(int fd);
int Size(int fd, long long& size, bool& regular, bool& directory);
int SeekEnd(int fd, long long& position);
int Truncate(int fd, long long size);
int TruncatePath(const std::string& path, long long size);
// The new file of a rewrite takes the permissions of the one it replaces (a new file's
// own when there is none).
void CopyPermissions(const std::string& from, int fd);
// ... and its owner and group, where the system allows it (a user may not give a file
// away; root rewriting a sysop's file keeps it the sysop's).
void CopyOwner(const std::string& from, const std::string& to);
// A rename is on the disk only once its folder is.
void SyncDirectory(const std::string& dir);

// Which file this is: two names or handles of one file give the same.
struct FileId {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool regular = false;
};
int IdentityOf(int fd, FileId& id);
// What tells whether a file changed: its identity, size, time of last change, number of
// names, and (POSIX) whether this user owns it.
struct FileStamp {
  FileId id;
  long long size = 0;
  long long changedNanos = 0;
  unsigned long links = 1;
  bool ours = true;
  bool operator==(const FileStamp& o) const {
    return id.device == o.id.device && id.inode == o.id.inode && size == o.size && changedNanos == o.changedNanos;
  }
};
int StampOf(int fd, FileStamp& stamp);
// Without following a link at the path.
int StampAt(const std::string& path, FileStamp& stamp);

// Advisory locks between the writers of a file, kept by the open file itself (flock, not
// the classic fcntl lock that any close of the file drops); on Windows a byte range far
// past the end, so that readers are never kept out. `busy`: another open holds it.
int TryLock(int fd, bool& busy);
int Unlock(int fd);
// Whether the file at the path could be erased by this user (folder writable, a sticky
// folder's rules); nothing is changed.
int CanErase(const std::string& path);
// The extended attributes of one file given to another, as far as the system allows.
void CopyExtendedAttributes(int fromFd, int toFd);
// Without `followLinks` a link there is looked at itself, and is no regular file.
int IdentityAt(const std::string& path, bool followLinks, FileId& id);
// Whether the file opens for writing; nothing is changed.
int CanOpenForWriting(const std::string& path);
// The names in a folder ("." and ".." left out).
int ListDirectory(const std::string& dir, std::vector<std::string>& names);
long ProcessId();
// True only when no process has that id: one that may still live may still write.
bool ProcessGone(long pid);
// The temporary file of a rewrite in progress, removed if the program is ended by a
// signal (or the console is closed); empty forgets it.
void GuardTempFile(const std::string& path);

}  // namespace kestro::host
