// kestro --edit on a file of two names: the save writes into the file itself, so the
// other name sees the new text too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "driver/driver.h"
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

}  // namespace
}  // namespace kestro::test
