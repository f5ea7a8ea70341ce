// The counts of an echo area's lines: in the nodes while the area is read, by text after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/line_list.h"
#include "lines/seen_counts.h"

namespace kestro::test {
namespace {

// Enough lines that the list takes more than one block while the area is read: line k
// is seen in k % 4 + 1 messages, a message gives a line at most once however often it
// holds it, every seventh made a "?" when converted, a few lines are seen in hundreds
// of messages, and /NEW takes every fifth away.
TEST(SeenCounts, CountsGoOverToTheTextsOfTheLinesLeft) {
  constexpr int Lines = 5000;
  LineList list;
  SeenCounts seen;
  std::vector<LineNode*> nodes;
  for (int k = 0; k < Lines; ++k) {
    seen.StartMessage();
    nodes.push_back(list.Append("line " + std::to_string(k), LineKind::Tagline));
    seen.See(nodes.back(), true, k % 7 == 0);
    seen.See(nodes.back(), false, false);  // again in the same message
  }
  for (int again = 1; again < 4; ++again) {
    for (int k = 0; k < Lines; ++k) {
      if (k % 4 < again) continue;
      seen.StartMessage();
      seen.See(nodes[static_cast<size_t>(k)], false, false);
      seen.See(nodes[static_cast<size_t>(k)], false, false);
    }
  }
  // Lines seen in many messages, up to and past what a node's own tally holds.
  const struct { const char* text; uint32_t messages; bool lossy; } often[] = {
      {"30 times", 30, true}, {"31 times", 31, false}, {"32 times", 32, true}, {"300 times", 300, true}};
  for (const auto& o : often) {
    seen.StartMessage();
    LineNode* node = list.Append(o.text, LineKind::Origin);
    seen.See(node, true, o.lossy);
    for (uint32_t m = 1; m < o.messages; ++m) {
      seen.StartMessage();
      seen.See(node, false, false);
    }
  }
  for (int k = 0; k < Lines; k += 5) {
    list.Unlink(nodes[static_cast<size_t>(k)]);
  }
  list.Append("", LineKind::Separator);
  seen.Settle(list);

  for (int k = 0; k < Lines; ++k) {
    const std::string text = "line " + std::to_string(k);
    const bool left = k % 5 != 0;
    EXPECT_EQ(seen.Count(text), left ? static_cast<uint32_t>(k % 4 + 1) : 0u) << text;
    EXPECT_EQ(seen.Lossy(text), left && k % 7 == 0) << text;
  }
  for (const auto& o : often) {
    EXPECT_EQ(seen.Count(o.text), o.messages) << o.text;
    EXPECT_EQ(seen.Lossy(o.text), o.lossy) << o.text;
  }
  // A text no message gave (typed in, or a line edited since) has none.
  for (const char* text : {"", "line", "line 5000", "LINE 1"}) {
    EXPECT_EQ(seen.Count(text), 0u) << text;
    EXPECT_FALSE(seen.Lossy(text)) << text;
  }
  seen.Clear();
  EXPECT_EQ(seen.Count("line 1"), 0u);
}

}  // namespace
}  // namespace kestro::test
