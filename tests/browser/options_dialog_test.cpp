/*
 * Runs the options dialog on its own, without the browser's key loop, and checks its drawing, its
 * focus moves, the file pane and the list actions behind the check boxes. A test fills the output
 * files and the lines, queues keys and checks, and calls Open, which adds the last keys and runs
 * the dialog until it closes. Checks queued in between look at the open box; expectations after
 * Open look at the settings, the list, the view and the undo stack left behind. The run and the
 * machine are shared, so a second Open goes on from what the first one changed.
 */
#include "browser/options_dialog.h"
#include "lines/rebuilds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/delete_undo.h"
#include "lines/undo_stack.h"
#include "platform/cp437.h"
#include "screen/primitives.h"
#include "support/key_script.h"
#include "support/run_fixture.h"
#include "support/set_texts.h"

namespace kestro::test {
namespace {

using test::ScriptKeys;

// Attribute maps as letters, so that a row of the box reads like the box.
char AttrLetter(uint8_t a) {
  // Upper-case G, R and H are cells under the highlight; g and r are the same marks without it. An
  // attribute not listed becomes '?', which none of the expected maps contain, so a wrong colour
  // fails the comparison.
  switch (a) {
    case 0x1F: return 'B';
    case 0x1A: return 'g';
    case 0x1C: return 'r';
    case 0x71: return 'H';
    case 0x7A: return 'G';
    case 0x7C: return 'R';
    case 0x9F: return 'x';
    case 0x07: return '.';
    default: return '?';
  }
}

// "B3H14" is BBBHHHHHHHHHHHHHH: letters with their run lengths.
std::string Runs(std::string_view runs) {
  std::string out;
  for (size_t i = 0; i < runs.size();) {
    const char letter = runs[i++];
    // A letter without digits adds nothing, so a single cell must be written with its 1, as in
    // "H1". The counts of a full box row add up to 46.
    size_t count = 0;
    while (i < runs.size() && runs[i] >= '0' && runs[i] <= '9') count = count * 10 + static_cast<size_t>(runs[i++] - '0');
    out.append(count, letter);
  }
  return out;
}

// 42 is the box's inner width: 46 cells less a blank and a border on each side. The character
// takes several bytes in UTF-8, so it is appended as a string, not with a repeat count.
std::string Dashes() {
  std::string s;
  for (int i = 0; i < 42; ++i) s += "─";
  return s;
}

// Keeps one finished setup per test: text mode, one output file and, once Lines is called, a list
// already drawn. The box is read at rows 7 to 16, columns 18 to 63.
class OptionsDialogTest : public test::RunTest {
 protected:
  void SetUp() override {
    machine.SetTextMode();
    Files({"TAGS.TXT"});
  }

  // The directory prefix shows the difference between the stored name, which keeps it, and the
  // pane, which shows the bare file name.
  void Files(std::vector<std::string> names) {
    run->output.outputFiles.clear();
    for (const std::string& n : names) run->output.outputFiles.push_back(NewOutputFileEntry("DIR\\" + n));
    run->output.SelectIndex(0);
  }

  void NumberedFiles(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back("F" + std::to_string(i) + ".TXT");
    Files(names);
  }

  // Builds the list and draws it, because the dialog opens over an existing window and the view
  // must point into this list before any action changes it.
  void Lines(std::vector<std::string> tags, std::vector<std::string> origins) {
    for (const std::string& t : tags) AddLine(run->lines, run->settings, t, LineKind::Tagline);
    for (const std::string& o : origins) AddLine(run->lines, run->settings, o, LineKind::Origin);
    BuildList(run->lines, run->settings);
    ShowList();
  }

  // The window as the browser shows it when it starts.
  void ShowList() {
    LineNode* head = run->lines.lineList.head();
    ShowWindow(*run, head, 1, 1);
  }

  // The keys go behind whatever the test has queued already. They must end by closing the dialog,
  // and the script check fails if it closed with keys still unread.
  void Open(std::string_view keys) {
    ScriptKeys(machine, keys);
    OptionsDialog(*run);
    EXPECT_TRUE(machine.ScriptDone());
  }

