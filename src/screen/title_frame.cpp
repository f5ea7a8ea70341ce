#include "screen/title_frame.h"

#include <algorithm>
#include <string>

#include "driver/run.h"
#include "screen/primitives.h"
#include "timer/tick_block.h"

namespace kestro {

namespace {

constexpr std::string_view ProgramTitle = "Kestro v2.2";
// Right half of the title row: columns 51 to 79, at most 29 characters.
constexpr std::string_view ByLine = "by the Kestro developers";

// The marquee's fragments after the leading title; their lengths are fixed (50, 41, 30
// and 74 characters), so that the band's restart points fall into the leading spaces.
constexpr std::string_view CreditFragment = "  --  Written and kept by the Kestro developers   ";
constexpr std::string_view PurposeFragment = "Taglines and Origins thief for GoldED.   ";
constexpr std::string_view GreetingFragment = "Greetings to all of FidoNet   ";
constexpr std::string_view ThanksFragment =
    "Special thanks to all the sysops who keep their boards up and running   ;)";

constexpr uint8_t HLine = 0xC4;
constexpr uint8_t VLine = 0xB3;
constexpr uint8_t FrameAttr = 0x0C;
constexpr uint8_t KeyAttr = 0x1A;
constexpr uint8_t WordAttr = 0x1F;
constexpr uint8_t ColonAttr = 0x17;

}  // namespace

void DrawTitleFrame(Run& run) {
  Machine& m = run.machine;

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

  for (int c = 1; c <= 78; ++c) {
    PutCell(m, 3, c, HLine, FrameAttr);
    PutCell(m, 22, c, HLine, FrameAttr);
  }
  for (int r = 4; r <= 21; ++r) {
    PutCell(m, r, 0, VLine, FrameAttr);
    PutCell(m, r, 79, VLine, FrameAttr);
  }
  PutCell(m, 3, 0, 0xDA, FrameAttr);
  PutCell(m, 3, 79, 0xBF, FrameAttr);
  PutCell(m, 22, 0, 0xC0, FrameAttr);
  PutCell(m, 22, 79, 0xD9, FrameAttr);
}

void BuildMarquee(TickBlock& tick) {
  tick.marqueeLength = 0;
  tick.marqueePos = 1;
  tick.marqueePhase = 0;
  AppendMarquee(tick, RepeatChar(35, ' ') + std::string(ProgramTitle));
  AppendMarquee(tick, CreditFragment);
  AppendMarquee(tick, PurposeFragment);
  AppendMarquee(tick, GreetingFragment);
  AppendMarquee(tick, ThanksFragment);
}

void AppendMarquee(TickBlock& tick, std::string_view fragment) {
  // Whatever would run past the text's capacity is dropped rather than written beyond it.
  const size_t room = static_cast<size_t>(MarqueeCapacity) - std::min<size_t>(tick.marqueeLength, MarqueeCapacity);
  const size_t n = std::min(fragment.size(), room);
  std::copy_n(fragment.begin(), n, tick.marqueeText.begin() + tick.marqueeLength + 1);
  tick.marqueeLength = static_cast<uint16_t>(tick.marqueeLength + n);
}

}  // namespace kestro
