// The editor and the options dialog inside the running browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browser.h"
#include "support/key_script.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

using test::ScriptKeys;

// Both messages are 39 cells long with their padding, the width that Alert() reads, so a
// comparison also catches leftovers of an earlier message.
constexpr const char* NothingToUndo = " \xFE        Nothing to Undo !!!        \xFE ";
constexpr const char* UndoEliminated = " \xFE      Stack \"Undo\" Eliminated      \xFE ";

// Runs keys through Browse, so that the dialog and the editor act on a live view. Keys and checks
// are queued in order, and BrowseToTheEnd adds the closing Esc and starts the browser.
class BrowseOptionsTest : public test::RunTest {
 protected:
  void SetUp() override {
    machine.SetTextMode();
    run->output.outputFiles.push_back(NewOutputFileEntry("tags.txt"));
    run->output.SelectIndex(0);
  }

  // Both calls receive the current settings, so a test that depends on a setting such as sortTag
  // sets it before calling this.
  void Lines(const std::vector<std::string>& tags, const std::vector<std::string>& origins) {
    for (const std::string& t : tags) AddLine(run->lines, run->settings, t, LineKind::Tagline);
    for (const std::string& o : origins) AddLine(run->lines, run->settings, o, LineKind::Origin);
    BuildList(run->lines, run->settings);
  }

  // Esc ends the browser; every scripted key and check must have been reached.
  void BrowseToTheEnd() {
    ScriptKeys(machine, "{ESC}");
    Browse(*run);
    EXPECT_TRUE(machine.ScriptDone());
  }

  void At(std::function<void()> check) { machine.Then(std::move(check)); }

  // Follows the next links of the list itself, so it also shows lines outside the window and tells
  // the list's order apart from what is drawn.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (LineNode* n = run->lines.lineList.head(); n; n = n->next)
      out.push_back(n->kind == LineKind::Separator ? "--" : std::string(n->text()));
    return out;
  }

  // Row 1 of the window is screen row 4. The result is padded to 20 characters, hence the substr
  // calls in the tests.
  std::string WindowRow(int row) const { return machine.Text(row + 3, 2, 20); }
  std::string Alert() const { return machine.Text(24, 23, 39); }
};

TEST_F(BrowseOptionsTest, OnlyTagWithoutTaglinesEndsTheBrowser) {
  Lines({}, {"o1", "o2"});
  // F2 opens the dialog on its file pane, Tab goes to check box 1, and two Downs go by way of box
  // 3 to box 5, Only TAG. Dropping the origins leaves the separator alone, so no line can hold the
  // bar.
  ScriptKeys(machine, "{F2}{TAB}{DN}{DN}{ENTER}{ESC}");
  ScriptKeys(machine, "{DN}");  // never read: the browser ends when the dialog closes
  Browse(*run);
  EXPECT_FALSE(machine.ScriptDone());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"--"}));
  EXPECT_EQ(run->lines.lineList.count(), 1);
}

TEST_F(BrowseOptionsTest, BothOnlyFlagsEndTheBrowser) {
  Lines({"t1", "t2"}, {"o1"});
  // After box 5, one more Down reaches box 7, Only ORIGIN, which removes the taglines as well.
  ScriptKeys(machine, "{F2}{TAB}{DN}{DN}{ENTER}{DN}{ENTER}{ESC}");
  ScriptKeys(machine, "{DN}");
  Browse(*run);
  EXPECT_FALSE(machine.ScriptDone());
  EXPECT_EQ(run->lines.lineList.count(), 1);
}

TEST_F(BrowseOptionsTest, AfterDedupeTheGaugeReachesTheEndAndTheBarStopsThere) {
  std::vector<std::string> tags;
  for (int i = 0; i < 60; ++i) tags.push_back("line " + std::to_string(i % 30));
  Lines(tags, {"orig"});
  // Box 3 is Dedupe MEM. 60 taglines with 30 different texts shrink to 30, and with the separator
  // and the origin the list has 32 nodes.
  ScriptKeys(machine, "{F2}{TAB}{DN}{ENTER}{ESC}");
  At([&] { EXPECT_EQ(machine.Text(24, 64, 3), "  0"); });
  ScriptKeys(machine, "{E}");
  At([&] {
    EXPECT_EQ(machine.Text(24, 64, 3), "100");
    EXPECT_EQ(run->view.barRow, 18);
    EXPECT_EQ(run->view.currentNode->text(), "orig");
    EXPECT_EQ(run->view.bottomIndex, 32);
  });
  // The bar is on the last node, so neither key may move it or change the gauge.
  ScriptKeys(machine, "{DN}{PD}");
  At([&] {
    EXPECT_EQ(run->view.barRow, 18);
    EXPECT_EQ(run->view.currentNode->text(), "orig");
    EXPECT_EQ(machine.Text(24, 64, 3), "100");
    EXPECT_EQ(WindowRow(18).substr(0, 4), "orig");
    // The window holds nodes 15 to 32, so row 16 is node 30, the last tagline, and row 17 the
    // separator.
    EXPECT_EQ(WindowRow(16).substr(0, 7), "line 29");
  });
  BrowseToTheEnd();
  EXPECT_EQ(run->lines.lineList.count(), 32);
}

