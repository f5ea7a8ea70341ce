// The lock every writer of a tagline file holds for the whole of its write, so that two
// runs on one file (two GoldED+ windows, GoldED+ and a harvest run) never lose each
// other's lines. GoldED+ itself only reads the file and is never kept out.
//
// It is taken on the file the path names at that moment: a file that a rewrite renamed
// away while this one waited is let go and the new one taken, so no line goes into a file
// that has just been replaced.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/host_files.h"

namespace kestro {

class FileLock {
 public:
  explicit FileLock(DosFiles& files) : files_(files) {}
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // `busy`: another run holds it; nothing is held then, and the caller tries again.
  // A path that names no regular file is refused (NotRegularFile).
  int TryTake(std::string_view dosPath, bool& busy);
  void Release();
  bool held() const { return fd_ >= 0; }
  // The locked file as it is now: whether someone changed it since an earlier stamp.
  int Stamp(host::FileStamp& stamp) const;
  // The file itself (a link at the path followed), open for reading and writing.
  const std::string& hostPath() const { return hostPath_; }
  int fd() const { return fd_; }

 private:
  DosFiles& files_;
  int fd_ = -1;
  std::string hostPath_;
};

// GoldED+ draws its random taglines through an index NAME.sdx beside the file, rebuilt
// only when the file's DOS time (2-second steps) differs from the index's: after a write
// the index goes, so that GoldED+ builds it afresh. Only a regular file of that name
// whose size is a whole number of index entries is taken for one.
void RemoveTaglineIndex(DosFiles& files, std::string_view dosPath);
// NAME.sdx for a tagline file, as GoldED+ forms it: the extension of the last part of
// the path replaced, or ".sdx" added when it has none.
std::string TaglineIndexPath(std::string_view path);

}  // namespace kestro
