/*
 * Compares the help window cell by cell, characters and attributes, with a drawing of its text.
 * For each screen row ExpectWindow picks a line of Drawn, has LineAttrs colour it and lays the
 * scroll bar over it. The tests of the window queue their keys and checks first and call ShowHelp
 * last, since it returns only once the window is closed. The screen is filled with a pattern
 * beforehand, so a stray write outside the window or an incomplete restore shows up. Two further
 * tests check the help lines and the colour codes on machines of their own.
 */
#include "browser/help_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/run_fixture.h"
#include "timer/tick_handler.h"

namespace kestro::test {
namespace {

// The lines as they appear on the screen, 62 cells each.
const std::vector<std::u32string> Drawn = {
    U" ┌─ Help ───────────────────────────────────────────────────┐ ",
    U" │                                                          │ ",
    U" │  ■ To move the selection bar, use the Keys: Up, Down,   ░│ ",
    U" │    PgUp, PgDn, Home and End.                            ░│ ",
    U" │                                                         ░│ ",
    U" │  ■ To save a line into the TAGs file, place  the  bar   ░│ ",
    U" │    on it and press the Enter key.                       ░│ ",
    U" │                                                         ░│ ",
    U" │  ■ To edit a line, press the Insert  key.  To  finish   ░│ ",
    U" │    the edition press the Enter key, or to cancel  the   ░│ ",
    U" │    changes press Escape.                                ░│ ",
    U" │                                                         ░│ ",
    U" │  ■ To delete a line without saving it  to  the  file,   ░│ ",
    U" │    press the Del key.                                   ░│ ",
    U" │                                                         ░│ ",
    U" │  ■ To modify some environment variables, and also the   ░│ ",
    U" │    output file, press F2.                               ░│ ",
    U" │                                                         ░│ ",
    U" │  ■ To go to the beginning of the  other  list,  press   ░│ ",
    U" │    the Tab key.                                         ░│ ",
    U" │                                                         ░│ ",
    U" │  ■ To find a line, press / or F7 and type a part of it: ░│ ",
    U" │    Enter keeps the line found, Esc goes back. F3 or n   ░│ ",
    U" │    finds the next one, Shift-F3 or N the one before.    ░│ ",
    U" │                                                         ░│ ",
    U" │  ■ To  save  all  the  lines  in  the  actual   list,   ░│ ",
    U" │    press Ctrl-Enter.                                    ░│ ",
    U" │                                                         ░│ ",
    U" │  ■ To Undo the last operation, press Ctrl-Z.            ░│ ",
    U" │                                                         ░│ ",
    U" │  ■ To mark or unmark a line, press Space. Enter, Del    ░│ ",
    U" │    and F6 then act on all the marked lines at once.     ░│ ",
    U" │                                                         ░│ ",
    U" │  ■ With --edit FILE the list is the tagline file        ░│ ",
    U" │    itself: Ctrl-S or F10 writes it back, Enter copies   ░│ ",
    U" │    a line to another /F: file and F6 moves it. Esc      ░│ ",
    U" │    asks first when there are changes not yet written.   ░│ ",
    U" │                                                         ░│ ",
    U" │  ■ To exit the program, press Esc.                      ░│ ",
    U" │                                                         ░│ ",
    U" │  ■ Likewise, when the last line is removed  from  the   ░│ ",
    U" │    lists (separator is not included) the program will   ░│ ",
    U" │    exit.                                                ░│ ",
    U" │                                                          │ ",
    U" └──────────────────────────────────────────────────────────┘ ",
};

// Matched against whole tokens, so "Ctrl-Enter" and "--edit" are entries of their own, and the
// "/F" of "/F:" stays white because it is not listed. A key newly named in the help text needs an
// entry here.
const std::set<std::u32string> KeyNames = {U"Up",     U"Down",   U"PgUp", U"PgDn", U"Home",       U"End",
                                           U"Enter",  U"Insert", U"Escape", U"Del", U"F2",        U"Tab",
                                           U"Ctrl-Enter", U"Ctrl-Z", U"Esc", U"/", U"F7", U"F3", U"n", U"Shift-F3", U"N",
                                           U"Space", U"F6", U"Ctrl-S", U"F10", U"--edit"};
const int LastLine = static_cast<int>(Drawn.size());
// The last f: the text's last scrolling line on row 21.
const int LastTop = LastLine - 1 - 18;

// Both sides of a comparison go through this, so a failure prints readable text and not a list of
// code points.
std::string Utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

// Gives one character per cell, so an index into the result is an offset from the column. The loop
// variable is unsigned because box and bullet characters lie above 0x7F.
std::u32string Glyphs(const HeadlessMachine& m, int row, int column, int length) {
  std::u32string s;
  for (unsigned char c : m.Text(row, column, length)) s += Cp437Glyph(c);
  return s;
}

// The hyphen and the slash belong to tokens; otherwise "Shift-F3" would fall apart into two words
// and "/" could not be a key name.
bool TokenChar(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'-' || c == U'/';
}

// Attributes of a drawn line: key names light green, bullets (and the title) light
// cyan, the rest white, all on blue.
std::vector<uint8_t> LineAttrs(const std::u32string& line, bool title) {
  std::vector<uint8_t> a(line.size(), 0x1F);
  for (size_t i = 0; i < line.size();) {
    if (line[i] == U'■') a[i] = 0x1B;
    if (!TokenChar(line[i])) {
      ++i;
      continue;
    }
    // The character at i is a token character, so j ends past i and the outer loop always moves
    // on.
    size_t j = i;
    while (j < line.size() && TokenChar(line[j])) ++j;
    const std::u32string token = line.substr(i, j - i);
    // "Help" is coloured as the title on the top border only; a token is a key name only if all of
    // it is in the set, so "n" does not light up inside a word.
    const uint8_t attr = title && token == U"Help" ? 0x1B : KeyNames.count(token) ? 0x1A : 0x1F;
    std::fill(a.begin() + static_cast<long>(i), a.begin() + static_cast<long>(j), attr);
    i = j;
  }
  return a;
}

class HelpWindowTest : public test::RunTest {
 protected:
  void SetUp() override {
    // Neighbouring cells differ in letter and attribute, and no attribute is 0, so shifted or
    // cleared cells cannot pass for untouched ones.
    for (int i = 0; i < ScreenCells; ++i)
      machine.At(i / ScreenColumns, i % ScreenColumns) = Cell{static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(1 + i % 254)};
    initial = machine.Video();
  }