  // Runs `check` at this point of the script, while the dialog waits for the next key.
  void At(std::function<void()> check) { machine.Then(std::move(check)); }

  // The screen holds CP437 bytes; converting them lets the expected rows be written with real box
  // characters.
  std::string BoxText(int row) const { return Cp437ToUtf8(machine.Text(row, 18, 46)); }
  std::string BoxAttrs(int row) const {
    std::string s;
    for (uint8_t a : machine.Attrs(row, 18, 46)) s += AttrLetter(a);
    return s;
  }
  // Each pane field is 12 cells wide, enough for an 8.3 name; its highlight covers one more cell
  // on each side.
  std::string Field(int row, bool left) const { return machine.Text(row, left ? 25 : 45, 12); }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (LineNode* n = run->lines.lineList.head(); n; n = n->next)
      out.push_back(n->kind == LineKind::Separator ? "--" : std::string(n->text()));
    return out;
  }

  // The number of the highlighted check box, 0 when none is.
  int FocusedBox() const {
    int found = 0;
    for (int n = 1; n <= 8; ++n) {
      // Two boxes share a row, odd numbers on the left. Box 6 gives 8 + 5 / 2 = row 10 and, being
      // even, column 41.
      const int row = 8 + (n - 1) / 2;
      const auto attrs = machine.Attrs(row, n % 2 ? 21 : 41, 20);
      // A second highlighted box turns the result into -1, so a highlight that was not taken away
      // cannot pass for a correct one.
      if (attrs[0] == 0x71) found = found ? -1 : n;
    }
    return found;
  }

  // One entry is enough to tell an action that empties the stack from one that leaves it alone.
  void PushSomeUndo() { PushUndo(run->undo, "old", LineKind::Tagline, 1, UndoOp::UndoDelete); }
};

TEST_F(OptionsDialogTest, OpensWithTheBoxMarksAndPaneAndEscChangesNothing) {
  Lines({"one", "two"}, {"orig"});
  // Set after the list was built, so the lines stay unsorted and the dialog merely has to show the
  // flag.
  run->settings.sortTag = true;
  run->settings.sound = true;
  const ScreenBuffer before = machine.Video();
  const Settings settingsBefore = run->settings;
  At([&] {
    const std::vector<std::string> text = {
        " ┌" + Dashes() + "┐ ",
        " │  [ ] Dedupe DISK     [■] Sort TAGs       │ ",
        " │  [ ] Dedupe MEM      [ ] Sort ORIGINs    │ ",
        " │  [ ] Only TAG        [■] Sounds          │ ",
        " │  [ ] Only ORIGIN     [ ] Delete Source   │ ",
        " ├" + Dashes() + "┤ ",
        " │" + std::string(9, ' ') + "TAGS.TXT" + std::string(25, ' ') + "│ ",
        " │                                          │ ",
        " │                                          │ ",
        " └─ Tab Pane ─ Enter Pick ─ Esc Close ──────┘ ",
    };
    // Marks of switched-on options are g and those of switched-off ones r. The pane has the focus,
    // so the 14 highlighted cells are on row 13 and no check box has any.
    const std::vector<std::string> attrs = {
        Runs("B46"),
        Runs("B4r3B17g3B19"),
        Runs("B4r3B17r3B19"),
        Runs("B4r3B17g3B19"),
        Runs("B4r3B17r3B19"),
        Runs("B46"),
        Runs("B6H14B23x1B2"),
        Runs("B46"),
        Runs("B43x1B2"),
        Runs("B4g3B8g5B8g3B15"),
    };
    for (int k = 0; k < 10; ++k) {
      EXPECT_EQ(BoxText(7 + k), text[static_cast<size_t>(k)]) << "row " << 7 + k;
      EXPECT_EQ(BoxAttrs(7 + k), attrs[static_cast<size_t>(k)]) << "row " << 7 + k;
    }
    // Nothing outside the box changed.
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c)
        if (r < 7 || r > 16 || c < 18 || c > 63) {
          EXPECT_EQ(machine.At(r, c), before[static_cast<size_t>(r * 80 + c)]);
        }
  });
  Open("{ESC}");
  // Closing must put back each cell the box covered.
  EXPECT_EQ(machine.Video(), before);
  EXPECT_EQ(run->settings.sortTag, settingsBefore.sortTag);
  EXPECT_EQ(run->settings.sound, settingsBefore.sound);
  EXPECT_FALSE(run->settings.dedupeDisk || run->settings.dedupeMem || run->settings.sortOrigin ||
               run->settings.onlyTag || run->settings.onlyOrigin || run->settings.deleteSource);
  EXPECT_EQ(run->output.selected, 0u);
}

