#include "timer/marquee.h"

#include <algorithm>
#include <string>

#include "platform/version.h"
#include "screen/primitives.h"
#include "timer/tick_block.h"

namespace kestro {

namespace {

// The marquee's fragments after the leading title; their lengths are fixed (50, 41, 30
// and 74 characters), so that the band's restart points fall into the leading spaces.
constexpr std::string_view CreditFragment = "  --  Written and kept by the Kestro developers   ";
constexpr std::string_view PurposeFragment = "Taglines and Origins thief for GoldED.   ";
constexpr std::string_view GreetingFragment = "Greetings to all of FidoNet   ";
constexpr std::string_view ThanksFragment =
    "Special thanks to all the sysops who keep their boards up and running   ;)";

}  // namespace

void BuildMarquee(TickBlock& tick) {
  tick.marqueeLength = 0;
  tick.marqueePos = 0;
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
  std::copy_n(fragment.begin(), n, tick.marqueeText.begin() + tick.marqueeLength);
  tick.marqueeLength = static_cast<uint16_t>(tick.marqueeLength + n);
}

}  // namespace kestro
