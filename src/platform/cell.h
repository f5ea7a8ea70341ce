// The emulated colour text screen: 80x25 cells of character and DOS attribute.
#pragma once

#include <array>
#include <cstdint>

#include "platform/cp437.h"

namespace kestro {

// A cell's character is a CP437 byte, as Kestro's own texts, frames and glyphs are
// written, or a Unicode character of a message's text, marked with UnicodeCell.
constexpr uint32_t UnicodeCell = 0x80000000u;

struct Cell {
  uint32_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

inline uint32_t UnicodeCellChar(char32_t ch) { return UnicodeCell | static_cast<uint32_t>(ch); }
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
