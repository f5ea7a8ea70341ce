// Where the parts of Kestro's picture are. Every screen position is (row, column),
// 0-based; the picture is 80 columns wide and as tall as the terminal, 24 rows at the
// least. At 25 rows it is the PC's picture; at 24 the blank row above the status line
// goes; every further row goes to the list window.
#pragma once

#include <algorithm>

#include "platform/cell.h"
#include "platform/machine.h"

namespace kestro {

struct Layout {
  int rows = ScreenRows;  // the picture's rows

  static constexpr int TitleRow = 0;
  static constexpr int RuleRow = 1;
  static constexpr int BodyTop = 2;  // popups save and restore from here to BodyBottom()
  static constexpr int FrameTop = 3;  // the list window's frame; the "More" mark above
  static constexpr int FrameLeft = 0;
  static constexpr int FrameRight = ScreenColumns - 1;
  static constexpr int WindowLeft = FrameLeft + 1;  // the window's cells, inside the frame
  static constexpr int WindowRight = FrameRight - 1;
  static constexpr int TextColumn = WindowLeft + 1;  // where a line's text starts
  static constexpr int MoreColumn = 70;              // the "More" marks, 8 cells on the frame
  static constexpr int PcWindowRows = 18;            // the window at 25 rows, and at 24
  // The body's rows at 25: where each popup's place at that height is given.
  static constexpr int PcBodyRows = 21;

  // The list window's rows: 18 at 24 and 25 rows, the picture's rows less 7 above.
  int WindowRows() const { return std::max(rows - 7, PcWindowRows); }
  int FrameBottom() const { return FrameTop + WindowRows() + 1; }
  int StatusRow() const { return rows - 1; }
  int BodyBottom() const { return FrameBottom(); }
  int BodyRows() const { return BodyBottom() - BodyTop + 1; }
  // The screen row of window row w (1 to WindowRows()).
  static constexpr int WindowRow(int w) { return FrameTop + w; }
  // A popup's top row that is `pcTop` at 25 rows: it keeps its place in the middle of
  // the body at every height.
  int Centred(int pcTop) const { return pcTop + (BodyRows() - PcBodyRows) / 2; }
};

inline Layout LayoutOf(const Machine& m) { return Layout{m.PictureRows()}; }

}  // namespace kestro
