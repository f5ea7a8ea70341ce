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

// A line of the output file as the comparison reads it: its first 77 characters in the
// message's set, which in UTF-8 may take up to four bytes each.
bool ReadComparedLine(TextReader& reader, Charset set, std::string& line, std::string* whole = nullptr) {
  if (!IsMultiByte(set)) return reader.ReadLine(line, MaxLineText, whole);
  if (!reader.ReadLine(line, MaxLineText * 4, whole)) return false;
  line.resize(CharsPrefixBytes(set, line, MaxLineText));
  return true;
}

// The first line of the output file whose key is `key`, read as the comparison reads it
// (its first 77 characters). Read-only: the file is rewritten only if the user asks.
bool FindSimilarLine(Run& run, const std::string& key, std::string& similar) {
  const std::string path = run.output.outputPath();
  TextReader reader(run.machine.files);
  CheckFile(reader.Open(path), FileOp::Open, path);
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
// file, so a failed rewrite leaves only the old file behind.
class TempFile {
 public:
  explicit TempFile(DosFiles& files) : writer(files), files_(files) {}
  ~TempFile() {
    if (committed_ || !created_) return;
    writer.Close();
    files_.Erase(writer.hostPath());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void Create(std::string_view besidePath) {
    const int err = writer.CreateTempBeside(besidePath);
    if (err) FatalFile(err, FileOp::Create, writer.hostPath().empty() ? besidePath : writer.hostPath());
    created_ = true;
  }
  void Check(int err, FileOp op) { CheckFile(err, op, writer.hostPath()); }
  void Commit() { committed_ = true; }

  TextWriter writer;

 private:
  DosFiles& files_;
  bool created_ = false;
  bool committed_ = false;
};

// "Keep the 1st": the output file without its first line of this key, the selected line
// at its end. Built beside it and renamed over it in one step: the old file stays whole
// until the new one is complete on disk. Longer lines are carried over byte for byte; every
// line ends in CR LF. A Ctrl-Z and whatever follows it are kept, unchanged, after the new
// line: they are not content for a DOS reader, but they may be someone's lines.
void RewriteKeepingSelected(Run& run, const std::string& key, const std::string& text) {
  DosFiles& files = run.machine.files;
  const std::string path = run.output.outputPath();
  TextReader reader(files);
  CheckFile(reader.Open(path), FileOp::Open, path);
  TempFile temp(files);
  temp.Create(path);

  std::string line;
  std::string whole;
  bool skipped = false;
  while (ReadComparedLine(reader, run.settings.charset, line, &whole)) {
    if (!skipped && KeyEquals(line, key, run.settings.charset)) {
      skipped = true;
      continue;
    }
    temp.Check(temp.writer.WriteLine(whole), FileOp::Write);
  }
  if (reader.error()) FatalFile(reader.error(), FileOp::Read, path);
  temp.Check(temp.writer.WriteLine(text), FileOp::Write);
  if (reader.ctrlZOffset() >= 0) CheckFile(reader.CopyRawFrom(reader.ctrlZOffset(), temp.writer), FileOp::Read, path);
  temp.Check(temp.writer.Flush(), FileOp::Write);
  temp.Check(temp.writer.Sync(), FileOp::Flush);
  temp.Check(temp.writer.Close(), FileOp::Close);
  CheckFile(reader.Close(), FileOp::Close, path);
  CheckFile(files.Rename(temp.writer.hostPath(), path), FileOp::Rename, path);
  temp.Commit();
}

}  // namespace

void AppendToOutputFile(Run& run, std::string_view text) {
  const std::string path = run.output.outputPath();
  TextWriter writer(run.machine.files);
  CheckFile(writer.OpenAppend(path), FileOp::Open, path);
  FileOp op = FileOp::Write;
  // A last line left without its line end would run into the new one.
  int err = writer.endsMidLine() ? writer.Write("\r\n") : 0;
  if (!err) err = writer.WriteLine(text);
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

void SaveLine(Run& run) {
  BrowserView& view = run.view;
  LineNode* node = view.currentNode;
  if (!node || IsSeparator(node)) return;

  if (!run.settings.dedupeDisk) {
    AppendToOutputFile(run, node->text);
    DeleteLine(run);
    return;
  }

  const std::string key = KeyOf(node->text, run.settings.charset);
  std::string similar;
  const bool found = FindSimilarLine(run, key, similar);
  PaintRow(run, view.barRow, PlainAttr);
  const SimilarChoice choice = found ? SimilarLineDialog(run, similar, node->text) : SimilarChoice::KeepBoth;
  switch (choice) {
    case SimilarChoice::KeepSelected: RewriteKeepingSelected(run, key, node->text); break;
    case SimilarChoice::KeepBoth: AppendToOutputFile(run, node->text); break;
    case SimilarChoice::KeepFile:
    case SimilarChoice::Cancelled: break;
  }
  PaintRow(run, view.barRow, BarAttr);

  if (choice == SimilarChoice::Cancelled) {
    ShowAlert(run, AlertOperationAborted, AbortedTicks);
    return;
  }
  DeleteLine(run);
}

void SaveAllLines(Run& run) {
  BrowserView& view = run.view;
  if (!view.currentNode) return;
  // Every line of the batch goes in without the check and its dialog.
  struct Restore {
    bool& flag;
    bool was;
    ~Restore() { flag = was; }
  } restore{run.settings.dedupeDisk, run.settings.dedupeDisk};
  run.settings.dedupeDisk = false;

  const LineKind kind = view.currentNode->kind;
  if (kind == LineKind::Tagline) {
    MoveHome(run);
  } else if (kind == LineKind::Origin) {
    SwitchList(run);
    SwitchList(run);
  } else {
    return;
  }
  while (view.currentNode && view.currentNode->kind == kind) SaveLine(run);
}

}  // namespace kestro
