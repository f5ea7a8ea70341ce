// A message that never ends: the reading box gives way to Esc or Ctrl-C, and a run
// without a keyboard still reads a pipe to its end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/run.h"
#include "driver/driver.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

using test::RunTest;

class EndlessMessageTest : public RunTest {};

TEST_F(EndlessMessageTest, EscOrCtrlCEndsTheRunCleanly) {
  struct Case { const char* name; std::vector<uint8_t> keys; };
  const Case cases[] = {
      {"Esc", {27}},
      {"Ctrl-C", {3}},
      {"other keys first", {'x', 0, 3, 27, 27}},  // an extended key's scan code 3 is no Ctrl-C
  };
  for (const Case& c : cases) {
    HeadlessMachine m;
    kestro::Run r(m);
    for (uint8_t k : c.keys) m.Key(k);
    bool boxShown = false, eraseTried = false;
    int reads = 0;
    m.Files().inject = [&](FileOp op, const std::string&) {
      if (op == FileOp::Read && ++reads == 1) boxShown = m.Text(11, 29, 24) == "Reading source file...  ";
      if (op == FileOp::Erase) eraseTried = true;
      return 0;
    };
    EXPECT_EQ(RunKestro(r, {"out.txt", "/dev/zero", "/DS"}), 0) << c.name;
    EXPECT_TRUE(boxShown) << c.name;
    EXPECT_GE(reads, 1) << c.name;
    EXPECT_FALSE(eraseTried) << c.name;  // a message not read to its end is not deleted
    EXPECT_TRUE(m.restored) << c.name;
    EXPECT_EQ(m.Text(11, 29, 24), std::string(24, ' ')) << c.name;
    EXPECT_EQ(m.stdoutBytes, "") << c.name;
    if (c.keys.size() > 1) {
      EXPECT_FALSE(m.ScriptDone()) << c.name;  // stopped at the first Esc
    }
  }
}

TEST_F(EndlessMessageTest, WithoutAKeyboardAPipeIsReadToItsEnd) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  int writer = ::open("pipe", O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "... one\r\n... two\n", 17), 17);
  std::vector<std::string> collected;
  machine.Files().inject = [&](FileOp op, const std::string& path) {
    if (path != "pipe") return 0;
    if (op == FileOp::Read && writer >= 0) {  // the writer goes once the reading has begun
      ::close(writer);
      writer = -1;
    }
    if (op == FileOp::Close)
      for (LineNode* n = run->lines.lineList.head(); n; n = n->next) collected.emplace_back(n->text());
    return 0;
  };
  // No keys: every poll says Esc, which must not stop the reading.
  EXPECT_EQ(RunKestro(*run, {"out.txt", "pipe"}), 0);
  EXPECT_EQ(collected, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(machine.restored);
}

// A hang-up (the terminal gone) ends the reading of a message that never ends: one that
// never stops coming, and a pipe whose writer stays but says nothing.
TEST_F(EndlessMessageTest, HangUpEndsTheReading) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  const int writer = ::open("pipe", O_RDWR);  // held open: the pipe never ends
  ASSERT_GE(writer, 0);
  for (const char* message : {"/dev/zero", "pipe"}) {
    SCOPED_TRACE(message);
    HeadlessMachine m;
    m.maxTicks = 100000;
    kestro::Run r(m);
    int reads = 0;
    m.Files().inject = [&](FileOp op, const std::string&) {
      if (op == FileOp::Read && ++reads == 3) m.hungUp = true;
      return 0;
    };
    EXPECT_EQ(RunKestro(r, {"out.txt", message}), 0);
    EXPECT_TRUE(m.hungUp);
    EXPECT_TRUE(m.restored);
  }
  ::close(writer);
}

// The output file and the /C: file must be regular files: a FIFO (with no writer, which
// would hold an open for ever) or a device that never ends is a start-up error, found
// without waiting.
TEST_F(EndlessMessageTest, OutputAndConfigurationMustBeRegularFiles) {
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  test::WriteFile("msg.txt", "... a line\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"fifo", "msg.txt"}, "ERROR in path: fifo (not a regular file)"},
      {{"/dev/zero", "msg.txt"}, "(not a regular file)"},
      {{"out.txt", "msg.txt", "/C:\"fifo\""}, "ERROR: Can't read: \"fifo\" (not a regular file)"},
      {{"out.txt", "msg.txt", "/C:\"/dev/zero\""}, "(not a regular file)"},
      {{"out.txt", "msg.txt", "/F:\"fifo\""}, "(not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    HeadlessMachine m;
    m.maxTicks = 100000;
    kestro::Run r(m);
    EXPECT_NE(RunKestro(r, c.args), 0);
    EXPECT_NE(m.stderrBytes.find(c.error), std::string::npos) << m.stderrBytes;
    EXPECT_FALSE(m.fullScreen);
  }
}

}  // namespace
}  // namespace kestro::test