TEST_F(OptionsDialogTest, CheckBoxFocusMovesInReadingOrder) {
  Lines({"one"}, {});
  std::vector<int> seen;
  // Queues a check that records the focus; the vector stays empty until Open runs the script.
  const auto note = [&] { At([&] { seen.push_back(FocusedBox()); }); };
  note();  // the pane has the focus first
  for (const char* key : {"{TAB}", "{R}", "{R}", "{DN}", "{DN}", "{DN}", "{DN}", "{L}", "{L}", "{U}", "{U}",
                          "{U}", "{U}", "{R}", "{L}", "{TAB}", "{TAB}"}) {
    ScriptKeys(machine, key);
    note();
  }
  Open("{ESC}");
  // One entry for the start and one for each of the 17 keys. Left and Right stay within a row, Up
  // and Down go by two, and repeated numbers such as 2, 2 or 8, 8 are keys pressed at an edge. Tab
  // to the pane gives 0.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 2, 4, 6, 8, 8, 7, 7, 5, 3, 1, 1, 2, 1, 0, 1}));
}

TEST_F(OptionsDialogTest, FocusedCheckBoxColoursAndMarks) {
  Lines({"one"}, {});
  run->settings.sortTag = true;
  ScriptKeys(machine, "{TAB}");
  At([&] {
    // Box 1, off, highlighted: 20 columns of 71h, bracket and mark cells 7Ch.
    EXPECT_EQ(BoxAttrs(8), Runs("B3H1R3H16B1g3B19"));
    EXPECT_EQ(BoxAttrs(13), Runs("B43x1B2"));  // the cell lost its highlight
  });
  ScriptKeys(machine, "{R}");
  // Box 2 starts 23 cells into the row, and its mark is G because the option is on. Box 1 has gone
  // back to its plain colours.
  At([&] { EXPECT_EQ(BoxAttrs(8), Runs("B4r3B16H1G3H16B3")); });
  ScriptKeys(machine, "{SP}");  // Sort TAGs off: only the flag
  At([&] {
    EXPECT_EQ(BoxAttrs(8), Runs("B4r3B16H1R3H16B3"));
    EXPECT_EQ(BoxText(8), " │  [ ] Dedupe DISK     [ ] Sort TAGs       │ ");
  });
  ScriptKeys(machine, "{L}");
  At([&] { EXPECT_EQ(BoxAttrs(8), Runs("B3H1R3H16B1r3B19")); });
  ScriptKeys(machine, "{ENTER}");
  At([&] {
    EXPECT_EQ(BoxAttrs(8), Runs("B3H1G3H16B1r3B19"));
    EXPECT_EQ(BoxText(8), " │  [■] Dedupe DISK     [ ] Sort TAGs       │ ");
  });
  ScriptKeys(machine, "{TAB}");
  // Back in the pane, the box keeps its new green mark but not the highlight, and the file cell is
  // highlighted again.
  At([&] {
    EXPECT_EQ(BoxAttrs(8), Runs("B4g3B17r3B19"));
    EXPECT_EQ(BoxAttrs(13), Runs("B6H14B23x1B2"));
  });
  Open("{ESC}");
  EXPECT_TRUE(run->settings.dedupeDisk);
  EXPECT_FALSE(run->settings.sortTag);
}

