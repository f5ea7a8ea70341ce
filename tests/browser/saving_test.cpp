#include "browser/saving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/saving_fixture.h"
#include "platform/fatal.h"

namespace kestro::test {
namespace {

using test::ReadFile;
using test::WriteFile;

// One Enter with the disk check on: the dialog answers with `keys` (none: no dialog
// may open, since an unanswered dialog cancels).
struct ChoiceCase {
  const char* name;
  std::string file;
  std::string selected;
  std::vector<uint8_t> keys;
  std::string after;
  bool removed;  // the line left the list with an undo entry
};

TEST_F(SavingTest, EnterWithTheDiskCheck) {
  const std::string mid = "one\r\nHello, World!\r\nthree\r\n";
  const ChoiceCase cases[] = {
      {"keep the 1st", mid, "hello world", {13}, "one\r\nthree\r\nhello world\r\n", true},
      {"keep the 2nd", mid, "hello world", {0, scan::Right, 13}, mid, true},
      {"keep both", mid, "hello world", {0, scan::Right, 0, scan::Right, 13}, mid + "hello world\r\n", true},
      {"esc", mid, "hello world", {27}, mid, false},
      {"identical texts still ask", "Same\r\n", "Same", {13}, "Same\r\n", true},
      {"only the first similar line goes", "a b\r\nx\r\nA-B\r\n", "ab", {13}, "x\r\nA-B\r\nab\r\n", true},
      {"empty file", "", "new", {}, "new\r\n", true},
      {"no similar line", "one\r\ntwo\n", "three", {}, "one\r\ntwo\nthree\r\n", true},
      {"text after a ctrl-z stays", "one\r\n\x1Ahello world\r\n", "Hello World", {},
       "one\r\n\x1Ahello world\r\nHello World\r\n", true},
      {"an end-of-file mark is cut", "one\r\n\x1A\x1A", "Hello World", {}, "one\r\nHello World\r\n", true},
      {"keep the 1st keeps what follows a ctrl-z", "one\r\nhello world\r\ntwo\r\n\x1Ajunk\r\n", "Hello World", {13},
       "one\r\ntwo\r\nHello World\r\n\x1Ajunk\r\n", true},
      {"kept lines keep their own line ends", "a\nhello\rb\r\nc\rd", "HELLO", {13}, "a\nb\r\nc\rd\r\nHELLO\r\n",
       true},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    WriteFile(TagsPath(), c.file);
    run->settings.dedupeDisk = true;
    List({"first", c.selected, "last"}, {"origin"});
    Show(2);
    for (uint8_t k : c.keys) machine.Key(k);
    SaveLine(*run);
    EXPECT_TRUE(machine.ScriptDone());
    EXPECT_EQ(ReadFile(TagsPath()), c.after);
    const Strings left = c.removed ? Strings{"first", "last", "--", "origin"}
                                   : Strings{"first", c.selected, "last", "--", "origin"};
    EXPECT_EQ(Texts(), left);
    EXPECT_EQ(run->undo.undoCount(), c.removed ? 1 : 0);
    if (c.removed) {
      EXPECT_EQ(run->undo.entries.front().text, c.selected);
      EXPECT_EQ(run->undo.entries.front().position, 2);
      EXPECT_EQ(run->undo.entries.front().op, UndoOp::UndoDelete);
    }
    EXPECT_TRUE(OnlyTagsFileLeft());
    EXPECT_EQ(machine.Row(24).find("Operation Aborted") != std::string::npos, !c.removed);
  }
}

TEST_F(SavingTest, EnterWithoutTheDiskCheckAppendsEvenASimilarLine) {
  WriteFile(TagsPath(), "hello world\r\nrest\x1A\x1A");
  List({"Hello, World!"}, {"An origin"});
  Show(1);
  SaveLine(*run);
  // The Ctrl-Z at the end is cut; a last line without its line end gets one first.
  EXPECT_EQ(ReadFile(TagsPath()), "hello world\r\nrest\r\nHello, World!\r\n");
  EXPECT_EQ(Texts(), (Strings{"--", "An origin"}));
  SaveLine(*run);
  EXPECT_EQ(ReadFile(TagsPath()), "hello world\r\nrest\r\nHello, World!\r\nAn origin\r\n");
  EXPECT_EQ(run->undo.undoCount(), 2);
}

TEST_F(SavingTest, CtrlZEarlierThanTheLast128BytesStays) {
  // DOS cuts only a Ctrl-Z it finds at the end; the check still stops at the first one.
  const std::string file = "top\r\n\x1A" + std::string(200, 'j') + "\r\nhello\r\n";
  WriteFile(TagsPath(), file);
  run->settings.dedupeDisk = true;
  List({"Hello"}, {});
  Show(1);
  SaveLine(*run);
  EXPECT_EQ(ReadFile(TagsPath()), file + "Hello\r\n");
}

TEST_F(SavingTest, KeepTheFirstCarriesLongLinesOverWhole) {
  // Only the first 77 characters are compared: the long line whose start matches is the
  // similar one, and the other long line keeps every byte, those past 77 included.
  const std::string similar = "Hello world" + std::string(66, ' ') + "tail that is not compared\x01\xFF";
  const std::string other = std::string(77, 'x') + "!!! more \x1B[31m bytes " + std::string(300, 'y');
  WriteFile(TagsPath(), other + "\r\n" + similar + "\r\nend");
  run->settings.dedupeDisk = true;
  List({"HELLO WORLD"}, {});
  Show(1);
  machine.Then([&] {
    // The dialog shows the similar line as compared, cut to what the screen holds.
    EXPECT_EQ(machine.Text(11, 2, 76), similar.substr(0, 76));
  });
  machine.Key(13);
  SaveLine(*run);
  EXPECT_EQ(ReadFile(TagsPath()), other + "\r\nend\r\nHELLO WORLD\r\n");
}

TEST_F(SavingTest, BarIsOffWhileTheDialogWaits) {
  WriteFile(TagsPath(), "hello\r\n");
  run->settings.dedupeDisk = true;
  List({"other", "Hello"}, {});
  Show(2);
  ASSERT_EQ(machine.Attrs(5, 1, 78), std::vector<uint8_t>(78, 0x1F));
  machine.Then([&] {
    // Row 5 is under the box only from column 10; outside it the bar is off.
    EXPECT_EQ(machine.Attrs(5, 1, 78), std::vector<uint8_t>(78, 0x07));
  });
  machine.Key(27);
  SaveLine(*run);
  EXPECT_EQ(machine.Attrs(5, 1, 78), std::vector<uint8_t>(78, 0x1F));
}

}  // namespace
}  // namespace kestro::test
