// The browser on terminals of other sizes than the PC's, and while the terminal is
// resized under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browse_support.h"
#include "platform/headless_machine.h"
#include "platform/keys.h"
#include "screen/layout.h"

namespace kestro::test {
namespace {

using Rows = std::vector<std::string>;

struct Size {
  int columns, rows, windowRows;
};
// The window keeps its 18 rows at 24 rows and grows with every row past 25.
constexpr Size Sizes[] = {{80, 24, 18}, {80, 25, 18}, {80, 40, 33}, {132, 50, 43}};

class TerminalSize : public BrowseTest {
 protected:
  TerminalSize() {
    run->output.outputFiles.push_back(NewOutputFileEntry("tags.txt"));
    run->output.SelectIndex(0);
    run->settings.screenSaverTicks = 0;
    WriteFile(dir.path() / "tags.txt", "");
  }
  void Press(uint8_t scanCode) { machine.Extended(scanCode).Then([this] { ExpectConsistent(); }); }
  void Check(std::function<void()> f) { machine.Then(std::move(f)); }
  void ResizeTo(int columns, int rows) {
    machine.Then([this, columns, rows] { machine.Resize(columns, rows); });
  }
  std::string StatusText() const { return machine.Text(LayoutOf(machine).StatusRow(), 0, 80); }
};

TEST_F(TerminalSize, WindowHeightDrivesEveryMove) {
  for (const Size& size : Sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    run = std::make_unique<kestro::Run>(machine);
    machine.Resize(size.columns, size.rows);
    machine.SetTextMode();
    Collect(100, 5);  // 106 nodes
    const int h = size.windowRows;
    Check([&] {
      ExpectConsistent();
      EXPECT_EQ(run->view.rowsShown, h);
      EXPECT_EQ(Gauge(), "  0");
      EXPECT_TRUE(MoreDown());
      EXPECT_FALSE(MoreUp());
      // The status line on the last row, the frame just above it at 24 rows.
      EXPECT_EQ(machine.Text(size.rows - 1, 1, 7), "F1 Help");
      EXPECT_EQ(LayoutOf(machine).FrameBottom(), size.rows == 24 ? 22 : size.rows - 3);
    });
    Press(scan::PgDn);  // to the window's last row
    Check([&] { EXPECT_EQ(Current(), Numbered("Tag", h)); });
    Press(scan::PgDn);  // a page of h lines
    Check([&] {
      EXPECT_EQ(Current(), Numbered("Tag", 2 * h));
      EXPECT_EQ(run->view.topPosition, h + 1);
      EXPECT_TRUE(MoreUp());
    });
    Press(scan::PgUp);
    Press(scan::PgUp);
    Check([&] { EXPECT_EQ(Current(), Numbered("Tag", 1)); });
    Press(scan::End);
    Check([&] {
      EXPECT_EQ(Current(), "Origin 05");
      EXPECT_EQ(run->view.barRow, h);
      EXPECT_EQ(Gauge(), "100");
      EXPECT_FALSE(MoreDown());
    });
    machine.Extended(scan::Del).Then([&] {
      // The last line gone: the bar goes up one, the window keeps its top.
      EXPECT_EQ(Current(), "Origin 04");
      EXPECT_EQ(run->view.barRow, h - 1);
    });
    machine.Key(KeyCtrlZ).Then([&] {
      ExpectConsistent();
      EXPECT_EQ(Window().front(), "Origin 05");  // undo shows it on the first row
    });
    Press(scan::Home);
    machine.Key(KeyTab).Then([&] {
      ExpectConsistent();
      EXPECT_EQ(Current(), "Origin 01");
      EXPECT_EQ(Window().front(), "--");
    });
    machine.Key(KeyEsc);
    Browse(*run);
    EXPECT_TRUE(machine.ScriptDone());
  }
}

// At 24 rows the picture is the PC's without the blank row above the status line.
TEST_F(TerminalSize, TwentyFourRowsLoseOnlyTheBlankRowAboveTheStatusLine) {
  std::vector<std::string> pc;
  std::vector<std::vector<uint8_t>> pcAttrs;
  Collect(30, 3);
  Check([&] {
    for (int r = 0; r < 25; ++r) {
      pc.push_back(machine.Row(r));
      pcAttrs.push_back(machine.Attrs(r, 0, 80));
    }
  });
  machine.Key(KeyEsc);
  Browse(*run);

  run = std::make_unique<kestro::Run>(machine);
  machine.Resize(80, 24);
  machine.SetTextMode();
  Collect(30, 3);
  Check([&] {
    for (int r = 0; r < 24; ++r) {
      const size_t from = static_cast<size_t>(r < 23 ? r : 24);
      EXPECT_EQ(machine.Row(r), pc[from]) << r;
      EXPECT_EQ(machine.Attrs(r, 0, 80), pcAttrs[from]) << r;
    }
  });
  machine.Key(KeyEsc);
  Browse(*run);
}

// Every box and the help window fit between the rule and the status line at 24 rows,
// and stand in the middle of the body at 40.
TEST_F(TerminalSize, PopupsFitAndStayInTheMiddle) {
  struct Place {
    int rows, helpTitle, optionsTop;
  };
  for (const Place place : {Place{24, 2, 7}, Place{25, 2, 7}, Place{40, 9, 14}}) {
    SCOPED_TRACE(place.rows);
    run = std::make_unique<kestro::Run>(machine);
    machine.Resize(80, place.rows);
    machine.SetTextMode();
    Collect(40, 2);
    std::string status;
    Check([&] { status = StatusText(); });
    machine.Extended(scan::F1).Then([&] {
      EXPECT_EQ(machine.Text(place.helpTitle, 9, 3), " \xDA\xC4");
      EXPECT_EQ(machine.Text(place.helpTitle + 20, 9, 2), " \xC0");
      EXPECT_EQ(StatusText(), status);
    });
    machine.Key(KeyEsc);
    machine.Extended(scan::F2).Then([&] {
      EXPECT_EQ(machine.Text(place.optionsTop, 18, 2), " \xDA");
      EXPECT_EQ(machine.Text(place.optionsTop + 9, 18, 2), " \xC0");
      EXPECT_EQ(StatusText(), status);
    });
    machine.Key(KeyEsc).Then([&] { ExpectConsistent(); });
    machine.Key(KeyEsc);
    Browse(*run);
  }
}

TEST_F(TerminalSize, ResizeKeepsTheBarOnItsLine) {
  Collect(60, 2);
  for (int i = 0; i < 25; ++i) machine.Extended(scan::Down);  // Tag 26 on the last row
  Check([&] { EXPECT_EQ(run->view.barRow, 18); });
  ResizeTo(100, 40);
  machine.Ticks(1).Then([&] {
    ExpectConsistent();
    EXPECT_EQ(Current(), "Tag 26");
    EXPECT_EQ(run->view.barRow, 18);  // the window grows below it
    EXPECT_EQ(run->view.rowsShown, 33);
    EXPECT_EQ(machine.Text(39, 1, 7), "F1 Help");
  });
  for (int i = 0; i < 12; ++i) machine.Extended(scan::Down);  // the bar on row 30
  ResizeTo(80, 24);
  machine.Ticks(1).Then([&] {
    ExpectConsistent();
    EXPECT_EQ(Current(), "Tag 38");
    EXPECT_EQ(run->view.barRow, 18);  // the window's last row: the line stays in view
    EXPECT_EQ(machine.Text(23, 1, 7), "F1 Help");
    EXPECT_EQ(Gauge(), machine.Text(23, 64, 3));
  });
  machine.Key(KeyEsc);
  Browse(*run);
}

// The editor keeps its text and cursor through a resize, on the row of its line.
TEST_F(TerminalSize, ResizeDuringTheEditorKeepsTheEdit) {
  Collect(30, 2);
  machine.Extended(scan::Down).Extended(scan::Ins).Type("xy");
  ResizeTo(80, 40);
  machine.Ticks(1).Then([&] {
    EXPECT_EQ(machine.Text(Layout::WindowRow(2), 2, 8), "Tag 02xy");
    EXPECT_EQ(machine.Attrs(Layout::WindowRow(2), 1, 78), std::vector<uint8_t>(78, 0x2F));
    EXPECT_EQ(machine.CursorRow(), Layout::WindowRow(2));
    EXPECT_EQ(machine.CursorColumn(), 10);
    EXPECT_EQ(run->view.rowsShown, 33);
  });
  ResizeTo(80, 24);
  machine.Type("z").Key(KeyEnter).Then([&] {
    ExpectConsistent();
    EXPECT_EQ(Current(), "Tag 02xyz");
  });
  machine.Key(KeyEsc);
  Browse(*run);
}

// The similar-line box is drawn again in the middle of the new picture, keeps its
// choice, and the save goes on as chosen.
TEST_F(TerminalSize, ResizeDuringTheSimilarLineBoxKeepsTheChoice) {
  run->settings.dedupeDisk = true;
  WriteFile(dir.path() / "tags.txt", "TAG 01!\r\n");
  Collect(5, 1);
  machine.Key(KeyEnter).Extended(scan::Right);  // "Keep the 2nd": the file's
  ResizeTo(80, 40);
  machine.Ticks(1).Then([&] {
    const int top = LayoutOf(machine).Centred(8);
    EXPECT_EQ(top, 15);
    EXPECT_EQ(machine.Text(top, 11, 3), "\xDA\xC4 ");
    EXPECT_EQ(machine.Text(top + 5, 31, 18), "   Keep the 2nd   ");
    EXPECT_EQ(machine.Attrs(top + 5, 31, 18), std::vector<uint8_t>(18, 0x71));
    // The bar stays off its line while the box asks.
    EXPECT_EQ(machine.Attrs(Layout::WindowRow(1), 1, 10), std::vector<uint8_t>(10, 0x07));
  });
  machine.Key(KeyEnter).Then([&] {
    ExpectConsistent();
    EXPECT_EQ(ReadFile(dir.path() / "tags.txt"), "TAG 01!\r\n");
    EXPECT_EQ(Current(), "Tag 02");
    EXPECT_EQ(machine.Text(17, 11, 3), "   ");  // the box is gone
  });
  machine.Key(KeyEsc);
  Browse(*run);
}

TEST_F(TerminalSize, ResizeDuringTheOptionsAndHelpKeepsThem) {
  Collect(30, 2);
  machine.Extended(scan::F2).Key(KeyTab).Extended(scan::Down);  // Dedupe MEM focused
  ResizeTo(80, 40);
  machine.Ticks(1).Then([&] {
    EXPECT_EQ(machine.Text(14, 18, 2), " \xDA");
    std::vector<uint8_t> focused(20, 0x71);  // Dedupe MEM, its mark off
    for (size_t i = 1; i <= 3; ++i) focused[i] = 0x7C;
    EXPECT_EQ(machine.Attrs(16, 21, 20), focused);
  });
  machine.Key(KeyEsc).Then([&] { ExpectConsistent(); });
  machine.Extended(scan::F1).Extended(scan::Down);
  ResizeTo(80, 25);
  machine.Ticks(2).Then([&] {
    EXPECT_EQ(machine.Text(2, 9, 3), " \xDA\xC4");
    EXPECT_EQ(machine.Text(3, 68, 1), "\x18");
    EXPECT_EQ(machine.Text(5, 68, 1), "\xDB");  // the thumb one row down: the text scrolled
  });
  machine.Key(KeyEsc).Then([&] { ExpectConsistent(); });
  machine.Key(KeyEsc);
  Browse(*run);
}

// The find line moves to the new status row with its text and the line it found.
TEST_F(TerminalSize, ResizeDuringTheFindLineKeepsIt) {
  Collect(30, 2);
  machine.Key('/').Type("Tag 07");
  ResizeTo(80, 40);
  machine.Ticks(1).Then([&] {
    EXPECT_EQ(machine.Text(39, 1, 12), "Find: Tag 07");
    EXPECT_EQ(Current(), "Tag 07");
    EXPECT_EQ(machine.Text(24, 1, 7), " Tag 21");  // the old status row is the list's now
  });
  machine.Key(KeyEnter).Then([&] {
    ExpectConsistent();
    EXPECT_EQ(machine.Text(39, 1, 7), "F1 Help");
  });
  machine.Key(KeyEsc);
  Browse(*run);
}

TEST_F(TerminalSize, ResizeDuringTheSaverKeepsTheScreenUnderIt) {
  run->settings.screenSaverTicks = 5;
  Collect(30, 2);
  InstallTickHandler(*run);
  machine.Ticks(20);
  ResizeTo(80, 40);
  machine.Ticks(80).Key('x').Then([&] {
    ExpectConsistent();
    EXPECT_EQ(machine.Text(39, 1, 7), "F1 Help");
    EXPECT_EQ(run->view.rowsShown, 33);  // every node
  });
  machine.Key(KeyEsc);
  Browse(*run);
  RestoreTickHandler(*run);
}

}  // namespace
}  // namespace kestro::test
