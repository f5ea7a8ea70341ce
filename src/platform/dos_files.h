// DOS text files on POSIX and Windows: CR, LF or CR LF line ends, Ctrl-Z ends the
// content, '\' or '/' as separator, names matched without regard to case when the
// exact name does not exist. Lines are written with CR LF.
//
// Every operation returns 0 or an errno value; callers decide whether a failure is
// reported or fatal. Tests make any operation fail through `inject`.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.h"

namespace kestro {

enum class FileOp { Open, Create, Read, Write, Flush, Close, Erase, Rename };

// What a rewrite gives when another file has taken the place of the one it read.
#ifdef ESTALE
constexpr int FileReplaced = ESTALE;
#else
constexpr int FileReplaced = 116;  // the Windows C runtime has no ESTALE
#endif

// What an open gives for a path that names a FIFO, a device or a folder where only a
// regular file will do (a tagline file, a configuration file).
constexpr int NotRegularFile = 0x4B01;

// Which file a rewrite replaces, taken from the file that was read: the path it stands
// at (a link followed once, then no more) and the file itself.
struct FileIdentity {
  std::string hostPath;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

const char* FileOpName(FileOp op);

// The DOS error number shown on the fatal-error path for a failed operation.
int DosErrorNumber(int err, FileOp op);

class DosFiles {
 public:
  // Returns an errno value to make the operation on that host path fail, 0 to let it run.
  std::function<int(FileOp, const std::string& hostPath)> inject;

  // The host path for a DOS-style path: '\' read as '/', and each component that does
  // not exist under its exact name matched without regard to case. Components that
  // match nothing are kept as given (so a created file gets the name the user gave).
  std::string Resolve(std::string_view dosPath) const;

  bool Exists(std::string_view dosPath) const;
  // The file a path finally names, symbolic links followed: what a rewrite replaces.
  std::string RealTarget(std::string_view dosPath) const;
  int Erase(std::string_view dosPath);
  // Replaces the file `toDosPath` names (a link's target) and syncs its folder.
  int Rename(std::string_view fromDosPath, std::string_view toDosPath);
  // Renames the temporary file over `target`, only if the same file still stands there
  // (FileReplaced otherwise: a link or another file swapped in is left alone), then syncs the
  // directory so that the new name lasts.
  int ReplaceChecked(const std::string& tempHostPath, const FileIdentity& target);
  // What saving will need, tried without changing anything: the file opens for writing;
  // a temporary file can be made (and is removed again) beside the file it names.
  int CanWrite(std::string_view dosPath);
  int CanMakeTempBeside(std::string_view dosPath);
  // Whether Erase would succeed (folder rights, a sticky folder's rules).
  int CanErase(std::string_view dosPath) const;
  // Removes the temporary files in `hostDirectory` that are provably leftovers of a run
  // that ended without removing them: named for their own identity (which no other file
  // is), this user's, a regular file of one name, and locked by no one (a live run holds
  // its lock as long as the file lives). Links, FIFOs and other users' files stay.
  void RemoveLeftovers(const std::string& hostDirectory);

  // How every reader opens and closes its file: with the injected faults of an open and a
  // close, a folder refused (and, with `regularOnly`, anything but a regular file); the
  // file is closed even when the close fails. `size` and `regular` describe the file.
  int OpenToRead(const std::string& hostPath, int& fd, long long& size, bool& regular, bool regularOnly = false) const;
  int CloseRead(const std::string& hostPath, int fd) const;

  // Hook check used by the reader and writer.
  int Injected(FileOp op, const std::string& hostPath) const { return inject ? inject(op, hostPath) : 0; }
};

class TextReader {
 public:
  explicit TextReader(DosFiles& files) : files_(files) {}
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Only a regular file opens: a FIFO or a device would never end.
  int Open(std::string_view dosPath);
  // Opens the very file `id` names; FileReplaced when another one stands there now.
  int OpenIdentified(const FileIdentity& id);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& hostPath() const { return hostPath_; }

