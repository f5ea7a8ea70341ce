// kestro --area as a user runs it in a real terminal (tmux) on the area GoldED+ wrote.
#include <gtest/gtest.h>

#include <string>

#include "support/run_fixture.h"
#include "support/tmux_session.h"

namespace kestro::test {
namespace {

// Runs kestro --area on the JAM fixture in tmux, from the list of messages to a saved line. The
// shell first changes to a temporary directory, so tags.txt is written there and not beside the
// fixture. Enter is sent only once "Seen in 2 " shows that Down has taken effect, and Escape only
// once the file holds exactly the expected line.
TEST(AreaSmoke, TheJamAreaGoldedWroteIsListedAndASavedLineReachesTheFile) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  const std::string base = std::string(KESTRO_SOURCE_DIR) + "/tests/fixtures/areas/jam/jamecho";
  TmuxSession t("cd " + TmuxSession::Quote(dir.path().string()) + " && " + KESTRO_BIN_DIR + "/kestro tags.txt --area JAM " +
                TmuxSession::Quote(base) + " /CS:UTF-8; echo EXIT-$?; sleep 30");
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("3 messages read")) << t.Capture();
  EXPECT_NE(t.Capture().find("Café crème, Привет"), std::string::npos) << t.Capture();
  t.SendKeys({"Down"});
  ASSERT_TRUE(t.WaitForText("Seen in 2 ")) << t.Capture();
  t.SendKeys({"Enter"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return ReadFile(dir.path() / "tags.txt") == "Shared tagline\r\n"; }))
      << ReadFile(dir.path() / "tags.txt");
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("EXIT-0")) << t.Capture();
}

}  // namespace
}  // namespace kestro::test
