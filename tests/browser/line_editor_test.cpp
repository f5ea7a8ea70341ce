#include "browser/line_editor.h"
#include "lines/same_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser/delete_undo.h"
#include "lines/undo_stack.h"
#include "platform/keys.h"
#include "screen/primitives.h"
#include "support/key_script.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

using test::ScriptKeys;

const std::string Full76 = [] {
  std::string s;
  for (int i = 0; i < 76; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}();

class LineEditorTest : public test::RunTest {
 protected:
  void SetUp() override { machine.SetTextMode(); }

  // Edits `text` on screen row 5 with the keys; returns the text, and the cursor
  // position p the editor ended with.
  std::string Edit(std::string text, std::string_view keys, int* p = nullptr) {
    ScriptKeys(machine, keys);
    LineEditor(*run, 5, text);
    EXPECT_TRUE(machine.ScriptDone()) << keys;
    if (p) *p = machine.CursorColumn() - 1;
    return text;
  }
};

struct EditCase {
  std::string text;
  std::string keys;
  std::string result;
  int p;
};

TEST_F(LineEditorTest, KeysChangeTextAndCursor) {
  const std::string x74(74, 'x');
  const EditCase cases[] = {
      {"hello", "{ENTER}", "hello", 6},
      {"hello   ", "{ENTER}", "hello", 6},  // Enter trims
      {"", "abc{ENTER}", "abc", 4},
      {"abc", "{H}X{ENTER}", "Xabc", 2},
      {"abc", "{L}{L}XY{ENTER}", "aXYbc", 4},
      {"abc", "{H}{I}XY{ENTER}", "XYc", 3},     // overwrite
      {"abc", "{I}de{ENTER}", "abcde", 6},      // overwrite appends at the end
      {"abc", "{I}{I}{H}X{ENTER}", "Xabc", 2},  // Ins again: insert mode
      // The last column: the typed character takes it, in either mode, and p stays.
      {Full76, "Z{ENTER}", Full76.substr(0, 75) + "Z", 76},
      {Full76, "{I}Z{ENTER}", Full76.substr(0, 75) + "Z", 76},
      {Full76, "{H}Z{ENTER}", Full76, 1},  // a full line takes nothing in insert mode
      {Full76, "{H}{I}Z{ENTER}", "Z" + Full76.substr(1), 2},
      {x74, "abc{ENTER}", x74 + "ac", 76},  // fills up, then the last column is replaced
      {std::string(75, 'y'), "{E}{R}Q{ENTER}", std::string(75, 'y') + "Q", 76},
      {"abc", "{BS}{ENTER}", "ab", 3},
      {"abc", "{L}{BS}{ENTER}", "ac", 2},
      {"abc", "{H}{BS}{ENTER}", "abc", 1},
      {"abc", "{BS}{BS}{BS}{BS}{ENTER}", "", 1},
      {"abc", "{H}{D}{ENTER}", "bc", 1},
      {"abc", "{D}{ENTER}", "abc", 4},  // nothing under the cursor
      {"abc", "{H}{L}{ENTER}", "abc", 1},
      {"abc", "{R}{ENTER}", "abc", 4},
      {"abc", "{H}{R}{R}{ENTER}", "abc", 3},
      {Full76, "{R}{ENTER}", Full76, 76},
      {Full76, "{H}{E}{ENTER}", Full76, 76},
      {"abc", "{H}{E}{ENTER}", "abc", 4},
      // Ignored: control bytes, Ctrl-Enter, extended keys that are not editing keys.
      {"abc", "{TAB}\x01\x7{LF}{^Z}{U}{DN}{F1}{F2}{PU}{PD}{ENTER}", "abc", 4},
      {"abc", "\x82\xA5\xFF{ENTER}", "abc\x82\xA5\xFF", 7},
  };
  for (const EditCase& c : cases) {
    int p = 0;
    EXPECT_EQ(Edit(c.text, c.keys, &p), c.result) << c.text << " / " << c.keys;
    EXPECT_EQ(p, c.p) << c.text << " / " << c.keys;
  }
}

TEST_F(LineEditorTest, EscRestoresTheTextAsItCame) {
  EXPECT_EQ(Edit("abc  ", "X{BS}{BS}{H}{D}{ESC}"), "abc  ");
  EXPECT_EQ(Edit("", "new{ESC}"), "");
}

TEST_F(LineEditorTest, WordMoves) {
  const EditCase cases[] = {
      // Two three-letter words with two blanks between them.
      {"abc  def", "{H}{R}{CR}{ENTER}", "", 6},
      {"abc  def", "{H}{R}{CR}{CL}{ENTER}", "", 1},
      {"abc  def", "{H}{CL}{ENTER}", "", 1},
      {"abc  def", "{L}{CR}{ENTER}", "", 8},     // on the last character: nothing
      {"abc  def", "{CR}{ENTER}", "", 9},        // after the text: nothing
      {"abc  def", "{H}{CR}{CR}{ENTER}", "", 9},  // no word follows: just after the text
      {"abc  def", "{CL}{ENTER}", "", 6},
      {"abc  def", "{CL}{CL}{ENTER}", "", 1},
      {"abc  def", "{L}{L}{CL}{ENTER}", "", 6},
      {"abc  def", "{L}{L}{L}{CL}{ENTER}", "", 1},  // on a word's first letter: the word before
      {"abc  def", "{L}{L}{L}{L}{CL}{ENTER}", "", 1},  // from the blanks
      {"ab, cd!", "{H}{CR}{ENTER}", "", 5},
      {"ab, cd!", "{H}{CR}{CR}{ENTER}", "", 8},
      {"ab, cd!", "{CL}{ENTER}", "", 5},
      {"  ab", "{CL}{CL}{ENTER}", "", 1},  // no word before the first: position 1
      {"", "{CR}{CL}{ENTER}", "", 1},
      {std::string(76, 'w'), "{H}{CR}{ENTER}", "", 76},
      {std::string(70, 'w') + " z", "{H}{CR}{ENTER}", "", 72},
      {std::string(74, 'w') + "--", "{H}{CR}{ENTER}", "", 76},  // stops at the last column
      // Accented word characters: \x82 é, \xA0-\xA5 á í ó ú ñ Ñ; \x81 ü is not one.
      {"ni\xA4o caf\x82", "{H}{CR}{ENTER}", "", 6},
      {"\xA0\xA1\xA2\xA3\xA5x y", "{H}{CR}{ENTER}", "", 8},
      {"ni\xA4o caf\x82", "{CL}{ENTER}", "", 6},
      {"m\x81ller x", "{H}{CR}{ENTER}", "", 3},
      {"m\x81ller x", "{H}{CR}{CL}{ENTER}", "", 1},
      {"a-b", "{CL}{ENTER}", "", 3},
  };
  for (const EditCase& c : cases) {
    int p = 0;
    Edit(c.text, c.keys, &p);
    EXPECT_EQ(p, c.p) << c.text << " / " << c.keys;
  }
}

TEST_F(LineEditorTest, RowColoursCursorAndDrawing) {
  for (int c = 0; c < 80; ++c) machine.At(5, c) = Cell{'#', 0x07};
  std::vector<uint8_t> during;
  uint8_t shapeInsert = 0, shapeOverwrite = 0;
  ScriptKeys(machine, "X");
  machine.Then([&] {
    during = machine.Attrs(5, 0, 80);
    shapeInsert = machine.CursorShape();
    EXPECT_EQ(machine.Text(5, 2, 6), "abcX  ");
    EXPECT_EQ(machine.CursorColumn(), 6);  // p = 5 is column 6
    EXPECT_EQ(machine.CursorRow(), 5);
  });
  ScriptKeys(machine, "{I}");
  machine.Then([&] { shapeOverwrite = machine.CursorShape(); });
  ScriptKeys(machine, "{ENTER}");
  std::string text = "abc";
  LineEditor(*run, 5, text);

  EXPECT_TRUE(machine.ScriptDone());
  EXPECT_EQ(text, "abcX");
  std::vector<uint8_t> green(80, 0x2F);
  green[0] = green[79] = 0x07;
  EXPECT_EQ(during, green);
  EXPECT_EQ(shapeInsert, 1);
  EXPECT_EQ(shapeOverwrite, 3);
  EXPECT_EQ(machine.CursorShape(), 0);
  std::vector<uint8_t> bar(80, 0x1F);
  bar[0] = bar[79] = 0x07;
  EXPECT_EQ(machine.Attrs(5, 0, 80), bar);
  // Columns 2 to 77 hold the text and blanks; the cells outside stay.
  EXPECT_EQ(machine.Text(5, 0, 80), "##abcX" + std::string(72, ' ') + "##");
}

// GoldED+ keeps 79 bytes of a tagline: a UTF-8 line that passes them shows its count on
// the status line while it is edited, and the count goes once it is back under them.
TEST_F(LineEditorTest, ByteCountShowsPastWhatGoldedKeeps) {
  run->settings.charset = Charset::Utf8;
  machine.SetKeyCharset(Charset::Utf8);
  std::string cyrillic;
  for (int i = 0; i < 39; ++i) cyrillic += "\xD0\x96";  // 39 letters, 78 bytes
  std::string shown, after;
  machine.TypeText("\xD0\x96");
  machine.Then([&] { shown = machine.Row(24); });
  machine.Key(KeyBackspace);
  machine.Then([&] { after = machine.Row(24); });
  machine.Key(KeyEnter);
  std::string text = cyrillic;
  LineEditor(*run, 5, text);
  EXPECT_NE(shown.find("80 bytes: GoldED+ keeps 79"), std::string::npos) << shown;
  EXPECT_EQ(after.find("bytes"), std::string::npos) << after;
  EXPECT_EQ(text, cyrillic);
}

TEST(TrimRightAndWordChars, Cases) {
  EXPECT_EQ(TrimRight("abc   "), "abc");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(TrimRight("    "), "");
  EXPECT_EQ(TrimRight(std::string(77, 'q') + "   x"), std::string(77, 'q'));  // looks at 77 only
  EXPECT_EQ(TrimRight(std::string(76, 'q') + "    x"), std::string(76, 'q'));
  std::string words;
  for (int c = 0; c < 256; ++c)
    if (IsWordChar437(static_cast<unsigned char>(c))) words += static_cast<char>(c);
  EXPECT_EQ(words, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\x82\xA0\xA1\xA2\xA3\xA4\xA5");
}

// --- the Insert command on the list -----------------------------------------------

class EditLineTest : public test::RunTest {
 protected:
  void SetUp() override { machine.SetTextMode(); }

  void Lines(std::initializer_list<const char*> tags, std::initializer_list<const char*> origins) {
    for (const char* t : tags) AddLine(run->lines, run->settings, t, LineKind::Tagline);
    for (const char* o : origins) AddLine(run->lines, run->settings, o, LineKind::Origin);
    BuildList(run->lines, run->settings);
    RedrawFrom(*run, run->lines.lineList.head());
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (LineNode* n = run->lines.lineList.head(); n; n = n->next)
      out.push_back(n->kind == LineKind::Separator ? "--" : std::string(n->text()));
    return out;
  }

  // Moves the bar down to window row `row`.
  void BarTo(int row) {
    while (run->view.barRow < row) {
      PaintRow(*run, run->view.barRow, 0x07);
      ++run->view.barRow;
      run->view.currentNode = run->view.currentNode->next;
      PaintRow(*run, run->view.barRow, 0x1F);
    }
  }
};

TEST_F(EditLineTest, UnchangedTextLeavesNoUndoEntry) {
  Lines({"one", "two"}, {"orig"});
  ScriptKeys(machine, "{ENTER}");
  EditLine(*run);
  EXPECT_EQ(run->undo.undoCount(), 0);
  ScriptKeys(machine, "abc{BS}{BS}{BS}{ENTER}");
  EditLine(*run);
  EXPECT_EQ(run->undo.undoCount(), 0);
  ScriptKeys(machine, "xyz{ESC}");
  EditLine(*run);
  EXPECT_EQ(run->undo.undoCount(), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "--", "orig"}));
}

