#include "browser/edit_commands.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser/browser.h"
#include "browser/delete_undo.h"
#include "browser/edit_options.h"
#include "browser/keyboard.h"
#include "browser/marking.h"
#include "browser/locked_writes.h"
#include "browser/run.h"
#include "browser/screen_layers.h"
#include "screen/layout.h"
#include "browser/saving.h"
#include "lines/rebuilds.h"
#include "lines/undo_stack.h"
#include "platform/error_reason.h"
#include "platform/fatal.h"
#include "platform/keys.h"
#include "screen/frame.h"
#include "screen/primitives.h"
#include "platform/host_files.h"
#include "timer/tick_handler.h"

namespace kestro {

namespace {

constexpr uint8_t BoxAttr = 0x1F, LabelAttr = 0x1B, NameAttr = 0x1A, ChoiceAttr = 0x71, TitleAttr = 0x0E;
constexpr uint8_t AbortedTicks = 35;
constexpr int TitleRow = 3;
constexpr int TitleFirstColumn = 2;
constexpr int TitleLastColumn = 68;  // the "More" mark starts at 70

// A box of text rows, `width` columns inside its frame, centred on the screen with its
// top at `top` at 25 rows (at other heights it keeps the middle of the body). Rows are CP437; a row's own letters (a file name) are drawn over it after.
struct Box {
  int top;
  int left;  // the frame's column
  int width;
};

Box DrawBox(Machine& m, int top, int width, const std::vector<std::string>& rows, int ruleAfter = -1) {
  width = std::min(width, ScreenColumns - 6);
  top = LayoutOf(m).Centred(top);
  const Box box{top, (ScreenColumns - width - 2) / 2, width};
  PutText(m, top, box.left - 1, " " + FrameRow(glyph::TopLeft, glyph::Horizontal, glyph::TopRight, width) + " ", BoxAttr);
  int row = top + 1;
  for (size_t i = 0; i < rows.size(); ++i, ++row) {
    std::string text = rows[i].substr(0, static_cast<size_t>(width));
    text.resize(static_cast<size_t>(width), ' ');
    PutText(m, row, box.left - 1,
            " " + std::string(1, static_cast<char>(glyph::Vertical)) + text + std::string(1, static_cast<char>(glyph::Vertical)) + " ",
            BoxAttr);
    if (static_cast<int>(i) == ruleAfter) {
      ++row;
      PutText(m, row, box.left - 1, " " + FrameRow(glyph::LeftTee, glyph::Horizontal, glyph::RightTee, width) + " ", BoxAttr);
    }
  }
  PutText(m, row, box.left - 1, " " + FrameRow(glyph::BottomLeft, glyph::Horizontal, glyph::BottomRight, width) + " ", BoxAttr);
  return box;
}

// A file name in the user's own letters, over the blanks of a box row.
void PutName(Machine& m, int row, int column, std::string_view name, int width) {
  PutSetText(m, row, column, name, m.localeCharset(), NameAttr, width);
}

// The next key: a plain byte, or an extended key's scan code with 0x100 set.
constexpr int Extended = 0x100;
int ReadCommand(Run& run) {
  const uint8_t key = ReadKey(run);
  return key != 0 ? key : Extended | ReadKey(run);
}

// A notice that waits for a key.
void Notice(Run& run, const std::vector<std::string>& rows, std::string_view name = {}, int nameRow = -1) {
  Machine& m = run.machine;
  ScreenBuffer saved;
  SaveScreenBody(m, saved);
  WaitRetrace(m);
  int width = 0;
  for (const std::string& r : rows) width = std::max(width, static_cast<int>(r.size()) + 2);
  if (!name.empty()) width = std::max(width, static_cast<int>(CharCount(m.localeCharset(), name)) + 4);
  const auto draw = [&] {
    const Box box = DrawBox(m, 9, width, rows);
    if (nameRow >= 0) PutName(m, box.top + 1 + nameRow, box.left + 3, name, box.width - 3);
  };
  draw();
  const ScreenLayers::Layer layer = run.layers.Push(m, [&] {
    SaveScreenBody(m, saved);
    draw();
  });
  ReadCommand(run);
  WaitRetrace(m);
  RestoreScreenBody(m, saved);
}

// A row of choices under a few lines of text; Left and Right move, Enter takes one, Esc
// gives -1.
int ChoiceBox(Run& run, const std::vector<std::string>& text, std::string_view name, int nameRow,
              const std::vector<std::string>& choices) {
  Machine& m = run.machine;
  ScreenBuffer saved;
  SaveScreenBody(m, saved);
  WaitRetrace(m);
  std::string row;
  std::vector<int> starts;
  for (const std::string& c : choices) {
    row += "  ";
    starts.push_back(static_cast<int>(row.size()));
    row += " " + c + " ";
  }
  int width = static_cast<int>(row.size()) + 2;
  for (const std::string& t : text) width = std::max(width, static_cast<int>(t.size()) + 2);
  if (!name.empty()) width = std::max(width, static_cast<int>(CharCount(m.localeCharset(), name)) + 4);
  std::vector<std::string> rows = text;
  const int choiceRow = static_cast<int>(rows.size());
  const int pad = (width - static_cast<int>(row.size())) / 2;
  rows.push_back(std::string(static_cast<size_t>(pad), ' ') + row);
  Box box{};
  int k = 0;
  const auto paint = [&](int choice, uint8_t attr) {
    const int from = box.left + 1 + pad + starts[static_cast<size_t>(choice)];
    const int screenRow = box.top + 2 + choiceRow;  // below the rule
    SetAttributes(m, screenRow, from, from + static_cast<int>(choices[static_cast<size_t>(choice)].size()) + 1, attr);
  };
  const auto draw = [&] {
    box = DrawBox(m, 8, width, rows, choiceRow - 1);
    if (nameRow >= 0) PutName(m, box.top + 1 + nameRow, box.left + 3, name, box.width - 3);
    if (choiceRow > 0) SetAttributes(m, box.top + 1, box.left + 1, box.left + box.width, LabelAttr);
    paint(k, ChoiceAttr);
  };
  draw();
  const ScreenLayers::Layer layer = run.layers.Push(m, [&] {
    SaveScreenBody(m, saved);
    draw();
  });
  int result = -1;
  for (;;) {
    const int key = ReadCommand(run);
    if (key == KeyEnter) {
      result = k;
      break;
    }
    if (key == KeyEsc) break;
    const int next = key == (Extended | scan::Left) && k > 0                                          ? k - 1
                     : key == (Extended | scan::Right) && k + 1 < static_cast<int>(choices.size()) ? k + 1
                                                                                                   : k;
    if (next == k) continue;
    WaitRetrace(m);
    paint(k, BoxAttr);
    k = next;
    paint(k, ChoiceAttr);
  }
  WaitRetrace(m);
  RestoreScreenBody(m, saved);
  return result;
}

// The other tagline files, by their place in the output list (the file itself is the first).
int FileMenu(Run& run, bool move) {
  Machine& m = run.machine;
  const std::vector<OutputFileEntry>& files = run.output.outputFiles;
  const int count = static_cast<int>(files.size()) - 1;
  constexpr int Shown = 10;
  const std::string title = move ? " Move to: " : " Copy to: ";
  int width = static_cast<int>(title.size()) + 4;
  for (int i = 1; i <= count; ++i)
    width = std::max(width, static_cast<int>(CharCount(m.localeCharset(), files[static_cast<size_t>(i)].FullName())) + 4);
  width = std::min(width, ScreenColumns - 8);

  ScreenBuffer saved;
  SaveScreenBody(m, saved);
  // The pane's choice is where the menu opens.
  int chosen = std::clamp(static_cast<int>(run.output.selected), 1, count);
  int first = std::max(1, chosen - Shown + 1);
  int result = -1;
  const auto draw = [&] {
    std::vector<std::string> rows(static_cast<size_t>(std::min(count, Shown)), "");
    const Box box = DrawBox(m, 6, width, rows);
    PutText(m, box.top, box.left + 2, title, LabelAttr);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      const int entry = first + r;
      PutName(m, box.top + 1 + r, box.left + 2, files[static_cast<size_t>(entry)].FullName(), box.width - 2);
      SetAttributes(m, box.top + 1 + r, box.left + 1, box.left + box.width, entry == chosen ? ChoiceAttr : NameAttr);
    }
  };
  const ScreenLayers::Layer layer = run.layers.Push(m, [&] {
    SaveScreenBody(m, saved);
    draw();
  });
  for (;;) {
    WaitRetrace(m);
    draw();
    const int key = ReadCommand(run);
    if (key == KeyEnter) {
      result = chosen;
      break;
    }
    if (key == KeyEsc) break;
    if (key == (Extended | scan::Up) && chosen > 1) --chosen;
    if (key == (Extended | scan::Down) && chosen < count) ++chosen;
    if (key == (Extended | scan::Home)) chosen = 1;
    if (key == (Extended | scan::End)) chosen = count;
    first = std::clamp(first, std::max(1, chosen - Shown + 1), chosen);
    RestoreScreenBody(m, saved);
  }
  WaitRetrace(m);
  RestoreScreenBody(m, saved);
  return result;
}

// Reads what the file holds now. ENOENT when it is gone.
int ReadNow(Run& run, std::string& bytes, FileIdentity& id) {
  const std::string& path = run.edit->path;
  TextReader reader(run.machine.Files());
  if (int e = reader.Open(path)) return e;
  int e = reader.regular() ? 0 : EINVAL;
  if (!e) e = reader.Identify(id);
  if (!e) e = reader.ReadAll(bytes);
  const int closed = reader.Close();
  return e ? e : closed;
}

// Whether the file still holds `known`: ENOENT when it is gone.
int StillHolds(Run& run, const std::string& known, bool& same, FileIdentity& id) {
  TextReader reader(run.machine.Files());
  if (int e = reader.Open(run.edit->path)) return e;
  int e = reader.regular() ? 0 : EINVAL;
  if (!e) e = reader.Identify(id);
  if (!e) e = reader.Holds(known, same);
  const int closed = reader.Close();
  return e ? e : closed;
}

// The list again from the file's bytes: what was done to it since is gone.
void LoadBytes(Run& run, std::string bytes, const FileIdentity& id) {
  EditSession& s = *run.edit;
  LineList& list = run.lines.lineList;
  s.hidden.clear();
  run.settings.onlyLong = false;
  s.file.Load(std::move(bytes), list);
  s.identity = id;
  s.written.reset();
  ClearUndo(run.undo);
  s.savedChanges = list.changes();
  // Sorting on (/S) sorts what was read: a change the file does not hold yet.
  if (run.settings.sortTag) SortLines(list, SortOrder(run.settings, list));
}

// Lines the file on disk holds beyond what it held when it was last read or written
// (each counted as often as it stands there), in its order, go to the list's end.
int32_t TakeInNewLines(Run& run, const std::string& theirs, const std::string& known) {
  TaglineFile before, after;
  LineList beforeList, afterList;
  before.Load(known, beforeList);
  after.Load(theirs, afterList);
  std::unordered_map<std::string_view, int32_t> had;
  for (const LineNode* n = beforeList.head(); n; n = n->next) ++had[before.WholeText(n)];
  int32_t added = 0;
  for (const LineNode* n = afterList.head(); n; n = n->next) {
    const std::string_view text = after.WholeText(n);
    if (auto it = had.find(text); it != had.end() && it->second > 0) {
      --it->second;
      continue;
    }
    run.edit->file.AppendNew(run.lines.lineList, text);
    ++added;
  }
  return added;
}

// The new bytes beside the file and renamed over it, or written into a new file when
// none is there: a failure at any point leaves what was there whole.
int WriteFile(Run& run, const std::string& bytes, const FileIdentity* target, FileLock& lock) {
  DosFiles& files = run.machine.Files();
  TextWriter writer(files);
  if (!target) {
    int e = writer.Create(run.edit->path);
    if (!e) e = writer.Write(bytes);
    if (!e) e = writer.Flush();
    if (!e) e = writer.Sync();
    const int closed = writer.Close();
    if (e || closed) files.Erase(run.edit->path);
    return e ? e : closed;
  }
  // As every rewrite of a tagline file: beside it, marked as Kestro's, renamed over it
  // (or, for a file of more names than one, written into it under the lock). Its
  // failures come back here: a failed save ends nothing, the list keeps its changes.
  try {
    Rewrite temp(files, run.edit->path);
    temp.Create(*target);
    temp.Check(temp.writer.Write(bytes), FileOp::Write);
    temp.Replace(*target, lock);
  } catch (const FatalError& e) {
    return e.err ? e.err : EIO;
  }
  return 0;
}

std::string LinesWord(int32_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

}  // namespace

bool OpenTaglineFile(Run& run, int& err) {
  std::string bytes;
  FileIdentity id;
  err = ReadNow(run, bytes, id);
  if (err) return false;
  // As in a message, each line is read in the set its own bytes give (without /CS:).
  LoadBytes(run, std::move(bytes), id);
  return true;
}

namespace {

bool SaveWholeList(Run& run);

}  // namespace

bool SaveTaglineFile(Run& run) {
  // The lines "Only long" keeps aside are the file's too: they are written in their places.
  if (!run.settings.onlyLong) return SaveWholeList(run);
  ShowOnlyLong(run, false);
  const bool saved = SaveWholeList(run);
  if (run.settings.onlyLong) ShowOnlyLong(run, true);  // unless the file was read again
  WaitRetrace(run.machine);
  ShowWindow(run, run.lines.lineList.head(), 1, run.view.firstRow);
  return saved;
}

namespace {

bool SaveWholeList(Run& run) {
  EditSession& s = *run.edit;
  LineList& list = run.lines.lineList;
  const std::string& name = s.path;

  const std::string& known = s.written ? *s.written : s.file.bytes();
  FileIdentity id;
  bool same = false;
  int readErr = StillHolds(run, known, same, id);
  std::string now;
  if (!readErr && !same) readErr = ReadNow(run, now, id);
  const bool gone = readErr == ENOENT;
  if (readErr && !gone) {
    Notice(run, {"", " Can't read the file to save it:", "", " " + ErrorReason(readErr), ""}, name, 2);
    return false;
  }
  if (gone || !same) {
    // Someone else wrote it: never merge without asking.
    const int choice = ChoiceBox(run, {" The file changed on disk since it was read:", ""}, name, 1,
                                 {"Keep mine", "Reload theirs", "Mine + their new lines"});
    if (choice < 0) {
      ShowAlert(run, AlertOperationAborted, AbortedTicks);
      return false;
    }
    if (choice == 1) {
      LoadBytes(run, gone ? std::string() : std::move(now), id);
      WaitRetrace(run.machine);
      ShowWindow(run, list.head(), 1, run.view.firstRow);
      if (gone) s.savedChanges = list.changes() - 1;  // nothing there: saving makes it
      return !gone;
    }
    if (choice == 2) {
      const int32_t added = TakeInNewLines(run, gone ? std::string() : now, known);
      if (added > 0) {
        // Put where the list's order puts them, and in view.
        if (run.settings.sortTag) SortLines(list, SortOrder(run.settings, list));
        ClearUndo(run.undo);
        WaitRetrace(run.machine);
        ShowWindow(run, list.head(), 1, run.view.firstRow);
      }
    }
    // What the user was shown is what any later change is measured against: a file that
    // changes again before the lock is held asks again, about the newest lines only.
    s.written = gone ? std::string() : std::move(now);
  }

  // Written under the file's lock, which another run's save waits for; what was just
  // looked at must still be there once it is held, or it is looked at again.
  FileLock lock(run.machine.Files());
  if (!gone) {
    if (!TakeFileLock(run, lock, name)) {
      ShowAlert(run, AlertOperationAborted, AbortedTicks);
      return false;
    }
    bool still = false;
    FileIdentity againId;
    if (StillHolds(run, s.written ? *s.written : s.file.bytes(), still, againId) != 0 || !still ||
        againId.device != id.device ||
        againId.inode != id.inode) {
      lock.Release();
      return SaveWholeList(run);
    }
  }
  std::string bytes = s.file.Compose(list);
  const int err = WriteFile(run, bytes, gone ? nullptr : &id, lock);
  lock.Release();
  if (!err) WroteTaglineFile(run, name);
  if (err) {
    // A file of more names is written in place: a failure then leaves the new text whole beside it.
    const bool copyKept = !gone && host::PathExists(id.hostPath + ".kestro-copy");
    Notice(run,
           {"", " Can't save the file:", "", " " + ErrorReason(err),
            copyKept ? " The new text is kept whole beside it, as .kestro-copy." : " The file on disk is as it was.", ""},
           name, 2);
    return false;
  }
  {
    TextReader reader(run.machine.Files());
    FileIdentity written;
    if (reader.Open(s.path) == 0 && reader.Identify(written) == 0) s.identity = written;
  }
  s.written = std::move(bytes);
  s.savedChanges = list.changes();
  ShowAlert(run, AlertFileSaved, AbortedTicks);
  return true;
}

}  // namespace

bool LeaveEditing(Run& run) {
  if (!run.edit->Unsaved(run.lines.lineList)) return true;
  Machine& m = run.machine;
  ScreenBuffer saved;
  SaveScreenBody(m, saved);
  WaitRetrace(m);
  const auto draw = [&m] { DrawBox(m, 10, 38, {"", "  Save changes? (Y)es (N)o (C)ancel", ""}); };
  draw();
  const ScreenLayers::Layer layer = run.layers.Push(m, [&] {
    SaveScreenBody(m, saved);
    draw();
  });
  int answer = 0;
  while (!answer) {
    const int key = ReadCommand(run);
    if (key == 'y' || key == 'Y') answer = 'Y';
    if (key == 'n' || key == 'N') answer = 'N';
    if (key == 'c' || key == 'C' || key == KeyEsc) answer = 'C';
  }
  WaitRetrace(m);
  RestoreScreenBody(m, saved);
  if (answer == 'N') return true;
  if (answer == 'C') return false;
  return SaveTaglineFile(run);
}

void CopyToOtherFile(Run& run, bool move) {
  if (run.output.outputFiles.size() < 2) {
    Notice(run, {"", " There is no other tagline file to copy or move to.",
                 " Name one with /F:\"<file>\" on the command line", " (or in a /C: file).", ""});
    return;
  }
  const int target = FileMenu(run, move);
  if (target < 0) return;
  LineList& list = run.lines.lineList;
  const TaglineFile& file = run.edit->file;
  std::string lines;
  const auto add = [&](const LineNode* n) {
    lines += file.WholeText(n);
    lines += "\r\n";
  };
  const bool marked = list.markedCount() > 0;
  if (marked) {
    for (const LineNode* n = list.head(); n; n = n->next)
      if (list.IsMarked(n)) add(n);
  } else {
    add(run.view.currentNode);
  }
  if (!AppendLinesTo(run, run.output.outputFiles[static_cast<size_t>(target)].FullName(), lines)) {
    ShowAlert(run, AlertOperationAborted, 35);
    return;
  }
  if (!move) {
    ShowAlert(run, AlertCopied, AbortedTicks);
    return;
  }
  if (marked) DeleteMarked(run); else DeleteLine(run);
}

void ShowEditTitle(Run& run) {
  Machine& m = run.machine;
  const EditSession& s = *run.edit;
  const LineList& list = run.lines.lineList;
  for (int c = TitleFirstColumn; c <= TitleLastColumn; ++c) PutCell(m, TitleRow, c, glyph::Horizontal, 0x0C);
  const std::string count = ": " + LinesWord(list.count()) + (run.settings.onlyLong ? " too long" : "") +
                            (s.Unsaved(list) ? ", changed " : " ");
  const int room = TitleLastColumn - TitleFirstColumn + 1 - static_cast<int>(count.size()) - 1;
  PutCell(m, TitleRow, TitleFirstColumn, ' ', TitleAttr);
  const int used = PutSetText(m, TitleRow, TitleFirstColumn + 1, s.path, m.localeCharset(), TitleAttr, room);
  PutText(m, TitleRow, TitleFirstColumn + 1 + used, count, TitleAttr);
}

}  // namespace kestro
