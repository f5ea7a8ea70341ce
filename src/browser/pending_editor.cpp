// Minimal definitions of operations other branches provide, so that this branch links.
#include "browser/browser.h"
#include "driver/output_files.h"
#include "driver/run.h"
#include "lines/delete_undo.h"
#include "screen/primitives.h"

namespace kestro {

// Besides colouring window row `row` (screen row `row` + 3), this refreshes the percentage on the
// bottom line, so bottomIndex must be up to date before the call.
void PaintRow(Run& run, int row, uint8_t attribute) {
  SetAttributes(run.machine, row + 3, 1, 78, attribute);
  // After deletions bottomIndex can exceed the count, which would push the percentage past 100.
  if (run.bottomIndex > run.lines.lineCount) run.bottomIndex = run.lines.lineCount;
  int percent = 100;
  if (run.lines.lineCount > 18)
    percent = static_cast<int>(static_cast<double>((run.bottomIndex - 18) * 100) / (run.lines.lineCount - 18));
  // Padded to three characters so that a shorter number covers a longer one: 7 becomes two spaces
  // and "7". With 68 lines and bottomIndex 43, 25 * 100 / 50 gives " 50".
  std::string digits = percent == 100 ? "100" : std::string(" ") + (percent < 10 ? ' ' : static_cast<char>('0' + percent / 10)) +
                                                    static_cast<char>('0' + percent % 10);
  PutText(run.machine, 24, 64, digits, 0x1A);
}

// Draws on the cursor's row, then leaves the cursor at the start of the next one, or on row 24 if
// already there.
void DrawSeparatorRow(Run& run) {
  Machine& m = run.machine;
  const int row = m.cursorRow;
  for (int c = 1; c <= 78; ++c) PutCell(m, row, c, 0xC4, 0x09);
  PutText(m, row, 11, " \x1E TagLines ", 0x0E);
  PutText(m, row, 58, " \x1F Origins ", 0x0E);
  m.cursorColumn = 0;
  if (m.cursorRow < 24) ++m.cursorRow;
}

void DrawLine(Run& run, const LineNode* node) {
  if (node->kind == LineKind::Separator) DrawSeparatorRow(run); else WriteText(run.machine, node->text);
}

int32_t LinePosition(const LineNode* node) {
  int32_t p = 1;
  for (const LineNode* n = node->prev; n; n = n->prev) ++p;
  return p;
}

void UnlinkLine(LineList& list, LineNode* node) { list.Unlink(node); }

// Order is by plain string comparison, so "Z" sorts before "a", and a duplicate goes in ahead of
// its equal.
LineNode* InsertSorted(LineList& list, std::string text, LineKind kind) {
  LineNode* n = list.head();
  while (n && n->kind != kind) n = n->next;
  if (!n) {
    LineNode* sep = list.head();
    while (sep && sep->kind != LineKind::Separator) sep = sep->next;
    // With no line of this kind yet, a tagline still has to land ahead of the separator.
    return kind == LineKind::Tagline ? list.InsertBefore(sep, std::move(text), kind)
                                     : list.InsertBefore(nullptr, std::move(text), kind);
  }
  while (n && n->kind == kind && n->text < text) n = n->next;
  return list.InsertBefore(n, std::move(text), kind);
}

// Makes `node`, which must not be null, both the top and the current line.
void RedrawFrom(Run& run, LineNode* node) {
  Machine& m = run.machine;
  BrowserView& v = run.view;
  WaitRetrace(m);
  for (int r = 4; r <= 21; ++r)
    for (int c = 1; c <= 78; ++c) PutCell(m, r, c, ' ', 0x07);
  v.topNode = node;
  v.rowsShown = 0;
  for (LineNode* n = node; n && v.rowsShown < WindowRows; n = n->next) {
    MoveCursor(m, 3, v.rowsShown + 5);
    DrawLine(run, n);
    ++v.rowsShown;
    v.bottomNode = n;
  }
  // Set before PaintRow, which computes the percentage from it: a top line at position 5 with 18
  // rows shown gives 22.
  run.bottomIndex = LinePosition(node) + v.rowsShown - 1;
  v.barRow = v.firstRow;
  v.currentNode = node;
  PaintRow(run, v.barRow, 0x1F);
}

// `position` counts from 1, so 1 selects element 0; it must lie within the list.
void OutputFiles::Select(int position) {
  selectedOutputFile = position;
  const OutputFileEntry& e = outputFiles[static_cast<size_t>(position - 1)];
  outputFileName = e.FullName();
  outputPath = e.path;
}

}  // namespace kestro
