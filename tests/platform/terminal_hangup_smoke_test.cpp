// A hang-up sent by another program while the terminal stays: Kestro ends and gives the
// terminal back as on any other way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "support/run_fixture.h"
#include "support/tmux_session.h"

namespace kestro::test {
namespace {

using test::TmuxSession;

TEST(HangUpSmoke, TerminalThatSurvivesIsRestored) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  test::TempDir dir;
  test::WriteFile(dir.path() / "msg.txt", "... A tagline\n");
  const std::string d = TmuxSession::Quote(dir.path().string());
  TmuxSession t("cd " + d + " && sh -c 'echo $$ > pid; exec " + std::string(KESTRO_BIN_DIR) +
                "/kestro tags.txt msg.txt'; echo EXIT-$?; sleep 30");
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("A tagline")) << t.Capture();
  ASSERT_EQ(t.Display("#{alternate_on}"), "1");
  const pid_t pid = std::stoi(test::ReadFile(dir.path() / "pid"));
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  ASSERT_TRUE(t.WaitForText("EXIT-")) << t.Capture();
  EXPECT_EQ(t.Display("#{alternate_on}"), "0");
  EXPECT_EQ(t.Display("#{cursor_flag}"), "1");
}

}  // namespace
}  // namespace kestro::test
