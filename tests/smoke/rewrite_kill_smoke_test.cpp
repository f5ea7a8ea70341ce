// "Keep the 1st" on a large tagline file, and the save of kestro --edit on it, the real
// program in a real terminal, killed at random moments of the rewrite: the file is always
// exactly the old or exactly the new one. SIGKILL may leave a temporary file, which the
// next run removes; SIGTERM leaves none.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/run_fixture.h"
#include "support/tmux_session.h"

namespace kestro::test {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using test::TmuxSession;
using Clock = std::chrono::steady_clock;

class RewriteKillSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    for (int i = 0; i < 100000; ++i) old_ += "Tagline " + std::to_string(i) + " from years of saving\r\n";
    old_ += "Similar one\r\n";
    for (int i = 0; i < 1000; ++i) old_ += "Late line " + std::to_string(i) + "\n";
    new_ = old_;
    new_.erase(new_.find("Similar one\r\n"), 13);
    new_ += "SIMILAR ONE!\r\n";
    // Two lines, so the program is still there once the first is saved.
    WriteFile(dir_.path() / "msg.txt", "... SIMILAR ONE!\n... Another line\n");
  }

  int Inode() const {
    struct stat st {};
    return ::stat((dir_.path() / "tags.txt").c_str(), &st) == 0 ? static_cast<int>(st.st_ino) : -1;
  }

  int Temps() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().starts_with(".kestro-")) ++n;
    return n;
  }

  // One run up to the dialog, Enter on "Keep the 1st" (with `edit`: kestro --edit, Del
  // on the first line, Ctrl-S), then `sig` after `delay` (none when 0). Returns how long
  // the rewrite took when it was not killed.
  Clock::duration Once(int sig, Clock::duration delay, bool edit = false) {
    WriteFile(dir_.path() / "tags.txt", old_);
    fs::remove(dir_.path() / "pid");
    const int before = Inode();
    const std::string run = edit ? "/kestro --edit tags.txt" : "/kestro tags.txt msg.txt /DD";
    TmuxSession t("cd " + TmuxSession::Quote(dir_.path().string()) + " && sh -c 'echo $$ > pid; exec " +
                  std::string(KESTRO_BIN_DIR) + run + "'; sleep 30");
    EXPECT_TRUE(t.started());
    if (edit) {
      EXPECT_TRUE(t.WaitForText("Tagline 17 ")) << t.Capture();
      t.SendKeys({"DC"});
      EXPECT_TRUE(t.WaitForText("Tagline 18 ")) << t.Capture();
    } else {
      EXPECT_TRUE(t.WaitForText("Another line")) << t.Capture();
      t.SendKeys({"Enter"});
      EXPECT_TRUE(t.WaitForText("Keep the 1st")) << t.Capture();
    }
    const pid_t pid = std::stoi(ReadFile(dir_.path() / "pid"));
    const auto start = Clock::now();
    t.SendKeys({edit ? "C-s" : "Enter"});
    if (sig == 0) {
      EXPECT_TRUE(TmuxSession::WaitFor([&] { return Inode() != before; }));
      const auto took = Clock::now() - start;
      ::kill(pid, SIGKILL);
      return took;
    }
    std::this_thread::sleep_until(start + delay);
    ::kill(pid, sig);
    // Gone once the pid file's process no longer exists.
    EXPECT_TRUE(TmuxSession::WaitFor([&] { return ::kill(pid, 0) != 0; }));
    return {};
  }

  TempDir dir_;
  std::string old_, new_;
};

TEST_F(RewriteKillSmoke, KilledAtRandomTheFileIsOldOrNew) {
  const auto took = Once(0, {});
  ASSERT_EQ(ReadFile(dir_.path() / "tags.txt"), new_);
  std::mt19937 random(12345);
  std::uniform_int_distribution<long> spread(0, std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 2);
  int olds = 0, news = 0;
  for (int sig : {SIGKILL, SIGTERM}) {
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE(std::string(strsignal(sig)) + " #" + std::to_string(i));
      Once(sig, std::chrono::microseconds(spread(random)));
      const std::string now = ReadFile(dir_.path() / "tags.txt");
      const bool isOld = now == old_, isNew = now == new_;
      EXPECT_TRUE(isOld || isNew) << "size " << now.size();
      olds += isOld;
      news += isNew;
      // A SIGKILL may leave one, which the next run's rewrite removes; SIGTERM none.
      EXPECT_LE(Temps(), sig == SIGKILL ? 1 : 0);
    }
  }
  // The kills did land on both sides of the rename.
  RecordProperty("old", olds);
  RecordProperty("new", news);
  std::printf("kills that left the old file: %d, the new one: %d\n", olds, news);
}

TEST_F(RewriteKillSmoke, KilledAtRandomDuringAnEditSaveTheFileIsOldOrNew) {
  const std::string edited = old_.substr(old_.find('\n') + 1);
  const auto took = Once(0, {}, true);
  ASSERT_EQ(ReadFile(dir_.path() / "tags.txt"), edited);
  std::mt19937 random(54321);
  std::uniform_int_distribution<long> spread(0, std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 2);
  int olds = 0, news = 0;
  for (int sig : {SIGKILL, SIGTERM}) {
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE(std::string(strsignal(sig)) + " #" + std::to_string(i));
      Once(sig, std::chrono::microseconds(spread(random)), true);
      const std::string now = ReadFile(dir_.path() / "tags.txt");
      const bool isOld = now == old_, isNew = now == edited;
      EXPECT_TRUE(isOld || isNew) << "size " << now.size();
      olds += isOld;
      news += isNew;
      EXPECT_LE(Temps(), sig == SIGKILL ? 1 : 0);
    }
  }
  std::printf("kills that left the old file: %d, the new one: %d\n", olds, news);
}

}  // namespace
}  // namespace kestro::test
