/*
 * Puts text, cells and the cursor on the machine's screen. Output at the cursor goes through
 * WriteOnCells in the full-screen phase, which acts on control characters, wraps and scrolls;
 * before that phase it goes to the standard streams. The Put functions take an explicit position
 * instead and leave the cursor alone. Text in a character set is read with TextWalk, which decides
 * between a byte cell, a character cell and a wide pair.
 */
#include "screen/primitives.h"

#include <algorithm>

#include "screen/layout.h"
#include "platform/text_walk.h"

namespace kestro {

ScreenPos GetCursor(const Machine& m) { return {m.CursorRow(), m.CursorColumn()}; }

void MoveCursor(Machine& m, ScreenPos at) {
  // Positions outside the picture are pulled to its nearest edge, so the cursor stays on a real
  // cell.
  m.SetCursor(std::clamp(at.row, 0, m.PictureRows() - 1), std::clamp(at.column, 0, ScreenColumns - 1));
}

void SetCursorShape(Machine& m, uint8_t shape) { m.SetCursorShape(shape >= 3 ? 3 : shape); }

void WaitRetrace(Machine& m) {
  m.Present();
  m.RunDueTicks();
}

void SetTextMode(Machine& m) { m.SetTextMode(); }

void FillScreen(Machine& m, uint8_t attribute, uint8_t ch) { m.FillVideo(Cell{ch, attribute}); }

void SaveScreenBody(Machine& m, ScreenBuffer& buffer) {
  const Layout layout = LayoutOf(m);
  // A buffer of another height is replaced first, since the copy below uses the same offsets in
  // both.
  if (buffer.rows() != m.PictureRows()) buffer = ScreenBuffer(m.PictureRows());
  // The end is one past the body's last row: at 25 rows, rows 2 to 22 are cells 160 up to, but not
  // including, 1840.
  std::copy(m.Video().begin() + Layout::BodyTop * ScreenColumns, m.Video().begin() + (layout.BodyBottom() + 1) * ScreenColumns,
            buffer.begin() + Layout::BodyTop * ScreenColumns);
}

void RestoreScreenBody(Machine& m, const ScreenBuffer& buffer) {
  // A copy taken at another height is no picture of this one: whoever saved it lays
  // itself out again.
  if (buffer.rows() != m.PictureRows()) return;
  const Layout layout = LayoutOf(m);
  for (int r = Layout::BodyTop; r <= layout.BodyBottom(); ++r)
    std::copy(&buffer.At(r, 0), &buffer.At(r, 0) + ScreenColumns, &m.At(r, 0));
}

void RestoreScreen(Machine& m, const ScreenBuffer& picture) { m.SetVideo(picture); }

std::string RepeatChar(int count, uint8_t ch) {
  return std::string(static_cast<size_t>(std::clamp(count, 0, 255)), static_cast<char>(ch));
}

namespace {

void ScrollUp(Machine& m) {
  const int last = m.PictureRows() - 1;
  // Going from the top down, each row is read before it is overwritten.
  for (int r = 0; r < last; ++r) CopyRowCells(m, r + 1, r, 0, ScreenColumns - 1);
  for (int c = 0; c < ScreenColumns; ++c) m.At(last, c) = Cell{' ', 0x07};
}

void NewLine(Machine& m) {
  // The column is kept, as a line feed does; a return to column 0 is a separate step.
  if (m.CursorRow() == m.PictureRows() - 1) ScrollUp(m); else m.SetCursor(m.CursorRow() + 1, m.CursorColumn());
}

void SetCursorColumn(Machine& m, int column) { m.SetCursor(m.CursorRow(), column); }

// Columns on; past the last one the cursor takes the next line.
void Advance(Machine& m, int columns) {
  SetCursorColumn(m, m.CursorColumn() + columns);
  // The test is for equality, so a caller must not step beyond the edge: two columns are advanced
  // only when both cells fit.
  if (m.CursorColumn() == ScreenColumns) {
    SetCursorColumn(m, 0);
    NewLine(m);
  }
}

void WriteOnCells(Machine& m, std::string_view text) {
  for (unsigned char c : text) {
    switch (c) {
      case 7: m.Bell(); break;
      case 8: if (m.CursorColumn() > 0) SetCursorColumn(m, m.CursorColumn() - 1); break;
      case 9: {
        // Tab stops are every 8 columns: from column 10 the next is 16, while from 75 it is 80,
        // which wraps to the next line.
        const int next = (m.CursorColumn() / 8 + 1) * 8;
        if (next >= ScreenColumns) {
          SetCursorColumn(m, 0);
          NewLine(m);
        } else {
          SetCursorColumn(m, next);
        }
        break;
      }
      case 10: NewLine(m); break;
      case 13: SetCursorColumn(m, 0); break;
      default:
        // Only the character changes; the attribute already on the cell stays.
        m.At(m.CursorRow(), m.CursorColumn()).ch = c;
        Advance(m, 1);
    }
  }
}

}  // namespace

void WriteText(Machine& m, std::string_view text) {
  if (m.fullScreen) WriteOnCells(m, text); else m.WriteStdout(text);
}

void WriteErrorText(Machine& m, std::string_view text) {
  if (m.fullScreen) WriteOnCells(m, text); else m.WriteStderr(text);
}

uint16_t KeyWaiting(Machine& m) {
  if (m.KeyQueued()) return 1;
  m.Present();
  m.Wait();
  return m.KeyQueued() ? 1 : 0;
}

void PutText(Machine& m, int row, int column, std::string_view text, uint8_t attribute) {
  for (unsigned char c : text) {
    // Text is cut at the right edge, not wrapped.
    if (column >= ScreenColumns) break;
    m.At(row, column++) = Cell{c, attribute};
  }
}

uint32_t TextCellChar(char32_t ch) { return ch < 0x80 ? static_cast<uint32_t>(ch) : UnicodeCellChar(ShownGlyph(ch)); }

void PutWideChar(Machine& m, int row, int column, char32_t ch) {
  // Both halves keep their attributes here, so a caller that wants a colour sets it on the two
  // cells itself.
  SetCellChar(m.At(row, column), UnicodeCellChar(ShownGlyph(ch)) | WideCell);
  SetCellChar(m.At(row, column + 1), RightHalfCell);
}

void WriteChar(Machine& m, char32_t ch, int width) {
  // In the last column there is no room for the right half, so a wide character goes on to the
  // one-cell path below.
  if (width == 2 && m.fullScreen && m.CursorColumn() + 1 < ScreenColumns) {
    PutWideChar(m, m.CursorRow(), m.CursorColumn(), ch);
    Advance(m, 2);
    return;
  }
  if (ch < 0x80 || !m.fullScreen) {
    // Standard output takes CP437.
    const int byte = ch < 0x80 ? static_cast<int>(ch) : UnicodeToCp437(ch);
    // A negative result means CP437 has no such character, and a question mark stands in for it.
    const char c = byte >= 0 ? static_cast<char>(byte) : '?';
    WriteText(m, std::string_view(&c, 1));
    return;
  }
  SetCellChar(m.At(m.CursorRow(), m.CursorColumn()), TextCellChar(ch));
  Advance(m, 1);
}

void WriteChar(Machine& m, const WalkChar& c, Charset set) {
  // Bytes go through WriteText, so control characters among them still act as controls on the
  // cells.
  if (!DrawnAsByte(c, set)) {
    WriteChar(m, c.ch, c.width);
    return;
  }
  const char byte = static_cast<char>(c.ch);
  WriteText(m, std::string_view(&byte, 1));
}

namespace {

void WriteNameTo(Machine& m, std::string_view name, bool toStderr) {
  const Charset set = m.localeCharset();
  if (set == Charset::Cp437) {
    if (toStderr) WriteErrorText(m, name); else WriteText(m, name);
    return;
  }
  // Before the full-screen phase the name is handed over whole, not split into characters that
  // would be turned into CP437.
  if (!m.fullScreen) {
    if (toStderr) m.WriteStderrName(name); else m.WriteStdoutName(name);
    return;
  }
  TextWalk walk(name, set);
  // Control characters become question marks, so a line feed or bell in a name cannot move the
  // cursor or sound.
  for (WalkChar c; walk.Next(c);) WriteChar(m, c.ch < 0x20 ? U'?' : c.ch);
}

}  // namespace

void WriteName(Machine& m, std::string_view name) { WriteNameTo(m, name, false); }
void WriteErrorName(Machine& m, std::string_view name) { WriteNameTo(m, name, true); }

int PutSetText(Machine& m, int row, int column, std::string_view text, Charset set, uint8_t attribute,
               int maxColumns) {
  int written = 0;
  TextWalk walk(text, set);
  for (WalkChar c; walk.Next(c);) {
    // A wide character that does not fit is left off.
    if (column + c.width > ScreenColumns || written + c.width > maxColumns) break;
    if (c.width == 2) {
      PutWideChar(m, row, column, c.ch);
      m.At(row, column).attr = m.At(row, column + 1).attr = attribute;
      column += 2;
    } else {
      m.At(row, column++) = MakeCell(CellCharOf(c, set), attribute);
    }
    written += c.width;
  }
  // Columns are counted, not characters: with maxColumns 3, two wide characters yield 2, as the
  // second would need a fourth column.
  return written;
}

void SetAttributes(Machine& m, int row, int fromColumn, int toColumn, uint8_t attribute) {
  // The last column is included, and the characters are left as they are.
  for (int c = fromColumn; c <= toColumn; ++c) m.At(row, c).attr = attribute;
}

}  // namespace kestro
