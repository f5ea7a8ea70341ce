// Under a limit of address space (ulimit -v) the range takes a share of what is left, so
// that the rest of the program keeps room, and a list still grows in it.
#include "platform/block_range.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "lines/line_list.h"

#if defined(__SANITIZE_ADDRESS__)
#define KESTRO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRO_ADDRESS_SANITIZER 1
#endif
#endif

namespace kestro {
namespace {

size_t AddressSpaceInUse() {
  unsigned long pages = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
  std::fclose(f);
  return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(BlockRange, UnderAnAddressSpaceLimitTakesAShareAndAListStillGrows) {
#if defined(KESTRO_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the sanitizer's shadow memory takes more address space than a limit leaves";
#endif
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const size_t limit = AddressSpaceInUse() + (size_t{1} << 30);
    const rlimit as{limit, limit};
    if (::setrlimit(RLIMIT_AS, &as) != 0) ::_exit(2);
    BlockRange range;
    range.Grow(4096);
    if (range.reserved() > limit / 4) ::_exit(3);
    LineList list;
    for (int i = 0; i < 200000; ++i) list.Append("a tagline of some length, number " + std::to_string(i), LineKind::Tagline);
    if (list.count() != 200000 || list.tail()->text() != "a tagline of some length, number 199999") ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kestro
