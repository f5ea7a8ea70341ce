#include "driver/start_boxes.h"

#include <string>

#include "platform/keys.h"
#include "platform/machine.h"
#include "screen/frame.h"
#include "screen/layout.h"
#include "screen/primitives.h"

namespace kestro {

// The boxes' top row at 25 rows.
constexpr int PcBoxRow = 10;

int DrawBox(Machine& m, int column, std::string_view inner, uint8_t attribute) {
  const int top = LayoutOf(m).Centred(PcBoxRow);
  const int width = static_cast<int>(inner.size());
  std::string middle = FrameRow(glyph::Vertical, ' ', glyph::Vertical, 0);
  middle.insert(1, inner);
  const std::string lines[3] = {FrameRow(glyph::TopLeft, glyph::Horizontal, glyph::TopRight, width), middle,
                                FrameRow(glyph::BottomLeft, glyph::Horizontal, glyph::BottomRight, width)};
  for (int i = 0; i < 3; ++i) {
    MoveCursor(m, {top + i, column});
    WriteText(m, lines[i]);
  }
  for (int row = top; row < top + 3; ++row) SetAttributes(m, row, column - 1, column + width + 2, attribute);
  return top;
}

bool StopPressed(Machine& m) {
  // Nobody is left to press a key once the terminal went (a hang-up, the pty closed).
  return m.InputEnded() || StopKeyPressed(m);
}

bool StopKeyPressed(Machine& m) {
  uint8_t key = 0;
  while (m.PressedKeyQueued() && m.PollKey(key)) {
    if (key == 0) {  // an extended key: its scan code is no stop
      if (m.PressedKeyQueued()) m.PollKey(key);
      continue;
    }
    if (key == KeyEsc || key == KeyCtrlC) return true;
  }
  return false;
}

}  // namespace kestro
