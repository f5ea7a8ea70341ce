#include "browser/browser.h"

#include <string_view>

#include "browser/area_facts.h"
#include "browser/options_dialog.h"
#include "browser/saving.h"
#include "browser/run.h"
#include "browser/delete_undo.h"
#include "browser/find_line.h"
#include "platform/keys.h"
#include "browser/help_window.h"
#include "browser/keyboard.h"
#include "browser/line_editor.h"
#include "browser/edit_commands.h"
#include "browser/edit_options.h"
#include "browser/marking.h"
#include "screen/frame.h"
#include "screen/primitives.h"
#include "screen/title_frame.h"

namespace kestro {

namespace {

constexpr uint8_t GaugeAttr = 0x1A;
constexpr uint8_t FrameAttr = 0x0C;
constexpr uint8_t HLine = glyph::Horizontal;


// The separator heads the list: there is no tagline above it.
bool IsLoneSeparatorAbove(const LineNode* node) {
  return node && node->prev && IsSeparator(node->prev) && !node->prev->prev;
}

// The separator ends the list: there is no origin below it.
bool IsLoneSeparatorBelow(const LineNode* node) {
  return node && node->next && IsSeparator(node->next) && !node->next->next;
}

// The bar never rests on the separator: these move it to the line below or above.
void StepBelowSeparator(BrowserView& v) {
  if (!IsSeparator(v.currentNode)) return;
  ++v.barRow;
  v.currentNode = v.currentNode->next;
}

void StepAboveSeparator(BrowserView& v) {
  if (!IsSeparator(v.currentNode)) return;
  --v.barRow;
  v.currentNode = v.currentNode->prev;
}

void Unmark(Run& run) {
  if (!IsSeparator(run.view.currentNode)) PaintRow(run, run.view.barRow, PlainAttr);
}

void Mark(Run& run) {
  if (!IsSeparator(run.view.currentNode)) PaintRow(run, run.view.barRow, BarAttr);
}

void ShowGauge(Run& run) {
  const int32_t lineCount = run.lines.lineList.count();
  if (run.view.bottomIndex > lineCount) run.view.bottomIndex = lineCount;
  int percent = 100;
  if (lineCount > WindowRows) {
    // 64 bits: lists far beyond what the window was made for must not overflow.
    const int64_t product = static_cast<int64_t>(run.view.bottomIndex - WindowRows) * 100;
    percent = static_cast<int>(static_cast<double>(product) / static_cast<double>(lineCount - WindowRows));
  }
  Machine& m = run.machine;
  if (percent == 100) {
    PutText(m, 24, 64, "100", GaugeAttr);
  } else {
    PutCell(m, 24, 64, ' ', GaugeAttr);
    const uint8_t tens = static_cast<uint8_t>(percent < 10 ? ' ' : '0' + percent / 10 % 10);
    PutCell(m, 24, 65, tens, GaugeAttr);
    PutCell(m, 24, 66, static_cast<uint8_t>('0' + percent % 10), GaugeAttr);
  }
}

void MoveMarks(Machine& m, int row, bool shown, uint8_t arrow) {
  if (shown) {
    PutCell(m, row, 70, ' ', 0x0F);
    PutCell(m, row, 71, arrow, 0x0A);
    PutText(m, row, 72, " More ", 0x0F);
  } else {
    for (int c = 70; c <= 77; ++c) PutCell(m, row, c, HLine, FrameAttr);
  }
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

// Position of topNode, known from bottomIndex while the window is consistent.
int32_t TopPosition(const BrowserView& v) { return v.bottomIndex - v.rowsShown + 1; }

}  // namespace

void PaintRow(Run& run, int row, uint8_t attribute) {
  SetAttributes(run.machine, row + 3, 1, 78, attribute);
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
    int column = 0, row = 0;
    GetCursor(m, column, row);
    PutCell(m, row, 1, LineMark(run, node), m.At(row, 1).attr);
  }
  const std::string_view text = node->text();
  const Charset set = run.settings.SetOf(text);
  for (size_t i = 0; i < text.size();) {
    // CP437 goes byte for byte; another set a character at a time, in its own letters.
    const CharAt at = set == Charset::Cp437 ? CharAt{static_cast<unsigned char>(text[i]), 1} : DecodeChar(set, text, i);
    i += at.length;
    const char32_t ch = at.ch;
    const int column = m.cursorColumn;
    if (ch == '\t') {
      if ((column / 8 + 1) * 8 > 78) break;
    } else if (ch == '\b') {
      if (column <= 1) continue;
    } else if (ch == '\r' || ch == '\n' || ch == '\a') {
      continue;
    } else if (column > 78) {
      break;
    }
    if (set == Charset::Cp437) {
      const char byte = static_cast<char>(ch);
      WriteText(m, std::string_view(&byte, 1));
    } else {
      WriteChar(m, ch);
    }
  }
}

void DrawSeparatorRow(Run& run) {
  Machine& m = run.machine;
  int column = 0, row = 0;
  GetCursor(m, column, row);
  for (int c = 1; c <= 78; ++c) PutCell(m, row, c, HLine, 0x09);
  PutText(m, row, 11, " \x1E TagLines ", 0x0E);  // \x1E, \x1F: the PC triangles
  PutText(m, row, 58, " \x1F Origins ", 0x0E);
  MoveCursor(m, 1, row + 2);
}

void ShowMoreMarks(Run& run) {
  const BrowserView& v = run.view;
  MoveMarks(run.machine, 3, v.topNode && v.topNode->prev, 0x18);
  MoveMarks(run.machine, 22, v.bottomNode && v.bottomNode->next, 0x19);
}

void ClearWindow(Machine& m) {
  for (int r = 4; r <= 21; ++r)
    for (int c = 1; c <= 78; ++c) PutCell(m, r, c, ' ', PlainAttr);
}

uint8_t FillWindow(Run& run) {
  BrowserView& v = run.view;
  uint8_t shown = 0;
  for (LineNode* n = v.topNode; n && shown < WindowRows; n = n->next) {
    MoveCursor(run.machine, 3, shown + 5);
    DrawLine(run, n);
    ++shown;
    v.bottomNode = n;
  }
  return shown;
}

void ShowWindow(Run& run, LineNode* top, int32_t topPosition, uint8_t barRow, LineNode* current) {
  BrowserView& v = run.view;
  ClearWindow(run.machine);
  v.topNode = v.bottomNode = top;
  v.rowsShown = FillWindow(run);
  v.bottomIndex = topPosition + v.rowsShown - 1;
  v.barRow = barRow;
  v.currentNode = current;
  StepBelowSeparator(v);
  if (v.currentNode) PaintRow(run, v.barRow, BarAttr);
}

void RedrawWindow(Run& run) {
  Machine& m = run.machine;
  WaitRetrace(m);
  ClearWindow(m);
  const LineNode* n = run.view.topNode;
  for (int w = 1; w <= run.view.rowsShown && n; ++w, n = n->next) {
    MoveCursor(m, 3, w + 4);
    DrawLine(run, n);
  }
}

void MoveUp(Run& run) {
  BrowserView& v = run.view;
  if (IsLoneSeparatorAbove(v.currentNode)) return;
  if (v.barRow > 1) {
    Unmark(run);
    --v.barRow;
    v.currentNode = v.currentNode->prev;
    Mark(run);
    return;
  }
  if (!v.topNode->prev) return;
  Unmark(run);
  if (v.rowsShown == WindowRows) --run.view.bottomIndex;
  Machine& m = run.machine;
  for (int r = 20; r >= 4; --r)
    for (int c = 1; c <= 78; ++c) m.At(r + 1, c) = m.At(r, c);
  for (int c = 1; c <= 78; ++c) m.At(4, c).ch = ' ';
  v.topNode = v.topNode->prev;
  v.currentNode = v.topNode;
  if (v.rowsShown < WindowRows) {
    ++v.rowsShown;
  } else {
    v.bottomNode = v.bottomNode->prev;
  }
  MoveCursor(m, 3, 5);
  DrawLine(run, v.topNode);
  Mark(run);
}

void MoveDown(Run& run) {
  BrowserView& v = run.view;
  if (IsLoneSeparatorBelow(v.currentNode)) return;
  if (v.barRow < v.rowsShown) {
    Unmark(run);
    ++v.barRow;
    v.currentNode = v.currentNode->next;
    Mark(run);
    return;
  }
  if (!v.bottomNode->next) return;
  Unmark(run);
  ++run.view.bottomIndex;
  Machine& m = run.machine;
  for (int r = 5; r <= 21; ++r)
    for (int c = 1; c <= 78; ++c) m.At(r - 1, c) = m.At(r, c);
  for (int c = 1; c <= 78; ++c) m.At(21, c).ch = ' ';
  v.topNode = v.topNode->next;
  v.bottomNode = v.bottomNode->next;
  v.currentNode = v.bottomNode;
  MoveCursor(m, 3, 22);
  DrawLine(run, v.bottomNode);
  Mark(run);
}

void MoveHome(Run& run) {
  BrowserView& v = run.view;
  if (!v.currentNode->prev || IsLoneSeparatorAbove(v.currentNode)) return;
  // Walking topNode back to the head, the window grows to at most WindowRows rows and
  // then slides; it ends as the first min(WindowRows, position of bottomNode) nodes.
  // Counting forward from the head up to bottomNode gives that without walking the list.
  if (v.topNode->prev) {
    LineNode* oldBottom = v.bottomNode;
    v.topNode = run.lines.lineList.head();
    LineNode* n = v.topNode;
    uint8_t rows = 1;
    while (n != oldBottom && rows < WindowRows && n->next) {
      n = n->next;
      ++rows;
    }
    v.rowsShown = rows;
    v.bottomNode = n;
  }
  v.currentNode = v.topNode;
  v.barRow = v.firstRow;
  RedrawWindow(run);
  StepBelowSeparator(v);
  run.view.bottomIndex = v.rowsShown;
  PaintRow(run, v.barRow, BarAttr);
}

void MoveEnd(Run& run) {
  BrowserView& v = run.view;
  if (!v.currentNode->next || IsLoneSeparatorBelow(v.currentNode)) return;
  // The window slides down unchanged in size until bottomNode is the tail.
  if (v.bottomNode->next) {
    v.bottomNode = run.lines.lineList.tail();
    LineNode* n = v.bottomNode;
    for (int i = 1; i < v.rowsShown && n->prev; ++i) n = n->prev;
    v.topNode = n;
  }
  v.currentNode = v.bottomNode;
  v.barRow = v.rowsShown;
  RedrawWindow(run);
  StepAboveSeparator(v);
  run.view.bottomIndex = run.lines.lineList.count();
  PaintRow(run, v.barRow, BarAttr);
}

void PageUp(Run& run) {
  BrowserView& v = run.view;
  if (!v.currentNode->prev || IsLoneSeparatorAbove(v.currentNode)) return;
  if (v.barRow != v.firstRow && !(v.barRow == 2 && IsSeparator(v.currentNode->prev))) {
    Unmark(run);
    v.barRow = v.firstRow;
    v.currentNode = v.topNode;
    StepBelowSeparator(v);
    Mark(run);
    return;
  }
  for (int i = 0; i < WindowRows && v.topNode->prev; ++i) {
    v.topNode = v.topNode->prev;
    if (v.rowsShown < WindowRows) {
      ++v.rowsShown;
    } else {
      v.bottomNode = v.bottomNode->prev;
      --run.view.bottomIndex;
    }
  }
  v.barRow = v.firstRow;
  v.currentNode = v.topNode;
  RedrawWindow(run);
  StepBelowSeparator(v);
  PaintRow(run, v.barRow, BarAttr);
}

void PageDown(Run& run) {
  BrowserView& v = run.view;
  if (!v.currentNode->next || IsLoneSeparatorBelow(v.currentNode)) return;
  if (v.barRow != v.rowsShown && !(v.barRow == v.rowsShown - 1 && IsSeparator(v.currentNode->next))) {
    Unmark(run);
    v.barRow = v.rowsShown;
    v.currentNode = v.bottomNode;
    StepAboveSeparator(v);
    Mark(run);
    return;
  }
  for (int i = 0; i < WindowRows && v.bottomNode->next; ++i) {
    v.topNode = v.topNode->next;
    v.bottomNode = v.bottomNode->next;
    ++run.view.bottomIndex;
  }
  v.barRow = v.rowsShown;
  v.currentNode = v.bottomNode;
  RedrawWindow(run);
  StepAboveSeparator(v);
  PaintRow(run, v.barRow, BarAttr);
}

void SwitchList(Run& run) {
  BrowserView& v = run.view;
  if (v.currentNode->kind == LineKind::Origin) {
    MoveHome(run);
    return;
  }
  int32_t topPosition = TopPosition(v);
  PaintRow(run, v.barRow, PlainAttr);
  while (v.currentNode != v.bottomNode && v.currentNode->kind != LineKind::Origin) {
    v.currentNode = v.currentNode->next;
    ++v.barRow;
  }
  if (v.currentNode->kind != LineKind::Origin) {
    // Find the separator below the window: walking down through the taglines and up
    // through the origins at once, whichever group ends first, keeps the walk short
    // when one group is small.
    LineNode* down = v.topNode;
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
    v.topNode = down;
    topPosition = downPosition;
    if (v.topNode->next) {
      v.topNode = v.topNode->next;
      ++topPosition;
    }
    v.currentNode = v.topNode;
    v.barRow = v.firstRow;
    if (IsSeparator(v.currentNode)) {
      v.topNode = v.topNode->prev;
      --topPosition;
      v.currentNode = v.topNode;
    }
    if (v.topNode->kind == LineKind::Origin) {
      v.topNode = v.topNode->prev;
      --topPosition;
      ++v.barRow;
    }
  }
  WaitRetrace(run.machine);
  ShowWindow(run, v.topNode, topPosition, v.barRow, v.currentNode);
}

void Browse(Run& run) {
  Machine& m = run.machine;
  BrowserView& v = run.view;
  LineList& list = run.lines.lineList;
  const LineNode* first = list.head();
  // A tagline file may be empty; a message's list ends when only the separator is left.
  const bool editing = run.edit != nullptr;
  if (!editing && (!first || (IsSeparator(first) && !first->next))) return;

  SetCursorShape(m, 0);
  FillScreen(m, PlainAttr, ' ');
  DrawTitleFrame(run.machine);
  ShowAreaNote(run);

  ShowWindow(run, list.head(), 1, v.firstRow, list.head());
  // /DM on a tagline file: its pairs of duplicates are shown at once.
  if (editing && run.settings.dedupeMem) {
    DedupeTaglineFile(run);
    ShowWindow(run, list.head(), 1, v.firstRow, list.head());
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
