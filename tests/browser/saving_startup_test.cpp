// What saving will need is tried at start: a tagline file that cannot be written, or a
// folder where the disk check's temporary file cannot be made, is a start-up error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/headless_machine.h"
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

const std::string Finish = "\r\n<press any key to finish>\r\n\r\n";

TEST(SavingNeedsAtStart, ReportedBeforeTheScan) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    FileOp op;            // the operation that fails
    std::string failing;  // on this host path (or a temporary file when empty)
    std::string printed;  // empty: the run goes on to the browser
  };
  const Case cases[] = {
      {"read-only tagline file", {"tags.txt", "msg.txt"}, FileOp::Open, "tags.txt",
       "\r\n\r\nERROR: Can't write to: tags.txt\r\n" + Finish},
      {"read-only /FILE: file", {"tags.txt", "msg.txt", "/F:\"more.txt\""}, FileOp::Open, "more.txt",
       "\r\n\r\nERROR: Can't write to: more.txt\r\n" + Finish},
      {"no temporary file with the disk check", {"tags.txt", "msg.txt", "/DD"}, FileOp::Create, "",
       "\r\n\r\nERROR: Can't create a temporary file beside: tags.txt\r\n" + Finish},
      {"no temporary file needed without it", {"tags.txt", "msg.txt"}, FileOp::Create, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile("msg.txt", "... tag\n");
    WriteFile("tags.txt", "old\r\n");
    WriteFile("more.txt", "");
    HeadlessMachine m;
    m.Files().inject = [&](FileOp op, const std::string& host) {
      if (op != c.op) return 0;
      const bool temp = host.find(".kestro-") != std::string::npos;
      if (c.failing.empty() ? temp : host == c.failing) return EACCES;
      return 0;
    };
    // An Open that only reads must pass: the check reads before it tries writing.
    if (c.op == FileOp::Open) {
      m.Files().inject = [&, reads = std::vector<std::string>()](FileOp op, const std::string& host) mutable {
        if (op != FileOp::Open || host != c.failing) return 0;
        reads.push_back(host);
        return reads.size() > 1 ? EACCES : 0;
      };
    }
    m.Key(27).Key(27);
    EXPECT_EQ(RunKestro(m, c.args), c.printed.empty() ? 0 : 1);
    if (c.printed.empty()) {
      EXPECT_EQ(m.setTextModeCalls, 1);
    } else {
      EXPECT_EQ(m.stderrBytes, c.printed);
      EXPECT_EQ(m.setTextModeCalls, 0);
    }
    EXPECT_EQ(ReadFile("tags.txt"), "old\r\n");
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename().string().find(".kestro-"), std::string::npos);
  }
}

#ifndef _WIN32  // POSIX permission bits
// The same with real permissions, where they bind (not for root).
TEST(SavingNeedsAtStart, ReadOnlyFileAndFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir dir;
  WriteFile("msg.txt", "... tag\n");
  fs::create_directory("ro");
  WriteFile("ro/tags.txt", "old\r\n");
  WriteFile("readonly.txt", "old\r\n");
  ::chmod("readonly.txt", 0444);
  ::chmod("ro", 0555);
  struct Case {
    std::vector<std::string> args;
    std::string printed;
  };
  const Case cases[] = {
      {{"readonly.txt", "msg.txt"}, "\r\n\r\nERROR: Can't write to: readonly.txt\r\n" + Finish},
      {{"ro/tags.txt", "msg.txt", "/DD"}, "\r\n\r\nERROR: Can't create a temporary file beside: ro/tags.txt\r\n" + Finish},
  };
  for (const Case& c : cases) {
    HeadlessMachine m;
    m.Key(27);
    EXPECT_EQ(RunKestro(m, c.args), 1);
    EXPECT_EQ(m.stderrBytes, c.printed);
  }
  ::chmod("ro", 0755);
}

#endif

}  // namespace
}  // namespace kestro::test
