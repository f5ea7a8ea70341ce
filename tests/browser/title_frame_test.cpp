/*
 * Compares the browser's whole first screen with an expected picture, the characters of all 25
 * rows first and then the colours of chosen rows. The check is queued on the machine before Browse
 * is called and runs inside it, with the list drawn and no key pressed. The list has four lines:
 * two taglines, the separator and one origin.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browse_support.h"
#include "screen/title_frame.h"

namespace kestro::test {
namespace {

// A box character is several bytes long, so the unit repeated is a string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Counts bytes, which equal columns only for ASCII text, so frame characters are added outside it.
// Text longer than width is cut.
std::string Pad(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// A window row: frame, one blank column, the text, blanks up to the frame.
std::string Framed(const std::string& text) { return "│ " + Pad(text, 77) + "│"; }

using TitleFrame = BrowseTest;

TEST_F(TitleFrame, WholeScreenAtTheStartOfTheBrowser) {
  Collect({"First tagline", "Second tagline"}, {"Some Board"});
  machine.Then([this] {
    std::vector<std::string> rows;
    rows.push_back(Pad("Kestro v2.2", 51) + Pad("by the Kestro developers", 29));
    rows.push_back(Repeat("─", 80));
    rows.push_back(std::string(80, ' '));
    rows.push_back("┌" + Repeat("─", 78) + "┐");
    rows.push_back(Framed("First tagline"));
    rows.push_back(Framed("Second tagline"));
    rows.push_back("│" + Repeat("─", 10) + " ▲ TagLines " + Repeat("─", 35) + " ▼ Origins " + Repeat("─", 10) + "│");
    rows.push_back(Framed("Some Board"));
    // The four lines take rows 4 to 7, which leaves 14 of the window's 18 rows blank inside the
    // frame.
    for (int r = 8; r <= 21; ++r) rows.push_back(Framed(""));
    rows.push_back("└" + Repeat("─", 78) + "┘");
    rows.push_back(std::string(80, ' '));
    rows.push_back(" F1 Help │ F2 Options │ / Find │ Esc Quit │" + std::string(19, ' ') + "│ 100% │   :  :   ");
    std::string expected;
    // The rows are joined by line breaks with none after the last, the form in which Screen is
    // compared.
    for (size_t i = 0; i < rows.size(); ++i) expected += rows[i] + (i + 1 < rows.size() ? "\n" : "");
    EXPECT_EQ(machine.Screen(), expected);

    using A = std::vector<uint8_t>;
    // Spells out (count, attribute) pairs cell by cell. The counts for a row must add up to 80, or
    // the vectors differ in length and the comparison fails.
    auto run_of = [](std::initializer_list<std::pair<int, uint8_t>> spans) {
      A a;
      for (auto [n, attr] : spans) a.insert(a.end(), static_cast<size_t>(n), attr);
      return a;
    };
    // The colour changes at column 40, not at column 51 where the second text starts.
    EXPECT_EQ(machine.Attrs(0, 0, 80), run_of({{40, 0x0E}, {40, 0x0B}}));
    EXPECT_EQ(machine.Attrs(1, 0, 80), A(80, 0x09));
    EXPECT_EQ(machine.Attrs(2, 0, 80), A(80, 0x07));
    EXPECT_EQ(machine.Attrs(3, 0, 80), A(80, 0x0C));
    // The bar covers all 78 cells inside the frame, beyond the end of the text, and the frame's
    // two columns keep their own colour.
    EXPECT_EQ(machine.Attrs(4, 0, 80), run_of({{1, 0x0C}, {78, 0x1F}, {1, 0x0C}}));
    EXPECT_EQ(machine.Attrs(5, 0, 80), run_of({{1, 0x0C}, {78, 0x07}, {1, 0x0C}}));
    EXPECT_EQ(machine.Attrs(6, 0, 80),
              run_of({{1, 0x0C}, {10, 0x09}, {12, 0x0E}, {35, 0x09}, {11, 0x0E}, {10, 0x09}, {1, 0x0C}}));
    EXPECT_EQ(machine.Attrs(21, 0, 80), run_of({{1, 0x0C}, {78, 0x07}, {1, 0x0C}}));
    EXPECT_EQ(machine.Attrs(22, 0, 80), A(80, 0x0C));
    EXPECT_EQ(machine.Attrs(23, 0, 80), A(80, 0x07));
    EXPECT_EQ(machine.Attrs(24, 0, 80),
              run_of({{1, 0x1B}, {2, 0x1A}, {1, 0x1B}, {4, 0x1F}, {1, 0x1B}, {1, 0x1F}, {1, 0x1B}, {2, 0x1A},
                      {1, 0x1B}, {7, 0x1F}, {1, 0x1B}, {1, 0x1F}, {1, 0x1B}, {1, 0x1A}, {1, 0x1B}, {4, 0x1F},
                      {1, 0x1B}, {1, 0x1F}, {1, 0x1B}, {3, 0x1A}, {1, 0x1B}, {4, 0x1F},
                      {1, 0x1B}, {1, 0x1F}, {19, 0x1B}, {1, 0x1F}, {1, 0x1B}, {4, 0x1A},
                      {1, 0x1B}, {1, 0x1F}, {3, 0x1F}, {1, 0x17}, {2, 0x1F}, {1, 0x17}, {3, 0x1F}}));
    EXPECT_EQ(machine.CursorShape(), 0);
  });
  Browse(*run);
}

}  // namespace
}  // namespace kestro::test
