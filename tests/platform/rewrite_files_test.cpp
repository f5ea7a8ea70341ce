// The file pieces a rewrite stands on: raw lines with their own ends, and the standard
// descriptors opened before anything else.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "platform/dos_files.h"
#ifndef _WIN32
#include "platform/terminal_signals.h"
#endif
#include "support/run_fixture.h"

namespace kestro::test {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(TextReader, RawLinesKeepTheirOwnEnds) {
  // 65536 is the size of one read: a CR LF can stand on both sides of it.
  const std::string edge(65535, 'x');
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> raw;
  };
  const Case cases[] = {
      {"every kind", "a\r\nb\nc\rd", {"a\r\n", "b\n", "c\r", "d"}},
      {"empty lines", "\n\r\n\r\r", {"\n", "\r\n", "\r", "\r"}},
      {"CR LF across a read", edge + "\r\nnext\n", {edge + "\r\n", "next\n"}},
      {"CR at a read's end, no LF", edge + "\rnext", {edge + "\r", "next"}},
      {"CR at a read's end, then the end", edge + "\r", {edge + "\r"}},
      {"Ctrl-Z ends the content", "a\r\n\x1A" "b\r\n", {"a\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile("f.txt", c.file);
    DosFiles files;
    TextReader r(files);
    ASSERT_EQ(r.Open("f.txt"), 0);
    std::vector<std::string> got;
    std::string line, raw;
    while (r.ReadRawLine(line, 77, raw)) {
      got.push_back(raw);
      EXPECT_LE(line.size(), 77u);
    }
    EXPECT_EQ(r.error(), 0);
    EXPECT_EQ(got, c.raw);
  }
}

#ifndef _WIN32  // descriptors 0 to 2 that files could take are a POSIX trap
// With 0, 1 and 2 closed, the next files opened would land there and be taken for them.
TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
  for (int closed : {0b111, 0b010, 0b101}) {
    SCOPED_TRACE(closed);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int fd = 0; fd <= 2; ++fd)
        if (closed & (1 << fd)) ::close(fd);
      terminal_signals::OpenStandardDescriptors();
      int p[2];
      if (::pipe(p) != 0 || p[0] <= 2 || p[1] <= 2) ::_exit(1);
      for (int fd = 0; fd <= 2; ++fd) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0) ::_exit(2);
        if ((flags & O_ACCMODE) != (fd == 0 ? O_RDONLY : O_WRONLY) && (closed & (1 << fd))) ::_exit(3);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

#endif

}  // namespace
}  // namespace kestro::test