TEST_F(OptionsDialogTest, TogglesStayAfterEsc) {
  Lines({"one"}, {});
  PushSomeUndo();
  Open("{TAB}{ENTER}{R}{DN}{DN}{SP}{DN}{ENTER}{ESC}");  // Dedupe DISK, Sounds, Delete Source
  EXPECT_TRUE(run->settings.dedupeDisk);
  EXPECT_TRUE(run->settings.sound);
  EXPECT_TRUE(run->settings.deleteSource);
  EXPECT_EQ(run->undo.undoCount(), 1);  // plain toggles leave the undo stack alone
  // The dialog opens on the pane again, so Tab is needed once more; the same box now switches the
  // option off.
  Open("{TAB}{ENTER}{ESC}");
  EXPECT_FALSE(run->settings.dedupeDisk);
}

TEST_F(OptionsDialogTest, OneOutputFileShowsOnlyCellOne) {
  Lines({"one"}, {});
  At([&] {
    EXPECT_EQ(Field(13, true), "    TAGS.TXT");
    for (int row = 13; row <= 15; ++row) {
      EXPECT_EQ(Field(row, false), std::string(12, ' '));
      if (row > 13) {
        EXPECT_EQ(Field(row, true), std::string(12, ' '));
      }
    }
    // Column 61 holds the scroll marks, the upper one on row 13 and the lower one on row 15. With
    // one file both are blank.
    EXPECT_EQ(machine.At(13, 61), (Cell{' ', 0x9F}));
    EXPECT_EQ(machine.At(15, 61), (Cell{' ', 0x9F}));
  });
  // With a single entry there is nowhere to go, so the highlight must stay in cell 1 after all
  // four keys.
  ScriptKeys(machine, "{R}{DN}{U}{L}");
  At([&] { EXPECT_EQ(BoxAttrs(13), Runs("B6H14B23x1B2")); });
  // Enter in the pane picks the entry and also closes the dialog, so no Esc follows.
  Open("{ENTER}");
  EXPECT_EQ(run->output.selected, 0u);
  EXPECT_EQ(run->output.outputFileName(), "DIR\\TAGS.TXT");
}

TEST_F(OptionsDialogTest, NineFilesScrollByRows) {
  Lines({"one"}, {});
  NumberedFiles(9);
  run->output.SelectIndex(7);
  const auto pane = [&] {
    std::vector<std::string> out;
    for (int row = 13; row <= 15; ++row) out.push_back(Field(row, true) + "|" + Field(row, false));
    return out;
  };
  const std::string blank(12, ' ');
  At([&] {
    // The pane shows three rows of two. F8, at index 7, opens in the bottom row, so entries 3 to 8
    // are visible with more both above and below.
    EXPECT_EQ(pane(), (std::vector<std::string>{"      F3.TXT|      F4.TXT", "      F5.TXT|      F6.TXT",
                                                "      F7.TXT|      F8.TXT"}));
    EXPECT_EQ(BoxAttrs(15), Runs("B26H14B3g1B2"));  // cell 6
    EXPECT_EQ(machine.At(13, 61), (Cell{0x18, 0x1A}));
    EXPECT_EQ(machine.At(15, 61), (Cell{0x19, 0x1A}));
  });
  // There is no entry 10 under F8, but a further row exists: the pane scrolls one row and the
  // highlight goes to entry 9 in cell 5.
  ScriptKeys(machine, "{DN}");
  At([&] {
    EXPECT_EQ(pane(), (std::vector<std::string>{"      F5.TXT|      F6.TXT", "      F7.TXT|      F8.TXT",
                                                "      F9.TXT|" + blank}));
    EXPECT_EQ(BoxAttrs(15), Runs("B6H14B23x1B2"));  // cell 5, no more below
    EXPECT_EQ(BoxAttrs(13), Runs("B43g1B2"));
  });
  ScriptKeys(machine, "{DN}{R}");  // nothing further down, nothing to the right of entry 9
  ScriptKeys(machine, "{U}{U}");   // up inside the pane: entry 5 in cell 1
  At([&] { EXPECT_EQ(BoxAttrs(13), Runs("B6H14B23g1B2")); });
  ScriptKeys(machine, "{U}");  // scrolls back one row: entries 3 to 8, entry 3 in cell 1
  At([&] {
    EXPECT_EQ(pane(), (std::vector<std::string>{"      F3.TXT|      F4.TXT", "      F5.TXT|      F6.TXT",
                                                "      F7.TXT|      F8.TXT"}));
    EXPECT_EQ(BoxAttrs(13), Runs("B6H14B23g1B2"));
  });
  ScriptKeys(machine, "{R}");
  Open("{ENTER}");
  // From entry 3, Right leads to entry 4, which is index 3.
  EXPECT_EQ(run->output.selected, 3u);
  EXPECT_EQ(run->output.outputFileName(), "DIR\\F4.TXT");
  EXPECT_EQ(run->output.outputPath(), "DIR\\F4.TXT");
}

