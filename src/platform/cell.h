// The emulated colour text screen: 80x25 cells of character and DOS attribute.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "platform/cp437.h"

namespace kestro {

// A cell's character is a CP437 byte, as Kestro's own texts, frames and glyphs are
// written, or a Unicode character of a message's text (21 bits), marked with UnicodeCell.
// Four bytes a cell, as small as a frame can be kept.
constexpr uint32_t UnicodeCell = 0x800000u;

struct Cell {
  uint32_t ch : 24 = ' ';
  uint32_t attr : 8 = 0x07;
  // The four bytes at once, not field by field.
  friend bool operator==(const Cell& a, const Cell& b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
};
static_assert(sizeof(Cell) == 4);
constexpr uint32_t CellChars = 0xFFFFFF;  // the bits of Cell::ch

inline uint32_t UnicodeCellChar(char32_t ch) { return UnicodeCell | (static_cast<uint32_t>(ch) & 0x1FFFFF); }
inline void SetCellChar(Cell& cell, uint32_t ch) { cell.ch = ch & CellChars; }
inline Cell MakeCell(uint32_t ch, uint8_t attr) {
  Cell cell;
  SetCellChar(cell, ch);
  cell.attr = attr;
  return cell;
}
inline bool IsUnicodeCell(const Cell& cell) { return (cell.ch & UnicodeCell) != 0; }

// The Unicode character a cell shows, whichever way it was written.
inline char32_t CellGlyph(const Cell& cell) {
  return IsUnicodeCell(cell) ? static_cast<char32_t>(cell.ch & ~UnicodeCell) : Cp437Glyph(static_cast<uint8_t>(cell.ch));
}

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int ScreenCells = ScreenColumns * ScreenRows;

// Laid out like the video buffer: cell index = row * 80 + column.
using ScreenBuffer = std::array<Cell, ScreenCells>;

}  // namespace kestro
