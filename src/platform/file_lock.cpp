#include "platform/file_lock.h"

#include <cerrno>

namespace kestro {

int FileLock::TryTake(std::string_view dosPath, bool& busy) {
  Release();
  busy = false;
  // Each try a fresh open: the file at the path may be another one by now.
  for (int attempt = 0; attempt < 100; ++attempt) {
    hostPath_ = files_.RealTarget(dosPath);
    if (int e = files_.Injected(FileOp::Open, hostPath_)) return e;
    int fd = -1;
    if (int e = host::Open(hostPath_, host::OpenMode::ReadWrite, fd)) return e;
    host::FileStamp mine;
    if (int e = host::StampOf(fd, mine)) {
      host::Close(fd);
      return e;
    }
    if (!mine.id.regular) {
      host::Close(fd);
      return NotRegularFile;
    }
    if (int e = host::TryLock(fd, busy); e || busy) {
      host::Close(fd);
      return e;
    }
    host::FileId there;
    if (host::IdentityAt(hostPath_, true, there) == 0 && there.device == mine.id.device &&
        there.inode == mine.id.inode) {
      fd_ = fd;
      return 0;
    }
    // Renamed away while the lock was waited for: the new file is the one to lock.
    host::Close(fd);
  }
  return FileReplaced;
}

void FileLock::Release() {
  if (fd_ < 0) return;
  (void)host::Unlock(fd_);
  host::Close(fd_);
  fd_ = -1;
}

int FileLock::Stamp(host::FileStamp& stamp) const {
  if (fd_ < 0) return EBADF;
  return host::StampOf(fd_, stamp);
}

std::string TaglineIndexPath(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  // A dot that starts the name, as in ".tags", is no extension to GoldED+ when the
  // name stands alone, and is when a folder comes before it.
  const bool hasExtension =
      dot != std::string_view::npos && (slash == std::string_view::npos ? dot > 0 : dot > slash);
  std::string index(hasExtension ? path.substr(0, dot) : path);
  index += ".sdx";
  return index;
}

void RemoveTaglineIndex(DosFiles& files, std::string_view dosPath) {
  const std::string index = TaglineIndexPath(files.Resolve(dosPath));
  host::FileStamp found;
  if (host::StampAt(index, found) != 0 || !found.id.regular || found.size % 4 != 0) return;
  (void)host::Erase(index);
}

}  // namespace kestro