TEST_F(OptionsDialogTest, PaneMovesStayInsideTheList) {
  Lines({"one"}, {});
  Files({"A.TXT", "B.TXT", "C.TXT"});
  // Cell 2: no entry two on; cell 1 down to 3; no entry right of 3; left does nothing.
  Open("{R}{DN}{L}{DN}{R}{L}{ENTER}");
  EXPECT_EQ(run->output.selected, 2u);
  EXPECT_EQ(run->output.outputFileName(), "DIR\\C.TXT");
  // Unconfirmed moves are lost.
  Open("{U}{R}{TAB}{TAB}{ESC}");
  EXPECT_EQ(run->output.selected, 2u);
  // The same moves as before but ended with Enter: the highlight on entry 2 survives the trip to
  // the check boxes and back, and only Enter turns it into the selection.
  Open("{U}{R}{TAB}{TAB}{ENTER}");
  EXPECT_EQ(run->output.selected, 1u);
  EXPECT_EQ(run->output.outputFileName(), "DIR\\B.TXT");
}

TEST_F(OptionsDialogTest, ManyOutputFiles) {
  Lines({"one"}, {});
  NumberedFiles(300);
  run->output.SelectIndex(298);
  At([&] {
    // F299 has an odd number and so sits on the left; its row is the last one, which makes 295 the
    // first entry shown.
    EXPECT_EQ(Field(13, true), "    F295.TXT");
    EXPECT_EQ(Field(15, true), "    F299.TXT");
    EXPECT_EQ(Field(15, false), "    F300.TXT");
    EXPECT_EQ(machine.At(15, 61), (Cell{' ', 0x9F}));
  });
  Open("{R}{U}{U}{U}{ENTER}");  // 300, 298, 296, then a scroll to 294
  EXPECT_EQ(run->output.selected, 293u);
}

TEST_F(OptionsDialogTest, LongNamesStayInsideTheField) {
  EXPECT_EQ(PaneFieldText("A.TXT"), "       A.TXT");
  EXPECT_EQ(PaneFieldText("TAGLINES.TXT"), "TAGLINES.TXT");
  // 13 characters do not fit: the first 11 stay and the twelfth cell shows the cut. A name of
  // exactly 12 is left whole, and shorter ones are padded on the left.
  EXPECT_EQ(PaneFieldText("TAGLINES.TEXT"), "TAGLINES.TE\xAF");
  EXPECT_EQ(PaneFieldText(""), std::string(12, ' '));
  Lines({"one"}, {});
  Files({"A.TXT", "LONGERNAME.TX"});
  At([&] {
    EXPECT_EQ(Field(13, false), "LONGERNAME.\xAF");
    // Column 57 is the first cell after the right field; a name running over would show up here.
    EXPECT_EQ(machine.Text(13, 57, 1), " ");
  });
  Open("{ESC}");
}

// --- the list actions -----------------------------------------------------------

constexpr const char* UndoEliminated = " \xFE      Stack \"Undo\" Eliminated      \xFE ";

