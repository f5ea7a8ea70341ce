/*
 * Drives the tick handler on a headless machine and reads the results from row 24 of the screen
 * and from the run's TickBlock. InstallTickHandler comes first in most tests; after it one
 * WaitForTick is one run of the handler, which draws the clock, steps the marquee, counts idle
 * time and runs an alert or the saver's count. The marquee and the alert share cells of the row,
 * so many tests check which of them may write there. ShowAlert spends a tick itself when the
 * handler is installed, and the tick counts below allow for that.
 */
#include "timer/tick_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/keyboard.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

// The alert texts are 39 cells wide, frame blanks included: here 1 + 1 + 8 + 19 + 8 + 1 + 1.
const std::string NothingToUndo = " \xFE        Nothing to Undo !!!        \xFE ";
const std::string OperationAborted = " \xFE         Operation Aborted         \xFE ";
const std::string UndoEliminated = " \xFE      Stack \"Undo\" Eliminated      \xFE ";

// Bytes beyond the new text keep their old values; only marqueeLength marks the end. Position and
// phase go back to 0, so a test that wants others sets them after this call.
void SetMarquee(TickBlock& t, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) t.marqueeText[i] = static_cast<uint8_t>(text[i]);
  t.marqueeLength = static_cast<uint16_t>(text.size());
  t.marqueePos = 0;
  t.marqueePhase = 0;
}

// Every index has its own character, so a window shows which indices it came from.
std::string IndexedText(int length) {
  // Codes start at 0x22, just above the blank, so a blank in a window can't be mistaken for an
  // index.
  std::string s;
  for (int i = 0; i < length; ++i) s += static_cast<char>(0x22 + i);
  return s;
}

// Both ends are included: Indices(18, 18) is one character, Indices(0, 36) a full window of 37.
std::string Indices(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += static_cast<char>(0x22 + i);
  return s;
}

// The marquee text as the program builds it: 35 blanks, the title, then 195 more.
std::string StartupLikeMarquee() {
  std::string s = std::string(35, ' ') + "Kestro v2.2";
  while (s.size() < 241) s += static_cast<char>('a' + s.size() % 26);
  return s;
}

class TickHandlerTest : public test::RunTest {
 protected:
  void SetUp() override {
    // Dots with a known attribute make a cell the handler has left alone tell apart from one it
    // has blanked.
    for (int c = 0; c < ScreenColumns; ++c) machine.At(24, c) = Cell{'.', 0x1B};
  }
  void Tick(int n) {
    for (int i = 0; i < n; ++i) machine.WaitForTick();
  }
  // The marquee's 37 cells, columns 24 to 60. The alert area is one cell wider on each side,
  // columns 23 to 61.
  std::string Window() const { return machine.Text(24, 24, 37); }
  std::string AlertArea() const { return machine.Text(24, 23, 39); }
};

TEST_F(TickHandlerTest, ClockDigitsOnEveryTickCharactersOnly) {
  machine.startTime = {23, 59, 58};
  // The x's left at columns 70, 73, 76 and 79 show that only the six digits are written, not the
  // separators.
  for (int c = 70; c < ScreenColumns; ++c) machine.At(24, c) = Cell{'x', 0x42};
  InstallTickHandler(*run);
  Tick(1);
  EXPECT_EQ(machine.Text(24, 70, 10), "x23x59x58x");
  // Spoiling a digit while the second stays the same proves that the clock is redrawn without
  // waiting for a change.
  machine.At(24, 78).ch = '?';
  Tick(1);
  EXPECT_EQ(machine.Text(24, 77, 2), "58");
  Tick(35);  // 37 ticks: just past two seconds
  EXPECT_EQ(machine.Text(24, 70, 10), "x00x00x00x");
  EXPECT_EQ(machine.Attrs(24, 70, 10), std::vector<uint8_t>(10, 0x42));
}

