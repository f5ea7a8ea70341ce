// Finding a line in a real terminal: a CP866 message in a UTF-8 terminal, the text typed
// in Cyrillic of the other case, the line found saved; F7 and Shift-F3 through the terminal.
#include <gtest/gtest.h>

#include <string>

#include "support/run_fixture.h"
#include "support/tmux_session.h"

namespace kestro::test {
namespace {

const std::string Bin = KESTRO_BIN_DIR;

TEST(FindSmoke, CyrillicTypedInAUtf8TerminalFindsACp866Line) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  // "Привет всем", "Ёжик в тумане", "Третья" in CP866.
  const std::string hedgehog = "\xF0\xA6\xA8\xAA \xA2 \xE2\xE3\xAC\xA0\xAD\xA5";
  WriteFile(dir.path() / "golded.msg", "Text\r\n... \x8F\xE0\xA8\xA2\xA5\xE2 \xA2\xE1\xA5\xAC\r\n... " + hedgehog +
                                           "\r\n... \x92\xE0\xA5\xE2\xEC\xEF\r\n");
  const std::string command = "cd " + TmuxSession::Quote(dir.path().string()) + " && " + Bin +
                              "/kestro tags.txt golded.msg /CS:CP866; echo EXIT-$?; sleep 30";
  TmuxSession t(command);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("TagLines")) << t.Capture();
  t.SendKeys({"/"});
  ASSERT_TRUE(t.WaitForText("Find:")) << t.Capture();
  t.SendKeys({"ЕЖИК"});
  ASSERT_TRUE(t.WaitForText("Find: ЕЖИК")) << t.Capture();
  t.SendKeys({"Enter", "Enter"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return ReadFile(dir.path() / "tags.txt") == hedgehog + "\r\n"; }))
      << ReadFile(dir.path() / "tags.txt") << "\n" << t.Capture();
  // F7 and Shift-F3 as the terminal sends them: "е" is in "Третья", where the bar now
  // is, and before it in "Привет всем", which is then saved.
  t.SendKeys({"F7"});
  ASSERT_TRUE(t.WaitForText("Find:")) << t.Capture();
  t.SendKeys({"е", "Enter", "S-F3", "Enter"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] {
    return ReadFile(dir.path() / "tags.txt") == hedgehog + "\r\n\x8F\xE0\xA8\xA2\xA5\xE2 \xA2\xE1\xA5\xAC\r\n";
  })) << ReadFile(dir.path() / "tags.txt") << "\n" << t.Capture();
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("EXIT-0")) << t.Capture();
}

}  // namespace
}  // namespace kestro::test
