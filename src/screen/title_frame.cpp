#include "screen/title_frame.h"

#include <algorithm>
#include <string>

#include "platform/version.h"
#include "screen/frame.h"
#include "screen/primitives.h"

namespace kestro {

namespace {

// Right half of the title row: columns 51 to 79, at most 29 characters.
constexpr std::string_view ByLine = "by the Kestro developers";

constexpr uint8_t HLine = glyph::Horizontal;
constexpr uint8_t VLine = glyph::Vertical;
constexpr uint8_t FrameAttr = 0x0C;
constexpr uint8_t KeyAttr = 0x1A;
constexpr uint8_t WordAttr = 0x1F;
constexpr uint8_t ColonAttr = 0x17;

}  // namespace

void DrawTitleFrame(Machine& m) {
  MoveCursor(m, 1, 1);
  WriteText(m, ProgramTitle);
  MoveCursor(m, 52, 1);
  WriteText(m, ByLine);
  SetAttributes(m, 0, 0, 39, 0x0E);
  SetAttributes(m, 0, 40, 79, 0x0B);

  for (int c = 0; c < ScreenColumns; ++c) PutCell(m, 1, c, HLine, 0x09);

  SetAttributes(m, 24, 0, 69, 0x1B);
  SetAttributes(m, 24, 70, 79, 0x1F);
  PutText(m, 24, 1, "F1", KeyAttr);
  PutText(m, 24, 4, "Help", WordAttr);
  PutCell(m, 24, 9, VLine, WordAttr);
  PutText(m, 24, 11, "F2", KeyAttr);
  PutText(m, 24, 14, "Options", WordAttr);
  PutCell(m, 24, 22, VLine, WordAttr);
  PutCell(m, 24, 62, VLine, WordAttr);
  PutCell(m, 24, 67, '%', KeyAttr);
  PutCell(m, 24, 69, VLine, WordAttr);
  PutCell(m, 24, 73, ':', ColonAttr);
  PutCell(m, 24, 76, ':', ColonAttr);

  DrawFrame(m, 3, 0, 22, 79, FrameAttr);
}

}  // namespace kestro
