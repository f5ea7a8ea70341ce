#include <gtest/gtest.h>

#include "platform/headless_machine.h"
#include "screen/frame.h"

namespace kestro::test {
namespace {

TEST(Frame, RowAndDrawnFrameUseTheSameGlyphs) {
  EXPECT_EQ(FrameRow(glyph::TopLeft, glyph::Horizontal, glyph::TopRight, 3), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(FrameRow(glyph::Vertical, ' ', glyph::Vertical, 0), "\xB3\xB3");

  HeadlessMachine m;
  m.SetTextMode();
  DrawFrame(m, 2, 10, 5, 14, 0x0C);
  EXPECT_EQ(m.Text(2, 10, 5), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(m.Text(3, 10, 5), "\xB3   \xB3");
  EXPECT_EQ(m.Text(4, 10, 5), "\xB3   \xB3");
  EXPECT_EQ(m.Text(5, 10, 5), "\xC0\xC4\xC4\xC4\xD9");
  // Only the frame's own cells take its attribute; the inside is left alone.
  EXPECT_EQ(m.Attrs(3, 10, 5), (std::vector<uint8_t>{0x0C, 0x07, 0x07, 0x07, 0x0C}));
}

}  // namespace
}  // namespace kestro::test
