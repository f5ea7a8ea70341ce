#include "screen/title_frame.h"

#include <algorithm>
#include <string>

#include "platform/version.h"
#include "screen/frame.h"
#include "screen/layout.h"
#include "screen/primitives.h"

namespace kestro {

namespace {

// Right half of the title row: columns 51 to 79, at most 29 characters.
constexpr std::string_view ByLine = "by the Kestro developers";
constexpr int ByLineColumn = 51;
constexpr int GaugeBar = 62;               // the bar left of the gauge
constexpr int MarqueeEnd = GaugeBar - 2;  // the marquee's last column, a blank before the bar

constexpr uint8_t HLine = glyph::Horizontal;
constexpr uint8_t VLine = glyph::Vertical;
constexpr uint8_t FrameAttr = 0x0C;
constexpr uint8_t KeyAttr = 0x1A;
constexpr uint8_t WordAttr = 0x1F;
constexpr uint8_t ColonAttr = 0x17;

}  // namespace

MarqueeSpan DrawTitleFrame(Machine& m, std::span<const KeyHint> hints) {
  const Layout layout = LayoutOf(m);
  const int status = layout.StatusRow();
  MoveCursor(m, {Layout::TitleRow, 0});
  WriteText(m, ProgramTitle);
  MoveCursor(m, {Layout::TitleRow, ByLineColumn});
  WriteText(m, ByLine);
  SetAttributes(m, Layout::TitleRow, 0, 39, 0x0E);
  SetAttributes(m, Layout::TitleRow, 40, 79, 0x0B);

  for (int c = 0; c < ScreenColumns; ++c) PutCell(m, Layout::RuleRow, c, HLine, 0x09);

  SetAttributes(m, status, 0, 69, 0x1B);
  SetAttributes(m, status, 70, 79, 0x1F);
  // Each hint: the key, a blank, the word, a blank, a bar, a blank.
  int column = 1;
  for (const KeyHint& hint : hints) {
    const int width = static_cast<int>(hint.key.size() + 1 + hint.word.size() + 3);
    if (column + width + MinMarqueeWidth > MarqueeEnd + 1) break;
    PutText(m, status, column, hint.key, KeyAttr);
    PutText(m, status, column + static_cast<int>(hint.key.size()) + 1, hint.word, WordAttr);
    PutCell(m, status, column + width - 2, VLine, WordAttr);
    column += width;
  }
  PutCell(m, status, GaugeBar, VLine, WordAttr);
  PutCell(m, status, 67, '%', KeyAttr);
  PutCell(m, status, 69, VLine, WordAttr);
  PutCell(m, status, 73, ':', ColonAttr);
  PutCell(m, status, 76, ':', ColonAttr);

  DrawFrame(m, Layout::FrameTop, Layout::FrameLeft, layout.FrameBottom(), Layout::FrameRight, FrameAttr);
  return {column, MarqueeEnd - column + 1};
}

}  // namespace kestro
