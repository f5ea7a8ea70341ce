/*
 * Plays scripted keys into the running browser and checks where the bar, the window and the gauge
 * end up. The list is a run of taglines, one separator and a run of origins; the window shows up
 * to 18 of these nodes, and the bar is expected to step around the separator. A test collects its
 * lines, queues keys and checks in order, and then calls Browse, which works through the queue.
 * Each check therefore sees the state left by the keys queued before it, and nothing queued has
 * happened before Browse is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browse_support.h"
#include "platform/headless_machine.h"

namespace kestro::test {
namespace {

using Rows = std::vector<std::string>;

// Press and PressByte differ in the kind of key: the first sends an extended scan code, the second
// a plain byte such as 9 for Tab. Both queue a consistency check behind the key, so a long run of
// presses is checked at each step.
class Navigation : public BrowseTest {
 protected:
  // Presses a key and checks the view and the screen while the browser waits again.
  void Press(uint8_t scanCode) {
    machine.Extended(scanCode).Then([this] { ExpectConsistent(); });
  }
  void PressByte(uint8_t byte) {
    machine.Key(byte).Then([this] { ExpectConsistent(); });
  }
  // Queues a check without a key. The function is kept and runs inside Browse, so locals it
  // captures by reference must live until Browse returns.
  void Check(std::function<void()> f) { machine.Then(std::move(f)); }
};

TEST_F(Navigation, EmptyTaglineGroupStartsOnTheFirstOriginUnderTheSeparator) {
  Collect(0, 3);
  Check([this] {
    ExpectConsistent();
    // The separator is node 1 and cannot hold the bar, which is why the bar starts on row 2.
    EXPECT_EQ(Window(), (Rows{"--", "Origin 01", "Origin 02", "Origin 03"}));
    EXPECT_EQ(run->view.barRow, 2);
  });
  // Nothing selectable lies above Origin 01, so these three keys must leave the bar where it is
  // instead of moving it onto the separator.
  for (uint8_t k : {scan::Up, scan::Home, scan::PgUp}) {
    machine.Extended(k).Then([this, k] {
      ExpectConsistent();
      EXPECT_EQ(run->view.barRow, 2) << int(k);
      EXPECT_EQ(Current(), "Origin 01");
    });
  }
  Browse(*run);
  EXPECT_TRUE(machine.ScriptDone());
}

TEST_F(Navigation, EmptyOriginGroupStopsAtTheLastTagline) {
  Collect(3, 0);
  // The list is three taglines and the separator as node 4; End has to stop one short of the last
  // node.
  Press(scan::End);
  Check([this] {
    EXPECT_EQ(Current(), "Tag 03");
    EXPECT_EQ(run->view.barRow, 3);
  });
  // Still null while the script is being built; the check below sets it during Browse, ahead of
  // the checks that dereference it.
  const ScreenBuffer* before = nullptr;
  ScreenBuffer saved{};
  Check([&] { saved = machine.Video(); before = &saved; });
  for (uint8_t k : {scan::Down, scan::End, scan::PgDn}) {
    // The loop variable k is copied since it is gone by the time the check runs, while the saved
    // screen is captured by reference because it is filled only then.
    machine.Extended(k).Then([&, k] {
      ExpectConsistent();
      EXPECT_EQ(Current(), "Tag 03") << int(k);
      EXPECT_TRUE(machine.Video() == *before) << int(k);
    });
  }
  // Tab from any tagline: the last tagline heads the window, the separator under it.
  Press(scan::Home);
  PressByte(9);
  Check([this] {
    EXPECT_EQ(Window(), (Rows{"Tag 03", "--"}));
    EXPECT_EQ(run->view.barRow, 1);
    EXPECT_EQ(Current(), "Tag 03");
  });
  Browse(*run);
  EXPECT_TRUE(machine.ScriptDone());
}

TEST_F(Navigation, ShortListFitsTheWindow) {
  Collect(10, 5);
  Check([this] {
    ExpectConsistent();
    // 10 taglines, the separator and 5 origins make 16 nodes, two fewer than the window holds, so
    // the gauge reads 100 from the start.
    EXPECT_EQ(run->view.rowsShown, 16);
    EXPECT_EQ(run->lines.lineList.count(), 16);
    EXPECT_FALSE(MoreUp());
    EXPECT_FALSE(MoreDown());
    // With nothing to scroll to, the places for the marks in the top and bottom borders hold plain
    // line cells in the border colour.
    EXPECT_EQ(machine.Text(3, 70, 8), std::string(8, '\xC4'));
    EXPECT_EQ(machine.Attrs(3, 70, 8), std::vector<uint8_t>(8, 0x0C));
    EXPECT_EQ(machine.Attrs(22, 70, 8), std::vector<uint8_t>(8, 0x0C));
    EXPECT_EQ(Gauge(), "100");
  });
  Browse(*run);
}

TEST_F(Navigation, GaugeAndMoreMarksOnThirtyNodes) {
  Collect(20, 9);  // 30 nodes with the separator
  Check([this] {
    EXPECT_EQ(Gauge(), "  0");
    EXPECT_EQ(machine.Attrs(24, 64, 3), std::vector<uint8_t>(3, 0x1A));
    EXPECT_FALSE(MoreUp());
    EXPECT_TRUE(MoreDown());
    EXPECT_EQ(machine.Attrs(22, 70, 8), (std::vector<uint8_t>{0x0F, 0x0A, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}));
  });
  // 17 steps take the bar from row 1 to row 18; the window has not moved, so the gauge stays at 0.
  for (int i = 0; i < 17; ++i) Press(scan::Down);
  Check([this] {
    EXPECT_EQ(run->view.barRow, 18);
    EXPECT_EQ(Gauge(), "  0");
  });
  Press(scan::Down);  // scrolls by one row
  Check([this] {
    EXPECT_EQ(run->view.barRow, 18);
    EXPECT_EQ(WindowRow(1), "Tag 02");
    EXPECT_EQ(Current(), "Tag 19");
    // The gauge is the scrolled part of the scrollable rows: 30 - 18 = 12 steps, one of them done,
    // 100 / 12 cut down to 8.
    EXPECT_EQ(Gauge(), "  8");
    EXPECT_TRUE(MoreUp());
    EXPECT_EQ(machine.Attrs(3, 70, 8), (std::vector<uint8_t>{0x0F, 0x0A, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}));
  });
  Press(scan::End);
  Check([this] {
    EXPECT_EQ(Gauge(), "100");
    EXPECT_EQ(Current(), "Origin 09");
    EXPECT_FALSE(MoreDown());
  });
  // End left nodes 13 to 30 in the window. This press only moves the bar, so the gauge keeps its
  // 100; the next one can go back 12 nodes, not 18, and stops at node 1.
  Press(scan::PgUp);  // first to the window's top
  Check([this] { EXPECT_EQ(Gauge(), "100"); EXPECT_EQ(run->view.barRow, 1); });
  Press(scan::PgUp);  // then a page
  Check([this] {
    EXPECT_EQ(Current(), "Tag 01");
    EXPECT_EQ(Gauge(), "  0");
  });
  Browse(*run);
  EXPECT_TRUE(machine.ScriptDone());
}

TEST_F(Navigation, GaugeTwoDigits) {
  Collect(60, 0);  // 61 nodes: the gauge runs over 43 steps
  // The first 17 presses bring the bar to the last row, and the other 10 scroll by one row each.
  for (int i = 0; i < 17 + 10; ++i) Press(scan::Down);
  // bottomIndex 28: 10 * 100 / 43 = 23.2
  Check([this] { EXPECT_EQ(Gauge(), " 23"); });
  Browse(*run);
}

TEST_F(Navigation, UpAndDownStepOverTheSeparator) {
  Collect(3, 3);
  Press(scan::Down);
  Press(scan::Down);
  Press(scan::Down);
  Check([this] {
    EXPECT_EQ(Current(), "Origin 01");
    // Rows 1 to 3 are taglines and row 4 is the separator, so the third Down goes from row 3 to
    // row 5, and Up takes the same double step back.
    EXPECT_EQ(run->view.barRow, 5);
  });
  Press(scan::Up);
  Check([this] {
    EXPECT_EQ(Current(), "Tag 03");
    EXPECT_EQ(run->view.barRow, 3);
  });
  Browse(*run);
  EXPECT_TRUE(machine.ScriptDone());
}

TEST_F(Navigation, ScrollingOntoTheSeparatorScrollsPastIt) {
  Collect(18, 5);  // the separator is the 19th node, just below the first window
  for (int i = 0; i < 17; ++i) Press(scan::Down);
  // Scrolling one row would put the separator under the bar, so the window moves two: it then
  // shows nodes 3 to 20, with the separator, node 19, on row 17.
  Press(scan::Down);
  Check([this] {
    EXPECT_EQ(Current(), "Origin 01");
    EXPECT_EQ(run->view.barRow, 18);
    EXPECT_EQ(WindowRow(17), "--");
    EXPECT_EQ(WindowRow(1), "Tag 03");
  });
  // The first press goes from row 18 to row 16 over the separator, and the other 15 reach row 1
  // without scrolling.
  for (int i = 0; i < 16; ++i) Press(scan::Up);  // one of them steps over the separator
  Check([this] {
    EXPECT_EQ(run->view.barRow, 1);
    EXPECT_EQ(Current(), "Tag 03");
  });
  Press(scan::Up);
  Check([this] {
    EXPECT_EQ(run->view.barRow, 1);
    EXPECT_EQ(Current(), "Tag 02");
  });
  Browse(*run);
}

TEST_F(Navigation, SeparatorScrolledInOnTheFirstRowIsSkipped) {
  Collect(5, 30);
  Press(scan::End);
  Press(scan::PgUp);
  // 36 nodes in all: End shows nodes 19 to 36, and node 19 is Origin 13 because the origins start
  // at node 7.
  Check([this] { EXPECT_EQ(WindowRow(1), "Origin 13"); });
  for (int i = 0; i < 12; ++i) Press(scan::Up);
  Check([this] {
    EXPECT_EQ(Current(), "Origin 01");
    EXPECT_EQ(WindowRow(1), "Origin 01");
  });
  Press(scan::Up);  // the separator comes in on row 1, then the last tagline
  Check([this] {
    EXPECT_EQ(Window()[0], "Tag 05");
    EXPECT_EQ(Window()[1], "--");
    EXPECT_EQ(Current(), "Tag 05");
  });
  Browse(*run);
}

TEST_F(Navigation, PageUpUnderTheSeparatorPagesAtOnce) {
  Collect(30, 30);
  PressByte(9);  // Tab: the separator on row 1, the first origin on row 2
  Check([this] {
    EXPECT_EQ(WindowRow(1), "--");
    EXPECT_EQ(Current(), "Origin 01");
    EXPECT_EQ(run->view.barRow, 2);
  });
  // The row above the bar is the separator, so the bar already counts as being at the top. The
  // window goes from node 31 back 18 nodes to node 13.
  Press(scan::PgUp);
  Check([this] {
    EXPECT_EQ(WindowRow(1), "Tag 13");
    EXPECT_EQ(Current(), "Tag 13");
    EXPECT_EQ(run->view.barRow, 1);
  });
  Browse(*run);
}

TEST_F(Navigation, PageDownAboveTheSeparatorPagesAtOnce) {
  Collect(17, 10);  // the separator on the first window's last row
  for (int i = 0; i < 16; ++i) Press(scan::Down);
  Check([this] {
    EXPECT_EQ(run->view.barRow, 17);
    EXPECT_EQ(WindowRow(18), "--");
  });
  // Only the separator is below the bar, so the key pages without first moving the bar. Of 28
  // nodes 10 are left below, and the window ends up on nodes 11 to 28.
  Press(scan::PgDn);
  Check([this] {
    EXPECT_EQ(WindowRow(1), "Tag 11");
    EXPECT_EQ(Current(), "Origin 10");
    EXPECT_EQ(run->view.barRow, 18);
    EXPECT_EQ(Gauge(), "100");
  });
  Browse(*run);
}

TEST_F(Navigation, PageDownFirstToTheLastRowThenByPages) {
  Collect(50, 0);
  Press(scan::PgDn);
  Check([this] { EXPECT_EQ(Current(), "Tag 18"); EXPECT_EQ(WindowRow(1), "Tag 01"); });
  Press(scan::PgDn);
  Check([this] { EXPECT_EQ(Current(), "Tag 36"); EXPECT_EQ(WindowRow(1), "Tag 19"); });
  Press(scan::PgDn);  // only 15 further nodes: the last is the separator
  Check([this] {
    EXPECT_EQ(Current(), "Tag 50");
    // The window is filled with nodes 34 to 51; the separator takes row 18, and the bar backs up
    // to the row above it.
    EXPECT_EQ(run->view.barRow, 17);
    EXPECT_EQ(WindowRow(18), "--");
  });
  Browse(*run);
}

TEST_F(Navigation, TabBothWays) {
  Collect(30, 5);
  PressByte(9);
  Check([this] {
    // Origin 01 was outside the window, so the window restarts at the separator and shows just the
    // six nodes left, without pulling taglines in to fill it.
    EXPECT_EQ(Window(), (Rows{"--", "Origin 01", "Origin 02", "Origin 03", "Origin 04", "Origin 05"}));
    EXPECT_EQ(Current(), "Origin 01");
  });
  PressByte(9);
  Check([this] {
    EXPECT_EQ(Current(), "Tag 01");
    EXPECT_EQ(run->view.barRow, 1);
    EXPECT_EQ(run->view.rowsShown, 18);
  });
  Browse(*run);
}

TEST_F(Navigation, TabToAnOriginInTheWindowKeepsTheWindow) {
  Collect(3, 3);
  PressByte(9);
  // Origin 01 is already visible on row 5, so only the bar moves.
  Check([this] {
    EXPECT_EQ(Window(), (Rows{"Tag 01", "Tag 02", "Tag 03", "--", "Origin 01", "Origin 02", "Origin 03"}));
    EXPECT_EQ(run->view.barRow, 5);
  });
  Browse(*run);
}

TEST_F(Navigation, TabFromDeepInALongTaglineGroup) {
  Collect(100, 2);
  Press(scan::PgDn);
  Press(scan::PgDn);
  PressByte(9);
  Check([this] {
    EXPECT_EQ(Window(), (Rows{"--", "Origin 01", "Origin 02"}));
    // bottomIndex is a position in the whole list, not a row: the three rows shown are nodes 101
    // to 103.
    EXPECT_EQ(run->view.bottomIndex, 103);
  });
  Browse(*run);
}

TEST_F(Navigation, HomeAndEnd) {
  Collect(40, 10);
  Press(scan::End);
  Check([this] {
    EXPECT_EQ(WindowRow(18), "Origin 10");
    // Unlike Tab, End fills the window: nodes 34 to 51 of 51.
    EXPECT_EQ(WindowRow(1), "Tag 34");
    EXPECT_EQ(Current(), "Origin 10");
  });
  Press(scan::Home);
  Check([this] {
    EXPECT_EQ(Current(), "Tag 01");
    EXPECT_EQ(Gauge(), "  0");
  });
  Browse(*run);
}

TEST_F(Navigation, OnlyThePlainEscByteLeaves) {
  Collect(3, 3);
  // The same number as Esc but sent as an extended key; the browser must go on running.
  machine.Extended(27).Then([this] { ExpectConsistent(); });
  machine.Key(27).Key(9);
  Browse(*run);
  EXPECT_FALSE(machine.ScriptDone());  // the Tab after Esc was never read
  // Had the Tab been read, the bar would be on Origin 01 in row 5.
  EXPECT_EQ(run->view.barRow, 1);
}

TEST_F(Navigation, ControlCharactersInALineStayInsideTheWindow) {
  const std::string tabbed = std::string(70, 'x') + "\tTAIL";
  Collect({tabbed, "\b\b\bAB", "Third"}, {});
  Check([this] {
    // Text starts at column 2, which puts the tab at column 72. The seven cells up to the right
    // border must be blank, with no part of TAIL on or past the border.
    EXPECT_EQ(machine.Text(4, 0, 80), "\xB3 " + std::string(70, 'x') + std::string(7, ' ') + "\xB3");
    // The backspaces may go back to column 1 but not onto the border. The literal is split because
    // A and B are hex digits and would be read as part of the \xB3 escape.
    EXPECT_EQ(machine.Text(5, 0, 4), "\xB3" "AB ");
    EXPECT_EQ(WindowRow(3), "Third");
    for (int r = 4; r <= 21; ++r) {
      EXPECT_EQ(machine.Attrs(r, 0, 1)[0], 0x0C);
      EXPECT_EQ(machine.Attrs(r, 79, 1)[0], 0x0C);
    }
  });
  // Moving the bar over the second line and off it repaints that row, so its text is checked once
  // more.
  machine.Extended(scan::Down).Extended(scan::Down).Then([this] {
    EXPECT_EQ(Current(), "Third");
    EXPECT_EQ(machine.Text(5, 0, 4), "\xB3" "AB ");
    EXPECT_EQ(BarOnScreen(), 3);
  });
  Browse(*run);
}

TEST_F(Navigation, HelpWindowReturnsToTheBrowser) {
  Collect(30, 5);
  Press(scan::Down);
  ScreenBuffer before{};
  Check([&] { before = machine.Video(); });
  machine.Extended(scan::F1).Then([&] { EXPECT_FALSE(machine.Video() == before); });  // help shown
  // This Esc closes the help window alone; the Tab queued after it shows that the browser is still
  // running.
  machine.Key(27).Then([&] {
    ExpectConsistent();
    EXPECT_TRUE(machine.Video() == before);
  });
  PressByte(9);  // the browser still takes keys
  Check([this] { EXPECT_EQ(Current(), "Origin 01"); });
  Browse(*run);
  EXPECT_TRUE(machine.ScriptDone());
}

}  // namespace
}  // namespace kestro::test
