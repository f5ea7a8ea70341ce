#include "browser/locked_writes.h"

#include <chrono>
#include <thread>
#include <vector>

#include "browser/run.h"
#include "platform/fatal.h"
#include "platform/host_files.h"
#include "platform/keys.h"
#include "timer/tick_handler.h"

namespace kestro {

namespace {

// Another run's save takes well under a millisecond; a wait this long is worth a word.
constexpr int QuietTries = 100;
constexpr auto QuietStep = std::chrono::milliseconds(1);

// Esc among the keys pressed so far, or no user left to press one.
bool GaveUp(Machine& m) {
  if (m.InputEnded()) return true;
  uint8_t key = 0;
  while (m.PressedKeyQueued() && m.PollKey(key)) {
    if (key == 0) {
      if (m.PressedKeyQueued()) m.PollKey(key);
      continue;
    }
    if (key == KeyEsc) return true;
  }
  return false;
}

constexpr size_t CopyChunk = 1 << 16;

}  // namespace

bool TakeFileLock(Run& run, FileLock& lock, std::string_view dosPath) {
  bool shown = false;
  for (int tries = 0;; ++tries) {
    bool busy = false;
    CheckFile(lock.TryTake(dosPath, busy), FileOp::Open, dosPath);
    if (!busy) break;
    if (tries < QuietTries) {
      std::this_thread::sleep_for(QuietStep);
      continue;
    }
    if (!shown) {
      HoldAlert(Ticks(run), AlertFileInUse);
      shown = true;
    }
    if (GaveUp(run.machine)) {
      EndHeldAlert(Ticks(run));
      return false;
    }
    run.machine.Present();
    run.machine.WaitForTick();
  }
  if (shown) EndHeldAlert(Ticks(run));
  return true;
}

Rewrite::~Rewrite() {
  if (committed_ || !created_) return;
  writer.Close();
  files_.Erase(writer.hostPath());
  writer.ReleaseTemp();
}

void Rewrite::Create(const FileIdentity& target) {
  CheckFile(writer.CreateTempFor(target), FileOp::Create, userPath_);
  created_ = true;
}

void Rewrite::Check(int err, FileOp op) { CheckFile(err, op, userPath_); }

void Rewrite::Replace(const FileIdentity& target, FileLock& lock) {
  Check(writer.Flush(), FileOp::Write);
  Check(writer.Sync(), FileOp::Flush);
  host::FileStamp now;
  Check(lock.Stamp(now), FileOp::Open);
  if (now.links <= 1) {
    Check(writer.Close(), FileOp::Close);
    // Where the system will not rename over an open file, the old file's lock goes just
    // before; the new file is still locked, and a run that takes the old one finds it
    // renamed away and moves on to the new one.
    if (host::RenameNeedsTargetClosed) lock.Release();
    // Still locked while it is renamed: a run looking for leftovers never finds it free.
    Check(files_.ReplaceChecked(writer.hostPath(), target), FileOp::Rename);
    committed_ = true;
    writer.ReleaseTemp();
    return;
  }
  // More names than one: a rename would leave the others with the old text. The new text
  // is written into the file itself; until that is on disk the temporary file beside it
  // holds a whole copy, under a name no run takes for a leftover.
  Check(writer.Close(), FileOp::Close);
  const std::string copy = target.hostPath + ".kestro-copy";
  std::string source = writer.hostPath();
  if (host::RenameNoReplace(source, copy) == 0) source = copy;
  int in = -1;
  Check(host::Open(source, host::OpenMode::Read, in), FileOp::Open);
  std::vector<char> chunk(CopyChunk);
  long long at = 0;
  int e = 0;
  for (;;) {
    size_t got = 0;
    if ((e = host::Read(in, chunk.data(), chunk.size(), got)) || got == 0) break;
    if ((e = files_.Injected(FileOp::Write, target.hostPath))) break;
    if ((e = host::WriteAt(lock.fd(), chunk.data(), got, at))) break;
    at += static_cast<long long>(got);
  }
  host::Close(in);
  if (!e) e = host::Truncate(lock.fd(), at);
  if (!e) e = files_.Injected(FileOp::Flush, target.hostPath);
  if (!e) e = host::Sync(lock.fd());
  // On a failure the copy stays beside the file, whole.
  committed_ = true;
  writer.ReleaseTemp();
  Check(e, FileOp::Write);
  (void)host::Erase(source);
}

void WroteTaglineFile(Run& run, std::string_view dosPath) { RemoveTaglineIndex(run.machine.Files(), dosPath); }

}  // namespace kestro
