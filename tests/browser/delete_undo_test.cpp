/*
 * Drives the browser with scripted keys to check where the bar and the window land after a
 * deletion or an undo, and that the list's links stay whole. Press, Undo and Check just queue
 * steps on the headless machine; they run while Browse reads the script, so a browser test lays
 * down its steps first and then calls Browse. A deletion keeps the bar on its row where a
 * following line can take the place, while an undo draws the window from the restored line.
 * InsertSorted is also tested directly, without a browser.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browse_support.h"
#include "browser/delete_undo.h"
#include "lines/undo_stack.h"
#include "platform/headless_machine.h"
#include "screen/title_frame.h"
#include "timer/marquee.h"
#include "timer/tick_handler.h"

namespace kestro::test {
namespace {

using Rows = std::vector<std::string>;

constexpr uint8_t CtrlZ = 26;

// Gives the texts from head to tail, with "--" for the separator, and checks the back links and
// the tail on the way, so comparing texts also catches a badly linked node. An empty list gives no
// texts and must have a null tail.
std::vector<std::string> ListTexts(const LineList& list) {
  std::vector<std::string> out;
  const LineNode* prev = nullptr;
  for (const LineNode* n = list.head(); n; n = n->next) {
    EXPECT_EQ(n->prev, prev);
    prev = n;
    out.push_back(n->kind == LineKind::Separator ? "--" : std::string(n->text()));
  }
  EXPECT_EQ(list.tail(), prev);
  return out;
}

class DeleteUndo : public BrowseTest {
 protected:
  void Press(uint8_t scanCode) { machine.Extended(scanCode).Then([this] { ExpectConsistent(); }); }
  void Del() { Press(scan::Del); }
  void Undo() { machine.Key(CtrlZ).Then([this] { ExpectConsistent(); }); }
  void Check(std::function<void()> f) { machine.Then(std::move(f)); }
  int32_t Count() const { return run->lines.lineList.count(); }
};

// With just the separator left there is no line for the bar, so Browse returns by itself. The
// deleted line stays on the undo stack.
TEST_F(DeleteUndo, DeletingTheOnlyTaglineEndsTheBrowser) {
  Collect(1, 0);
  machine.Extended(scan::Del).Key(9);
  Browse(*run);
  EXPECT_FALSE(machine.ScriptDone());  // the Tab was never read
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(ListTexts(run->lines.lineList), Rows{"--"});
  EXPECT_EQ(run->undo.undoCount(), 1);
}

TEST_F(DeleteUndo, DeletingTheOnlyOriginEndsTheBrowser) {
  Collect(0, 1);
  machine.Extended(scan::Del).Key(9);
  Browse(*run);
  EXPECT_FALSE(machine.ScriptDone());
  EXPECT_EQ(ListTexts(run->lines.lineList), Rows{"--"});
}

// The line below Tag 03 is the separator, which can't hold the bar, so the bar goes up from row 3
// to row 2 rather than on to Origin 01.
TEST_F(DeleteUndo, LastTaglineWithOriginsGoesToTheTaglineAbove) {
  Collect(3, 2);
  Press(scan::Down);
  Press(scan::Down);
  Del();
  Check([this] {
    EXPECT_EQ(Current(), "Tag 02");
    EXPECT_EQ(run->view.barRow, 2);
    EXPECT_EQ(Window(), (Rows{"Tag 01", "Tag 02", "--", "Origin 01", "Origin 02"}));
  });
  Browse(*run);
}

// No tagline is left above, so the bar goes down past the separator, which takes row 1.
TEST_F(DeleteUndo, LastTaglineGoneLeavesTheBarOnTheFirstOrigin) {
  Collect(1, 2);
  Del();
  Check([this] {
    EXPECT_EQ(Current(), "Origin 01");
    EXPECT_EQ(run->view.barRow, 2);
    EXPECT_EQ(Window(), (Rows{"--", "Origin 01", "Origin 02"}));
  });
  Browse(*run);
}

TEST_F(DeleteUndo, LastTaglineWithoutOriginsGoesToTheTaglineAbove) {
  Collect(3, 0);
  Press(scan::End);
  Del();
  Check([this] {
    EXPECT_EQ(Current(), "Tag 02");
    EXPECT_EQ(run->view.barRow, 2);
    EXPECT_EQ(Window(), (Rows{"Tag 01", "Tag 02", "--"}));
  });
  Browse(*run);
}

TEST_F(DeleteUndo, LastLineAloneOnTheFirstRow) {
  Collect(3, 3);
  Press(scan::End);
  Del();
  Undo();  // Origin 03 alone on the first row
  Check([this] {
    EXPECT_EQ(Window(), Rows{"Origin 03"});
    EXPECT_EQ(Gauge(), "100");
  });
  // Nothing follows Origin 03 and no row is above it, so the window has to start anew from the
  // line before it in the list.
  Del();
  Check([this] {
    EXPECT_EQ(Window(), Rows{"Origin 02"});
    EXPECT_EQ(run->view.barRow, 1);
  });
  Press(scan::Up);
  Check([this] { EXPECT_EQ(Window(), (Rows{"Origin 01", "Origin 02"})); });
  Browse(*run);
}

TEST_F(DeleteUndo, LastLineAloneAfterTheSeparatorShowsTheLastTagline) {
  Collect(2, 1);
  Press(scan::End);
  Del();
  Undo();
  Check([this] { EXPECT_EQ(Window(), Rows{"Origin 01"}); });
  // The line before Origin 01 is the separator, so the bar goes one further, to Tag 02, and the
  // window starts there with the separator below.
  Del();
  Check([this] {
    EXPECT_EQ(Window(), (Rows{"Tag 02", "--"}));
    EXPECT_EQ(run->view.barRow, 1);
    EXPECT_EQ(Current(), "Tag 02");
  });
  Browse(*run);
}

TEST_F(DeleteUndo, FirstRowInTheMiddleOfALongList) {
  Collect(40, 0);
  Press(scan::PgDn);
  Press(scan::PgDn);
  Press(scan::PgUp);
  Check([this] { EXPECT_EQ(Current(), "Tag 19"); });
  Del();
  Check([this] {
    EXPECT_EQ(Current(), "Tag 20");
    // topNode has to move on with the bar, as the node it held is gone from the list. Row 18 then
    // shows Tag 37, 17 lines below Tag 20.
    EXPECT_EQ(run->view.topNode, run->view.currentNode);
    EXPECT_EQ(WindowRow(18), "Tag 37");
  });
  Press(scan::Up);
  Check([this] {
    EXPECT_EQ(Current(), "Tag 18");
    EXPECT_EQ(WindowRow(2), "Tag 20");
  });
  Browse(*run);
}

TEST_F(DeleteUndo, DeleteInTheMiddleOfAWindowAtTheEnd) {
  Collect(5, 25);
  Press(scan::End);
  for (int i = 0; i < 5; ++i) Press(scan::Up);
  Del();
  // End shows Origin 08 to 25 on 18 rows, and five Ups put the bar on row 13, Origin 20. After the
  // deletion Origin 21 to 25 take rows 13 to 17; the window is not pulled down to fill row 18, so
  // 17 rows are shown.
  Check([this] {
    EXPECT_EQ(Current(), "Origin 21");
    EXPECT_EQ(run->view.barRow, 13);
    EXPECT_EQ(run->view.rowsShown, 17);
    EXPECT_EQ(WindowRow(17), "Origin 25");
  });
  Undo();
  Check([this] {
    EXPECT_EQ(Window(), (Rows{"Origin 20", "Origin 21", "Origin 22", "Origin 23", "Origin 24", "Origin 25"}));
  });
  Press(scan::Home);
  Check([this] { EXPECT_EQ(Current(), "Tag 01"); });
  Browse(*run);
}

TEST_F(DeleteUndo, UndoAfterDeleteRestoresTheOldPlaceOnTheFirstRow) {
  Collect(30, 0);
  for (int i = 0; i < 4; ++i) Press(scan::Down);
  Del();
  Check([this] { EXPECT_EQ(Current(), "Tag 06"); EXPECT_EQ(Count(), 30); });
  Undo();
  // Tag 05 was on row 5 when it was deleted but comes back on row 1. The 18 rows then end at
  // position 5 + 17 = 22, counted from 1.
  Check([this] {
    EXPECT_EQ(Count(), 31);
    EXPECT_EQ(Current(), "Tag 05");
    EXPECT_EQ(run->view.barRow, 1);
    EXPECT_EQ(WindowRow(18), "Tag 22");
    EXPECT_EQ(run->view.bottomIndex, 22);
  });
  Press(scan::Up);
  Check([this] { EXPECT_EQ(Current(), "Tag 04"); });
  Browse(*run);
  Rows all;
  for (int i = 1; i <= 30; ++i) all.push_back(Numbered("Tag", i));
  all.push_back("--");
  EXPECT_EQ(ListTexts(run->lines.lineList), all);
}

// Five lines remain when Origin 02 goes back to position 6, so there is no node to insert it in
// front of.
TEST_F(DeleteUndo, UndoOfTheListsLastLineAppendsIt) {
  Collect(3, 2);
  Press(scan::End);
  Del();
  Undo();
  Check([this] {
    EXPECT_EQ(Current(), "Origin 02");
    EXPECT_EQ(ListTexts(run->lines.lineList), (Rows{"Tag 01", "Tag 02", "Tag 03", "--", "Origin 01", "Origin 02"}));
  });
  Browse(*run);
}

// Ctrl-Z finds the old place in a long list wherever the window has gone since.
TEST_F(DeleteUndo, UndoFindsThePlaceFromAnyWindow) {
  struct Case {
    const char* name;
    std::vector<uint8_t> before;  // keys to the line deleted
    std::vector<uint8_t> after;   // keys between Del and Ctrl-Z
  };
  const Case cases[] = {
      {"near the head, window at the end", {scan::Down, scan::Down}, {scan::End}},
      {"near the end, window at the head", {scan::End, scan::Up, scan::Up}, {scan::Home}},
      {"mid list, window close by", {scan::PgDn, scan::PgDn, scan::PgDn, scan::PgDn, scan::PgDn}, {scan::PgDn, scan::Down}},
      {"mid list, window above", {scan::PgDn, scan::PgDn, scan::PgDn, scan::PgDn, scan::PgDn}, {scan::PgUp, scan::PgUp, scan::PgUp}},
      {"in the origins", {scan::End, scan::PgUp, scan::Down}, {scan::PgUp, scan::PgUp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run = std::make_unique<kestro::Run>(machine);
    machine.SetTextMode();
    Collect(200, 60);
    const Rows original = ListTexts(run->lines.lineList);
    std::string deleted;
    for (uint8_t k : c.before) Press(k);
    // Read by a queued step, since the bar reaches the line while Browse works through the keys.
    // The steps hold deleted and original by reference, so Browse has to run within the same pass
    // of the loop.
    Check([&] { deleted = Current(); });
    Del();
    for (uint8_t k : c.after) Press(k);
    Undo();
    Check([&] {
      EXPECT_EQ(Current(), deleted);
      EXPECT_EQ(run->view.barRow, 1);
      EXPECT_EQ(ListTexts(run->lines.lineList), original);
    });
    machine.Key(27);
    Browse(*run);
    EXPECT_TRUE(machine.ScriptDone());
  }
}

// The stack keeps 100 entries, so the 101st deletion pushes out Tag 01. The undos then bring back
// Tag 101 down to Tag 02, and the count ends at 151 - 101 + 100 = 150.
TEST_F(DeleteUndo, HundredAndOneDeletionsThenHundredAndOneUndos) {
  Collect(150, 0);
  for (int i = 0; i < 101; ++i) Del();
  Check([this] {
    EXPECT_EQ(Current(), "Tag 102");
    EXPECT_EQ(run->undo.undoCount(), 100);
  });
  for (int i = 0; i < 100; ++i) {
    Undo();
    Check([this, i] { EXPECT_EQ(Current(), Numbered("Tag", 101 - i)); });
  }
  Check([this] {
    EXPECT_EQ(Count(), 150);
    EXPECT_EQ(WindowRow(1), "Tag 02");
    EXPECT_EQ(run->undo.undoCount(), 0);
  });
  // The check comes after the alert's first tick, when the browser waits for a key again.
  machine.Key(CtrlZ).Ticks(1).Then([this] {
    EXPECT_EQ(machine.bells.size(), 1u);
    EXPECT_EQ(machine.Text(24, 23, 39), " \xFE        Nothing to Undo !!!        \xFE ");
    EXPECT_EQ(machine.Attrs(24, 23, 39), std::vector<uint8_t>(39, 0x1C));
    EXPECT_EQ(run->tick.alertLength, 35);
    EXPECT_EQ(Count(), 150);
    EXPECT_EQ(Current(), "Tag 02");
    ExpectConsistent();
  });
  // The alert runs on the timer tick, as in a real run, and beeps with sounds on.
  run->settings.sound = true;
  BuildMarquee(run->tick);
  InstallTickHandler(*run);
  Browse(*run);
  RestoreTickHandler(*run);
  EXPECT_TRUE(machine.ScriptDone());
}

// No tagline is left to compare with, so the separator has to bound the search; running past it
// would sort the line in among the origins.
TEST_F(DeleteUndo, SortedUndoOfTheOnlyTaglinePutsItInFrontOfTheSeparator) {
  run->settings.sortTag = true;
  Collect(1, 2);
  Del();
  Undo();
  Check([this] {
    EXPECT_EQ(Window(), (Rows{"Tag 01", "--", "Origin 01", "Origin 02"}));
    EXPECT_EQ(run->view.barRow, 1);
  });
  Browse(*run);
}

TEST_F(DeleteUndo, SortedUndoOfAnEditMovesTheLineBack) {
  run->settings.sortTag = true;
  Collect({"delta", "bravo", "alpha", "charlie"}, {"Board"});
  // What an edit of "bravo" into "zulu" leaves: the line at its new sorted place and an
  // entry with the old text and the new position.
  Check([this] {
    // Sorting made the list alpha, bravo, charlie, delta, so bravo is second. With it gone zulu
    // sorts to position 4, and the undo entry has to name that position for the undo to find the
    // line.
    LineNode* bravo = run->lines.lineList.head()->next;
    ASSERT_EQ(bravo->text(), "bravo");
    UnlinkLine(run->lines.lineList, bravo);
    int32_t position = 0;
    InsertSorted(run->lines.lineList, "zulu", LineKind::Tagline, position);
    EXPECT_EQ(position, 4);
    PushUndo(run->undo, "bravo", LineKind::Tagline, position, UndoOp::UndoEdit);
    RedrawFrom(*run, run->lines.lineList.head());
  });
  Undo();
  Check([this] {
    EXPECT_EQ(ListTexts(run->lines.lineList), (Rows{"alpha", "bravo", "charlie", "delta", "--", "Board"}));
    EXPECT_EQ(Window(), (Rows{"bravo", "charlie", "delta", "--", "Board"}));
    EXPECT_EQ(Count(), 6);
  });
  Browse(*run);
}

// With sorting off, the position names the line whose text is put back, and its neighbours don't
// move.
TEST_F(DeleteUndo, UnsortedUndoOfAnEditKeepsThePlace) {
  Collect({"delta", "bravo"}, {});
  Check([this] {
    run->lines.lineList.SetText(run->lines.lineList.head(), "echo");
    PushUndo(run->undo, "delta", LineKind::Tagline, 1, UndoOp::UndoEdit);
  });
  Undo();
  Check([this] { EXPECT_EQ(ListTexts(run->lines.lineList), (Rows{"delta", "bravo", "--"})); });
  Browse(*run);
}

// Lines are sorted within their own group: an origin "a" goes behind the separator though it sorts
// before the tagline "b". Positions run from 1 over the whole list with the separator counted, so
// origin "y" behind b, d, -- and x is at 5.
TEST(InsertSorted, PlacesAndPositions) {
  struct Case {
    Rows tags, origins;
    std::string text;
    LineKind kind;
    Rows expected;
  };
  const Case cases[] = {
      {{"b", "d"}, {"x"}, "a", LineKind::Tagline, {"a", "b", "d", "--", "x"}},
      {{"b", "d"}, {"x"}, "c", LineKind::Tagline, {"b", "c", "d", "--", "x"}},
      {{"b", "d"}, {"x"}, "d", LineKind::Tagline, {"b", "d", "d", "--", "x"}},
      {{"b", "d"}, {"x"}, "e", LineKind::Tagline, {"b", "d", "e", "--", "x"}},
      {{"b", "d"}, {"x"}, "B", LineKind::Tagline, {"B", "b", "d", "--", "x"}},
      {{"b", "d"}, {"x"}, "a", LineKind::Origin, {"b", "d", "--", "a", "x"}},
      {{"b", "d"}, {"x"}, "y", LineKind::Origin, {"b", "d", "--", "x", "y"}},
      {{"b", "d"}, {"x"}, "xx", LineKind::Origin, {"b", "d", "--", "x", "xx"}},
      {{}, {"x"}, "z", LineKind::Tagline, {"z", "--", "x"}},
      {{"b"}, {}, "a", LineKind::Origin, {"b", "--", "a"}},
      {{}, {}, "a", LineKind::Origin, {"--", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LineList list;
    for (const auto& t : c.tags) list.Append(t, LineKind::Tagline);
    list.Append("", LineKind::Separator);
    for (const auto& o : c.origins) list.Append(o, LineKind::Origin);
    int32_t position = 0;
    LineNode* n = InsertSorted(list, c.text, c.kind, position);
    EXPECT_EQ(n->kind, c.kind);
    EXPECT_EQ(position, LinePosition(n));
    EXPECT_EQ(ListTexts(list), c.expected);
  }
}

}  // namespace
}  // namespace kestro::test
