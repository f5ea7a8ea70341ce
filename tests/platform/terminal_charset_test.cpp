// The terminal's side of character sets: what an 8-bit or a UTF-8 terminal is sent for
// a frame, and what its typed bytes become.
#include <gtest/gtest.h>

#include <string>

#include "platform/key_decoder.h"
#include "platform/screen_writer.h"

namespace kestro::test {
namespace {

// The bytes of one rendered row 0, its attribute and cursor moves left out.
std::string Drawn(const TerminalCaps& caps, const std::vector<Cell>& cells) {
  ScreenBuffer frame{};
  for (size_t i = 0; i < cells.size(); ++i) frame[i] = cells[i];
  ScreenWriter w(caps);
  std::string out;
  w.Render(frame, 0, 0, 0, out);
  // The first row ends where the writer moves to the second.
  const size_t start = out.find("m") + 1;
  return out.substr(start, out.find("\x1b[2H") - start);
}

Cell Byte(uint8_t b) { return Cell{b, 0x07}; }
Cell Char(char32_t ch) { return MakeCell(UnicodeCellChar(ch), 0x07); }

TerminalCaps EightBit(Charset set, bool acs) {
  TerminalCaps caps;
  caps.charset = set;
  if (acs) {
    caps.acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    caps.enterAcs = "\x1b(0";
    caps.exitAcs = "\x1b(B";
  }
  return caps;
}

TEST(TerminalCharset, AnEightBitTerminalGetsItsBytesLineDrawingAndStandIns) {
  const std::vector<Cell> row = {Byte(0xDA), Byte(0xC4), Byte(0xBF), Char(U'Ж'), Char(U'é'), Byte(0x82),
                                 Byte(0x01), Byte(0x19), Byte('A'), Char(U'€')};
  // In KOI8-R: Ж is F6h, the lines are its own (KOI8-R has box drawing), é is not there,
  // and an arrow that neither the set nor this acsc has is an ASCII stand-in.
  EXPECT_EQ(Drawn(EightBit(Charset::Koi8R, true), row), "\x82\x80\x83\xF6???vA?" + std::string(70, ' '));
  // In Latin-1 the lines go through acsc, or become ASCII where the terminal has none.
  EXPECT_EQ(Drawn(EightBit(Charset::Iso8859_1, true), row), "\x1b(0lqk\x1b(B?\xE9\xE9?vA?" + std::string(70, ' '));
  EXPECT_EQ(Drawn(EightBit(Charset::Iso8859_1, false), row), "+-+?\xE9\xE9?vA?" + std::string(70, ' '));
  // UTF-8 as before, cell for cell.
  EXPECT_EQ(Drawn(TerminalCaps{}, row), "┌─┐Жéé☺↓A€" + std::string(70, ' '));
}

TEST(TerminalCharset, WideAndZeroWidthCharactersNeverShiftTheFrame) {
  TerminalCaps caps;
  caps.charWidth = [](char32_t ch) { return ch == U'日' ? 2 : ch == 0x0301 ? 0 : 1; };
  EXPECT_EQ(Drawn(caps, {Char(U'日'), Char(0x0301), Char(U'Ж'), Byte(0xB3)}), "\uFFFD\uFFFDЖ│" + std::string(76, ' '));
}

TEST(TerminalCharset, TypedBytesAreReadInTheTerminalsSetAndGivenInTheMessages) {
  struct Case {
    Charset input, keys;
    std::string typed, bytes;
  };
  const Case cases[] = {
      {Charset::Koi8R, Charset::Cp866, "\xF6\xE1", "\x86\x80"},       // Жа
      {Charset::Koi8R, Charset::Utf8, "\xF6", "\xD0\x96"},           // Ж
      {Charset::Iso8859_1, Charset::Cp437, "\xE9\xFC", "\x82\x81"},  // éü
      {Charset::Iso8859_1, Charset::Cp866, "\xE9x", std::string("\0\xFEx", 3)},  // no é in CP866: that is told
      {Charset::Utf8, Charset::Koi8R, "\xD0\x96\xE2\x82\xAC", std::string("\xF6\0\xFE", 3)},  // Ж, and no €
      {Charset::Utf8, Charset::Cp437, "\xC3\xA9", "\x82"},           // as always
      {Charset::Cp1251, Charset::Cp1251, "\x1b\xC6", ""},            // Alt with a letter: no key
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.SetCharsets(c.input, c.keys);
    d.Feed(c.typed, 0);
    d.TimePassed(1'000'000'000);
    std::string got;
    uint8_t key = 0;
    while (d.TakeKey(key)) got += static_cast<char>(key);
    EXPECT_EQ(got, c.bytes) << c.typed;
  }
}

}  // namespace
}  // namespace kestro::test

namespace kestro::test {
namespace {

// Line and block characters of a message in another set get the line set as CP437's do,
// even where the locale's width function knows nothing of them.
TEST(TerminalCharset, EveryLineCharacterGetsItsLineSetGlyph) {
  TerminalCaps caps = EightBit(Charset::Iso8859_1, true);
  caps.charWidth = [](char32_t ch) { return ch < 0x100 ? 1 : -1; };  // as wcwidth in a Latin-1 locale
  // ╔═╗ and │ from a CP850 line, ─ from a CP866 one, ▒ from either.
  EXPECT_EQ(Drawn(caps, {Char(0x2554), Char(0x2550), Char(0x2557), Char(0x2502), Char(0x2500), Char(0x2592), Byte(0xC4)}),
            "\x1b(0lqkxqaq\x1b(B" + std::string(73, ' '));
}

TEST(TerminalCharset, ALetterTheSetLacksIsAKeyOfItsOwn) {
  KeyDecoder d;
  d.SetCharsets(Charset::Utf8, Charset::Cp866);
  d.Feed("\xC3\xBC" "a", 0);  // ü, then a
  d.TimePassed(1'000'000'000);
  std::string got;
  uint8_t key = 0;
  while (d.TakeKey(key)) got += static_cast<char>(key);
  EXPECT_EQ(got, std::string("\0\xFE" "a", 3));
}

}  // namespace
}  // namespace kestro::test

namespace kestro::test {
namespace {

// A wide character goes out once over its two cells, and the cursor is placed again
// after it: a terminal that measures it otherwise keeps the frame where it was.
TEST(TerminalCharset, AWideCharacterIsDrawnOnceAndTheCursorPlacedAgain) {
  const Cell wide = MakeCell(UnicodeCellChar(U'日') | WideCell, 0x07), half = MakeCell(RightHalfCell, 0x07);
  EXPECT_EQ(Drawn(TerminalCaps{}, {wide, half, Byte('x')}), "日\x1b[1;3Hx" + std::string(77, ' '));
  // An 8-bit terminal has no such letter: a stand-in, and a blank for the other half.
  EXPECT_EQ(Drawn(EightBit(Charset::Koi8R, true), {wide, half, Byte('x')}), "? x" + std::string(77, ' '));
}

}  // namespace
}  // namespace kestro::test
