#include "browser/line_editor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/run.h"
#include "browser/delete_undo.h"
#include "platform/keys.h"
#include "platform/text_walk.h"
#include "browser/keyboard.h"
#include "lines/comparison_key.h"
#include "lines/same_line.h"
#include "lines/tagline_file.h"
#include "screen/layout.h"
#include "screen/primitives.h"

namespace kestro {

namespace {

constexpr int EditWidth = static_cast<int>(MaxCollectedText);  // 76: the last cursor position too
constexpr uint8_t EditAttr = 0x2F;  // the row being edited: white on green
constexpr uint8_t NoSuchLetterTicks = 27;  // about a second and a half

// EditorKeys: the extended-key lead byte, Backspace, Enter, Esc and everything printable.
bool IsEditorKey(uint8_t key) { return key == 0 || key == KeyBackspace || key == KeyEnter || key == KeyEsc || key >= 0x20; }

// The working text, one entry a character (its bytes in the line's set): positions,
// moves and the 76-character limit count characters, whatever a character takes.
struct EditChar {
  std::string bytes;
  char32_t ch;
  uint8_t width = 1;  // cells
};
using EditText = std::vector<EditChar>;

// A letter and the marks joined to it are one character.
EditText Split(std::string_view text, Charset set) {
  EditText w;
  TextWalk walk(text, set);
  for (WalkChar c; walk.Next(c);) w.push_back({std::string(text.substr(c.pos, c.length)), c.ch, c.width});
  return w;
}

// Cells the first `chars` characters take on the row.
int CellsBefore(const EditText& w, int chars) {
  int cells = 0;
  for (int k = 0; k < chars && k < static_cast<int>(w.size()); ++k) cells += w[static_cast<size_t>(k)].width;
  return cells;
}

std::string Join(const EditText& w) {
  std::string text;
  for (const EditChar& c : w) text += c.bytes;
  return text;
}

bool IsWordCharIn(const EditChar& c, Charset set) { return IsWordChar(set, c.ch); }

// p is 1-based; a position past the text holds no character and never a word character.
bool WordAt(const EditText& w, int p, Charset set) {
  return p >= 1 && p <= static_cast<int>(w.size()) && IsWordCharIn(w[static_cast<size_t>(p - 1)], set);
}

void WordRight(const EditText& w, int& p, Charset set) {
  const int n = static_cast<int>(w.size());
  if (p >= n) return;
  while (WordAt(w, p, set)) {
    if (p > n || p == EditWidth) return;
    ++p;
  }
  while (!WordAt(w, p, set)) {
    if (p > n || p == EditWidth) return;
    ++p;
  }
}

void WordLeft(const EditText& w, int& p, Charset set) {
  if (p > 1) --p;
  while (!WordAt(w, p, set)) {
    if (p == 1) return;
    --p;
  }
  while (WordAt(w, p, set)) {
    if (p == 1) return;
    --p;
  }
  ++p;
}

void TypeChar(EditText& w, int& p, bool insert, EditChar c) {
  const int n = static_cast<int>(w.size());
  if (p == EditWidth) {  // the last column: the typed character always takes it
    if (n > EditWidth - 1) w.resize(EditWidth - 1);
    w.push_back(std::move(c));
    return;
  }
  const auto at = static_cast<size_t>(p - 1);
  if (insert) {
    if (n >= EditWidth) return;
    w.insert(w.begin() + static_cast<std::ptrdiff_t>(at), std::move(c));
  } else if (p == n + 1) {
    w.push_back(std::move(c));
  } else {
    w[at] = std::move(c);
  }
  ++p;
}

// The character a printable key byte begins. A multi-byte set's character comes as its
// bytes one key after the other; an invalid sequence is dropped like any unused key.
bool TypedChar(Run& run, Charset set, uint8_t key, EditChar& c) {
  c = {std::string(1, static_cast<char>(key)), key};
  if (IsMultiByte(set) && key >= 0x80) {
    const size_t length = key >= 0xF0 ? 4 : key >= 0xE0 ? 3 : key >= 0xC0 ? 2 : 1;
    if (length == 1) return false;
    while (c.bytes.size() < length) {
      if (!KeyWaiting(run.machine)) return false;
      const uint8_t next = ReadKey(run);
      if ((next & 0xC0) != 0x80) return false;
      c.bytes += static_cast<char>(next);
    }
  }
  // Read as the line's characters are.
  const WalkChar at = FirstChar(c.bytes, set);
  c.ch = at.ch;
  c.width = at.width;
  return at.length == c.bytes.size();
}

}  // namespace

std::string TrimRight(std::string_view text, Charset set) {
  text = CutChars(set, text, MaxLineText);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

void DrawEditRow(Machine& m, std::string_view text, int row, Charset set) {
  // Only the characters' cells change, not their colours. As many characters as fit in the row's cells; a wide one that does not fit is left off.
  int column = Layout::TextColumn;
  TextWalk walk(text, set);
  for (WalkChar c; walk.Next(c);) {
    if (column + c.width > Layout::TextColumn + EditWidth) break;
    if (c.width == 2) PutWideChar(m, row, column, c.ch);
    else PutChar(m, row, column, CellCharOf(c, set));
    column += c.width;
  }
  for (; column < Layout::TextColumn + EditWidth; ++column) PutChar(m, row, column, ' ');
}

void LineEditor(Run& run, int row, std::string& text) {
  Machine& m = run.machine;
  // The line is edited, typed into and kept in its own set.
  const Charset set = run.settings.SetOf(text);
  m.SetKeyCharset(set);
  EditText w = Split(TrimRight(text, set), set);
  int p = std::min(static_cast<int>(w.size()) + 1, EditWidth);
  bool insert = true;
  const auto draw = [&] {
    DrawEditRow(m, Join(w), row, set);
    MoveCursor(m, {row, Layout::TextColumn + std::min(CellsBefore(w, p - 1), EditWidth - 1)});
    SetCursorShape(m, insert ? 1 : 3);
  };
  PaintRow(run, row - Layout::FrameTop, EditAttr);
  // Laid out again, the row follows the bar, which keeps its line.
  const ScreenLayers::Layer layer = run.layers.Push(m, [&] {
    row = Layout::WindowRow(run.view.barRow);
    PaintRow(run, run.view.barRow, EditAttr);
    draw();
  });
  bool countShown = false;
  for (;;) {
    WaitRetrace(m);
    draw();
    // GoldED+ counts a tagline in bytes: past what it keeps, the line's own count shows.
    if (const size_t bytes = Join(w).size(); bytes > GoldedTaglineBytes) {
      HoldAlertText(Ticks(run), std::to_string(bytes) + " bytes: GoldED+ keeps 79");
      countShown = true;
    } else if (countShown) {
      EndHeldAlert(Ticks(run));
      countShown = false;
    }

    uint8_t key = ReadKey(run);
    while (!IsEditorKey(key)) key = ReadKey(run);
    const int n = static_cast<int>(w.size());
    if (key == KeyEnter) break;
    if (key == KeyEsc) {
      w = Split(text, set);
      break;
    }
    if (key == KeyBackspace) {
      if (p > 1) {
        w.erase(w.begin() + (p - 2));
        --p;
      }
      continue;
    }
    if (key != 0) {
      EditChar c;
      if (TypedChar(run, set, key, c)) TypeChar(w, p, insert, std::move(c));
      continue;
    }
    switch (ReadKey(run)) {
      case scan::Ins: insert = !insert; break;
      case scan::Left: if (p > 1) --p; break;
      case scan::Right: if (p <= n && p < EditWidth) ++p; break;
      case scan::Home: p = 1; break;
      case scan::End: p = std::min(n + 1, EditWidth); break;
      case scan::Del: if (p <= n) w.erase(w.begin() + (p - 1)); break;
      case scan::CtrlLeft: WordLeft(w, p, set); break;
      case scan::CtrlRight: WordRight(w, p, set); break;
      case scan::NoSuchLetter: ShowAlert(run, AlertNoSuchLetter, NoSuchLetterTicks); break;
      default: break;
    }
  }
  if (countShown) EndHeldAlert(Ticks(run));
  text = Join(w);
  DrawEditRow(m, text, row, set);
  PaintRow(run, row - Layout::FrameTop, BarAttr);
  SetCursorShape(m, 0);
}

void EditLine(Run& run) {
  const BrowserView& v = run.view;
  LineNode* c = v.currentNode;
  if (!c || IsSeparator(c)) return;
  // A tagline file's line may be longer than the editor holds: the rest stays as it was.
  const std::string_view whole = run.edit ? run.edit->file.WholeText(c) : c->text();
  const Charset set = run.settings.SetOf(whole);
  const std::string shown(run.edit ? CutChars(set, whole, MaxLineText) : whole);
  const std::string rest(whole.substr(shown.size()));
  PushUndo(run.undo, c->text(), c->kind, CurrentLinePosition(run), UndoOp::UndoEdit,
           run.edit ? whole : std::string_view{});
  std::string edited = shown;
  LineEditor(run, Layout::WindowRow(v.barRow), edited);
  if (edited == shown || (run.edit && edited == TrimRight(shown, set))) {
    DropUndo(run.undo);
    return;
  }
  const bool sorted = (c->kind == LineKind::Tagline && run.settings.sortTag) ||
                      (c->kind == LineKind::Origin && run.settings.sortOrigin);
  // The edited text takes a fresh slot; the node keeps its place and identity.
  if (run.edit) {
    run.edit->file.SetEdited(run.lines.lineList, c, edited + rest);
  } else {
    run.lines.lineList.SetText(c, CutForNode(set, edited, MaxLineText));
  }
  if (!sorted) return;
  int32_t position = 0;
  MoveSorted(run.lines.lineList, c, position, SortOrder(run.settings, run.lines.lineList));
  RedrawFrom(run, c, position);
  // The entry must name the line's new place, or Ctrl-Z would change another line.
  UndoEntry old = PopUndo(run.undo);
  PushUndo(run.undo, old.text, old.kind, position, UndoOp::UndoEdit, old.ref);
}

}  // namespace kestro
