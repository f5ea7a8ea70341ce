// /DS on a message that cannot be deleted is found at start-up, before the user's work.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/driver.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

TEST(DeleteSource, AMessageThatCannotBeDeletedIsAStartUpError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may delete anything";
  TempDir dir;
  std::filesystem::create_directory("locked");
  WriteFile("locked/msg.txt", "... a line\r\n");
  ASSERT_EQ(::chmod("locked", 0500), 0);
  HeadlessMachine m;
  m.Key(13);
  const int code = RunKestro(m, {"out.txt", "locked/msg.txt", "/DS"});
  ::chmod("locked", 0700);
  EXPECT_NE(code, 0);
  EXPECT_NE(m.stderrBytes.find("ERROR: Can't delete: locked/msg.txt (Permission denied)"), std::string::npos)
      << m.stderrBytes;
  EXPECT_FALSE(m.fullScreen);
  EXPECT_EQ(m.setTextModeCalls, 0);  // the message was never shown for collecting
}

}  // namespace
}  // namespace kestro::test