TEST_F(EditLineTest, ChangeInPlaceKeepsItsRowAndRecordsTheOldText) {
  Lines({"one", "two  ", "three"}, {});
  BarTo(2);
  ScriptKeys(machine, "{ENTER}");  // trimming the blanks is a change
  EditLine(*run);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "three", "--"}));
  ASSERT_EQ(run->undo.undoCount(), 1);
  EXPECT_EQ(run->undo.entries.front().text, "two  ");
  EXPECT_EQ(run->undo.entries.front().position, 2);
  EXPECT_EQ(run->undo.entries.front().op, UndoOp::UndoEdit);
  EXPECT_EQ(run->view.barRow, 2);
  EXPECT_EQ(machine.Text(5, 2, 6), "two   ");
  EXPECT_EQ(machine.Attrs(5, 1, 1)[0], 0x1F);

  ScriptKeys(machine, "{BS}{BS}{BS}{ENTER}");  // every character gone: an empty line stays
  EditLine(*run);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "", "three", "--"}));
  EXPECT_EQ(run->undo.undoCount(), 2);
}

TEST_F(EditLineTest, SortedLineMovesToItsPlaceAndTheEntryFollowsIt) {
  run->settings.sortTag = true;
  Lines({"cherry", "apple", "banana"}, {"zulu", "alpha"});
  ASSERT_EQ(Texts(), (std::vector<std::string>{"apple", "banana", "cherry", "--", "zulu", "alpha"}));
  ScriptKeys(machine, "{H}{D}z{ENTER}");  // "apple" becomes "zpple"
  EditLine(*run);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"banana", "cherry", "zpple", "--", "zulu", "alpha"}));
  EXPECT_EQ(run->view.currentNode->text(), "zpple");
  EXPECT_EQ(run->view.topNode, run->view.currentNode);
  EXPECT_EQ(run->view.barRow, 1);
  EXPECT_EQ(machine.Text(4, 2, 5), "zpple");
  EXPECT_EQ(machine.Attrs(4, 1, 1)[0], 0x1F);
  ASSERT_EQ(run->undo.undoCount(), 1);
  EXPECT_EQ(run->undo.entries.front().text, "apple");
  EXPECT_EQ(run->undo.entries.front().position, 3);

  // Origins are not sorted: an edited origin keeps its place.
  BarTo(3);  // window: zpple, --, zulu
  ASSERT_EQ(run->view.currentNode->text(), "zulu");
  ScriptKeys(machine, "{H}{D}{D}{D}{D}{ENTER}");
  EditLine(*run);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"banana", "cherry", "zpple", "--", "", "alpha"}));
  EXPECT_EQ(run->undo.entries.front().position, 5);
}

}  // namespace
}  // namespace kestro::test