TEST_F(OptionsDialogTest, SortTagsSortsTaglinesAndClearsUndo) {
  Lines({"b", "B", "a", "B"}, {"z", "y"});
  PushSomeUndo();
  ScriptKeys(machine, "{TAB}{R}{ENTER}");
  At([&] {
    // The list is redrawn under the box and the box stays up, focus on the check box.
    EXPECT_EQ(machine.Text(24, 23, 39), UndoEliminated);
    // Rows 4 to 6 lie above the box, so the sorted list can be read there while the dialog is
    // still open.
    EXPECT_EQ(machine.Text(4, 2, 1), "B");
    EXPECT_EQ(FocusedBox(), 2);
    EXPECT_EQ(BoxText(8), " │  [ ] Dedupe DISK     [■] Sort TAGs       │ ");
  });
  Open("{ESC}");
  EXPECT_TRUE(run->settings.sortTag);
  // Capitals come before small letters, both equal lines are kept, and the origins stay in their
  // unsorted order.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"B", "B", "a", "b", "--", "z", "y"}));
  EXPECT_EQ(run->undo.undoCount(), 0);
  // Sorting relinks the list, so the view has to be set again from the new head: bar on row 1 and
  // the last of the 7 nodes as the bottom.
  EXPECT_EQ(run->view.topNode, run->lines.lineList.head());
  EXPECT_EQ(run->view.currentNode, run->lines.lineList.head());
  EXPECT_EQ(run->view.barRow, 1);
  EXPECT_EQ(run->view.rowsShown, 7);
  EXPECT_EQ(run->view.bottomNode, run->lines.lineList.tail());
  EXPECT_EQ(run->view.bottomIndex, 7);
  EXPECT_EQ(run->lines.lineList.count(), 7);
  // Closed: the window shows the new list, the box is gone.
  const std::vector<std::string> rows = {"B", "B", "a", "b"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(machine.Text(4 + i, 1, 3), " " + rows[static_cast<size_t>(i)] + " ");
  EXPECT_EQ(machine.Text(8, 11, 12), " \x1E TagLines ");
  // The list ends on screen row 10, so row 11, which the box covered, must be blank again.
  EXPECT_EQ(machine.Text(11, 18, 46), std::string(46, ' '));
  EXPECT_EQ(machine.Attrs(4, 1, 1)[0], 0x1F);

  // Off again: only the flag goes; the order and the undo stack stay.
  PushSomeUndo();
  Open("{TAB}{R}{ENTER}{ESC}");
  EXPECT_FALSE(run->settings.sortTag);
  EXPECT_EQ(run->undo.undoCount(), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"B", "B", "a", "b", "--", "z", "y"}));
}

TEST_F(OptionsDialogTest, SortTagsWithoutTaglinesStillClearsUndo) {
  Lines({}, {"z", "y"});
  PushSomeUndo();
  Open("{TAB}{R}{ENTER}{ESC}");
  // Nothing could be sorted, yet turning the option on clears the stack and shows the message; the
  // origins keep their order.
  EXPECT_EQ(run->undo.undoCount(), 0);
  EXPECT_EQ(machine.Text(24, 23, 39), UndoEliminated);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"--", "z", "y"}));
  EXPECT_EQ(run->view.barRow, 2);
  EXPECT_EQ(run->view.currentNode->text(), "z");
}

TEST_F(OptionsDialogTest, SortOriginsShowsTheSeparatorFirst) {
  std::vector<std::string> tags;
  for (int i = 0; i < 30; ++i) tags.push_back("tag " + std::to_string(i));
  Lines(tags, {"zulu", "alpha", "mike"});
  PushSomeUndo();
  // Tab, Down and Right go through boxes 1 and 3 to box 4, and the space bar toggles just as Enter
  // does.
  Open("{TAB}{DN}{R}{SP}{ESC}");
  EXPECT_TRUE(run->settings.sortOrigin);
  EXPECT_EQ(run->undo.undoCount(), 0);
  const std::vector<std::string> texts = Texts();
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 30, texts.end()), (std::vector<std::string>{"--", "alpha", "mike", "zulu"}));
  EXPECT_EQ(run->view.topNode->kind, LineKind::Separator);
  EXPECT_EQ(run->view.currentNode->text(), "alpha");
  EXPECT_EQ(run->view.barRow, 2);
  // The window begins at node 31, the separator, and holds the remaining four nodes. The bar is on
  // row 2, and bottomIndex 34 is the list's end, hence the gauge at 100.
  EXPECT_EQ(run->view.rowsShown, 4);
  EXPECT_EQ(run->view.bottomNode, run->lines.lineList.tail());
  EXPECT_EQ(run->view.bottomIndex, 34);
  EXPECT_EQ(machine.Text(4, 11, 12), " \x1E TagLines ");
  EXPECT_EQ(machine.Text(5, 2, 5), "alpha");
  EXPECT_EQ(machine.Attrs(5, 1, 78), std::vector<uint8_t>(78, 0x1F));
  EXPECT_EQ(machine.Text(24, 64, 3), "100");
}

