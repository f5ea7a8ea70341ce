// The emulated colour text screen: 80 columns of cells of character and DOS attribute,
// 25 rows as on the PC, or as many as the terminal has (24 at the least).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/cp437.h"

namespace kestro {

// A cell's character is a CP437 byte, as Kestro's own texts, frames and glyphs are
// written, or a Unicode character of a message's text (21 bits), marked with UnicodeCell.
// Four bytes a cell, as small as a frame can be kept.
constexpr uint32_t UnicodeCell = 0x800000u;
// A wide character takes two cells: its own, marked WideCell, and the right half after it.
constexpr uint32_t WideCell = 0x400000u;
constexpr uint32_t UnicodeChars = 0x1FFFFF;
constexpr uint32_t RightHalfCell = UnicodeCell | WideCell | UnicodeChars;

struct Cell {
  uint32_t ch : 24 = ' ';
  uint32_t attr : 8 = 0x07;
  // The four bytes at once, not field by field.
  friend bool operator==(const Cell& a, const Cell& b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
};
static_assert(sizeof(Cell) == 4);
constexpr uint32_t CellChars = 0xFFFFFF;  // the bits of Cell::ch

inline uint32_t UnicodeCellChar(char32_t ch) { return UnicodeCell | (static_cast<uint32_t>(ch) & UnicodeChars); }
inline void SetCellChar(Cell& cell, uint32_t ch) { cell.ch = ch & CellChars; }
inline Cell MakeCell(uint32_t ch, uint8_t attr) {
  Cell cell;
  SetCellChar(cell, ch);
  cell.attr = attr;
  return cell;
}
inline bool IsUnicodeCell(const Cell& cell) { return (cell.ch & UnicodeCell) != 0; }
inline bool IsRightHalf(const Cell& cell) { return cell.ch == RightHalfCell; }
inline bool IsWideCell(const Cell& cell) { return (cell.ch & (UnicodeCell | WideCell)) == (UnicodeCell | WideCell) && !IsRightHalf(cell); }

// The Unicode character a cell shows, whichever way it was written; the right half of a
// wide character shows as a blank where cells are taken one by one.
inline char32_t CellGlyph(const Cell& cell) {
  if (!IsUnicodeCell(cell)) return Cp437Glyph(static_cast<uint8_t>(cell.ch));
  return IsRightHalf(cell) ? U' ' : static_cast<char32_t>(cell.ch & UnicodeChars);
}

constexpr int ScreenColumns = 80;
// The PC's rows: the picture's height where nothing else decides it.
constexpr int ScreenRows = 25;
constexpr int ScreenCells = ScreenColumns * ScreenRows;
// The fewest rows the picture is drawn on.
constexpr int MinScreenRows = 24;

// Laid out like the video buffer: cell index = row * 80 + column, for as many rows as
// the picture has.
class ScreenBuffer {
 public:
  explicit ScreenBuffer(int rows = ScreenRows) : rows_(rows), cells_(static_cast<size_t>(rows * ScreenColumns)) {}

  int rows() const { return rows_; }
  size_t size() const { return cells_.size(); }
  Cell& operator[](size_t i) { return cells_[i]; }
  const Cell& operator[](size_t i) const { return cells_[i]; }
  Cell& At(int row, int column) { return cells_[static_cast<size_t>(row * ScreenColumns + column)]; }
  const Cell& At(int row, int column) const { return cells_[static_cast<size_t>(row * ScreenColumns + column)]; }
  Cell* data() { return cells_.data(); }
  const Cell* data() const { return cells_.data(); }
  auto begin() { return cells_.begin(); }
  auto end() { return cells_.end(); }
  auto begin() const { return cells_.begin(); }
  auto end() const { return cells_.end(); }
  void fill(const Cell& cell) { cells_.assign(cells_.size(), cell); }
  friend bool operator==(const ScreenBuffer& a, const ScreenBuffer& b) = default;

 private:
  int rows_;
  std::vector<Cell> cells_;
};

}  // namespace kestro
