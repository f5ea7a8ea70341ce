#include "browser/saving.h"

#include <string>

#include "browser/browser.h"
#include "browser/similar_line_dialog.h"
#include "platform/fatal.h"
#include "browser/run.h"
#include "lines/comparison_key.h"
#include "browser/delete_undo.h"
#include "timer/tick_handler.h"

namespace kestro {

namespace {

constexpr uint8_t AbortedTicks = 35;

// A line of the output file is compared by its first 77 characters in the message's set:
// in UTF-8, read enough bytes for them (up to four each), then cut there.
size_t ComparedBytes(Charset set) { return IsMultiByte(set) ? MaxLineText * 4 : MaxLineText; }
void CutToCompared(Charset set, std::string& line) {
  if (IsMultiByte(set)) line.resize(CharsPrefixBytes(set, line, MaxLineText));
}

bool ReadComparedLine(TextReader& reader, Charset set, std::string& line) {
  if (!reader.ReadLine(line, ComparedBytes(set))) return false;
  CutToCompared(set, line);
  return true;
}

// The first line of the output file whose key is `key`, read as the comparison reads it
// (its first 77 characters). Read-only: the file is rewritten only if the user asks, and
// then only the file read here is replaced (`checked`).
bool FindSimilarLine(Run& run, const std::string& key, std::string& similar, FileIdentity& checked) {
  const std::string path = run.output.outputPath();
  TextReader reader(run.machine.files);
  CheckFile(reader.Open(path), FileOp::Open, path);
  CheckFile(reader.Identify(checked), FileOp::Open, path);
  std::string line;
  bool found = false;
  while (ReadComparedLine(reader, run.settings.charset, line)) {
    if (KeyEquals(line, key, run.settings.charset)) {
      similar = line;
      found = true;
      break;
    }
  }
  if (reader.error()) FatalFile(reader.error(), FileOp::Read, path);
  CheckFile(reader.Close(), FileOp::Close, path);
  return found;
}

// The temporary file of a rewrite: erased on every way out unless it became the output
// file, so a failed rewrite leaves only the old file behind. Its failures are reported
// under the name of the file the user knows.
class TempFile {
 public:
  TempFile(DosFiles& files, std::string_view userPath) : writer(files), files_(files), userPath_(userPath) {}
  ~TempFile() {
    if (committed_ || !created_) return;
    writer.Close();
    files_.Erase(writer.hostPath());
    writer.ReleaseTemp();
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void Create(const FileIdentity& target) {
    CheckFile(writer.CreateTempFor(target), FileOp::Create, userPath_);
    created_ = true;
  }
  void Check(int err, FileOp op) { CheckFile(err, op, userPath_); }
  void Replace(const FileIdentity& target) {
    Check(writer.Flush(), FileOp::Write);
    Check(writer.Sync(), FileOp::Flush);
    Check(writer.Close(), FileOp::Close);
    Check(files_.ReplaceChecked(writer.hostPath(), target), FileOp::Rename);
    committed_ = true;
    writer.ReleaseTemp();
  }

  TextWriter writer;

 private:
  DosFiles& files_;
  std::string userPath_;
  bool created_ = false;
  bool committed_ = false;
};

// "Keep the 1st": the output file without its first line of this key, the selected line
// at its end. Built beside it and renamed over it in one step: the old file stays whole
// until the new one is complete on disk. Every kept line keeps its bytes and its own line
// end; the new one ends in CR LF. A Ctrl-Z and whatever follows it are kept, unchanged,
// after the new line: they are not content for a DOS reader, but they may be someone's
// lines.
void RewriteKeepingSelected(Run& run, const std::string& key, const std::string& text, const FileIdentity& checked) {
  DosFiles& files = run.machine.files;
  const std::string path = run.output.outputPath();
  TextReader reader(files);
  // The file checked before the dialog, even if a link was turned elsewhere meanwhile.
  CheckFile(reader.OpenIdentified(checked), FileOp::Open, path);
  TempFile temp(files, path);
  temp.Create(checked);

  std::string line;
  std::string raw;
  bool skipped = false;
  bool lineOpen = false;  // the last line written has no line end
  const Charset set = run.settings.charset;
  while (reader.ReadRawLine(line, ComparedBytes(set), raw)) {
    CutToCompared(set, line);
    if (!skipped && KeyEquals(line, key, set)) {
      skipped = true;
      continue;
    }
    temp.Check(temp.writer.Write(raw), FileOp::Write);
    lineOpen = raw.empty() || (raw.back() != '\n' && raw.back() != '\r');
  }
  if (reader.error()) FatalFile(reader.error(), FileOp::Read, path);
  if (lineOpen) temp.Check(temp.writer.Write("\r\n"), FileOp::Write);
  temp.Check(temp.writer.WriteLine(text), FileOp::Write);
  if (reader.ctrlZOffset() >= 0) CheckFile(reader.CopyRawFrom(reader.ctrlZOffset(), temp.writer), FileOp::Read, path);
  CheckFile(reader.Close(), FileOp::Close, path);
  temp.Replace(checked);
}

// Appends lines already ended with CR LF to a file, in one open.
void AppendBlock(Run& run, const std::string& path, std::string_view lines) {
  TextWriter writer(run.machine.files);
  CheckFile(writer.OpenAppend(path), FileOp::Open, path);
  FileOp op = FileOp::Write;
  // A last line left without its line end would run into the new one.
  int err = writer.endsMidLine() ? writer.Write("\r\n") : 0;
  if (!err) err = writer.Write(lines);
  if (!err) err = writer.Flush();
  if (!err) {
    op = FileOp::Close;
    err = writer.Close();
  }
  if (err) {
    writer.UndoAppend();
    FatalFile(err, op, path);
  }
}

}  // namespace

void AppendToOutputFile(Run& run, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  AppendBlock(run, run.output.outputPath(), line);
}

void AppendLinesToOutputFile(Run& run, std::string_view lines) { AppendBlock(run, run.output.outputPath(), lines); }

void AppendLinesTo(Run& run, const std::string& path, std::string_view lines) { AppendBlock(run, path, lines); }

bool LostLetters(const Run& run, const LineNode* node) {
  return run.area.on && run.area.seen.Lossy(node->text(), run.settings.charset);
}

void ShowLettersLost(Run& run) { ShowAlert(run, AlertLettersLost, 40); }

void SaveLine(Run& run) {
  BrowserView& view = run.view;
  LineNode* node = view.currentNode;
  if (!node || IsSeparator(node)) return;
  const bool lost = LostLetters(run, node);

  if (!run.settings.dedupeDisk) {
    AppendToOutputFile(run, node->text());
    DeleteLine(run);
    if (lost) ShowLettersLost(run);
    return;
  }

  const std::string key = KeyOf(node->text(), run.settings.charset);
  std::string similar;
  FileIdentity checked;
  const bool found = FindSimilarLine(run, key, similar, checked);
  PaintRow(run, view.barRow, PlainAttr);
  const SimilarChoice choice = found ? SimilarLineDialog(run, similar, node->text()) : SimilarChoice::KeepBoth;
  switch (choice) {
    case SimilarChoice::KeepSelected: RewriteKeepingSelected(run, key, std::string(node->text()), checked); break;
    case SimilarChoice::KeepBoth: AppendToOutputFile(run, node->text()); break;
    case SimilarChoice::KeepFile:
    case SimilarChoice::Cancelled: break;
  }
  PaintRow(run, view.barRow, BarAttr);

  if (choice == SimilarChoice::Cancelled) {
    ShowAlert(run, AlertOperationAborted, AbortedTicks);
    return;
  }
  DeleteLine(run);
  if (lost && choice != SimilarChoice::KeepFile) ShowLettersLost(run);
}

void SaveAllLines(Run& run) {
  BrowserView& view = run.view;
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
  // in one open of the file; only once all are there do they leave the list, each as
  // Enter would take it out. A failure leaves the file and the list as they were.
  std::string lines;
  size_t count = 0;
  bool lost = false;
  for (const LineNode* n = view.currentNode; n && n->kind == kind; n = n->next, ++count) {
    lines += n->text();
    lines += "\r\n";
    lost = lost || LostLetters(run, n);
  }
  if (count == 0) return;
  AppendBlock(run, run.output.outputPath(), lines);
  for (; count > 0 && view.currentNode && view.currentNode->kind == kind; --count) DeleteLine(run);
  if (lost) ShowLettersLost(run);
}

}  // namespace kestro
