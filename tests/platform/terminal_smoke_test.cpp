// The terminal machine on a real terminal (tmux), through the probe program.
#include <gtest/gtest.h>
#include <signal.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/tmux_session.h"

namespace kestro::test {
namespace {

// Runs the probe program inside tmux and checks its picture, the bytes its keys arrive as, and the
// state of the terminal once it has ended. Script writes the shell line that puts the probe
// between two stty snapshots in the scratch directory, and ModesRestored compares the two files. A
// test waits for text before it sends keys or a signal. AFTER- and the status appear before the
// second snapshot is written, so that file is waited for separately.
const std::string Probe = std::string(KESTRO_BIN_DIR) + "/terminal_probe";

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened reads as an empty string, which lets the tests poll for one that
  // does not exist yet.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The probe's mode snapshots go here; the test's working directory stays as it is.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestro-tty-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place. On failure path_ stays empty, and the
    // destructor then removes nothing.
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TerminalSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Runs the probe between two snapshots of the terminal modes, then waits.
  std::string Script(const std::string& args = "") const {
    const std::string d = TmuxSession::Quote(dir.path().string());
    // The parts are joined with semicolons, so the status and the second snapshot come however the
    // probe ended. The sleep keeps the shell alive while the tests look at the screen.
    return "COLORTERM= ; export COLORTERM; stty -g > " + d + "/before; " + Probe + args + "; echo AFTER-$?; stty -g > " +
           d + "/after; sleep 30";
  }
  // Two empty files would compare equal, so callers first wait until "after" has content.
  bool ModesRestored() const { return ReadFile(dir.path() / "before") == ReadFile(dir.path() / "after"); }

  ScratchDir dir;
};

TEST_F(TerminalSmoke, GlyphsKeysAndTheScreenGivenBack) {
  TmuxSession t(Script());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("PROBE READY")) << t.Capture();
  const std::string screen = t.Capture();
  EXPECT_NE(screen.find("┌─┐ │░▒▓█│ └─┘"), std::string::npos) << screen;
  EXPECT_NE(screen.find("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"), std::string::npos) << screen;
  EXPECT_EQ(t.Display("#{alternate_on}"), "1");
  // White on blue, in the 16 ANSI colours of an xterm-256color without truecolor.
  const std::string colours = t.Capture(true);
  EXPECT_NE(colours.find("\x1b[97m\x1b[44mPROBE READY"), std::string::npos) << colours.substr(0, 200);

  t.SendKeys({"Enter", "Up", "F1", "C-j", "Escape"});
  // Five keys give seven bytes: Up and F1 are a zero and then a code (00 48, 00 3B), while Enter
  // (0D) and C-j (0A) stay distinct.
  ASSERT_TRUE(t.WaitForText("KEYS: 0D 00 48 00 3B 0A 1B")) << t.Capture();

  t.SendKeys({"q"});
  ASSERT_TRUE(t.WaitForText("AFTER-0")) << t.Capture();
  const std::string after = t.Capture();
  EXPECT_EQ(t.Display("#{alternate_on}"), "0");
  EXPECT_EQ(after.find("PROBE READY"), std::string::npos) << after;
  // Standard output written during the picture comes after it, in order.
  EXPECT_NE(after.find("probe starting\nkey 0D\nkey 00\nkey 48\n"), std::string::npos) << after;
  EXPECT_NE(after.find("key 1B\nprobe done\nAFTER-0"), std::string::npos) << after;
  // The shell creates the file before stty writes to it, so the wait is for content and not for
  // existence.
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return !ReadFile(dir.path() / "after").empty(); }));
  EXPECT_TRUE(ModesRestored());
}

TEST_F(TerminalSmoke, SigtermGivesTheTerminalBack) {
  TmuxSession t(Script());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("PROBE READY")) << t.Capture();
  const std::string screen = t.Capture();
  const size_t at = screen.find("PID ");
  ASSERT_NE(at, std::string::npos);
  const int pid = std::stoi(screen.substr(at + 4));
  // kill takes zero and negative numbers as process groups, so such a value must not reach it.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  // The shell reports a death by signal as 128 plus its number: 128 + 15 for SIGTERM.
  ASSERT_TRUE(t.WaitForText("AFTER-143")) << t.Capture();  // died of the signal
  EXPECT_EQ(t.Display("#{alternate_on}"), "0");
  EXPECT_EQ(t.Display("#{cursor_flag}"), "1");
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return !ReadFile(dir.path() / "after").empty(); }));
  EXPECT_TRUE(ModesRestored());
}

TEST_F(TerminalSmoke, NormalScreenKeepsTheLastPicture) {
  TmuxSession t(Script(" --normal-screen"));
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("PROBE READY")) << t.Capture();
  EXPECT_EQ(t.Display("#{alternate_on}"), "0");
  t.SendKeys({"q"});
  ASSERT_TRUE(t.WaitForText("AFTER-0")) << t.Capture();
  const std::string after = t.Capture();
  // The picture stays; what follows starts at the program's cursor (row 20).
  EXPECT_EQ(after.rfind("PROBE READY", 0), 0u) << after;
  // Counts the line ends ahead of the text, so rows start at 0 and row 20 is the 21st line.
  size_t row = 0;
  for (size_t i = 0; i < after.find("probe done"); ++i) row += after[i] == '\n';
  EXPECT_EQ(row, 20u) << after;
}

TEST_F(TerminalSmoke, SmallTerminalGetsAMessageUntilItGrows) {
  TmuxSession t(Script(), 60, 20);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitForText("needs a terminal of at least 80x24")) << t.Capture();
  EXPECT_NE(t.Capture().find("60x20"), std::string::npos);
  EXPECT_NE(t.Capture().find("Esc still works"), std::string::npos);
  t.SendKeys({"Enter", "Up", "x"});  // unseen: dropped
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitForText("PROBE READY")) << t.Capture();
  t.SendKeys({"Down"});
  EXPECT_TRUE(t.WaitForText("KEYS: 00 50")) << t.Capture();
  // Had the early Enter been kept, its 0D would come first in the list.
  EXPECT_EQ(t.Capture().find("KEYS: 0D"), std::string::npos) << t.Capture();
}

}  // namespace
}  // namespace kestro::test
