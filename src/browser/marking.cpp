#include "browser/marking.h"

#include <string>

#include "browser/browser.h"
#include "browser/delete_undo.h"
#include "browser/run.h"
#include "screen/layout.h"
#include "browser/saving.h"
#include "lines/undo_stack.h"
#include "screen/frame.h"
#include "screen/primitives.h"

namespace kestro {

namespace {

constexpr uint8_t MarkedGlyph = glyph::SquareBullet;
constexpr uint8_t TooLongGlyph = 0xAF;  // »: the line goes on past what GoldED+ takes

// The line at or after `node` that is no separator, or the one before it.
LineNode* NearestLine(LineNode* node) {
  if (!IsSeparator(node)) return node;
  return node->next ? node->next : node->prev;
}

}  // namespace

uint8_t LineMark(const Run& run, const LineNode* node) {
  if (run.lines.lineList.IsMarked(node)) return MarkedGlyph;
  if (run.edit && run.edit->file.TooLong(node)) return TooLongGlyph;
  return ' ';
}

void ToggleMark(Run& run) {
  BrowserView& v = run.view;
  LineNode* c = v.currentNode;
  if (!c || IsSeparator(c)) return;
  LineList& list = run.lines.lineList;
  list.SetMarked(c, !list.IsMarked(c));
  Machine& m = run.machine;
  const int row = Layout::WindowRow(v.barRow);
  PutCell(m, row, 1, LineMark(run, c), m.CellAt(row, 1).attr);
  MoveDown(run);
  if (IsSeparator(v.currentNode)) MoveDown(run);
}

void DeleteMarked(Run& run) {
  LineList& list = run.lines.lineList;
  if (list.markedCount() == 0) return;
  BrowserView& v = run.view;
  // Where the window and the bar go: the first line still there from the old top and from
  // the bar's line on, with the positions they have once the marked lines are gone.
  LineNode* top = nullptr;
  LineNode* current = nullptr;
  int32_t topPosition = 0, currentPosition = 0;
  bool pastTop = false, pastCurrent = false;
  LineNode* lastKept = nullptr;
  int32_t lastKeptPosition = 0;

  BeginUndoGroup(run.undo);
  int32_t position = 1;
  for (LineNode* n = list.head(); n;) {
    LineNode* next = n->next;
    pastTop = pastTop || n == v.topNode;
    pastCurrent = pastCurrent || n == v.currentNode;
    if (list.IsMarked(n) && !IsSeparator(n)) {
      PushUndo(run.undo, n->text(), n->kind, position, UndoOp::UndoDelete,
               run.edit ? run.edit->file.WholeText(n) : std::string_view{});
      list.Unlink(n);
    } else {
      if (pastTop && !top) {
        top = n;
        topPosition = position;
      }
      if (pastCurrent && !current) {
        current = n;
        currentPosition = position;
      }
      lastKept = n;
      lastKeptPosition = position;
      ++position;
    }
    n = next;
  }
  EndUndoGroup(run.undo);
  list.ClearMarks();

  if (!current) {
    current = lastKept;
    currentPosition = lastKeptPosition;
  }
  if (!current) {  // nothing left
    WaitRetrace(run.machine);
    ShowWindow(run, nullptr, 1, v.firstRow);
    return;
  }
  LineNode* const bar = NearestLine(current);
  if (bar != current) currentPosition += bar == current->next ? 1 : -1;
  if (IsSeparator(bar)) {  // only the separator is left: the browser ends after this key
    RedrawFrom(run, bar, currentPosition);
    return;
  }
  if (!top || currentPosition < topPosition) {
    top = bar;
    topPosition = currentPosition;
  }
  const int32_t rowsBelowTop = list.count() - topPosition + 1;
  const int32_t barRow = currentPosition - topPosition + 1;
  WaitRetrace(run.machine);
  if (barRow > WindowRows(run) || barRow > rowsBelowTop) {
    RedrawFrom(run, bar, currentPosition);
  } else {
    ShowWindow(run, top, topPosition, barRow);
  }
}

void SaveMarkedLines(Run& run) {
  LineList& list = run.lines.lineList;
  if (list.markedCount() == 0) return;
  // As Ctrl-Enter does: all in one write, without the disk check and its dialog.
  std::string lines;
  bool lost = false;
  for (const LineNode* n = list.head(); n; n = n->next) {
    if (!list.IsMarked(n) || IsSeparator(n)) continue;
    lines += n->text();
    lines += "\r\n";
    lost = lost || LostLetters(run, n);
  }
  if (!AppendLinesToOutputFile(run, lines)) {
    ShowAlert(run, AlertOperationAborted, 35);
    return;
  }
  DeleteMarked(run);
  if (lost) ShowLettersLost(run);
}

}  // namespace kestro
