// The start-up's long steps: a message read within a frame shows no reading box before
// the browser; a long reading or sort shows it (a sort with its progress) and gives way
// to Esc or Ctrl-C, leaving the message and the output file alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/run.h"
#include "driver/driver.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

namespace fs = std::filesystem;

// Every look at the clock finds 10 ms gone; every frame shown is kept as its box row,
// and keys count as pressed only once `keysFrom` is in the box.
class SlowMachine : public HeadlessMachine {
 public:
  std::vector<std::string> boxes;
  std::string keysFrom;
  int64_t ElapsedNanos() override { return now_ += 10'000'000; }
  void Present() override {
    HeadlessMachine::Present();
    boxes.push_back(Text(11, 27, 26));
  }
  bool PressedKeyQueued() override {
    for (const std::string& box : boxes)
      if (box.find(keysFrom) != std::string::npos) return HeadlessMachine::PressedKeyQueued();
    return false;
  }

 private:
  int64_t now_ = 0;
};

std::string Taglines(int n) {
  std::string bytes;
  for (int i = n; i > 0; --i) bytes += "... tagline " + std::to_string(i) + "\r\n";
  return bytes;
}

TEST(LongSteps, AShortMessageShowsTheBrowserAsItsFirstFrame) {
  TempDir dir;
  HeadlessMachine m;
  WriteFile("msg.txt", "Hello\n... one\n");
  uint64_t presentsAtRead = 99, presentsAtBrowser = 99;
  m.Files().inject = [&](FileOp op, const std::string&) {
    if (op == FileOp::Read && presentsAtRead == 99) presentsAtRead = m.presents;
    return 0;
  };
  m.Then([&] { presentsAtBrowser = m.presents; }).Key(27);
  EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt"}), 0);
  EXPECT_EQ(presentsAtRead, 0u);
  EXPECT_EQ(presentsAtBrowser, 1u);  // the browser's own frame, nothing before it
}

TEST(LongSteps, EscOrCtrlCEndsALongReadingOrSort) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    std::string keysFrom;  // what the box shows when the key is read
    uint8_t key;
  };
  const Case cases[] = {
      {"reading, Esc", {}, "Reading source file...", 27},
      {"reading, Ctrl-C", {"/DM"}, "Reading source file...", 3},
      {"sort, Esc", {"/S"}, "Sorting lines...", 27},
      {"sort and dedupe, Ctrl-C", {"/S", "/DM"}, "Sorting lines...", 3},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile("msg.txt", Taglines(300'000));
    SlowMachine m;
    m.keysFrom = c.keysFrom;
    m.Key(c.key);
    std::vector<std::string> args = {"out.txt", "msg.txt", "/DS"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    EXPECT_EQ(RunKestro(m, args), 0) << c.name;
    EXPECT_TRUE(m.ScriptDone()) << c.name;
    ASSERT_FALSE(m.boxes.empty()) << c.name;
    EXPECT_EQ(m.boxes.front(), "  Reading source file...  ") << c.name;
    EXPECT_NE(m.boxes.back().find(c.keysFrom), std::string::npos) << c.name;
    EXPECT_TRUE(fs::exists("msg.txt")) << c.name;  // a run stopped at start-up deletes nothing
    EXPECT_EQ(fs::file_size("out.txt"), 0u) << c.name;
    EXPECT_EQ(m.Text(11, 27, 26), std::string(26, ' ')) << c.name;  // the screen is cleared
  }
}

// Without a keyboard (the input ended, a hang-up) a long start goes on to its end; only
// a message that may never end gives way.
TEST(LongSteps, WithoutAKeyboardALongStartGoesOn) {
  TempDir dir;
  WriteFile("msg.txt", Taglines(300'000));
  SlowMachine m;
  m.hungUp = true;
  EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt", "/S", "/DS"}), 0);
  EXPECT_FALSE(fs::exists("msg.txt"));  // the run went through to its end
}

TEST(LongSteps, ALongSortShowsItsProgressAndThenTheBrowser) {
  TempDir dir;
  WriteFile("msg.txt", Taglines(300'000));
  SlowMachine m;
  m.keysFrom = "no box shows this";  // the Esc is the browser's
  std::string screen;
  m.Then([&] { screen = m.Screen(); }).Key(27);
  EXPECT_EQ(RunKestro(m, {"out.txt", "msg.txt", "/S"}), 0);
  std::vector<int> percents;
  for (size_t i = 0; i < m.boxes.size(); ++i) {
    if (!m.boxes[i].starts_with("  Sorting lines...  ")) continue;
    if (percents.empty()) {
      EXPECT_EQ(m.boxes.at(i - 1), "  Reading source file...  ");
    }
    percents.push_back(std::stoi(m.boxes[i].substr(20)));
  }
  ASSERT_GE(percents.size(), 2u);
  EXPECT_EQ(percents.front(), 0);
  for (size_t i = 1; i < percents.size(); ++i) EXPECT_LT(percents[i - 1], percents[i]) << i;  // it only goes on
  EXPECT_LE(percents.back(), 100);
  // Then the browser, sorted: the message's last line first.
  const size_t first = screen.find("tagline ");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(screen.substr(first, 10), "tagline 1 ");
}

}  // namespace
}  // namespace kestro::test
