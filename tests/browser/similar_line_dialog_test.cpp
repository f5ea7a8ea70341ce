/*
 * Runs the similar-line dialog on a scripted machine and checks it cell by cell: text, colours,
 * key handling and the answer it returns. The script of keys and checks is queued first and Open
 * is called last, since the queued steps run in order while the dialog waits for input. The dots
 * that SetUp writes surround the box in the expected rows, and the copy of the screen it then
 * takes is compared with what the closed dialog leaves behind.
 */
#include "browser/similar_line_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

// Takes a string and not a char because "─" is three bytes in UTF-8, which std::string(n, c) can't
// repeat. Zero or less gives an empty string.
std::string Rep(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class SimilarLineDialogTest : public test::RunTest {
 protected:
  void SetUp() override {
    // A background of dots with a distinct attribute shows what the box covers and
    // what it gives back.
    for (int r = 0; r < ScreenRows; ++r)
      for (int c = 0; c < ScreenColumns; ++c) machine.At(r, c) = Cell{static_cast<uint8_t>('.'), 0x05};
    // Taken after the fill, so that a single character or attribute the dialog fails to put back
    // breaks the comparison.
    before = machine.Video();
  }

  // The file's line is the first argument although the box shows it second, on row 11, below the
  // selected line on row 9.
  SimilarChoice Open(std::string_view fileLine, std::string_view selected) {
    return SimilarLineDialog(*run, fileLine, selected);
  }

  // Attributes of row 13's three choice stretches, for a box of width w.
  std::vector<uint8_t> Stretch(int w, int k) {
    // The box is w + 4 columns wide: a blank and a frame column on each side of the text. For w =
    // 56 it starts at (78 - 56) / 2 - 1 = 10; for w = 61 the division rounds down and gives 8 - 1
    // = 7.
    const int left = (78 - w) / 2 - 1;
    // The choices need 56 columns, three stretches of 18 with a blank between neighbours. Half of
    // what is left over, rounded down, goes before them: w = 61 gives 2, so the first stretch
    // starts at 7 + 2 + 2 = 11.
    const int l = (w - 56) / 2;
    return machine.Attrs(13, left + l + 2 + 19 * (k - 1), 18);
  }

  ScreenBuffer before;
};

TEST_F(SimilarLineDialogTest, NarrowestBoxCellsAndColours) {
  const std::string a = "This is the file's line";
  const std::string b = "This is the selected line";
  machine.Then([&] {
    const std::string dots(10, '.');
    const std::vector<std::string> expected = {
        dots + " ┌─ Selected line: " + Rep("─", 39) + "┐ " + dots,
        dots + " │" + b + std::string(56 - b.size(), ' ') + "│ " + dots,
        dots + " ├─ Is similar to the one in the file: " + Rep("─", 19) + "┤ " + dots,
        dots + " │" + a + std::string(56 - a.size(), ' ') + "│ " + dots,
        dots + " ├" + Rep("─", 56) + "┤ " + dots,
        dots + " │   Keep the 1st       Keep the 2nd        Keep both     │ " + dots,
        dots + " └─ ←→ Choose ─ Enter Keep ─ Esc Cancel " + Rep("─", 18) + "┘ " + dots,
    };
    for (int i = 0; i < 7; ++i) EXPECT_EQ(machine.Row(8 + i), expected[static_cast<size_t>(i)]) << "row " << 8 + i;

    // Column 10 is the box's leading blank, so screen column c has index c - 10 in the vectors
    // below.
    auto attrs = [&](int row) { return machine.Attrs(row, 10, 60); };
    std::vector<uint8_t> r8(60, 0x1F), r9(60, 0x1F), r10(60, 0x1F), r13(60, 0x1F);
    // The label's colour starts on the blank before it: 1 + 14 cells make columns 13 to 27.
    for (int c = 13; c <= 27; ++c) r8[static_cast<size_t>(c - 10)] = 0x1B;
    for (int c = 13; c <= 47; ++c) r10[static_cast<size_t>(c - 10)] = 0x1B;
    for (int c = 12; c <= 67; ++c) r9[static_cast<size_t>(c - 10)] = 0x1A;
    for (int c = 12; c <= 29; ++c) r13[static_cast<size_t>(c - 10)] = 0x71;
    EXPECT_EQ(attrs(8), r8);
    EXPECT_EQ(attrs(9), r9);
    EXPECT_EQ(attrs(10), r10);
    // Both text rows are coloured alike over the full inner width, so the blanks after a short
    // line count as text too.
    EXPECT_EQ(attrs(11), r9);
    EXPECT_EQ(attrs(12), std::vector<uint8_t>(60, 0x1F));
    EXPECT_EQ(attrs(13), r13);
    std::vector<uint8_t> r14(60, 0x1F);
    for (int c : {14, 15, 26, 27, 28, 29, 30, 39, 40, 41}) r14[static_cast<size_t>(c - 10)] = 0x1A;  // the keys
    EXPECT_EQ(attrs(14), r14);
    EXPECT_EQ(machine.Text(13, 12, 18), "   Keep the 1st   ");
    EXPECT_EQ(machine.Text(13, 31, 18), "   Keep the 2nd   ");
    EXPECT_EQ(machine.Text(13, 50, 18), "    Keep both     ");
  });
  // Enter without a move takes the first choice, which stands for the selected line.
  machine.Key(13);
  EXPECT_EQ(Open(a, b), SimilarChoice::KeepSelected);
  EXPECT_TRUE(machine.Video() == before) << "rows 2 to 22 come back as they were";
}

TEST_F(SimilarLineDialogTest, WidestLineFillsTheScreen) {
  const std::string b(76, 'b');
  machine.Then([&] {
    EXPECT_EQ(machine.Row(8), " ┌─ Selected line: " + Rep("─", 59) + "┐ ");
    EXPECT_EQ(machine.Row(9), " │" + b + "│ ");
    EXPECT_EQ(machine.Row(10), " ├─ Is similar to the one in the file: " + Rep("─", 39) + "┤ ");
    EXPECT_EQ(machine.Row(11), " │short" + std::string(71, ' ') + "│ ");
    // L = R = 10 blanks around the choices.
    EXPECT_EQ(machine.Row(13), " │" + std::string(10, ' ') + "   Keep the 1st       Keep the 2nd        Keep both     " +
                                   std::string(10, ' ') + "│ ");
    EXPECT_EQ(Stretch(76, 1), std::vector<uint8_t>(18, 0x71));
    EXPECT_EQ(machine.Attrs(13, 12, 1), std::vector<uint8_t>{0x71});
    // Column 11 holds the last of the ten blanks, so the highlight must not begin before column
    // 12.
    EXPECT_EQ(machine.Attrs(13, 11, 1), std::vector<uint8_t>{0x1F});
    EXPECT_EQ(machine.Attrs(9, 2, 76), std::vector<uint8_t>(76, 0x1A));
  });
  machine.Key(27);
  EXPECT_EQ(Open("short", b), SimilarChoice::Cancelled);
  EXPECT_TRUE(machine.Video() == before);
}

TEST_F(SimilarLineDialogTest, OddWidthPutsTheExtraBlankOnTheRight) {
  const std::string a(61, 'a');  // W = 61: L = 2, R = 3, box from column 7
  machine.Then([&] {
    EXPECT_EQ(machine.Row(13), Rep(".", 7) + " │  " + "   Keep the 1st       Keep the 2nd        Keep both     " +
                                   "   │ " + Rep(".", 8));
    EXPECT_EQ(machine.Attrs(13, 11, 18), std::vector<uint8_t>(18, 0x71));
  });
  machine.Key(27);
  Open(a, "b");
}

// The 77th character doesn't widen the box: the text stops at 76 columns, which with frames and
// outer blanks fill all 80.
TEST_F(SimilarLineDialogTest, FileLineOfSeventySevenIsShownCutToTheScreen) {
  std::string a(76, 'a');
  a += 'Z';  // the 77th character read from the file
  machine.Then([&] {
    EXPECT_EQ(machine.Row(11), " │" + std::string(76, 'a') + "│ ");
    // Text is compared as CP437 bytes, where DAh C4h are the corner and the line, while Row is
    // compared as UTF-8.
    EXPECT_EQ(machine.Text(8, 0, 3), " \xDA\xC4");
    EXPECT_EQ(machine.Row(14), " └─ ←→ Choose ─ Enter Keep ─ Esc Cancel " + Rep("─", 38) + "┘ ");
  });
  machine.Key(13);
  EXPECT_EQ(Open(a, "a"), SimilarChoice::KeepSelected);
  EXPECT_TRUE(machine.Video() == before);
}

TEST_F(SimilarLineDialogTest, LeftAndRightMoveWithoutWrapping) {
  const std::vector<uint8_t> on(18, 0x71), off(18, 0x1F);
  auto expectChoice = [&](int k) {
    // k is copied because the callback runs inside Open, after expectChoice has returned; on and
    // off belong to the test and are still alive then.
    machine.Then([&, k] {
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(Stretch(56, i), i == k ? on : off) << "choice " << k << ", stretch " << i;
    });
  };
  expectChoice(1);
  machine.Extended(scan::Left);
  expectChoice(1);
  machine.Extended(scan::Right);
  expectChoice(2);
  // The second Right is pressed on the last choice and must stay there, where wrapping would show
  // choice 1. The Left after it must reach choice 2 at once, so the extra press may not be
  // remembered.
  machine.Extended(scan::Right).Extended(scan::Right);
  expectChoice(3);
  machine.Extended(scan::Left);
  expectChoice(2);
  machine.Key(13);
  EXPECT_EQ(Open("a", "b"), SimilarChoice::KeepFile);
}

TEST_F(SimilarLineDialogTest, EnterGivesTheChoiceEscCancelsOtherKeysAreIgnored) {
  struct Case {
    std::vector<std::vector<uint8_t>> keys;  // each inner list is one key: {byte} or {0, scan}
    SimilarChoice result;
  };
  // In the last case the one Right before Enter tells the outcomes apart: KeepFile means the
  // choice was still the first after the ignored keys, while {0, 13} taken as Enter would give
  // KeepSelected and {0, 27} taken as Esc would give Cancelled.
  const Case cases[] = {
      {{{13}}, SimilarChoice::KeepSelected},
      {{{0, scan::Right}, {13}}, SimilarChoice::KeepFile},
      {{{0, scan::Right}, {0, scan::Right}, {13}}, SimilarChoice::KeepBoth},
      {{{0, scan::Right}, {27}}, SimilarChoice::Cancelled},
      // Letters, Tab, Ctrl-Enter, other extended keys (an extended code 13 or 27 is not
      // Enter or Esc) change nothing.
      {{{'x'}, {9}, {10}, {' '}, {0, scan::Up}, {0, scan::Down}, {0, 13}, {0, 27}, {0, scan::F1}, {0, scan::Right}, {13}},
       SimilarChoice::KeepFile},
  };
  for (const Case& c : cases) {
    for (const auto& key : c.keys)
      for (uint8_t b : key) machine.Key(b);
    EXPECT_EQ(Open("a", "b"), c.result);
    // The cases share one machine, so a key left unread here would go to the next case's dialog.
    EXPECT_TRUE(machine.ScriptDone());
    EXPECT_TRUE(machine.Video() == before);
  }
}

}  // namespace
}  // namespace kestro::test
