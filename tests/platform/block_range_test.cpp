/*
 * Checks a range that hands out adjoining blocks from one reservation. Grow moves its end up by
 * whole pages, ShrinkTo moves it back, and a later Grow gives the same addresses again, zeroed.
 */
#include "platform/block_range.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace kestro {
namespace {

TEST(BlockRange, BlocksFollowEachOtherZeroedAndComeBackZeroedAfterAShrink) {
  BlockRange range;
  char* first = range.Grow(64 * 1024);
  char* second = range.Grow(100);  // rounded up to whole pages
  char* third = range.Grow(4096);
  EXPECT_EQ(second, first + 64 * 1024);
  EXPECT_EQ(third, second + 4096);
  EXPECT_GE(range.reserved(), size_t{1} << 20);
  for (char* block : {first, second, third}) EXPECT_EQ(block[0] | block[4095], 0);
  std::memset(first, 'x', 64 * 1024);
  std::memset(second, 'y', 4096);

  range.ShrinkTo(64 * 1024);
  char* again = range.Grow(4096);
  EXPECT_EQ(again, second);
  EXPECT_EQ(again[0] | again[4095], 0);
  EXPECT_EQ(first[65535], 'x');  // what stays is kept as it was
}

TEST(BlockRange, AFullRangeThrowsAndKeepsWhatItGave) {
  BlockRange range;
  char* first = range.Grow(4096);
  first[0] = 'k';
  // One page is already taken, so a request for the whole reservation cannot fit. The failed call
  // must not move the end: the next block still starts at first + 4096.
  EXPECT_THROW(range.Grow(range.reserved()), std::bad_alloc);
  EXPECT_EQ(first[0], 'k');
  EXPECT_EQ(range.Grow(4096), first + 4096);
}

}  // namespace
}  // namespace kestro