TEST_F(TickHandlerTest, MarqueeStepsEverySecondTickCharactersOnly) {
  for (int c = 24; c <= 60; ++c) machine.At(24, c).attr = 0x5A;
  SetMarquee(run->tick, StartupLikeMarquee());
  InstallTickHandler(*run);
  // From phase 0 the first tick only flips the phase; the second draws from position 0 and then
  // moves it to 1.
  Tick(1);
  EXPECT_EQ(Window(), std::string(37, '.'));
  Tick(1);
  EXPECT_EQ(Window(), std::string(35, ' ') + "Ke");
  EXPECT_EQ(run->tick.marqueePos, 1);
  Tick(2);
  EXPECT_EQ(Window(), std::string(34, ' ') + "Kes");
  EXPECT_EQ(machine.Attrs(24, 24, 37), std::vector<uint8_t>(37, 0x5A));
  EXPECT_EQ(machine.Text(24, 23, 1), ".");
  EXPECT_EQ(machine.Text(24, 61, 1), ".");
}

TEST_F(TickHandlerTest, MarqueeBandAfterTheEndAndRestart) {
  // nextPos is the position stored after the draw, one past the index the window started from.
  struct Case {
    int length;
    uint16_t pos;
    std::string window;
    uint16_t nextPos;
  };
  // Past the end the window goes on from index 18: at length 60 and position 49 it shows 49 to 59
  // (11 cells), then 18 to 43 (26 cells). A position at or beyond the length restarts at 20 before
  // drawing, so 21 is stored, even for an empty text.
  const std::vector<Case> cases = {
      {60, 0, Indices(0, 36), 1},
      {60, 23, Indices(23, 59), 24},
      {60, 24, Indices(24, 59) + Indices(18, 18), 25},
      {60, 49, Indices(49, 59) + Indices(18, 43), 50},
      {60, 59, Indices(59, 59) + Indices(18, 53), 60},
      {60, 60, Indices(20, 56), 21},
      {60, 500, Indices(20, 56), 21},
      // A band shorter than the window comes round again from 18.
      {30, 24, Indices(24, 29) + Indices(18, 29) + Indices(18, 29) + Indices(18, 24), 25},
      // Too short to reach 18: the rest of the window is blank.
      {10, 0, Indices(0, 9) + std::string(27, ' '), 1},
      {0, 0, std::string(37, ' '), 21},
  };
  InstallTickHandler(*run);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " pos " << c.pos);
    SetMarquee(run->tick, IndexedText(c.length));
    run->tick.marqueePos = c.pos;
    // With phase 1 the very next tick is a step, so one tick per case is enough.
    run->tick.marqueePhase = 1;
    Tick(1);
    EXPECT_EQ(Window(), c.window);
    EXPECT_EQ(run->tick.marqueePos, c.nextPos);
    EXPECT_EQ(run->tick.marqueePhase, 0);
  }
}

TEST_F(TickHandlerTest, IdleCountHeldAtTheSaverDelayOrWrapping) {
  struct Case {
    uint16_t delay;
    uint16_t start;
    int ticks;
    uint16_t expected;
  };
  // A nonzero delay is a ceiling the count stops at. Delay 0 sets none, and the 16-bit count
  // wraps: 65534 goes to 65535, 0, 1 in three ticks.
  const std::vector<Case> cases = {
      {5, 0, 10, 5}, {1091, 0, 1200, 1091}, {1091, 1090, 1, 1091}, {0, 0, 3000, 3000}, {0, 65534, 3, 1},
  };
  InstallTickHandler(*run);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << " start " << c.start);
    run->settings.screenSaverTicks = c.delay;
    run->tick.idleTicks = c.start;
    Tick(c.ticks);
    EXPECT_EQ(run->tick.idleTicks, c.expected);
  }
}

