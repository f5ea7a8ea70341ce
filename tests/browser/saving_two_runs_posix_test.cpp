// Two real processes saving to one tagline file, in every order: one holds the file in
// the middle of its write (an append or a "Keep the 1st" rewrite) while the other comes.
// The second waits for the first and then writes into the file that stands there, so
// every line of both ends up in the file, once.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "browser/saving.h"
#include "browser/saving_fixture.h"

namespace kestro::test {
namespace {

using test::ReadFile;
using test::WriteFile;

class TwoRunsTest : public SavingTest {
 protected:
  // Where a run stops to let the other one come: at the n-th call of `op` on the tagline
  // file or a temporary file beside it, or in the similar-line dialog.
  struct Pause {
    FileOp op = FileOp::Write;
    bool inDialog = false;
  };

  // A child process that saves the one line of its list: with the disk check ("Keep the
  // 1st" on the file's "hello world") or as a plain append. With a pause it tells the
  // parent when it got there and goes on when told.
  pid_t Start(const std::string& line, bool keepFirst, const Pause* pause) {
    int held[2], go[2];
    EXPECT_EQ(::pipe(held), 0);
    EXPECT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    if (child != 0) {
      ::close(held[1]);
      ::close(go[0]);
      if (pause) {
        heldFd_ = held[0];
        goFd_ = go[1];
      } else {
        ::close(held[0]);
        ::close(go[1]);
      }
      return child;
    }
    ::close(held[0]);
    ::close(go[1]);
    auto stop = [held, go] {
      char c = 'h';
      (void)!::write(held[1], &c, 1);
      (void)!::read(go[0], &c, 1);
    };
    run = std::make_unique<kestro::Run>(machine);
    run->output.outputFiles.push_back(NewOutputFileEntry("tags.txt"));
    run->output.SelectIndex(0);
    run->settings.screenSaverTicks = 0;
    run->settings.dedupeDisk = keepFirst;
    List({line}, {});
    Show(1);
    // The dialog's Enter is typed once the file is being read: a key typed while the
    // lock is waited for is not the dialog's.
    const bool inDialog = pause && pause->inDialog;
    bool keyTyped = false, paused = false;
    machine.Files().inject = [&](FileOp o, const std::string&) {
      if (keepFirst && o == FileOp::Read && !keyTyped) {
        keyTyped = true;
        if (inDialog) machine.Then(stop);
        machine.Key(13);
      }
      if (pause && !inDialog && o == pause->op && !paused) {
        paused = true;
        stop();
      }
      return 0;
    };
    int code = 0;
    try {
      SaveLine(*run);
      if (run->lines.lineList.count() != 1) code = 2;  // the line did not leave the list
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }

  void WaitHeld() {
    pollfd p{heldFd_, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the first run never got to its pause";
  }
  void Go() {
    char c = 'g';
    ASSERT_EQ(::write(goFd_, &c, 1), 1);
    ::close(goFd_);
    ::close(heldFd_);
  }
  static bool Exited(pid_t child, bool wait) {
    int status = 0;
    const pid_t got = ::waitpid(child, &status, wait ? 0 : WNOHANG);
    if (got == 0) return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return true;
  }

  static std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  int heldFd_ = -1;
  int goFd_ = -1;
};

TEST_F(TwoRunsTest, EveryLineOfBothRunsIsKept) {
  struct Case {
    const char* name;
    bool firstKeeps;  // the first run does "Keep the 1st", else an append
    Pause pause;
    bool secondKeeps;
    bool secondWaits;  // the second must wait for the first's lock
  };
  const Case cases[] = {
      {"an append comes while a rewrite is about to rename", true, {FileOp::Rename}, false, true},
      {"an append comes while a rewrite writes", true, {FileOp::Write}, false, true},
      {"a rewrite comes while an append writes", false, {FileOp::Write}, true, true},
      {"an append comes while another append writes", false, {FileOp::Write}, false, true},
      {"an append comes while the dialog waits", true, {FileOp::Write, true}, false, false},
      {"a rewrite comes while another's dialog waits", true, {FileOp::Write, true}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    WriteFile(TagsPath(), "one\r\nhello world\r\ntwo\r\n");
    const pid_t first = Start(c.firstKeeps ? "Hello World" : "first run's line", c.firstKeeps, &c.pause);
    WaitHeld();
    const pid_t second = Start(c.secondKeeps ? "HELLO WORLD" : "second run's line", c.secondKeeps, nullptr);
    if (c.secondWaits) {
      ::usleep(300 * 1000);
      EXPECT_FALSE(Exited(second, false)) << "the second run did not wait for the first";
    } else {
      EXPECT_TRUE(Exited(second, true));
    }
    Go();
    Exited(first, true);
    if (c.secondWaits) Exited(second, true);

    // Each "Keep the 1st" takes out the similar line there is at its time and puts its
    // own at the end; an append adds its line. Of two rewrites the one that acts last
    // keeps its line: the first run's, when the second came during its dialog.
    std::vector<std::string> expected = {"one\r", "two\r"};
    if (c.firstKeeps && c.secondKeeps) {
      expected.push_back(c.secondWaits ? "HELLO WORLD\r" : "Hello World\r");
    } else {
      if (!c.firstKeeps && !c.secondKeeps) expected.push_back("hello world\r");
      if (c.firstKeeps) expected.push_back("Hello World\r");
      if (c.secondKeeps) expected.push_back("HELLO WORLD\r");
    }
    if (!c.firstKeeps) expected.push_back("first run's line\r");
    if (!c.secondKeeps) expected.push_back("second run's line\r");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedLines(ReadFile(TagsPath())), expected) << ReadFile(TagsPath());
    EXPECT_TRUE(OnlyTagsFileLeft());
  }
}

}  // namespace
}  // namespace kestro::test
