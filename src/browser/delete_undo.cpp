#include "browser/delete_undo.h"

#include <cstdlib>
#include <utility>

#include "browser/browser.h"
#include "browser/run.h"
#include "lines/undo_stack.h"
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
  const int32_t top = run.view.bottomIndex - v.rowsShown + 1;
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
  // The window's rows are consecutive nodes ending at bottomIndex.
  return run.view.bottomIndex - run.view.rowsShown + run.view.barRow;
}

void RedrawFrom(Run& run, LineNode* node, int32_t position) {
  WaitRetrace(run.machine);
  ShowWindow(run, node, position, run.view.firstRow, node);
}

void RedrawFrom(Run& run, LineNode* node) { RedrawFrom(run, node, LinePosition(node)); }

void DeleteLine(Run& run) {
  Machine& m = run.machine;
  BrowserView& v = run.view;
  LineNode* c = v.currentNode;
  if (!c || IsSeparator(c)) return;

  const int32_t position = CurrentLinePosition(run);
  PushUndo(run.undo, c->text(), c->kind, position, UndoOp::UndoDelete,
           run.edit ? run.edit->file.WholeText(c) : std::string_view{});

  const bool onlyRow = c == v.topNode && !c->next;
  const int removedRow = v.barRow;
  LineNode* const oldBottom = v.bottomNode;
  LineNode* const follower = oldBottom == c ? c->next : oldBottom->next;

  if (!v.bottomNode->next) {
    --v.rowsShown;
    --run.view.bottomIndex;
  }
  if (c->next) {
    v.currentNode = c->next;
  } else {
    v.currentNode = c->prev;
    v.bottomNode = c->prev;
    if (v.barRow > 1) {
      WaitRetrace(m);
      if (!IsSeparator(v.currentNode)) PaintRow(run, v.barRow, PlainAttr);
      --v.barRow;
      if (!IsSeparator(v.currentNode)) PaintRow(run, v.barRow, BarAttr);
    }
  }
  if (c == v.topNode) v.topNode = v.currentNode;

  UnlinkLine(run.lines.lineList, c);
  if (run.view.bottomIndex > run.lines.lineList.count()) run.view.bottomIndex = run.lines.lineList.count();

  WaitRetrace(m);
  for (int r = removedRow + 3; r <= 20; ++r)
    for (int col = 1; col <= 78; ++col) m.At(r, col) = m.At(r + 1, col);
  for (int col = 1; col <= 78; ++col) PutCell(m, 21, col, ' ', PlainAttr);
  if (follower) {
    v.bottomNode = follower;
    MoveCursor(m, 3, 22);
    DrawLine(run, follower);
  }
  if (onlyRow && !v.currentNode) {
    // A tagline file's last line: the list is empty now, and stays on screen so.
    v.rowsShown = 0;
    return;
  }
  if (onlyRow) {
    v.rowsShown = 1;
    MoveCursor(m, 3, 5);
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
  BrowserView& v = run.view;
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
  for (; removed + 1 < count && v.currentNode->next && !IsSeparator(v.currentNode); ++removed) {
    LineNode* c = v.currentNode;
    if (removed >= pushedFrom)
      PushUndo(run.undo, c->text(), c->kind, position, UndoOp::UndoDelete,
               run.edit ? run.edit->file.WholeText(c) : std::string_view{});
    v.currentNode = c->next;
    UnlinkLine(list, c);
  }
  if (removed > 0) {
    WaitRetrace(run.machine);
    ShowWindow(run, barOnTop ? v.currentNode : v.topNode, topPosition, v.barRow, v.currentNode);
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