TEST_F(BrowseOptionsTest, EditedSortedLineMovesAndCtrlZTakesItBack) {
  // Set before the lines are added, so that the list is built under sorting and the edited line
  // has to find a new place.
  run->settings.sortTag = true;
  std::vector<std::string> tags;
  for (char c = 'a'; c <= 't'; ++c) tags.push_back(std::string(1, c) + " tag");
  Lines(tags, {"origin"});
  // The bar on "c tag", edited into "s tag2": it sorts after "s tag".
  ScriptKeys(machine, "{DN}{DN}{I}{H}{D}s{E}2{ENTER}");
  At([&] {
    // The window is rebuilt with the moved line on its first row, and the bar follows the line
    // instead of staying at the old position.
    EXPECT_EQ(WindowRow(1).substr(0, 6), "s tag2");
    EXPECT_EQ(WindowRow(2).substr(0, 5), "t tag");
    EXPECT_EQ(run->view.barRow, 1);
    EXPECT_EQ(machine.Attrs(4, 1, 78), std::vector<uint8_t>(78, 0x1F));
    EXPECT_EQ(machine.CursorShape(), 0);
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(texts[1], "b tag");
    EXPECT_EQ(texts[2], "d tag");
    // Taking "c tag" out moves the later lines up by one: "s tag" goes from index 18 to 17, and
    // the edited line comes right behind it.
    EXPECT_EQ(texts[18], "s tag2");
  });
  ScriptKeys(machine, "{^Z}");
  At([&] {
    EXPECT_EQ(WindowRow(1).substr(0, 5), "c tag");
    EXPECT_EQ(WindowRow(2).substr(0, 5), "d tag");
    EXPECT_EQ(run->view.currentNode->text(), "c tag");
    EXPECT_EQ(Texts()[2], "c tag");
    EXPECT_EQ(Texts()[18], "s tag");
  });
  ScriptKeys(machine, "{^Z}");  // the edit was the only entry
  At([&] { EXPECT_EQ(Alert(), NothingToUndo); });
  BrowseToTheEnd();
}

TEST_F(BrowseOptionsTest, TrimmedBlanksComeBackWithCtrlZ) {
  Lines({"one  ", "two"}, {});
  // Confirming without typing still trims the trailing blanks, and that counts as a change with
  // its own undo entry.
  ScriptKeys(machine, "{I}{ENTER}");
  At([&] { EXPECT_EQ(Texts()[0], "one"); });
  ScriptKeys(machine, "{^Z}");
  At([&] { EXPECT_EQ(Texts()[0], "one  "); });
  // Changes thrown away with Esc leave nothing to undo.
  ScriptKeys(machine, "{I}xyz{ESC}{^Z}");
  At([&] {
    EXPECT_EQ(Texts()[0], "one  ");
    EXPECT_EQ(Alert(), NothingToUndo);
  });
  BrowseToTheEnd();
}

TEST_F(BrowseOptionsTest, RebuildingTheListEmptiesTheUndoStack) {
  Lines({"b", "a", "c"}, {"o"});
  // Delete removes "b" and leaves an undo entry; then Tab and Right lead to box 2, Sort TAGs, and
  // sorting empties the stack. The later Ctrl-Z cannot bring "b" back.
  ScriptKeys(machine, "{D}{F2}{TAB}{R}{ENTER}");
  At([&] { EXPECT_EQ(Alert(), UndoEliminated); });
  ScriptKeys(machine, "{ESC}{^Z}");
  At([&] {
    EXPECT_EQ(Alert(), NothingToUndo);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "c", "--", "o"}));
  });
  BrowseToTheEnd();
}

TEST_F(BrowseOptionsTest, DialogOverTheBrowserRestoresItsScreen) {
  Lines({"one", "two"}, {"orig"});
  ScreenBuffer before{};
  At([&] { before = machine.Video(); });
  ScriptKeys(machine, "{F2}");
  At([&] { EXPECT_NE(machine.Video(), before); });
  ScriptKeys(machine, "{TAB}{ENTER}{ESC}");  // a toggle, then Esc: the toggle stays
  At([&] {
    // Only rows 2 to 22 are compared, and the saved screen is a flat array of 80 cells per row.
    for (int r = 2; r <= 22; ++r)
      for (int c = 0; c < 80; ++c) EXPECT_EQ(machine.At(r, c), before[static_cast<size_t>(r * 80 + c)]) << r << "," << c;
    EXPECT_TRUE(run->settings.dedupeDisk);
  });
  BrowseToTheEnd();
}

}  // namespace
}  // namespace kestro::test
