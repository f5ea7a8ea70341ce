/*
 * Checks how the marquee text is put together in a TickBlock: BuildMarquee fills it whole, and
 * AppendMarquee adds a piece and cuts it at the capacity.
 */
#include <gtest/gtest.h>

#include <string>

#include "timer/marquee.h"
#include "timer/tick_block.h"

namespace kestro::test {
namespace {

TEST(Marquee, FragmentsFillTheTextAsLaidOut) {
  TickBlock tick;
  // Nonzero on purpose, so the zeros checked below prove that BuildMarquee resets both.
  tick.marqueePos = 7;
  tick.marqueePhase = 1;
  BuildMarquee(tick);
  EXPECT_EQ(tick.marqueeLength, 241);
  EXPECT_EQ(tick.marqueePos, 0);
  EXPECT_EQ(tick.marqueePhase, 0);
  const std::string text(tick.marqueeText.begin(), tick.marqueeText.begin() + tick.marqueeLength);
  // Fragment by fragment: where each starts and what it ends with.
  EXPECT_EQ(text.substr(0, 46), std::string(35, ' ') + "Kestro v2.2");
  // The slices meet without gaps: 46 + 50 + 41 + 30 + 74 = 241, the length checked above.
  const std::string credit = text.substr(46, 50);
  const std::string purpose = text.substr(96, 41);
  const std::string greeting = text.substr(137, 30);
  const std::string thanks = text.substr(167, 74);
  EXPECT_EQ(purpose, "Taglines and Origins thief for GoldED.   ");
  EXPECT_EQ(credit.substr(47), "   ");
  EXPECT_NE(credit[46], ' ');
  EXPECT_EQ(greeting.substr(27), "   ");
  EXPECT_NE(greeting[26], ' ');
  EXPECT_EQ(thanks.substr(69), "   ;)");
  EXPECT_NE(thanks[68], ' ');
  EXPECT_EQ(tick.marqueeText[241], 0);  // the 242nd cell stays unused
}

TEST(Marquee, AppendStopsAtTheTextsCapacity) {
  TickBlock tick;
  tick.marqueeLength = 0;
  AppendMarquee(tick, std::string(240, 'x'));
  // Only two of the 242 cells are left after 240, so "cd" is dropped.
  AppendMarquee(tick, "abcd");
  EXPECT_EQ(tick.marqueeLength, 242);
  EXPECT_EQ(tick.marqueeText[240], 'a');
  EXPECT_EQ(tick.marqueeText[241], 'b');
}

}  // namespace
}  // namespace kestro::test