  // The window covers rows 2 to 22 and columns 9 to 70. Pass false when the tick handler is
  // running, because the clock then changes row 24.
  void ExpectOutsideUntouched(bool statusRow = true) {
    for (int r = 0; r < ScreenRows; ++r)
      for (int c = 0; c < ScreenColumns; ++c) {
        const bool window = r >= 2 && r <= 22 && c >= 9 && c <= 70;
        if (window || (r == 24 && !statusRow)) continue;
        const size_t i = static_cast<size_t>(r * ScreenColumns + c);
        // ASSERT leaves this helper at the first wrong cell, so one shifted row does not give a
        // failure for every cell; the caller goes on.
        ASSERT_EQ(machine.Video()[i], initial[i]) << "row " << r << " column " << c;
      }
  }

  // The window as it stands with line f on row 3.
  void ExpectWindow(int f, bool statusRow = true) {
    SCOPED_TRACE(testing::Message() << "f = " << f);
    ExpectOutsideUntouched(statusRow);
    for (int r = 2; r <= 22; ++r) {
      const int line = r == 2 ? 1 : r == 22 ? LastLine : f + r - 3;
      std::u32string text = Drawn[static_cast<size_t>(line - 1)];
      std::vector<uint8_t> attrs = LineAttrs(text, line == 1);
      if (r >= 3 && r <= 21) {
        // From rows 4 to 8 at the top to rows 16 to 20 at the end, evenly.
        const int thumbTop = 4 + (f - 2) * 12 / (LastTop - 2);
        // The thumb is five rows high. Its top moves (f - 2) * 12 / 24 rows: f = 3 still gives row
        // 4, f = 4 gives row 5 and f = 26 gives row 16.
        const bool thumb = r >= thumbTop && r < thumbTop + 5;
        text[59] = r == 3 ? U'↑' : r == 21 ? U'↓' : thumb ? U'█' : U'░';
        attrs[59] = r == 3 || r == 21 ? 0x31 : 0x13;
      }
      EXPECT_EQ(Utf8(Glyphs(machine, r, 9, 62)), Utf8(text)) << "row " << r;
      EXPECT_EQ(machine.Attrs(r, 9, 62), attrs) << "row " << r;
    }
  }

