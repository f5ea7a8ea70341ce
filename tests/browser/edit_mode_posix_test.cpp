// kestro --edit on a file of two names: the save writes into the file itself, so the
// other name sees the new text too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "driver/driver.h"
#include "platform/file_lock.h"
#include "platform/headless_machine.h"
#include "support/key_script.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

TEST(EditRunPosix, AFileOfTwoNamesKeepsBothOnSaving) {
  TempDir dir;
  WriteFile("tags.txt", "a\r\nb\r\n");
  ASSERT_EQ(::link("tags.txt", "other.txt"), 0);
  HeadlessMachine m;
  ScriptKeys(m, "{D}{^S}{ESC}");
  EXPECT_EQ(RunKestro(m, {"--edit", "tags.txt"}), 0);
  EXPECT_TRUE(m.ScriptDone());
  EXPECT_EQ(ReadFile("tags.txt"), "b\r\n");
  EXPECT_EQ(ReadFile("other.txt"), "b\r\n");
}

// Another run holds the file's lock: the save waits, says so, and Esc gives up with
// nothing written; once the lock is free the save goes through.
TEST(EditRunPosix, ASaveWaitsForAnotherRunsLockAndEscGivesUp) {
  TempDir dir;
  WriteFile("tags.txt", "a\r\nb\r\n");
  HeadlessMachine m;
  DosFiles files;
  FileLock other(files);
  ScriptKeys(m, "{D}");
  m.Then([&] {
    bool busy = false;
    ASSERT_EQ(other.TryTake("tags.txt", busy), 0);
    ASSERT_FALSE(busy);
  });
  ScriptKeys(m, "{^S}");
  m.Ticks(40);
  m.Then([&] { EXPECT_NE(m.Row(24).find("File in use"), std::string::npos) << m.Row(24); });
  ScriptKeys(m, "{ESC}");
  m.Then([&] {
    EXPECT_EQ(ReadFile("tags.txt"), "a\r\nb\r\n");
    other.Release();
  });
  ScriptKeys(m, "{^S}{ESC}");
  EXPECT_EQ(RunKestro(m, {"--edit", "tags.txt"}), 0);
  EXPECT_TRUE(m.ScriptDone());
  EXPECT_EQ(ReadFile("tags.txt"), "b\r\n");
}

}  // namespace
}  // namespace kestro::test
