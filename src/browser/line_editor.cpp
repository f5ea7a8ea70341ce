#include "browser/line_editor.h"

#include <algorithm>

#include "browser/browser.h"
#include "browser/run.h"
#include "browser/delete_undo.h"
#include "platform/keys.h"
#include "browser/keyboard.h"
#include "screen/primitives.h"

namespace kestro {

namespace {

constexpr int EditWidth = static_cast<int>(MaxCollectedText);  // 76: the last cursor position too

// EditorKeys: the extended-key lead byte, Backspace, Enter, Esc and everything printable.
bool IsEditorKey(uint8_t key) { return key == 0 || key == KeyBackspace || key == KeyEnter || key == KeyEsc || key >= 0x20; }

// p is 1-based; a position past the text holds no character and never a word character.
bool WordAt(const std::string& w, int p) {
  return p >= 1 && p <= static_cast<int>(w.size()) && IsWordChar(static_cast<unsigned char>(w[static_cast<size_t>(p - 1)]));
}

void WordRight(const std::string& w, int& p) {
  const int n = static_cast<int>(w.size());
  if (p >= n) return;
  while (WordAt(w, p)) {
    if (p > n || p == EditWidth) return;
    ++p;
  }
  while (!WordAt(w, p)) {
    if (p > n || p == EditWidth) return;
    ++p;
  }
}

void WordLeft(const std::string& w, int& p) {
  if (p > 1) --p;
  while (!WordAt(w, p)) {
    if (p == 1) return;
    --p;
  }
  while (WordAt(w, p)) {
    if (p == 1) return;
    --p;
  }
  ++p;
}

void TypeChar(std::string& w, int& p, bool insert, char c) {
  const int n = static_cast<int>(w.size());
  if (p == EditWidth) {  // the last column: the typed character always takes it
    if (n > EditWidth - 1) w.resize(EditWidth - 1);
    w += c;
    return;
  }
  const auto at = static_cast<size_t>(p - 1);
  if (insert) {
    if (n >= EditWidth) return;
    w.insert(at, 1, c);
  } else if (p == n + 1) {
    w += c;
  } else {
    w[at] = c;
  }
  ++p;
}

}  // namespace

bool IsWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0x82 ||
         (c >= 0xA0 && c <= 0xA5);
}

std::string TrimRight(std::string_view text) {
  text = text.substr(0, MaxLineText);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

void DrawEditRow(Machine& m, std::string_view text, int row) {
  for (int i = 1; i <= EditWidth; ++i)
    m.At(row, i + 1).ch = i <= static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(i - 1)]) : ' ';
}

void LineEditor(Run& run, int row, std::string& text) {
  Machine& m = run.machine;
  std::string w = TrimRight(text);
  int p = std::min(static_cast<int>(w.size()) + 1, EditWidth);
  bool insert = true;
  PaintRow(run, row - 3, 0x2F);
  for (;;) {
    WaitRetrace(m);
    DrawEditRow(m, w, row);
    MoveCursor(m, p + 2, row + 1);
    SetCursorShape(m, insert ? 1 : 3);

    uint8_t key = ReadKey(run);
    while (!IsEditorKey(key)) key = ReadKey(run);
    const int n = static_cast<int>(w.size());
    if (key == KeyEnter) break;
    if (key == KeyEsc) {
      w = text;
      break;
    }
    if (key == KeyBackspace) {
      if (p > 1) {
        w.erase(static_cast<size_t>(p - 2), 1);
        --p;
      }
      continue;
    }
    if (key != 0) {
      TypeChar(w, p, insert, static_cast<char>(key));
      continue;
    }
    switch (ReadKey(run)) {
      case scan::Ins: insert = !insert; break;
      case scan::Left: if (p > 1) --p; break;
      case scan::Right: if (p <= n && p < EditWidth) ++p; break;
      case scan::Home: p = 1; break;
      case scan::End: p = std::min(n + 1, EditWidth); break;
      case scan::Del: if (p <= n) w.erase(static_cast<size_t>(p - 1), 1); break;
      case scan::CtrlLeft: WordLeft(w, p); break;
      case scan::CtrlRight: WordRight(w, p); break;
      default: break;
    }
  }
  text = w;
  DrawEditRow(m, text, row);
  PaintRow(run, row - 3, 0x1F);
  SetCursorShape(m, 0);
}

void EditLine(Run& run) {
  BrowserView& v = run.view;
  LineNode* c = v.currentNode;
  PushUndo(run.undo, c->text(), c->kind, LinePosition(c), UndoOp::UndoEdit);
  const std::string before(c->text());
  std::string edited = before;
  LineEditor(run, v.barRow + 3, edited);
  if (edited == before) {
    DropUndo(run.undo);
    return;
  }
  const bool sorted = (c->kind == LineKind::Tagline && run.settings.sortTag) ||
                      (c->kind == LineKind::Origin && run.settings.sortOrigin);
  // The edited text takes a fresh slot; the node keeps its place and identity.
  run.lines.lineList.SetText(c, edited);
  if (!sorted) return;
  std::string text(c->text());
  const LineKind kind = c->kind;
  UnlinkLine(run.lines.lineList, c);
  v.currentNode = InsertSorted(run.lines.lineList, std::move(text), kind);
  RedrawFrom(run, v.currentNode);
  // The entry must name the line's new place, or Ctrl-Z would change another line.
  const UndoEntry old = PopUndo(run.undo);
  PushUndo(run.undo, old.text, kind, LinePosition(v.currentNode), UndoOp::UndoEdit);
}

}  // namespace kestro
