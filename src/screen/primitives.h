// Screen and key primitives on the machine, shared by both programs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/charset.h"
#include "platform/machine.h"
#include "platform/text_walk.h"

namespace kestro {

// A screen position: (row, column), both from 0, here as everywhere (screen/layout.h).
struct ScreenPos {
  int row = 0;
  int column = 0;
};
ScreenPos GetCursor(const Machine& m);
void MoveCursor(Machine& m, ScreenPos at);
void SetCursorShape(Machine& m, uint8_t shape);          // 0 hidden, 1 underline, 2 half, 3+ block
void WaitRetrace(Machine& m);                            // presents the frame, runs due ticks
void SetTextMode(Machine& m);
void FillScreen(Machine& m, uint8_t attribute, uint8_t ch);
// The body: the rows from the rule to the list window's frame (2 to 22 at 25 rows).
void SaveScreenBody(Machine& m, ScreenBuffer& buffer);
void RestoreScreenBody(Machine& m, const ScreenBuffer& buffer);
std::string RepeatChar(int count, uint8_t ch);
// Console output at the cursor: on the cells (keeping their attributes) in the
// full-screen phase, plain standard output before it.
void WriteText(Machine& m, std::string_view text);
// The same for error messages: before the full-screen phase they go to standard error.
void WriteErrorText(Machine& m, std::string_view text);
// Nonzero while a key is queued. With none queued it waits for one tick or key first,
// so loops that poll it stay cheap.
uint16_t KeyWaiting(Machine& m);

// Cells written in one go.
// Inline: the window's loops call it for every cell.
inline void PutCell(Machine& m, int row, int column, uint8_t ch, uint8_t attribute) {
  m.At(row, column) = Cell{ch, attribute};
}
inline void PutCell(Machine& m, int row, int column, Cell cell) { m.At(row, column) = cell; }
// A cell's character, its attribute kept.
inline void PutChar(Machine& m, int row, int column, uint32_t ch) { SetCellChar(m.At(row, column), ch); }
// Columns first to last of row `from` copied onto row `to`, as one block: scrolling the
// window copies its rows this way.
inline void CopyRowCells(Machine& m, int from, int to, int first, int last) {
  const Cell* source = &m.At(from, first);
  std::copy(source, source + (last - first + 1), &m.At(to, first));
}
// The whole picture put back as saved (Machine::Video()); one saved at another height is not.
void RestoreScreen(Machine& m, const ScreenBuffer& picture);
void PutText(Machine& m, int row, int column, std::string_view text, uint8_t attribute);
void SetAttributes(Machine& m, int row, int fromColumn, int toColumn, uint8_t attribute);

// Text that came from a message or a file is shown in its own set; Kestro's own texts
// stay CP437 bytes.
// The cell character of a character of such a text: ASCII as its byte, anything else as
// the character it shows.
uint32_t TextCellChar(char32_t ch);
// Console output of one such character at the cursor, as WriteText writes a byte; a
// wide one (width 2) takes its cell and the right half after it.
void WriteChar(Machine& m, char32_t ch, int width = 1);
// The same for a character as the walk read it from a text in `set`: its byte where it
// is drawn as one (CP437, ASCII), else the character.
void WriteChar(Machine& m, const WalkChar& c, Charset set);
// The cells of a wide character at (row, column) and (row, column + 1).
void PutWideChar(Machine& m, int row, int column, char32_t ch);
// A file name as the user's locale spells it (Machine::localeCharset()), at the cursor in
// the full-screen phase, on standard output before it.
void WriteName(Machine& m, std::string_view name);
// The same where error text goes.
void WriteErrorName(Machine& m, std::string_view name);
// Whole cells of a text in its set (CP437 byte for byte), cut at the screen's edge and
// at maxColumns characters; returns the columns written.
int PutSetText(Machine& m, int row, int column, std::string_view text, Charset set, uint8_t attribute,
               int maxColumns = ScreenColumns);

}  // namespace kestro