TEST_F(OptionsDialogTest, SortOriginsWithoutOriginsChangesNoView) {
  Lines({"b", "a"}, {});
  PushSomeUndo();
  // Copied after the list was drawn; the node pointers can be compared later because this action
  // frees and moves no node.
  const BrowserView before = run->view;
  Open("{TAB}{DN}{R}{SP}{ESC}");
  EXPECT_EQ(run->undo.undoCount(), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"b", "a", "--"}));
  EXPECT_EQ(run->view.topNode, before.topNode);
  EXPECT_EQ(run->view.currentNode, before.currentNode);
}

TEST_F(OptionsDialogTest, DedupeMemKeepsTheLastOfEqualLines) {
  // The first three lines differ only in case, blanks and punctuation, so they count as equal and
  // the last of them stays. Lines are compared across both groups, so a tagline can give way to an
  // origin.
  Lines({"Hello, World!", "hello world", "HELLO  WORLD...", "!!!", "x", "unique"}, {"X", "other"});
  PushSomeUndo();
  Open("{TAB}{DN}{ENTER}{ESC}");
  EXPECT_TRUE(run->settings.dedupeMem);
  EXPECT_EQ(run->undo.undoCount(), 0);
  // "!!!" has the separator's empty key; "x" has the key of a later origin.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"HELLO  WORLD...", "unique", "--", "X", "other"}));
  EXPECT_EQ(run->lines.lineList.count(), 5);
  EXPECT_EQ(run->view.rowsShown, 5);
  EXPECT_EQ(run->view.bottomIndex, 5);
  EXPECT_EQ(run->view.currentNode->text(), "HELLO  WORLD...");
  EXPECT_EQ(machine.Text(8, 2, 5), "other");
  // The sixth row showed a line before; with five nodes left it has to be cleared.
  EXPECT_EQ(machine.Text(9, 2, 5), "     ");
}

// Calls DedupeLines on a store of its own, without a dialog or a screen, to check the result and
// the list links.
TEST(DedupeLines, TheSeparatorAlwaysStays) {
  LineStore store;
  Settings settings;
  for (const char* t : {"--- ---", "a", ""}) AddLine(store, settings, t, LineKind::Tagline);
  for (const char* o : {"***", "b", "A!"}) AddLine(store, settings, o, LineKind::Origin);
  BuildList(store, settings);
  // "***" has the separator's empty key and comes after it: it stays, and so does the
  // separator; the empty-keyed taglines go.
  EXPECT_EQ(DedupeLines(store.lineList), 3);
  std::vector<std::string> texts;
  for (LineNode* n = store.lineList.head(); n; n = n->next) texts.push_back(n->kind == LineKind::Separator ? "--" : std::string(n->text()));
  EXPECT_EQ(texts, (std::vector<std::string>{"--", "***", "b", "A!"}));
  // The first three nodes were removed, so the separator becomes the head and must not point back
  // to a freed node.
  EXPECT_EQ(store.lineList.head()->prev, nullptr);
  EXPECT_EQ(store.lineList.tail()->text(), "A!");
}

TEST_F(OptionsDialogTest, DedupeMemRedrawsFromTheTopWithTheNewCount) {
  std::vector<std::string> tags;
  for (int i = 0; i < 40; ++i) tags.push_back("line " + std::to_string(i % 25));
  Lines(tags, {});
  ASSERT_EQ(run->lines.lineList.count(), 41);
  Open("{TAB}{DN}{ENTER}{ESC}");
  // 25 different lines and the separator. That is more than the 18 rows, so a window at the top
  // still has a gauge of 0.
  EXPECT_EQ(run->lines.lineList.count(), 26);
  EXPECT_EQ(run->view.rowsShown, 18);
  EXPECT_EQ(run->view.bottomIndex, 18);
  EXPECT_EQ(machine.Text(24, 64, 3), "  0");
  // Of the repeated lines the later ones stayed: "line 15" .. "line 24" of the first
  // round, then "line 0" .. "line 14" of the second.
  EXPECT_EQ(Texts().front(), "line 15");
  EXPECT_EQ(Texts()[10], "line 0");
  EXPECT_EQ(machine.Text(4, 2, 7), "line 15");
}

