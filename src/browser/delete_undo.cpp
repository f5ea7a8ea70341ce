#include "browser/delete_undo.h"

#include <cstdlib>
#include <utility>

#include "browser/browser.h"
#include "browser/run.h"
#include "lines/undo_stack.h"
#include "screen/layout.h"
#include "screen/primitives.h"
#include "timer/tick_handler.h"

namespace kestro {

namespace {

constexpr uint8_t NothingToUndoTicks = 35;

// The node at `position` (1 is the head), or the tail when the list is shorter. Starts
// from whichever of the head, the tail and the window's first row is nearest, so that
// a long list is not walked from its head for a line near the window or the end.
LineNode* NodeAt(const Run& run, int32_t position) {
  const LineList& list = run.lines.lineList;
  const int32_t count = run.lines.lineList.count();
  if (position > count) position = count;
  if (position < 1) position = 1;

  LineNode* from = list.head();
  int32_t at = 1;
  if (count - position < position - at) {
    from = list.tail();
    at = count;
  }
  const BrowserView& v = run.view;
  const int32_t top = v.topPosition;
  if (v.topNode && v.rowsShown > 0 && top >= 1 && top <= count &&
      std::abs(position - top) < std::abs(position - at)) {
    from = v.topNode;
    at = top;
  }
  while (from && at < position && from->next) {
    from = from->next;
    ++at;
  }
  while (from && at > position && from->prev) {
    from = from->prev;
    --at;
  }
  return from;
}

}  // namespace

int32_t CurrentLinePosition(const Run& run) {
  return run.view.topPosition + run.view.barRow - 1;
}

void RedrawFrom(Run& run, LineNode* node, int32_t position) {
  WaitRetrace(run.machine);
  ShowWindow(run, node, position, run.view.firstRow);
}

void RedrawFrom(Run& run, LineNode* node) { RedrawFrom(run, node, LinePosition(node)); }

void DeleteLine(Run& run) {
  Machine& m = run.machine;
  const BrowserView& v = run.view;
  LineNode* c = v.currentNode;
  if (!c || IsSeparator(c)) return;

  const int32_t position = CurrentLinePosition(run);
  PushUndo(run.undo, c->text(), c->kind, position, UndoOp::UndoDelete,
           run.edit ? run.edit->file.WholeText(c) : std::string_view{});

  // The rows below move up and the node below the window comes in on the last row; the
  // bar stays on its row, over the line that followed, or goes up one with the last line.
  const int removedRow = v.barRow;
  const bool onlyRow = c == v.topNode && !c->next;
  const int lastRow = WindowRows(run);
  LineNode* const follower = v.bottomNode == c ? c->next : v.bottomNode->next;
  LineNode* top = v.topNode;
  int32_t topPosition = v.topPosition;
  int barRow = v.barRow;
  if (!c->next && barRow > 1) --barRow;
  if (c == top) {
    top = c->next ? c->next : c->prev;
    if (!c->next) --topPosition;
  }
  UnlinkLine(run.lines.lineList, c);
  SetView(run, top, topPosition, barRow);

  WaitRetrace(m);
  for (int r = Layout::WindowRow(removedRow); r < Layout::WindowRow(lastRow); ++r)
    CopyRowCells(m, r + 1, r, Layout::WindowLeft, Layout::WindowRight);
  for (int col = Layout::WindowLeft; col <= Layout::WindowRight; ++col) PutCell(m, Layout::WindowRow(lastRow), col, ' ', PlainAttr);
  if (follower) {
    MoveCursor(m, {Layout::WindowRow(lastRow), Layout::TextColumn});
    DrawLine(run, follower);
  }
  // A tagline file's last line: the list is empty now, and stays on screen so.
  if (onlyRow && !v.currentNode) return;
  if (onlyRow) {  // the window's only row: the line above takes it
    MoveCursor(m, {Layout::WindowRow(1), Layout::TextColumn});
    DrawLine(run, v.currentNode);
  }

  if (!IsSeparator(v.currentNode)) {
    PaintRow(run, v.barRow, BarAttr);
  } else if (v.currentNode->prev) {
    MoveUp(run);
  } else if (v.currentNode->next) {
    MoveDown(run);
  }
}

void DeleteLines(Run& run, size_t count) {
  const BrowserView& v = run.view;
  if (count == 0 || !v.currentNode || IsSeparator(v.currentNode)) return;
  // Every line but the last leaves from the bar's row while the next one moves up under
  // the bar: the window ends with the line after them on that row. The last one goes
  // through DeleteLine, which knows what the bar does at the end of a list.
  const int32_t position = CurrentLinePosition(run);
  const int32_t topPosition = position - v.barRow + 1;
  const bool barOnTop = v.currentNode == v.topNode;
  // Only the newest entries stay on the stack (unless they join one group); older ones
  // would only be pushed off.
  const size_t pushedFrom =
      !run.undo.grouping && count - 1 > static_cast<size_t>(UndoLimit) ? count - 1 - UndoLimit : 0;
  LineList& list = run.lines.lineList;
  size_t removed = 0;
  LineNode* current = v.currentNode;
  for (; removed + 1 < count && current->next && !IsSeparator(current); ++removed) {
    LineNode* c = current;
    if (removed >= pushedFrom)
      PushUndo(run.undo, c->text(), c->kind, position, UndoOp::UndoDelete,
               run.edit ? run.edit->file.WholeText(c) : std::string_view{});
    current = c->next;
    UnlinkLine(list, c);
  }
  if (removed > 0) {
    WaitRetrace(run.machine);
    ShowWindow(run, barOnTop ? current : v.topNode, topPosition, v.barRow);
  }
  if (removed < count) DeleteLine(run);
}


namespace {

// Puts one entry's line back; gives the node and its position.
LineNode* Restore(Run& run, const UndoEntry& entry, int32_t& position) {
  LineList& list = run.lines.lineList;
  LineNode* n = nullptr;
  position = entry.position;
  if (entry.op == UndoOp::UndoEdit) {
    n = NodeAt(run, position);
    if (!n) return nullptr;
    if (position > list.count()) position = list.count();
    if (entry.ref.data()) list.SetRef(n, entry.ref); else list.SetText(n, entry.text);
  } else {
    LineNode* reached = NodeAt(run, position);
    LineNode* at = position <= list.count() ? reached : nullptr;
    if (!at) position = list.count() + 1;
    n = entry.ref.data() ? list.InsertRefBefore(at, entry.ref, entry.kind) : list.InsertBefore(at, entry.text, entry.kind);
  }
  const bool sorted = (n->kind == LineKind::Tagline && run.settings.sortTag) ||
                      (n->kind == LineKind::Origin && run.settings.sortOrigin);
  if (sorted) MoveSorted(list, n, position, SortOrder(run.settings, list));
  return n;
}

}  // namespace

void UndoLast(Run& run) {
  const uint32_t group = TopGroup(run.undo);
  UndoEntry entry = PopUndo(run.undo);
  if (entry.position == 0) {
    ShowAlert(run, AlertNothingToUndo, NothingToUndoTicks);
    return;
  }
  // A group comes back newest first, each line to the place it had when it went; the
  // window then starts at the one highest in the list.
  LineNode* first = nullptr;
  int32_t firstPosition = 0;
  for (;;) {
    int32_t position = 0;
    LineNode* n = Restore(run, entry, position);
    // A line put back above the first one pushes it down: it is the first now.
    if (n && (!first || position <= firstPosition)) {
      first = n;
      firstPosition = position;
    }
    if (TopGroup(run.undo) != group || run.undo.entries.empty()) break;
    entry = PopUndo(run.undo);
  }
  if (first) RedrawFrom(run, first, firstPosition);
}

}  // namespace kestro
