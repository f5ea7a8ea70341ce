// Kestro in a real terminal (tmux) of other sizes than 80x25, and resized while it runs.
#include <gtest/gtest.h>

#include <string>

#include "support/run_fixture.h"
#include "support/tmux_session.h"

namespace kestro::test {
namespace {

using test::ReadFile;
using test::TempDir;
using test::TmuxSession;
using test::WriteFile;

// Runs kestro in tmux at several sizes and resizes the terminal while an edit, a list or a dialog
// is open. SetUp writes the message, Kestro builds the shell line, and ColumnOf finds where a text
// stands in a captured screen. The program redraws some time after a resize, so the tests poll for
// the new picture before they judge it. Saved files then show whether the state from before the
// resize was kept.
const std::string Bin = KESTRO_BIN_DIR;

class ResizeSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    WriteFile(dir.path() / "golded.msg",
              "Hello!\n\n... First tagline\n... Second tagline\n * Origin: Test Point (2:5020/1.2)\n");
  }
  std::string Kestro(const std::string& switches = "") const {
    return "cd " + TmuxSession::Quote(dir.path().string()) + " && " + Bin + "/kestro tags.txt golded.msg " + switches +
           "; echo EXIT-$?; sleep 30";
  }
  // The column where `text` starts on the first row that holds it; -1 if none does.
  static int ColumnOf(const std::string& screen, const std::string& text) {
    const size_t at = screen.find(text);
    if (at == std::string::npos) return -1;
    const size_t line = screen.rfind('\n', at);
    // The row begins after the last line break before the text, or at 0 on the first row. In
    // "ab\ncdX" the X is at 5 and the break at 2, which leaves "cd".
    const std::string before = screen.substr(line == std::string::npos ? 0 : line + 1, at - (line == std::string::npos ? 0 : line + 1));
    int columns = 0;  // characters, not bytes: the frame's lines are three bytes each
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "│ " is E2 94 82 20 and
    // gives 2.
    for (unsigned char c : before) columns += (c & 0xC0) != 0x80;
    return columns;
  }
  TempDir dir;
};

TEST_F(ResizeSmoke, EightyByTwentyFourWorks) {
  // This is the smallest size that the program's own message allows.
  TmuxSession t(Kestro(), 80, 24);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("First tagline")) << t.Capture();
  const std::string screen = t.Capture();
  EXPECT_EQ(screen.find("needs a terminal"), std::string::npos) << screen;
  EXPECT_NE(screen.find("F1 Help"), std::string::npos) << screen;
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("EXIT-0")) << t.Capture();
}

TEST_F(ResizeSmoke, TheEditKeepsGoingThroughAResize) {
  TmuxSession t(Kestro(), 80, 25);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("First tagline")) << t.Capture();
  t.SendKeys({"IC", "X", "Y"});
  ASSERT_TRUE(t.WaitForText("First taglineXY")) << t.Capture();
  t.Resize(120, 40);
  // The picture in the middle of the wider terminal, the edit where it was.
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return ColumnOf(t.Capture(), "First taglineXY") == 20 + 2; })) << t.Capture();
  t.SendKeys({"Z", "Enter", "Enter"});  // the edit ends, then the line is saved
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return ReadFile(dir.path() / "tags.txt") == "First taglineXYZ\r\n"; }))
      << ReadFile(dir.path() / "tags.txt") << t.Capture();
  t.Resize(70, 20);
  ASSERT_TRUE(t.WaitForText("needs a terminal of at least 80x24")) << t.Capture();
  t.Resize(80, 24);
  ASSERT_TRUE(t.WaitForText("Second tagline")) << t.Capture();
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("EXIT-0")) << t.Capture();
}

TEST_F(ResizeSmoke, TheSimilarLineBoxKeepsGoingThroughAResize) {
  // Written before the start, so the new line meets one that differs only in case and the
  // exclamation mark.
  WriteFile(dir.path() / "tags.txt", "FIRST TAGLINE!\r\n");
  TmuxSession t(Kestro("/DD"), 80, 25);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("First tagline")) << t.Capture();
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForText("Is similar to the one in the file")) << t.Capture();
  // One step is made before the resize and one after it, so the final choice depends on the box
  // keeping its position.
  t.SendKeys({"Right"});
  t.Resize(100, 40);
  // The margin is (100 - 80) / 2 = 10, and the text is 14 columns into the picture.
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return ColumnOf(t.Capture(), "Is similar to the one in the file") == 10 + 14; }))
      << t.Capture();
  t.SendKeys({"Right", "Enter"});  // Keep both
  ASSERT_TRUE(TmuxSession::WaitFor(
      [&] { return ReadFile(dir.path() / "tags.txt") == "FIRST TAGLINE!\r\nFirst tagline\r\n"; }))
      << ReadFile(dir.path() / "tags.txt") << t.Capture();
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("EXIT-0")) << t.Capture();
}

}  // namespace
}  // namespace kestro::test
