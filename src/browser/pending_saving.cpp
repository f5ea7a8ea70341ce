// Stand-ins until the browser arrives; removed as they land.
#include "browser/browser.h"
#include "driver/run.h"
#include "lines/delete_undo.h"
#include "screen/primitives.h"

namespace kestro {

void PaintRow(Run& run, int row, uint8_t attribute) { SetAttributes(run.machine, row + 3, 1, 78, attribute); }

int32_t LinePosition(const LineNode* node) {
  int32_t p = 1;
  for (const LineNode* n = node->prev; n; n = n->prev) ++p;
  return p;
}

// Needs a current line. Its text, kind and position go to the undo stack before Unlink, while its
// links still give the position.
void DeleteLine(Run& run) {
  LineNode* c = run.view.currentNode;
  PushUndo(run.undo, c->text, c->kind, LinePosition(c), UndoOp::UndoDelete);
  LineNode* next = c->next ? c->next : c->prev;
  if (next && next->kind == LineKind::Separator && next->next) next = next->next;
  else if (next && next->kind == LineKind::Separator && next->prev && next->prev != c) next = next->prev;
  run.lines.lineList.Unlink(c);
  --run.lines.lineCount;
  run.view.currentNode = next ? next : run.lines.lineList.head();
}

// With no taglines the separator comes first, so the first origin is chosen; a lone separator
// stays current, and an empty list gives null.
void MoveHome(Run& run) {
  LineNode* n = run.lines.lineList.head();
  if (n && n->kind == LineKind::Separator) n = n->next ? n->next : n;
  run.view.currentNode = n;
}

// From an origin this goes home; from elsewhere it walks forward to the first origin.
void SwitchList(Run& run) {
  LineNode* n = run.view.currentNode;
  if (n->kind == LineKind::Origin) return MoveHome(run);
  while (n->next && n->kind != LineKind::Origin) n = n->next;
  // Without an origin the walk ends on the last node, and the current line stays put.
  run.view.currentNode = n->kind == LineKind::Origin ? n : run.view.currentNode;
}


}  // namespace kestro