  // The step runs inside ShowHelp, when the script reaches it. Loop variables must be captured by
  // value, for the loop is over by then.
  void Check(std::function<void()> step) { machine.Then(std::move(step)); }

  ScreenBuffer initial{};
};

TEST(HelpText, EveryLineDrawsSixtyTwoCells) {
  ASSERT_EQ(HelpLineCount(), LastLine);
  for (int n = 1; n <= LastLine; ++n) {
    SCOPED_TRACE(testing::Message() << "line " << n);
    HeadlessMachine m;
    // Attribute 0 marks a cell as not written, which lets the loop over the columns prove that
    // exactly columns 9 to 70 were drawn.
    m.FillVideo(Cell{0, 0});
    const std::string_view line = HelpLine(n);
    EXPECT_LE(line.size(), 110u);
    // Text before the first code would come out grey on black, so each line has to open with one.
    EXPECT_EQ(line.substr(0, 1), "\\");
    // The column comes before the row here, the reverse of Text and Attrs.
    WriteColoured(m, 9, 5, line);
    EXPECT_EQ(Utf8(Glyphs(m, 5, 9, 62)), Utf8(Drawn[static_cast<size_t>(n - 1)]));
    for (int c = 0; c < ScreenColumns; ++c)
      EXPECT_EQ(m.Attrs(5, c, 1)[0] != 0, c >= 9 && c <= 70) << "column " << c;
  }
  // Blank lines must be alike wherever they stand: 5 and 40 have the scroll bar cell, 2 and 44
  // next to the borders do not.
  EXPECT_EQ(HelpLine(5), HelpLine(LastLine - 5));
  EXPECT_EQ(HelpLine(2), HelpLine(LastLine - 1));
}

TEST(WriteColoured, CodesAndOddEnds) {
  struct Case {
    std::string text;
    std::string chars;
    std::vector<uint8_t> attrs;
  };
  // A code is a backslash and exactly two hex digits. In "\1Fab" the a and b are therefore text,
  // though they are hex digits too, and in "\7" at the end the missing digit makes both characters
  // plain text.
  const std::vector<Case> cases = {
      {"\\1Fab\\4Ec", "abc", {0x1F, 0x1F, 0x4E}},
      {"xy\\1Az", "xyz", {0x07, 0x07, 0x1A}},   // before the first code: grey on black
      {"\\31\\13q", "q", {0x13}},              // codes take no cell
      {"\\1Fa\\", "a\\", {0x1F, 0x1F}},        // a lone backslash at the end is a character
      {"\\1Fa\\7", "a\\7", {0x1F, 0x1F, 0x1F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HeadlessMachine m;
    m.FillVideo(Cell{'.', 0x00});
    WriteColoured(m, 3, 7, c.text);
    const int n = static_cast<int>(c.chars.size());
    EXPECT_EQ(m.Text(7, 3, n), c.chars);
    EXPECT_EQ(m.Attrs(7, 3, n), c.attrs);
    // The cells on either side must keep their dot, so neither a code nor the end of the text
    // writes one cell too many.
    EXPECT_EQ(m.Text(7, 3 + n, 1), ".");
    EXPECT_EQ(m.Text(7, 2, 1), ".");
  }
  // Past the end of the row nothing spills onto the next one.
  HeadlessMachine m;
  // Column 78 leaves room for two characters, so "ab" is drawn and "cd" is dropped.
  WriteColoured(m, 78, 3, "\\1Fabcd");
  EXPECT_EQ(m.Text(3, 78, 2), "ab");
  EXPECT_EQ(m.Text(4, 0, 2), "  ");
}

TEST_F(HelpWindowTest, OpensAtTheTopAndEscRestores) {
  Check([&] { ExpectWindow(2); });
  machine.Key(27);
  ShowHelp(*run);
  EXPECT_TRUE(machine.ScriptDone());
  EXPECT_TRUE(machine.Video() == initial);
}

TEST_F(HelpWindowTest, UpAndDownScrollBetweenTheEnds) {
  machine.Extended(scan::Up);
  Check([&] { ExpectWindow(2); });
  for (int f = 3; f <= LastTop; ++f) {
    machine.Extended(scan::Down);
    Check([&, f] { ExpectWindow(f); });
  }
  Check([&] { EXPECT_EQ(Utf8(Glyphs(machine, 21, 9, 59)), Utf8(Drawn[static_cast<size_t>(LastLine - 2)].substr(0, 59))); });
  machine.Extended(scan::Down);
  Check([&] { ExpectWindow(LastTop); });
  machine.Extended(scan::Up);
  Check([&] { ExpectWindow(LastTop - 1); });
  machine.Key(13);
  ShowHelp(*run);
  EXPECT_TRUE(machine.ScriptDone());
  EXPECT_TRUE(machine.Video() == initial);
}

TEST_F(HelpWindowTest, OnlyEnterAndEscClose) {
  // 13 and 27 are sent here as extended codes: only the plain Enter and Esc keys may close the
  // window, not extended keys with the same numbers.
  for (uint8_t code : {scan::PgUp, scan::PgDn, scan::Home, scan::End, scan::Left, scan::Right, scan::F1, scan::F2,
                       scan::Ins, scan::Del, scan::CtrlLeft, uint8_t{13}, uint8_t{27}}) {
    machine.Extended(code);
    Check([&] { ExpectWindow(2); });
  }
  // Plain keys near the closing ones are tried too, such as 10 and 0x1C, the code after Esc.
  for (uint8_t key : {uint8_t{9}, uint8_t{10}, uint8_t{8}, uint8_t{26}, uint8_t{' '}, uint8_t{'x'}, uint8_t{0x1B + 1}}) {
    machine.Key(key);
    Check([&] { ExpectWindow(2); });
  }
  machine.Extended(scan::Down);  // still reading keys in step after all of them
  Check([&] { ExpectWindow(3); });
  machine.Key(13);
  ShowHelp(*run);
  EXPECT_TRUE(machine.ScriptDone());
  EXPECT_TRUE(machine.Video() == initial);
}

TEST_F(HelpWindowTest, TicksGoOnAndTheSaverStaysAway) {
  run->settings.screenSaverTicks = 5;
  InstallTickHandler(*run);
  // Twenty times the saver's delay passes without a key, so the saver would have started if the
  // help window did not hold it off.
  machine.Ticks(100);
  Check([&] {
    EXPECT_FALSE(run->tick.saverActive);
    // The idle count stands at the delay of 5 and not at 100.
    EXPECT_EQ(run->tick.idleTicks, 5);
    EXPECT_EQ(machine.Text(24, 71, 2), "12");  // the clock still runs on the status row
    ExpectWindow(2, false);
  });
  machine.Key(27);
  ShowHelp(*run);
  RestoreTickHandler(*run);
  EXPECT_TRUE(machine.ScriptDone());
  // Only rows 0 to 23 are compared, since the clock has written on row 24 in the meantime.
  EXPECT_TRUE(std::equal(machine.Video().begin(), machine.Video().begin() + 24 * ScreenColumns, initial.begin()));
}

}  // namespace
}  // namespace kestro::test