  // Next line: `line` gets at most maxLength characters, the rest of a longer line is
  // skipped; `whole`, when given, gets the line's every byte (line end excluded).
  // False at the end of the content (end of file or Ctrl-Z) or on a read error.
  bool ReadLine(std::string& line, size_t maxLength, std::string* whole = nullptr);
  int error() const { return error_; }
  // Where the Ctrl-Z that ended the content stands in the file; -1 when none did.
  long long ctrlZOffset() const { return ctrlZOffset_; }
  // As ReadLine, but `raw` gets the line's every byte with its own line end (none for a
  // last line without one).
  bool ReadRawLine(std::string& line, size_t maxLength, std::string& raw);
  // The open file as a rewrite will replace it.
  int Identify(FileIdentity& id) const;
  // Copies the file's bytes from `offset` to its end, unchanged, to `out`.
  int CopyRawFrom(long long offset, class TextWriter& out);
  // The whole file as it is, every byte (a Ctrl-Z and what follows included).
  int ReadAll(std::string& bytes);
  // Whether the file holds exactly `bytes`, read piece by piece without keeping it.
  int Holds(std::string_view bytes, bool& same);
  // What was opened is a plain file (not a device, a pipe or a folder).
  bool regular() const { return regular_; }

  int Close();

 private:
  bool Fill();
  size_t NextOf(size_t& cache, char c) const;

  DosFiles& files_;
  std::string hostPath_;
  int fd_ = -1;
  int error_ = 0;
  bool ended_ = false;      // Ctrl-Z or end of file reached
  bool pendingLf_ = false;  // a CR ended the last line; an LF right after it belongs to it
  unsigned lineEnd_ = 0;    // what ended the last line: EndCr, EndLf or both
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  // Where the next LF and CR stand in the buffer (end_ for none): each is searched for
  // once, so files with either kind of line end read in linear time.
  size_t nextLf_ = 0;
  size_t nextCr_ = 0;
  long long bytesRead_ = 0;
  long long ctrlZOffset_ = -1;
  bool regular_ = false;
};

class TextWriter {
 public:
  explicit TextWriter(DosFiles& files) : files_(files) {}
  ~TextWriter();  // closes without reporting; call Close() to learn of failures
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Creates the file empty (truncating one that exists).
  int Create(std::string_view dosPath);
  // Opens for appending (every write at the file's end); an end-of-file mark (a run of
  // Ctrl-Z that ends the file, within its last 128 bytes) is cut off first, and put back
  // by UndoAppend. A Ctrl-Z with bytes after it stays. Only a regular file opens.
  int OpenAppend(std::string_view dosPath);
  // After OpenAppend: the content's last line has no line end.
  bool endsMidLine() const { return endsMidLine_; }
  // Creates a fresh temporary file, exclusively, in the directory of dosPath.
  int CreateTempBeside(std::string_view dosPath);
  // The same beside the file a rewrite replaces, with its permissions, extended
  // attributes and, where the system allows, its owner and group. It is locked as long as
  // it is open and named for its own identity, so that a later run can tell a leftover
  // (see RemoveLeftovers); a termination signal removes it.
  int CreateTempFor(const FileIdentity& target);
  // The temporary file is gone (renamed or erased): signals no longer remove it, and its
  // lock goes.
  void ReleaseTemp();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& hostPath() const { return hostPath_; }

  // Written out in blocks that end at a line end, so that a process killed between two
  // of them leaves the file at the end of a line.
  int Write(std::string_view bytes);
  int WriteLine(std::string_view text);  // text, then CR LF
  int Flush();                           // write out the buffer, without syncing
  int Sync();                            // flush to disk
  int Close();
  // After a failed append (even once closed): the file back as it was, byte for byte: cut
  // where OpenAppend found its content's end, and the end-of-file mark put back.
  int UndoAppend();

 private:
  int FlushBuffer(bool all = true);
  void MarkTemp();
  int CreateMarked(const std::string& dir);
  void CopyAttributesOf(const FileIdentity& target);
  int OpenWith(std::string_view dosPath, host::OpenMode mode, FileOp op);

  DosFiles& files_;
  std::string hostPath_;
  int fd_ = -1;
  std::string buffer_;
  long long appendStart_ = -1;  // the file's end after OpenAppend; -1 for other opens
  std::string cutMark_;         // the end-of-file mark OpenAppend cut off
  bool endsMidLine_ = false;
  bool guarded_ = false;  // the signal handlers know this file as the temporary one
  int lockFd_ = -1;       // holds the temporary file's lock while it lives
};

}  // namespace kestro
