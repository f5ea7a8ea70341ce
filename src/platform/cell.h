// The emulated colour text screen: 80x25 cells of CP437 character and DOS attribute.
#pragma once

#include <array>
#include <cstdint>

namespace kestro {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int ScreenCells = ScreenColumns * ScreenRows;

// Laid out like the video buffer: cell index = row * 80 + column.
using ScreenBuffer = std::array<Cell, ScreenCells>;

}  // namespace kestro