TEST_F(OptionsDialogTest, DedupeMemGaugeCountsTheFreedLines) {
  std::vector<std::string> tags;
  for (int i = 0; i < 40; ++i) tags.push_back("line " + std::to_string(i % 10));
  Lines(tags, {});
  EXPECT_EQ(machine.Text(24, 64, 3), "  0");
  Open("{TAB}{DN}{ENTER}{ESC}");
  EXPECT_EQ(run->lines.lineList.count(), 11);
  EXPECT_EQ(run->view.bottomIndex, 11);
  // 10 lines and the separator fit in the window, so the gauge jumps from 0 to 100. A gauge that
  // still counted the 41 old nodes would not get there.
  EXPECT_EQ(machine.Text(24, 64, 3), "100");
}

TEST_F(OptionsDialogTest, OnlyTagDropsOriginsOnce) {
  Lines({"one", "two"}, {"o1", "o2", "o3"});
  PushSomeUndo();
  Open("{TAB}{DN}{DN}{ENTER}{ESC}");
  EXPECT_TRUE(run->settings.onlyTag);
  EXPECT_EQ(run->undo.undoCount(), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "--"}));
  EXPECT_EQ(run->lines.lineList.count(), 3);
  EXPECT_EQ(run->view.rowsShown, 3);
  // The origins were the end of the list; the separator is now the tail and must not lead on to
  // freed nodes.
  EXPECT_EQ(run->lines.lineList.tail()->next, nullptr);
  EXPECT_EQ(machine.Text(7, 2, 2), "  ");

  // Already on: nothing at all, the undo stack included.
  PushSomeUndo();
  // Counted before the second run, to show that pressing Enter on the set option makes no sound.
  // It does not switch the option off either.
  const uint64_t bells = machine.bells.size();
  Open("{TAB}{DN}{DN}{ENTER}{ESC}");
  EXPECT_EQ(run->undo.undoCount(), 1);
  EXPECT_EQ(machine.bells.size(), bells);
  EXPECT_TRUE(run->settings.onlyTag);
}

TEST_F(OptionsDialogTest, OnlyOriginDropsTaglines) {
  Lines({"one", "two"}, {"o1", "o2"});
  Open("{TAB}{DN}{DN}{DN}{ENTER}{ESC}");
  EXPECT_TRUE(run->settings.onlyOrigin);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"--", "o1", "o2"}));
  // Here the front of the list is removed, so the separator becomes the head and its back link has
  // to be cleared.
  EXPECT_EQ(run->lines.lineList.head()->prev, nullptr);
  EXPECT_EQ(run->lines.lineList.count(), 3);
  EXPECT_EQ(run->view.topNode->kind, LineKind::Separator);
  EXPECT_EQ(run->view.currentNode->text(), "o1");
  EXPECT_EQ(run->view.barRow, 2);
  EXPECT_EQ(run->view.bottomIndex, 3);
}

TEST_F(OptionsDialogTest, BothOnlyFlagsLeaveTheSeparatorAlone) {
  Lines({"one"}, {"o1"});
  Open("{TAB}{DN}{DN}{ENTER}{DN}{ENTER}{ESC}");
  EXPECT_TRUE(run->settings.onlyTag && run->settings.onlyOrigin);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"--"}));
  EXPECT_EQ(run->lines.lineList.count(), 1);
  // The separator cannot be the current line, so the pointer is null when nothing else is left;
  // code that runs after the dialog must expect this.
  EXPECT_EQ(run->view.currentNode, nullptr);
}

}  // namespace
}  // namespace kestro::test
