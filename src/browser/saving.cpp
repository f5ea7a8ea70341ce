#include "browser/saving.h"

#include <string>

#include "browser/browser.h"
#include "browser/similar_line_dialog.h"
#include "platform/fatal.h"
#include "browser/run.h"
#include "browser/screen_layers.h"
#include "lines/comparison_key.h"
#include "lines/tagline_file.h"
#include "browser/delete_undo.h"
#include "browser/locked_writes.h"
#include "platform/host_files.h"
#include "timer/tick_handler.h"

namespace kestro {

namespace {

constexpr uint8_t AbortedTicks = 35;

// A line of the output file is compared by its first 77 characters in its own set, as a
// message line would be read: where UTF-8 may be, enough bytes for them (up to four
// each) are read, then cut there.
size_t ComparedBytes(const Settings& s) { return s.sets().Holds(Charset::Utf8) ? MaxLineText * 4 : MaxLineText; }
Charset CutToCompared(const Settings& s, std::string& line) {
  const Charset set = ScanSetOf(s, line);
  line.resize(CharsPrefixBytes(set, line, MaxLineText));
  return set;
}

bool ReadComparedLine(TextReader& reader, const Settings& s, std::string& line, Charset& set) {
  if (!reader.ReadLine(line, ComparedBytes(s))) return false;
  set = CutToCompared(s, line);
  return true;
}

// The first line of the output file whose key is `key`, read as the comparison reads it
// (its first 77 characters). Read-only: the file is rewritten only if the user asks, and
// then only the file read here is replaced (`checked`).
bool FindSimilarLine(Run& run, const std::string& key, std::string& similar, FileIdentity& checked) {
  const std::string path = run.output.outputPath();
  TextReader reader(run.machine.Files());
  CheckFile(reader.Open(path), FileOp::Open, path);
  CheckFile(reader.Identify(checked), FileOp::Open, path);
  std::string line;
  Charset set = Charset::Cp437;
  bool found = false;
  while (ReadComparedLine(reader, run.settings, line, set)) {
    if (KeyEquals(line, key, set)) {
      similar = line;
      found = true;
      break;
    }
  }
  if (reader.error()) FatalFile(reader.error(), FileOp::Read, path);
  CheckFile(reader.Close(), FileOp::Close, path);
  return found;
}

// "Keep the 1st": the output file without its first line of this key, the selected line
// at its end. Built beside it and renamed over it in one step: the old file stays whole
// until the new one is complete on disk. Every kept line keeps its bytes and its own line
// end; the new one ends in CR LF. A Ctrl-Z and whatever follows it are kept, unchanged,
// after the new line: they are not content for a DOS reader, but they may be someone's
// lines.
void RewriteKeepingSelected(Run& run, FileLock& lock, const std::string& key, const std::string& text,
                            const FileIdentity& checked) {
  DosFiles& files = run.machine.Files();
  const std::string path = run.output.outputPath();
  TextReader reader(files);
  // The file checked under this lock, even if a link was turned elsewhere meanwhile.
  CheckFile(reader.OpenIdentified(checked), FileOp::Open, path);
  Rewrite temp(files, path);
  temp.Create(checked);

  std::string line;
  std::string raw;
  bool skipped = false;
  bool lineOpen = false;  // the last line written has no line end
  bool loneCr = false;    // ... or ends in a CR alone
  while (reader.ReadRawLine(line, ComparedBytes(run.settings), raw)) {
    const Charset set = CutToCompared(run.settings, line);
    if (!skipped && KeyEquals(line, key, set)) {
      skipped = true;
      continue;
    }
    // A CR alone before a line that starts with an LF would read as one CR LF: the
    // empty line after it would be lost. Its end becomes CR LF.
    if (loneCr && !raw.empty() && raw.front() == '\n') temp.Check(temp.writer.Write("\n"), FileOp::Write);
    temp.Check(temp.writer.Write(raw), FileOp::Write);
    lineOpen = raw.empty() || (raw.back() != '\n' && raw.back() != '\r');
    loneCr = !raw.empty() && raw.back() == '\r';
  }
  if (reader.error()) FatalFile(reader.error(), FileOp::Read, path);
  if (lineOpen) temp.Check(temp.writer.Write("\r\n"), FileOp::Write);
  temp.Check(temp.writer.WriteLine(text), FileOp::Write);
  if (reader.ctrlZOffset() >= 0) CheckFile(reader.CopyRawFrom(reader.ctrlZOffset(), temp.writer), FileOp::Read, path);
  CheckFile(reader.Close(), FileOp::Close, path);
  temp.Replace(checked, lock);
  WroteTaglineFile(run, path);
}

// Appends to a file, in one open, what `write` gives the writer (lines ended with CR LF);
// the caller holds the file's lock.
template <typename WriteLines>
void AppendWith(Run& run, const std::string& path, WriteLines write) {
  TextWriter writer(run.machine.Files());
  CheckFile(writer.OpenAppend(path), FileOp::Open, path);
  FileOp op = FileOp::Write;
  // A last line left without its line end would run into the new one.
  int err = writer.endsMidLine() ? writer.Write("\r\n") : 0;
  if (!err) err = write(writer);
  if (!err) err = writer.Flush();
  if (!err) {
    op = FileOp::Close;
    err = writer.Close();
  }
  if (err) {
    writer.UndoAppend();
    FatalFile(err, op, path);
  }
  WroteTaglineFile(run, path);
}

void AppendBlock(Run& run, const std::string& path, std::string_view lines) {
  AppendWith(run, path, [lines](TextWriter& w) { return w.Write(lines); });
}

void AppendLine(Run& run, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  AppendBlock(run, run.output.outputPath(), line);
}

void Aborted(Run& run) { ShowAlert(run, AlertOperationAborted, AbortedTicks); }

}  // namespace

bool AppendLinesToOutputFile(Run& run, std::string_view lines) {
  return AppendLinesTo(run, run.output.outputPath(), lines);
}

bool AppendLinesTo(Run& run, const std::string& path, std::string_view lines) {
  FileLock lock(run.machine.Files());
  if (!TakeFileLock(run, lock, path)) return false;
  AppendBlock(run, path, lines);
  return true;
}

bool LostLetters(const Run& run, const LineNode* node) {
  return run.area.on && run.area.seen.Lossy(node->text());
}

void ShowLettersLost(Run& run) { ShowAlert(run, AlertLettersLost, 40); }

bool CutByGolded(std::string_view text) { return text.size() > GoldedTaglineBytes; }

// What the user should know of the lines just saved, the graver first.
void ShowSavedNotes(Run& run, bool cut, bool lost) {
  if (cut) {
    ShowAlert(run, AlertWillBeCut, 40);
  } else if (lost) {
    ShowLettersLost(run);
  }
}

void SaveLine(Run& run) {
  const BrowserView& view = run.view;
  LineNode* node = view.currentNode;
  if (!node || IsSeparator(node)) return;
  const bool lost = LostLetters(run, node);
  const bool cut = CutByGolded(node->text());

  const std::string path = run.output.outputPath();
  FileLock lock(run.machine.Files());
  if (!run.settings.dedupeDisk) {
    if (!TakeFileLock(run, lock, path)) return Aborted(run);
    AppendLine(run, node->text());
    lock.Release();
    DeleteLine(run);
    ShowSavedNotes(run, cut, lost);
    return;
  }

  const std::string key = KeyOf(node->text(), run.settings.SetOf(node->text()));
  std::string similar;
  FileIdentity checked;
  PaintRow(run, view.barRow, PlainAttr);
  if (!TakeFileLock(run, lock, path)) {
    PaintRow(run, view.barRow, BarAttr);
    return Aborted(run);
  }
  bool found = FindSimilarLine(run, key, similar, checked);
  SimilarChoice choice = SimilarChoice::KeepBoth;
  if (found) {
    // Nobody waits on the user: the lock goes while the dialog is up, and the file is
    // looked at again once it is back, in case another run wrote to it meanwhile.
    host::FileStamp seen;
    CheckFile(lock.Stamp(seen), FileOp::Open, path);
    lock.Release();
    {
      // The bar stays off while the box asks, on a screen laid out again too.
      const ScreenLayers::Layer unmarked =
          run.layers.Push(run.machine, [&run] { PaintRow(run, run.view.barRow, PlainAttr); });
      choice = SimilarLineDialog(run, similar, node->text());
    }
    if (choice == SimilarChoice::KeepSelected || choice == SimilarChoice::KeepBoth) {
      host::FileStamp now;
      if (!TakeFileLock(run, lock, path)) {
        choice = SimilarChoice::Cancelled;
      } else if (lock.Stamp(now) != 0 || !(now == seen)) {
        found = FindSimilarLine(run, key, similar, checked);
      }
    }
  }
  switch (choice) {
    case SimilarChoice::KeepSelected:
      // The similar line may be gone by now: then the selected one only goes in.
      if (found) {
        RewriteKeepingSelected(run, lock, key, std::string(node->text()), checked);
        break;
      }
      [[fallthrough]];
    case SimilarChoice::KeepBoth: AppendLine(run, node->text()); break;
    case SimilarChoice::KeepFile:
    case SimilarChoice::Cancelled: break;
  }
  lock.Release();
  PaintRow(run, view.barRow, BarAttr);

  if (choice == SimilarChoice::Cancelled) return Aborted(run);
  DeleteLine(run);
  if (choice != SimilarChoice::KeepFile) ShowSavedNotes(run, cut, lost);
}

void SaveAllLines(Run& run) {
  const BrowserView& view = run.view;
  if (!view.currentNode) return;
  const LineKind kind = view.currentNode->kind;
  if (kind == LineKind::Tagline) {
    MoveHome(run);
  } else if (kind == LineKind::Origin) {
    SwitchList(run);
    SwitchList(run);
  } else {
    return;
  }
  // Every line of the group goes in without the check and its dialog, in list order and
  // in one open of the file, straight from the list; only once all are there do they
  // leave the list, each as Enter would take it out. A failure leaves the file and the
  // list as they were.
  size_t count = 0;
  bool lost = false, cut = false;
  {
    FileLock lock(run.machine.Files());
    if (!TakeFileLock(run, lock, run.output.outputPath())) return Aborted(run);
    AppendWith(run, run.output.outputPath(), [&](TextWriter& w) {
      for (const LineNode* n = view.currentNode; n && n->kind == kind; n = n->next, ++count) {
        if (int e = w.Write(n->text())) return e;
        if (int e = w.Write("\r\n")) return e;
        lost = lost || LostLetters(run, n);
        cut = cut || CutByGolded(n->text());
      }
      return 0;
    });
  }
  if (count == 0) return;
  DeleteLines(run, count);
  ShowSavedNotes(run, cut, lost);
}

}  // namespace kestro
