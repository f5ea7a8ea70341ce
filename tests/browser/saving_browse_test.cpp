// Enter and Ctrl-Enter as the user presses them in the browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browse_support.h"
#include "platform/headless_machine.h"

namespace kestro::test {
namespace {

using Rows = std::vector<std::string>;

// Keys and checks are queued on the machine as a script and only play when Browse runs, so each
// check sees the state left by the keys queued before it. Whatever a queued lambda captures by
// reference must live until Browse returns.
class SavingBrowse : public BrowseTest {
 protected:
  SavingBrowse() {
    run->output.outputFiles.push_back(NewOutputFileEntry("tags.txt"));
    run->output.SelectIndex(0);
    run->settings.screenSaverTicks = 0;
    WriteFile(Tags(), "");
  }
  std::filesystem::path Tags() const { return dir.path() / "tags.txt"; }
  void Check(std::function<void()> f) { machine.Then(std::move(f)); }
  void Consistent() { Check([this] { ExpectConsistent(); }); }
  // The newest undo entry is at the front, the oldest at the back. An empty list gives "" because
  // front() on it would be undefined.
  std::string UndoTop() const { return run->undo.entries.empty() ? "" : run->undo.entries.front().text; }
};

TEST_F(SavingBrowse, EnterSavesAndCtrlZBringsTheLineBackButNotOutOfTheFile) {
  Collect(3, 1);
  // Down moves to Tag 02 and Enter saves it; the bar then rests on Tag 03, which moved up into its
  // place.
  machine.Extended(scan::Down).Key(13);
  Consistent();
  Check([this] {
    EXPECT_EQ(Window(), (Rows{"Tag 01", "Tag 03", "--", "Origin 01"}));
    EXPECT_EQ(Current(), "Tag 03");
    EXPECT_EQ(ReadFile(Tags()), "Tag 02\r\n");
  });
  machine.Key(26);
  Consistent();
  Check([this] {
    EXPECT_EQ(Window(), (Rows{"Tag 02", "Tag 03", "--", "Origin 01"}));
    EXPECT_EQ(Current(), "Tag 02");
  });
  Browse(*run);
  EXPECT_TRUE(machine.ScriptDone());
  // Undo restores the list only, so the saved line is still in the file after Ctrl-Z.
  EXPECT_EQ(ReadFile(Tags()), "Tag 02\r\n");
}

TEST_F(SavingBrowse, EscInTheDialogAbortsAndTheNextCtrlZUndoesTheStepBefore) {
  // This differs from "Tag 02" in case and punctuation only, which the disk check still treats as
  // similar, so Enter opens the dialog.
  WriteFile(Tags(), "tag-02\r\n");
  run->settings.dedupeDisk = true;
  Collect(3, 0);
  machine.Extended(scan::Del);  // Tag 01 goes
  machine.Key(13).Key(27);      // Enter on Tag 02, then Esc in the dialog
  Consistent();
  Check([this] {
    EXPECT_EQ(Window(), (Rows{"Tag 02", "Tag 03", "--"}));
    EXPECT_NE(machine.Text(24, 0, 80).find("Operation Aborted"), std::string::npos);
    // The one entry is from the Del; the aborted save added none, so the next Ctrl-Z brings back
    // Tag 01.
    EXPECT_EQ(run->undo.undoCount(), 1);
  });
  machine.Key(26);
  Consistent();
  Check([this] { EXPECT_EQ(Window(), (Rows{"Tag 01", "Tag 02", "Tag 03", "--"})); });
  Browse(*run);
  EXPECT_EQ(ReadFile(Tags()), "tag-02\r\n");
}

TEST_F(SavingBrowse, DialogOverTheWindowAndBackWithTheBarOff) {
  WriteFile(Tags(), "TAG 01\r\n");
  run->settings.dedupeDisk = true;
  Collect(20, 2);
  machine.Key(13);
  Check([&] {
    EXPECT_EQ(machine.Text(9, 12, 6), "Tag 01");
    EXPECT_EQ(machine.Text(11, 12, 6), "TAG 01");
    // Outside the box the bar is off while the dialog waits.
    EXPECT_EQ(machine.Attrs(4, 1, 78), std::vector<uint8_t>(78, 0x07));
  });
  machine.Extended(scan::Right).Key(13);  // keep the file's line
  Consistent();
  Check([&] { EXPECT_EQ(WindowRow(1), "Tag 02"); });
  Browse(*run);
  EXPECT_EQ(ReadFile(Tags()), "TAG 01\r\n");
  // The line left the list without being written, and that still makes an undo entry.
  EXPECT_EQ(run->undo.undoCount(), 1);
}

TEST_F(SavingBrowse, CtrlEnterSavesTheTaglinesFromTheFirstWithoutTheCheck) {
  // Tag 05 is in the file already: with the check on for single saves, Ctrl-Enter still
  // appends it without asking.
  WriteFile(Tags(), "old\r\ntag 05\r\n");
  run->settings.dedupeDisk = true;
  Collect(30, 2);
  // 24 steps down from Tag 01 reach Tag 25. The file must nevertheless start with Tag 01, since
  // the whole group is saved wherever the bar stands.
  for (int i = 0; i < 24; ++i) machine.Extended(scan::Down);
  Check([this] { EXPECT_EQ(Current(), "Tag 25"); });
  machine.Key(10);
  Consistent();
  Check([this] {
    // The separator row stays when its taglines are gone, and the bar skips it to the first
    // origin.
    EXPECT_EQ(Window(), (Rows{"--", "Origin 01", "Origin 02"}));
    EXPECT_EQ(Current(), "Origin 01");
    EXPECT_TRUE(run->settings.dedupeDisk);
    // Each saved line gets its own undo entry, so 30 lines need 30 presses of Ctrl-Z.
    EXPECT_EQ(run->undo.undoCount(), 30);
    EXPECT_EQ(UndoTop(), "Tag 30");
  });
  // Undo brings them back one at a time, the last saved first.
  machine.Key(26);
  Consistent();
  Check([this] {
    EXPECT_EQ(Current(), "Tag 30");
    EXPECT_EQ(Window(), (Rows{"Tag 30", "--", "Origin 01", "Origin 02"}));
  });
  machine.Key(26);
  Consistent();
  // Tag 29 comes back above Tag 30, so undoing in reverse restores the original order.
  Check([this] { EXPECT_EQ(Window(), (Rows{"Tag 29", "Tag 30", "--", "Origin 01", "Origin 02"})); });
  Browse(*run);
  std::string expected = "old\r\ntag 05\r\n";
  // All 30 lines follow the old text in list order, "Tag 05" included, and the two undos take
  // nothing out.
  for (int i = 1; i <= 30; ++i) expected += Numbered("Tag", i) + "\r\n";
  EXPECT_EQ(ReadFile(Tags()), expected);
}

TEST_F(SavingBrowse, CtrlEnterOnAnOriginSavesOnlyTheOrigins) {
  Collect(25, 3);
  machine.Key(9).Extended(scan::Down);
  Check([this] { EXPECT_EQ(Current(), "Origin 02"); });
  machine.Key(10);
  Consistent();
  Check([this] {
    EXPECT_EQ(Current(), "Tag 25");
    // The 25 taglines and the separator are left.
    EXPECT_EQ(run->lines.lineList.count(), 26);
    EXPECT_EQ(ReadFile(Tags()), "Origin 01\r\nOrigin 02\r\nOrigin 03\r\n");
  });
  Browse(*run);
}

TEST_F(SavingBrowse, CtrlEnterOnTheOnlyGroupEndsTheBrowser) {
  for (bool taglines : {false, true}) {
    SCOPED_TRACE(taglines ? "taglines only" : "origins only");
    HeadlessMachine m;
    m.SetTextMode();
    kestro::Run r(m);
    r.output.outputFiles.push_back(NewOutputFileEntry("tags.txt"));
    r.output.SelectIndex(0);
    r.settings.screenSaverTicks = 0;
    WriteFile(Tags(), "");
    const char* stem = taglines ? "Tag" : "Origin";
    // The prefix decides which group a line joins and is not part of the saved text: "... Tag 01"
    // goes to the file as "Tag 01".
    for (int i = 1; i <= 3; ++i)
      ScanLine(r.lines, r.settings, taglines ? "... " + Numbered(stem, i) : " * Origin: " + Numbered(stem, i));
    BuildList(r.lines, r.settings);
    m.Extended(scan::Down).Key(10);
    m.Key('x');  // never read: the browser has ended
    Browse(r);
    // The unread 'x' shows that the browser ended by itself, not because the script ran out.
    EXPECT_FALSE(m.ScriptDone());
    EXPECT_EQ(ReadFile(Tags()), Numbered(stem, 1) + "\r\n" + Numbered(stem, 2) + "\r\n" + Numbered(stem, 3) + "\r\n");
    // Only the separator is left, which is not enough to keep the browser open.
    EXPECT_EQ(r.lines.lineList.count(), 1);
    EXPECT_EQ(r.undo.undoCount(), 3);
  }
}

TEST_F(SavingBrowse, EnterOnTheLastLineEndsTheBrowser) {
  Collect(1, 0);
  machine.Key(13).Key('x');
  Browse(*run);
  EXPECT_FALSE(machine.ScriptDone());
  EXPECT_EQ(ReadFile(Tags()), "Tag 01\r\n");
}

TEST_F(SavingBrowse, CtrlEnterKeepsTheNewestHundredUndoEntries) {
  Collect(105, 0);
  machine.Key(10);
  Browse(*run);
  EXPECT_EQ(run->undo.undoCount(), 100);
  // Of 105 entries the five oldest, Tag 01 to Tag 05, are dropped, so the oldest one kept is Tag
  // 06.
  EXPECT_EQ(run->undo.entries.back().text, "Tag 06");
}

}  // namespace
}  // namespace kestro::test