TEST_F(TickHandlerTest, AlertRunsItsTicksAndRestartsTheMarquee) {
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "sound on" : "sound off");
    // A machine and run of its own for each pass, so that ticks and bells count from zero.
    HeadlessMachine m;
    kestro::Run r(m);
    r.settings.sound = sound;
    for (int c = 0; c < ScreenColumns; ++c) m.At(24, c) = Cell{' ', 0x1B};
    SetMarquee(r.tick, StartupLikeMarquee());
    // Mid-text and mid-phase, so the zeros after ShowAlert show that the alert rewinds the
    // marquee.
    r.tick.marqueePos = 100;
    r.tick.marqueePhase = 1;
    InstallTickHandler(r);

    ShowAlert(r, AlertNothingToUndo, 35);
    EXPECT_EQ(m.ticks(), 1u);  // returns after the alert's first tick
    EXPECT_EQ(m.bells, sound ? std::vector<uint64_t>{1} : std::vector<uint64_t>{});
    EXPECT_EQ(m.Text(24, 23, 39), NothingToUndo);
    EXPECT_EQ(m.Attrs(24, 23, 39), std::vector<uint8_t>(39, 0x1C));
    EXPECT_EQ(r.tick.marqueePos, 0);
    EXPECT_EQ(r.tick.marqueePhase, 0);
    EXPECT_EQ(r.tick.alertTicks, 1);
    EXPECT_FALSE(r.tick.alertTickSeen);

    // ShowAlert used tick 1 of 35; these 33 bring the count to 34, and the single tick after the
    // checks ends the alert.
    for (int i = 0; i < 33; ++i) m.WaitForTick();
    EXPECT_TRUE(r.tick.alertActive);
    EXPECT_EQ(m.Text(24, 23, 39), NothingToUndo);  // the marquee is frozen under it
    EXPECT_EQ(m.Text(24, 71, 2), "12");            // the clock goes on
    m.WaitForTick();
    EXPECT_FALSE(r.tick.alertActive);
    EXPECT_EQ(m.Text(24, 23, 39), std::string(39, ' '));
    EXPECT_EQ(m.Attrs(24, 23, 39), std::vector<uint8_t>(39, 0x1B));
    EXPECT_EQ(m.bells.size(), sound ? 1u : 0u);

    // The marquee starts over at phase 0, so this tick draws nothing and the next one makes the
    // first step.
    m.WaitForTick();
    EXPECT_EQ(m.Text(24, 24, 37), std::string(37, ' '));
    m.WaitForTick();
    EXPECT_EQ(m.Text(24, 24, 37), std::string(35, ' ') + "Ke");  // from the beginning
    EXPECT_EQ(m.Text(24, 23, 1) + m.Text(24, 61, 1), "  ");
  }
}

TEST_F(TickHandlerTest, AlertMessages) {
  const std::vector<std::pair<uint8_t, std::string>> cases = {
      {AlertNothingToUndo, NothingToUndo}, {AlertOperationAborted, OperationAborted}, {AlertUndoEliminated, UndoEliminated}};
  InstallTickHandler(*run);
  for (const auto& [kind, text] : cases) {
    ASSERT_EQ(text.size(), 39u);
    ShowAlert(*run, kind, 40);
    EXPECT_EQ(AlertArea(), text);
    EXPECT_EQ(machine.Attrs(24, 23, 39), std::vector<uint8_t>(39, 0x1C));
    EXPECT_EQ(run->tick.alertLength, 40);
  }
  // Columns 22 and 62 lie just outside the alert area and keep their dots.
  EXPECT_EQ(machine.Text(24, 22, 1) + machine.Text(24, 62, 1), "..");
}

TEST_F(TickHandlerTest, SecondAlertStartsTheCountAgain) {
  run->settings.sound = true;
  InstallTickHandler(*run);
  ShowAlert(*run, AlertNothingToUndo, 35);
  // The first alert stands at 21 ticks here. The second rings on machine tick 22 and has its own
  // full 35, or it would end after 14 more.
  Tick(20);
  ShowAlert(*run, AlertOperationAborted, 35);
  EXPECT_EQ(machine.bells, (std::vector<uint64_t>{1, 22}));
  EXPECT_EQ(AlertArea(), OperationAborted);
  Tick(33);
  EXPECT_TRUE(run->tick.alertActive);
  EXPECT_EQ(AlertArea(), OperationAborted);
  Tick(1);
  EXPECT_FALSE(run->tick.alertActive);
  EXPECT_EQ(AlertArea(), std::string(39, ' '));
  EXPECT_EQ(machine.bells.size(), 2u);
}

