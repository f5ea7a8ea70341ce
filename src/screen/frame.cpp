/*
 * Builds single-line frames, either as a row of text or straight onto the machine's cells; both
 * leave the area inside untouched or to the caller's fill character.
 */
#include "screen/frame.h"

#include "screen/primitives.h"

namespace kestro {

std::string FrameRow(uint8_t left, uint8_t fill, uint8_t right, int inner) {
  std::string row(1, static_cast<char>(left));
  // RepeatChar holds the count to 0 through 255, so a negative inner leaves just the two ends.
  row += RepeatChar(inner, fill);
  row += static_cast<char>(right);
  return row;
}

void DrawFrame(Machine& m, int top, int left, int bottom, int right, uint8_t attribute) {
  // The edges stop one cell short of each corner, which is set last.
  for (int c = left + 1; c < right; ++c) {
    PutCell(m, top, c, glyph::Horizontal, attribute);
    PutCell(m, bottom, c, glyph::Horizontal, attribute);
  }
  for (int r = top + 1; r < bottom; ++r) {
    PutCell(m, r, left, glyph::Vertical, attribute);
    PutCell(m, r, right, glyph::Vertical, attribute);
  }
  PutCell(m, top, left, glyph::TopLeft, attribute);
  PutCell(m, top, right, glyph::TopRight, attribute);
  PutCell(m, bottom, left, glyph::BottomLeft, attribute);
  PutCell(m, bottom, right, glyph::BottomRight, attribute);
}

}  // namespace kestro
