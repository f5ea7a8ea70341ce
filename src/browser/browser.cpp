#include "browser/browser.h"

#include <algorithm>
#include <string_view>

#include "browser/area_facts.h"
#include "browser/options_dialog.h"
#include "browser/saving.h"
#include "browser/run.h"
#include "browser/screen_layers.h"
#include "browser/delete_undo.h"
#include "browser/find_line.h"
#include "platform/keys.h"
#include "platform/text_walk.h"
#include "browser/help_window.h"
#include "browser/keyboard.h"
#include "browser/line_editor.h"
#include "browser/edit_commands.h"
#include "browser/edit_options.h"
#include "browser/marking.h"
#include "screen/frame.h"
#include "screen/primitives.h"
#include "screen/layout.h"
#include "screen/title_frame.h"
#include "timer/tick_handler.h"

namespace kestro {

namespace {

constexpr uint8_t GaugeAttr = 0x1A;
constexpr uint8_t FrameAttr = 0x0C;
constexpr uint8_t HLine = glyph::Horizontal;
constexpr int GaugeColumn = 64;  // three digits, then the "%" of the title frame


// The separator heads the list: there is no tagline above it.
bool IsLoneSeparatorAbove(const LineNode* node) {
  return node && node->prev && IsSeparator(node->prev) && !node->prev->prev;
}

// The separator ends the list: there is no origin below it.
bool IsLoneSeparatorBelow(const LineNode* node) {
  return node && node->next && IsSeparator(node->next) && !node->next->next;
}

// The bar never rests on the separator: these move it to the line below or above.
void StepBelowSeparator(Run& run) {
  const BrowserView& v = run.view;
  if (IsSeparator(v.currentNode)) SetView(run, v.topNode, v.topPosition, v.barRow + 1);
}

void StepAboveSeparator(Run& run) {
  const BrowserView& v = run.view;
  if (IsSeparator(v.currentNode)) SetView(run, v.topNode, v.topPosition, v.barRow - 1);
}

void Unmark(Run& run) {
  if (!IsSeparator(run.view.currentNode)) PaintRow(run, run.view.barRow, PlainAttr);
}

void Mark(Run& run) {
  if (!IsSeparator(run.view.currentNode)) PaintRow(run, run.view.barRow, BarAttr);
}

// The bar to another row of the window as it stands.
void MoveBar(Run& run, int barRow) {
  Unmark(run);
  SetView(run, run.view.topNode, run.view.topPosition, barRow);
}

void ShowGauge(Run& run) {
  const int32_t lineCount = run.lines.lineList.count();
  const int32_t rows = WindowRows(run);
  const int32_t bottom = std::min(run.view.bottomIndex, lineCount);
  int percent = 100;
  if (lineCount > rows) {
    // 64 bits: lists far beyond what the window was made for must not overflow.
    const int64_t product = static_cast<int64_t>(bottom - rows) * 100;
    percent = static_cast<int>(static_cast<double>(product) / static_cast<double>(lineCount - rows));
  }
  Machine& m = run.machine;
  const int status = LayoutOf(m).StatusRow();
  if (percent == 100) {
    PutText(m, status, GaugeColumn, "100", GaugeAttr);
  } else {
    PutCell(m, status, GaugeColumn, ' ', GaugeAttr);
    const uint8_t tens = static_cast<uint8_t>(percent < 10 ? ' ' : '0' + percent / 10 % 10);
    PutCell(m, status, GaugeColumn + 1, tens, GaugeAttr);
    PutCell(m, status, GaugeColumn + 2, static_cast<uint8_t>('0' + percent % 10), GaugeAttr);
  }
}

void MoveMarks(Machine& m, int row, bool shown, uint8_t arrow) {
  constexpr int c = Layout::MoreColumn;
  if (shown) {
    PutCell(m, row, c, ' ', 0x0F);
    PutCell(m, row, c + 1, arrow, 0x0A);
    PutText(m, row, c + 2, " More ", 0x0F);
  } else {
    for (int k = c; k < c + 8; ++k) PutCell(m, row, k, HLine, FrameAttr);
  }
}

// Moves the window's cells, whole, by one row: down (+1) or up (-1); the row that comes
// free keeps its attributes and loses its characters.
void ScrollWindow(Run& run, int by) {
  Machine& m = run.machine;
  const int first = Layout::WindowRow(1), last = Layout::WindowRow(WindowRows(run));
  if (by > 0) {
    for (int r = last - 1; r >= first; --r)
      CopyRowCells(m, r, r + 1, Layout::WindowLeft, Layout::WindowRight);
  } else {
    for (int r = first + 1; r <= last; ++r)
      CopyRowCells(m, r, r - 1, Layout::WindowLeft, Layout::WindowRight);
  }
  const int freed = by > 0 ? first : last;
  for (int c = Layout::WindowLeft; c <= Layout::WindowRight; ++c) PutChar(m, freed, c, ' ');
}

// Draws `node` on window row `row`.
void DrawLineOn(Run& run, int row, const LineNode* node) {
  MoveCursor(run.machine, {Layout::WindowRow(row), Layout::TextColumn});
  DrawLine(run, node);
}

void Dispatch(Run& run, uint8_t key, bool extended) {
  BrowserView& v = run.view;
  const bool editing = run.edit != nullptr;
  const bool marks = run.lines.lineList.markedCount() > 0;
  if (extended) {
    // An empty list (a tagline file's last line deleted) has nothing to move over.
    if (!v.currentNode) {
      switch (key) {
        case scan::F1: ShowHelp(run); break;
        case scan::F2: OptionsDialog(run); break;
        case scan::F10: if (editing) SaveTaglineFile(run); break;
        default: break;
      }
      return;
    }
    switch (key) {
      case scan::Up:
        MoveUp(run);
        if (IsSeparator(v.currentNode)) MoveUp(run);
        break;
      case scan::Down:
        MoveDown(run);
        if (IsSeparator(v.currentNode)) MoveDown(run);
        break;
      case scan::Home: MoveHome(run); break;
      case scan::End: MoveEnd(run); break;
      case scan::PgUp: PageUp(run); break;
      case scan::PgDn: PageDown(run); break;
      case scan::F1: ShowHelp(run); break;
      case scan::F2: OptionsDialog(run); break;
      case scan::Ins: EditLine(run); break;
      case scan::Del:
        if (marks) DeleteMarked(run); else DeleteLine(run);
        break;
      case scan::F6: if (editing) CopyToOtherFile(run, true); break;
      case scan::F10: if (editing) SaveTaglineFile(run); break;
      case scan::F7: FindLine(run); break;
      case scan::F3: FindAgain(run, true); break;
      case scan::ShiftF3: FindAgain(run, false); break;
      default: break;
    }
    return;
  }
  switch (key) {
    case KeyCtrlZ: UndoLast(run); return;
    case KeyCtrlS: if (editing) SaveTaglineFile(run); return;
    default: break;
  }
  if (!v.currentNode) return;
  switch (key) {
    case KeyTab: if (!editing) SwitchList(run); break;
    case KeySpace: ToggleMark(run); break;
    case KeyEnter:
      if (editing) CopyToOtherFile(run, false);
      else if (marks) SaveMarkedLines(run);
      else SaveLine(run);
      break;
    case KeyCtrlEnter: if (!editing) SaveAllLines(run); break;
    case '/': FindLine(run); break;
    case 'n': FindAgain(run, true); break;
    case 'N': FindAgain(run, false); break;
    default: break;
  }
}

}  // namespace

int WindowRows(const Run& run) { return LayoutOf(run.machine).WindowRows(); }

void SetView(Run& run, LineNode* top, int32_t topPosition, int barRow) {
  BrowserView& v = run.view;
  v.topNode = top;
  v.topPosition = topPosition;
  v.barRow = barRow;
  v.bottomNode = v.currentNode = nullptr;
  const int rows = WindowRows(run);
  int shown = 0;
  for (LineNode* n = top; n && shown < rows; n = n->next) {
    ++shown;
    v.bottomNode = n;
    if (shown == barRow) v.currentNode = n;
  }
  v.rowsShown = shown;
  v.bottomIndex = topPosition + shown - 1;
}

void PaintRow(Run& run, int row, uint8_t attribute) {
  SetAttributes(run.machine, Layout::WindowRow(row), Layout::WindowLeft, Layout::WindowRight, attribute);
  ShowGauge(run);
  if (attribute == BarAttr) ShowSeenCount(run);
}

void DrawLine(Run& run, const LineNode* node) {
  if (IsSeparator(node)) {
    DrawSeparatorRow(run);
    return;
  }
  // Through the console, one character at a time: a tab or backspace in a message line
  // acts as on the console, but nothing may spill onto the frame or into the next row,
  // and a bell in a message must not ring on every redraw.
  Machine& m = run.machine;
  {
    const int row = GetCursor(m).row;
    PutCell(m, row, 1, LineMark(run, node), m.CellAt(row, 1).attr);
  }
  const std::string_view text = node->text();
  const Charset set = run.settings.SetOf(text);
  // A character at a time, in the line's own letters.
  TextWalk walk(text, set);
  for (WalkChar c; walk.Next(c);) {
    const char32_t ch = c.ch;
    const int column = m.CursorColumn();
    if (ch == '\t') {
      if ((column / 8 + 1) * 8 > Layout::WindowRight) break;
    } else if (ch == '\b') {
      if (column <= Layout::WindowLeft) continue;
    } else if (ch == '\r' || ch == '\n' || ch == '\a') {
      continue;
    } else if (column + c.width - 1 > Layout::WindowRight) {
      break;  // a wide character that does not fit is left off
    }
    WriteChar(m, c, set);
  }
}

void DrawSeparatorRow(Run& run) {
  Machine& m = run.machine;
  const int row = GetCursor(m).row;
  for (int c = Layout::WindowLeft; c <= Layout::WindowRight; ++c) PutCell(m, row, c, HLine, 0x09);
  PutText(m, row, 11, " \x1E TagLines ", 0x0E);  // \x1E, \x1F: the PC triangles
  PutText(m, row, 58, " \x1F Origins ", 0x0E);
  MoveCursor(m, {row + 1, 0});
}

void ShowMoreMarks(Run& run) {
  const BrowserView& v = run.view;
  MoveMarks(run.machine, Layout::FrameTop, v.topNode && v.topNode->prev, glyph::UpArrow);
  MoveMarks(run.machine, LayoutOf(run.machine).FrameBottom(), v.bottomNode && v.bottomNode->next, glyph::DownArrow);
}

void ClearWindow(Machine& m) {
  const int last = Layout::WindowRow(LayoutOf(m).WindowRows());
  for (int r = Layout::WindowRow(1); r <= last; ++r)
    for (int c = Layout::WindowLeft; c <= Layout::WindowRight; ++c) PutCell(m, r, c, ' ', PlainAttr);
}

void RedrawWindow(Run& run) {
  ClearWindow(run.machine);
  const LineNode* n = run.view.topNode;
  for (int w = 1; w <= run.view.rowsShown && n; ++w, n = n->next) DrawLineOn(run, w, n);
}

void ShowWindow(Run& run, LineNode* top, int32_t topPosition, int barRow) {
  SetView(run, top, topPosition, barRow);
  RedrawWindow(run);
  StepBelowSeparator(run);
  if (run.view.currentNode) PaintRow(run, run.view.barRow, BarAttr);
}

void DrawBrowserScreen(Run& run) {
  Machine& m = run.machine;
  BrowserView& v = run.view;
  FillScreen(m, PlainAttr, ' ');
  const MarqueeSpan marquee = run.edit ? DrawTitleFrame(m, EditHints) : DrawTitleFrame(m);
  run.tick.marqueeFirst = marquee.first;
  run.tick.marqueeWidth = marquee.width;
  ShowAreaNote(run);
  if (run.edit) ShowEditTitle(run);
  // A lower window keeps the bar's line on its last row; a taller one shows more below.
  LineNode* top = v.topNode ? v.topNode : run.lines.lineList.head();
  int32_t topPosition = v.topNode ? v.topPosition : 1;
  int barRow = v.topNode ? v.barRow : v.firstRow;
  for (const int rows = WindowRows(run); barRow > rows && top->next; --barRow) {
    top = top->next;
    ++topPosition;
  }
  SetView(run, top, topPosition, barRow);
  RedrawWindow(run);
  if (v.currentNode && !IsSeparator(v.currentNode)) PaintRow(run, v.barRow, BarAttr);
  else ShowGauge(run);
  ShowMoreMarks(run);
  DrawStatusParts(m, run.tick);
}

void MoveUp(Run& run) {
  const BrowserView& v = run.view;
  if (IsLoneSeparatorAbove(v.currentNode)) return;
  if (v.barRow > 1) {
    MoveBar(run, v.barRow - 1);
    Mark(run);
    return;
  }
  if (!v.topNode->prev) return;
  Unmark(run);
  ScrollWindow(run, 1);
  SetView(run, v.topNode->prev, v.topPosition - 1, 1);
  DrawLineOn(run, 1, v.topNode);
  Mark(run);
}

void MoveDown(Run& run) {
  const BrowserView& v = run.view;
  if (IsLoneSeparatorBelow(v.currentNode)) return;
  if (v.barRow < v.rowsShown) {
    MoveBar(run, v.barRow + 1);
    Mark(run);
    return;
  }
  if (!v.bottomNode->next) return;
  Unmark(run);
  ScrollWindow(run, -1);
  SetView(run, v.topNode->next, v.topPosition + 1, v.barRow);
  DrawLineOn(run, v.rowsShown, v.bottomNode);
  Mark(run);
}

void MoveHome(Run& run) {
  const BrowserView& v = run.view;
  if (!v.currentNode->prev || IsLoneSeparatorAbove(v.currentNode)) return;
  WaitRetrace(run.machine);
  ShowWindow(run, run.lines.lineList.head(), 1, v.firstRow);
}

// The view whose last row shows the list's last node, with as many rows as the window.
void ShowEnd(Run& run) {
  LineList& list = run.lines.lineList;
  LineNode* top = list.tail();
  int32_t topPosition = list.count();
  for (int rows = WindowRows(run); rows > 1 && top->prev; --rows) {
    top = top->prev;
    --topPosition;
  }
  SetView(run, top, topPosition, 1);
  SetView(run, top, topPosition, run.view.rowsShown);
  RedrawWindow(run);
  StepAboveSeparator(run);
  PaintRow(run, run.view.barRow, BarAttr);
}

void MoveEnd(Run& run) {
  const BrowserView& v = run.view;
  if (!v.currentNode->next || IsLoneSeparatorBelow(v.currentNode)) return;
  WaitRetrace(run.machine);
  if (!v.bottomNode->next) {  // the end is in the window already: it stays as it is
    SetView(run, v.topNode, v.topPosition, v.rowsShown);
    RedrawWindow(run);
    StepAboveSeparator(run);
    PaintRow(run, v.barRow, BarAttr);
    return;
  }
  ShowEnd(run);
}

void PageUp(Run& run) {
  const BrowserView& v = run.view;
  if (!v.currentNode->prev || IsLoneSeparatorAbove(v.currentNode)) return;
  if (v.barRow != v.firstRow && !(v.barRow == 2 && IsSeparator(v.currentNode->prev))) {
    MoveBar(run, v.firstRow);
    StepBelowSeparator(run);
    Mark(run);
    return;
  }
  LineNode* top = v.topNode;
  int32_t topPosition = v.topPosition;
  for (int i = WindowRows(run); i > 0 && top->prev; --i) {
    top = top->prev;
    --topPosition;
  }
  WaitRetrace(run.machine);
  ShowWindow(run, top, topPosition, v.firstRow);
}

void PageDown(Run& run) {
  const BrowserView& v = run.view;
  if (!v.currentNode->next || IsLoneSeparatorBelow(v.currentNode)) return;
  if (v.barRow != v.rowsShown && !(v.barRow == v.rowsShown - 1 && IsSeparator(v.currentNode->next))) {
    MoveBar(run, v.rowsShown);
    StepAboveSeparator(run);
    Mark(run);
    return;
  }
  LineNode* top = v.topNode;
  int32_t topPosition = v.topPosition;
  for (LineNode* bottom = v.bottomNode; top->next && bottom->next && topPosition - v.topPosition < WindowRows(run);
       bottom = bottom->next) {
    top = top->next;
    ++topPosition;
  }
  const int rows = v.rowsShown;
  WaitRetrace(run.machine);
  SetView(run, top, topPosition, rows);
  RedrawWindow(run);
  StepAboveSeparator(run);
  PaintRow(run, v.barRow, BarAttr);
}

void SwitchList(Run& run) {
  const BrowserView& v = run.view;
  if (v.currentNode->kind == LineKind::Origin) {
    MoveHome(run);
    return;
  }
  PaintRow(run, v.barRow, PlainAttr);
  LineNode* top = v.topNode;
  int32_t topPosition = v.topPosition;
  LineNode* current = v.currentNode;
  int barRow = v.barRow;
  while (current != v.bottomNode && current->kind != LineKind::Origin) {
    current = current->next;
    ++barRow;
  }
  if (current->kind != LineKind::Origin) {
    // Find the separator below the window: walking down through the taglines and up
    // through the origins at once, whichever group ends first, keeps the walk short
    // when one group is small.
    LineNode* down = top;
    int32_t downPosition = topPosition;
    LineNode* up = run.lines.lineList.tail();
    int32_t upPosition = run.lines.lineList.count();
    while (down->kind == LineKind::Tagline && up->kind != LineKind::Separator) {
      down = down->next;
      ++downPosition;
      up = up->prev;
      --upPosition;
    }
    if (down->kind == LineKind::Tagline) {
      down = up;
      downPosition = upPosition;
    }
    top = down;
    topPosition = downPosition;
    if (top->next) {
      top = top->next;
      ++topPosition;
    }
    barRow = v.firstRow;
    if (IsSeparator(top)) {  // no origins: the last tagline heads the window
      top = top->prev;
      --topPosition;
    }
    if (top->kind == LineKind::Origin) {  // the separator heads it, above the first origin
      top = top->prev;
      --topPosition;
      ++barRow;
    }
  }
  WaitRetrace(run.machine);
  ShowWindow(run, top, topPosition, barRow);
}

void Browse(Run& run) {
  Machine& m = run.machine;
  LineList& list = run.lines.lineList;
  const LineNode* first = list.head();
  // A tagline file may be empty; a message's list ends when only the separator is left.
  const bool editing = run.edit != nullptr;
  if (!editing && (!first || (IsSeparator(first) && !first->next))) return;

  SetCursorShape(m, 0);
  FillScreen(m, PlainAttr, ' ');
  const MarqueeSpan marquee = run.edit ? DrawTitleFrame(m, EditHints) : DrawTitleFrame(m);
  run.tick.marqueeFirst = marquee.first;
  run.tick.marqueeWidth = marquee.width;
  ShowAreaNote(run);

  ShowWindow(run, list.head(), 1, run.view.firstRow);
  const ScreenLayers::Layer screen = run.layers.Push(m, [&run] { DrawBrowserScreen(run); });
  // /DM on a tagline file: its pairs of duplicates are shown at once.
  if (editing && run.settings.dedupeMem) {
    DedupeTaglineFile(run);
    ShowWindow(run, list.head(), 1, run.view.firstRow);
  }

  for (;;) {
    WaitRetrace(m);
    ShowMoreMarks(run);
    if (editing) ShowEditTitle(run);
    uint8_t key = ReadKey(run);
    const bool extended = key == 0;
    if (extended) {
      key = ReadKey(run);
      WaitRetrace(m);
    }
    if (!extended && key == KeyEsc) {
      if (!editing || LeaveEditing(run)) return;
      continue;
    }
    Dispatch(run, key, extended);
    if (editing) continue;
    const LineNode* head = list.head();
    if (!head || (IsSeparator(head) && !head->next)) return;
  }
}

}  // namespace kestro