TEST_F(TickHandlerTest, AlertWaitsForATickEvenWithAKeyAtHand) {
  // A waiting key must not cut the wait short, nor be swallowed by it: ReadKey still gets it at
  // the end.
  machine.Key('x');
  InstallTickHandler(*run);
  ShowAlert(*run, AlertOperationAborted, 35);
  EXPECT_EQ(machine.ticks(), 1u);
  EXPECT_EQ(run->tick.alertTicks, 1);
  EXPECT_EQ(ReadKey(*run), 'x');
}

TEST_F(TickHandlerTest, AlertWithoutTheHandlerDoesNotWait) {
  run->settings.sound = true;
  // With no handler installed ShowAlert draws, rings and counts the first tick by itself, so the
  // alert still needs 34 ticks once the handler runs.
  ShowAlert(*run, AlertUndoEliminated, 35);
  EXPECT_EQ(machine.ticks(), 0u);
  EXPECT_EQ(machine.bells, std::vector<uint64_t>{0});
  EXPECT_EQ(AlertArea(), UndoEliminated);
  EXPECT_TRUE(run->tick.alertActive);
  EXPECT_EQ(run->tick.alertTicks, 1);
  // Once a handler runs, the alert goes on where it stood.
  InstallTickHandler(*run);
  Tick(33);
  EXPECT_TRUE(run->tick.alertActive);
  Tick(1);
  EXPECT_FALSE(run->tick.alertActive);
  EXPECT_EQ(machine.bells.size(), 1u);
}

TEST_F(TickHandlerTest, SaverFreezesMarqueeAndAlert) {
  SetMarquee(run->tick, StartupLikeMarquee());
  InstallTickHandler(*run);
  TickBlock& t = run->tick;
  // Set directly, without the saver's own code: the handler then only counts saver ticks and
  // raises saverTickSeen, and the marquee's position and phase stay put.
  t.saverActive = true;
  Tick(3);
  EXPECT_TRUE(t.saverTickSeen);
  EXPECT_EQ(t.saverTicks, 3);
  EXPECT_EQ(t.marqueePos, 0);
  EXPECT_EQ(t.marqueePhase, 0);
  EXPECT_EQ(Window(), std::string(37, '.'));

  // Both running: neither advances (the main flow never lets this happen).
  t.saverTickSeen = false;
  t.alertActive = true;
  t.alertLength = 35;
  t.alertTicks = 5;
  Tick(3);
  EXPECT_EQ(t.alertTicks, 5);
  EXPECT_FALSE(t.alertTickSeen);
  EXPECT_EQ(t.saverTicks, 3);
  EXPECT_FALSE(t.saverTickSeen);

  // With the saver off the alert counts on from 5 to 6, while the marquee stays held by the alert.
  t.saverActive = false;
  Tick(1);
  EXPECT_EQ(t.alertTicks, 6);
  EXPECT_EQ(t.marqueePos, 0);
}

TEST_F(TickHandlerTest, InstallAndRestore) {
  RestoreTickHandler(*run);  // before any install: harmless
  InstallTickHandler(*run);
  EXPECT_TRUE(run->tick.installed);
  Tick(1);
  EXPECT_EQ(machine.Text(24, 71, 2), "12");
  RestoreTickHandler(*run);
  EXPECT_FALSE(run->tick.installed);
  // A spoiled digit that survives five ticks, and an idle count still at 1, show that the handler
  // no longer runs.
  machine.At(24, 71).ch = '?';
  Tick(5);
  EXPECT_EQ(machine.Text(24, 71, 1), "?");
  EXPECT_EQ(run->tick.idleTicks, 1);
  RestoreTickHandler(*run);
  EXPECT_FALSE(run->tick.installed);
}

}  // namespace
}  // namespace kestro::test
