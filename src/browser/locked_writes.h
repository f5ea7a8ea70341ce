// Every write to a tagline file, as two runs on one file need it: under the file's lock
// (waited for while another run holds it), a rewrite through a temporary file beside it,
// and GoldED+'s random-line index removed afterwards.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/file_lock.h"

namespace kestro {

struct Run;

// Takes the lock on the file at `dosPath`. While another run holds it: a moment in
// silence, then with a message on the status line. False when the user gave up with
// Esc (or the terminal went): nothing is held then and nothing may be written.
bool TakeFileLock(Run& run, FileLock& lock, std::string_view dosPath);

// A rewrite of a locked file: built in a temporary file beside it and renamed over the
// very file that was read once it is on disk; erased on every way out unless it became
// the file, so a failed rewrite leaves only the old file behind. Failures are reported
// under the name the user knows.
class Rewrite {
 public:
  Rewrite(DosFiles& files, std::string_view userPath) : writer(files), files_(files), userPath_(userPath) {}
  ~Rewrite();
  Rewrite(const Rewrite&) = delete;
  Rewrite& operator=(const Rewrite&) = delete;

  // `target`: the file read, under `lock`.
  void Create(const FileIdentity& target);
  void Check(int err, FileOp op);
  // The new text replaces the old: renamed over it (a file of one name), or written
  // into it in place under the lock (a file of more names, which a rename would split).
  void Replace(const FileIdentity& target, FileLock& lock);

  TextWriter writer;

 private:
  DosFiles& files_;
  std::string userPath_;
  bool created_ = false;
  bool committed_ = false;
};

// After a write to a tagline file: GoldED+ builds its index afresh.
void WroteTaglineFile(Run& run, std::string_view dosPath);

}  // namespace kestro
