// Readers of a line list for the tests of the list and its scan.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lines/line_list.h"

namespace kestro::test {

// The texts in list order; the separator reads "--".
inline std::vector<std::string> Texts(const LineList& list) {
  std::vector<std::string> out;
  for (LineNode* n = list.head(); n; n = n->next) out.push_back(n->kind == LineKind::Separator ? "--" : std::string(n->text()));
  return out;
}

// Both links of every node agree, and the list's count is its nodes.
inline void ExpectLinksConsistent(const LineList& list) {
  LineNode* prev = nullptr;
  int32_t count = 0;
  for (LineNode* n = list.head(); n; n = n->next, ++count) {
    EXPECT_EQ(n->prev, prev);
    prev = n;
  }
  EXPECT_EQ(list.tail(), prev);
  EXPECT_EQ(list.count(), count);
}

}  // namespace kestro::test
