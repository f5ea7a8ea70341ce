/*
 * Drives the screen saver through the key-reading loop on a headless machine. Each test queues a
 * script of timer ticks, checks and keys, and then calls ReadKey, which plays it; the queued
 * checks run inside that call, not where they are written. The tests compare the video memory and
 * the shared tick state before, during and after the saver, so a queued check must come after the
 * one that fills the variables it reads.
 */
#include "browser/screen_saver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "browser/keyboard.h"
#include "support/run_fixture.h"
#include "timer/tick_handler.h"
#include "support/set_texts.h"

namespace kestro::test {
namespace {

// Each row is 17 characters wide with its blank margins, the width that Covered and SaverScreen
// count on. The text is UTF-8, so screen bytes are converted from code page 437 before comparing.
const std::vector<std::string> BoxRows = {
    " ┌─────────────┐ ",
    " │ Kestro v2.2 │ ",
    " └─────────────┘ ",
};

// A negative x means that no box was found. The ordering lets places go into a std::set.
struct Place {
  int x = -1, y = -1;
  friend bool operator==(const Place&, const Place&) = default;
  friend auto operator<=>(const Place&, const Place&) = default;
};

bool Covered(const Place& p, int row, int column) {
  return row >= p.y && row < p.y + 3 && column >= p.x && column < p.x + 17;
}

// Checks that the screen is black but for one whole box (and the clock digits the tick
// keeps writing) and returns the box's place.
Place SaverScreen(const HeadlessMachine& m) {
  Place p;
  // The scan goes by attribute, since the box's corner is a blank whose character looks like the
  // black screen. Going row by row, the first hit is the top left corner; the break leaves only
  // the inner loop, and the test of p.x ends the outer one.
  for (int r = 0; r < ScreenRows && p.x < 0; ++r)
    for (int c = 0; c < ScreenColumns; ++c)
      if (m.Video()[static_cast<size_t>(r * ScreenColumns + c)].attr != 0) {
        p = {c, r};
        break;
      }
  EXPECT_GE(p.x, 0) << "no box on the screen";
  if (p.x < 0) return p;
  // The box must fit whole: 63 + 17 = 80 columns and 22 + 3 = 25 rows.
  EXPECT_LE(p.x, 63);
  EXPECT_LE(p.y, 22);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(Cp437ToUtf8(m.Text(p.y + j, p.x, 17)), BoxRows[static_cast<size_t>(j)]);
    std::vector<uint8_t> attrs(17, 0x1B);
    if (j == 1)
      for (int i = 2; i <= 14; ++i) attrs[static_cast<size_t>(i)] = 0x1F;
    EXPECT_EQ(m.Attrs(p.y + j, p.x, 17), attrs);
  }
  // Columns 73 and 76, between the digit pairs, are left out and so must be blank.
  const std::set<int> clock = {71, 72, 74, 75, 77, 78};
  for (int r = 0; r < ScreenRows; ++r)
    for (int c = 0; c < ScreenColumns; ++c) {
      if (Covered(p, r, c)) continue;
      const Cell cell = m.Video()[static_cast<size_t>(r * ScreenColumns + c)];
      EXPECT_EQ(cell.attr, 0) << "row " << r << " column " << c;
      if (!(r == 24 && clock.count(c))) {
        EXPECT_EQ(cell.ch, ' ') << "row " << r << " column " << c;
      }
    }
  return p;
}

class ScreenSaverTest : public test::RunTest {
 protected:
  void SetUp() override {
    // Attributes run from 1 to 254 and are never 0, so a cell the saver blacked out can't pass for
    // an untouched one.
    for (int i = 0; i < ScreenCells; ++i)
      machine.At(i / ScreenColumns, i % ScreenColumns) = Cell{static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(1 + i % 254)};
    const std::string text = std::string(35, ' ') + "Kestro v2.2 and a little more to scroll along the band";
    for (size_t i = 0; i < text.size(); ++i) run->tick.marqueeText[i] = static_cast<uint8_t>(text[i]);
    run->tick.marqueeLength = static_cast<uint16_t>(text.size());
    run->settings.screenSaverTicks = 10;
    InstallTickHandler(*run);
    initial = machine.Video();
  }
  // The tick handler writes row 24 only; everything above it must stay as it was.
  void ExpectNoSaver() {
    EXPECT_FALSE(run->tick.saverActive);
    EXPECT_TRUE(std::equal(machine.Video().begin(), machine.Video().begin() + 24 * ScreenColumns, initial.begin()));
  }
  ScreenBuffer initial{};
  // Runs at the moment the saver is about to start (after ten idle ticks).
  void CaptureBeforeSaver() {
    // The tenth tick only reaches the limit; the tests see the saver on after the eleventh. The
    // picture is taken here because the ticks have changed row 24 since `initial`.
    machine.Ticks(10).Then([this] {
      before = machine.Video();
      marqueePos = run->tick.marqueePos;
      EXPECT_FALSE(run->tick.saverActive);
    });
  }
  ScreenBuffer before{};
  uint16_t marqueePos = 0;
};

TEST_F(ScreenSaverTest, KeyEndsItIsConsumedAndTheScreenComesBack) {
  Place first;
  CaptureBeforeSaver();
  machine.Ticks(1).Then([&] {
    EXPECT_TRUE(run->tick.saverActive);
    first = SaverScreen(machine);
  });
  machine.Ticks(2).Then([&] {
    // The clock goes on under the black screen, characters only.
    for (auto [column, digits] : std::vector<std::pair<int, std::string>>{{71, "12"}, {74, "00"}, {77, "00"}})
      if (!Covered(first, 24, column)) {
        // Testing a pair's first column is enough: a box starts at column 63 at most, so one that
        // reaches the second digit covers the first too.
        EXPECT_EQ(machine.Text(24, column, 2), digits);
        EXPECT_EQ(machine.Attrs(24, column, 2), (std::vector<uint8_t>{0, 0}));
      }
    EXPECT_EQ(SaverScreen(machine), first);
  });
  machine.Key('a').Key('b');
  EXPECT_EQ(ReadKey(*run), 'b');
  // 10 + 1 + 2 ticks.
  EXPECT_EQ(machine.ticks(), 13u);  // the key ended it at once
  EXPECT_TRUE(machine.Video() == before);
  EXPECT_FALSE(run->tick.saverActive);
  EXPECT_EQ(run->tick.idleTicks, 0);
  EXPECT_EQ(run->tick.marqueePos, marqueePos);
  // The marquee goes on from where it stood.
  const uint16_t pos = run->tick.marqueePos;
  machine.Ticks(2).Key('c');
  EXPECT_EQ(ReadKey(*run), 'c');
  // Two ticks move the marquee one step.
  EXPECT_EQ(run->tick.marqueePos, pos + 1);
}

TEST_F(ScreenSaverTest, ExtendedKeyIsConsumedWhole) {
  CaptureBeforeSaver();
  // An extended key is two bytes, 0 and a scan code. If only the 0 were swallowed, ReadKey would
  // return the scan code instead of 'z'.
  machine.Ticks(1).Then([&] { EXPECT_TRUE(run->tick.saverActive); }).Extended(scan::Down).Key('z');
  EXPECT_EQ(ReadKey(*run), 'z');
  EXPECT_TRUE(machine.Video() == before);
}

TEST_F(ScreenSaverTest, BoxStaysSeventyTicksThenMovesAnywhereOnTheScreen) {
  Place first;
  CaptureBeforeSaver();
  machine.Ticks(1).Then([&] { first = SaverScreen(machine); });
  machine.Ticks(69).Then([&] {
    EXPECT_EQ(run->tick.saverTicks, 69);
    EXPECT_EQ(SaverScreen(machine), first);
  });
  std::vector<Place> places;
  // The first step is one tick, which completes the 70 begun above; each later one is a full stay.
  for (int i = 0; i < 300; ++i) machine.Ticks(i == 0 ? 1 : 70).Then([&] { places.push_back(SaverScreen(machine)); });
  machine.Key(' ').Key('q');
  EXPECT_EQ(ReadKey(*run), 'q');
  EXPECT_TRUE(machine.Video() == before);

  ASSERT_EQ(places.size(), 300u);
  EXPECT_NE(places.front(), first);
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (const Place& p : places) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  // The places are random, so the bounds are loose: 64 columns by 23 rows give 1472 places, and
  // 300 draws repeat some.
  EXPECT_GT(std::set<Place>(places.begin(), places.end()).size(), 200u);
  EXPECT_LE(minX, 3);
  EXPECT_GE(maxX, 60);
  EXPECT_LE(minY, 1);
  EXPECT_GE(maxY, 21);
}

TEST_F(ScreenSaverTest, NeverWithDelayZero) {
  run->settings.screenSaverTicks = 0;
  machine.Ticks(5000).Then([&] {
    ExpectNoSaver();
    // With no limit set, the idle count runs on instead of stopping.
    EXPECT_EQ(run->tick.idleTicks, 5000);
  });
  machine.Key('q');
  EXPECT_EQ(ReadKey(*run), 'q');
}

TEST_F(ScreenSaverTest, NotWhileAnAlertRuns) {
  run->settings.screenSaverTicks = 5;
  ShowAlert(*run, AlertNothingToUndo, 40);
  machine.Ticks(30).Then([&] {
    EXPECT_TRUE(run->tick.alertActive);
    ExpectNoSaver();
    // The count stops at the limit of 5 though 30 ticks have passed, which is why the saver needs
    // no new wait after the alert's 40 ticks.
    EXPECT_EQ(run->tick.idleTicks, 5);
  });
  // Once the alert is over, the saver starts at once.
  machine.Ticks(15).Then([&] {
    EXPECT_FALSE(run->tick.alertActive);
    EXPECT_TRUE(run->tick.saverActive);
    SaverScreen(machine);
  });
  machine.Key('a').Key('b');
  EXPECT_EQ(ReadKey(*run), 'b');
  EXPECT_EQ(machine.Text(24, 23, 39), std::string(39, ' '));  // the alert's end, restored
}

TEST_F(ScreenSaverTest, NotWithoutTheTickHandler) {
  RestoreTickHandler(*run);
  // This equals the limit from SetUp, so only the absent handler holds the saver back.
  run->tick.idleTicks = 10;  // left at its limit when the handler went away
  machine.Ticks(5).Then([&] {
    ExpectNoSaver();
  });
  machine.Key('k');
  EXPECT_EQ(ReadKey(*run), 'k');
}

}  // namespace
}  // namespace kestro::test
