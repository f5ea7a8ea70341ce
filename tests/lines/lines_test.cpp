/*
 * Follows a raw message line on its way to the finished list. ScanLine strips the prefix and a
 * closing address and puts what is left into a LineStore, where a folded key decides which texts
 * count as equal. BuildList then works on the filled store and groups the lines around a
 * separator, so it has to come after the scanning. The sort is also run by itself, on a chain
 * taken out of a list and given back to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/comparison_key.h"
#include "lines/scanning.h"
#include "lines/same_line.h"
#include "support/line_list_support.h"

namespace kestro::test {
namespace {

TEST(UpperCase437, FoldsAsciiAndTheElevenAccents) {
  // The first ten accented bytes lose their accent, but 0xA4 becomes its own capital, 0xA5. 0x81
  // and 0x87 have to come through unchanged.
  std::string s = "az\x85\xA0\x82\x8A\x8D\xA1\x95\xA2\x97\xA3\xA4\x81\x87";
  UpperCase437(s);
  EXPECT_EQ(s, "AZAAEEIIOOUU\xA5\x81\x87");
}

TEST(ComparisonKey, Cases) {
  struct Case { std::string text, key; };
  const Case cases[] = {
      {"Hello, World!", "HELLOWORLD"}, {"hello world", "HELLOWORLD"}, {"\x80" "a va", "CAVA"},
      {"Ni\xA4o", "NINO"},             {"(1:2/3)", "123"},           {"!!! ???", ""},
      {"\x8D" "a", "A"},               {"ia", "IA"},                 {"\x91\x92\x98", "Y"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyOf(c.text), c.key) << c.text;
}

struct ScanCase {
  std::string line;
  LineKind kind;  // Separator: not collected
  std::string text;
};

TEST(ScanLine, DefaultPrefixes) {
  // The blank after the dots is part of the prefix, so "...Hello" is not collected. An origin
  // loses its address first, and if nothing is left, as with " * Origin: (2:341/1)", the line is
  // dropped. A tagline of 100 characters is cut to 73.
  const ScanCase cases[] = {
      {"... Hello world", LineKind::Tagline, "Hello world"},
      {"...    Hello", LineKind::Tagline, "Hello"},
      {" * Origin: My BBS (2:341/1)", LineKind::Origin, "My BBS"},
      {" * Origin: (2:341/1)", LineKind::Separator, ""},
      {" * Origin: My BBS", LineKind::Origin, "My BBS"},
      {" * Origin:    (2:341/1)", LineKind::Separator, ""},
      {"... ", LineKind::Separator, ""},
      {" * ORIGIN:", LineKind::Separator, ""},
      {"...Hello", LineKind::Separator, ""},
      {"* Origin: X (1:2/3)", LineKind::Separator, ""},
      {"... " + std::string(100, 'x'), LineKind::Tagline, std::string(73, 'x')},
      {"... ... * Origin: both (1:1/1)", LineKind::Tagline, "... * Origin: both (1:1/1)"},
  };
  for (const auto& c : cases) {
    LineStore store;
    ScanLine(store, ScanRules{}, c.line);
    if (c.kind == LineKind::Separator) {
      EXPECT_TRUE(store.lineList.empty()) << c.line;
      EXPECT_EQ(store.lineList.count(), 0);
    } else {
      ASSERT_FALSE(store.lineList.empty()) << c.line;
      EXPECT_EQ(store.lineList.head()->kind, c.kind) << c.line;
      EXPECT_EQ(store.lineList.head()->text(), c.text) << c.line;
    }
  }
}

TEST(ScanLine, SettingsSelectWhatIsCollected) {
  ScanRules only;
  only.onlyTag = true;
  LineStore a;
  ScanLine(a, only, " * Origin: X (1:1/1)");
  EXPECT_TRUE(a.lineList.empty());

  // Clears onlyTag as well, so that onlyOrigin is tested alone.
  only = {};
  only.onlyOrigin = true;
  LineStore b;
  ScanLine(b, only, "... tag (1:1/1)");
  EXPECT_TRUE(b.lineList.empty());

  ScanRules any;
  any.anyLineTag = true;
  LineStore c;
  ScanLine(c, any, "");
  ScanLine(c, any, "... kept whole");
  EXPECT_EQ(Texts(c.lineList), (std::vector<std::string>{"", "... kept whole"}));

  // Under this rule a line without a prefix still loses its closing parenthesis: "(gone)" becomes
  // empty and is not collected, while "... a tag" is still read as a tagline.
  any = {};
  any.anyLineOrigin = true;
  LineStore d;
  ScanLine(d, any, "plain text (addr)");
  ScanLine(d, any, "(gone)");
  ScanLine(d, any, "... a tag");
  EXPECT_EQ(Texts(d.lineList), (std::vector<std::string>{"plain text", "a tag"}));
}

TEST(ScanLine, ExtraPrefixesAreTriedInOrderAndFFIsASpace) {
  LineStore store;
  AddPrefix(store.taglinePrefixes, "--\xFF" "x");
  ScanLine(store, ScanRules{}, "-- X marks");
  EXPECT_EQ(store.taglinePrefixes.back().FoldedFor(Charset::Cp437), "-- X");
  ASSERT_FALSE(store.lineList.empty());
  EXPECT_EQ(store.lineList.head()->text(), "marks");
}

TEST(AddLine, DedupeMemKeepsTheFirstOfEqualKeys) {
  ScanRules s;
  s.dedupeMem = true;
  LineStore store;
  for (const char* line : {"... hello world", "... Hello, World!", "... !!!", "... ???", " * Origin: HELLO WORLD"})
    ScanLine(store, s, line);
  EXPECT_EQ(Texts(store.lineList), (std::vector<std::string>{"hello world", "!!!"}));
  EXPECT_EQ(store.lineList.count(), 2);
}

TEST(BuildList, GroupsSortsAndPutsTheSeparatorBetween) {
  ScanRules s;
  s.sortTag = true;
  LineStore store;
  for (const char* line : {"... b", " * Origin: z", "... B", "... a", " * Origin: y", "... a"}) ScanLine(store, s, line);
  BuildList(store, s);
  // Only sortTag is set, so the origins keep their reading order, z before y. "B" stands before
  // "a", and the equal "a" lines both stay because no dedupe was asked for.
  EXPECT_EQ(Texts(store.lineList), (std::vector<std::string>{"B", "a", "a", "b", "--", "z", "y"}));
  EXPECT_EQ(store.lineList.count(), 7);
  ExpectLinksConsistent(store.lineList);
}

TEST(BuildList, OnlyOriginsStartWithTheSeparator) {
  LineStore store;
  ScanLine(store, ScanRules{}, " * Origin: z");
  BuildList(store, ScanRules{});
  EXPECT_EQ(Texts(store.lineList), (std::vector<std::string>{"--", "z"}));
  ExpectLinksConsistent(store.lineList);
}

TEST(SortChain, StableLikeSelectionSortOnManySizes) {
  for (int n : {0, 1, 2, 3, 7, 64, 1000}) {
    LineList list;
    std::vector<std::pair<std::string, int>> expect;
    for (int i = 0; i < n; ++i) {
      // Five letters, half of them doubled by the accent, give at most ten different texts, so
      // 1000 nodes hold long runs of equals on which an unstable sort would show.
      std::string t(1, static_cast<char>('a' + (i * 7919) % 5));
      if (i % 3 == 0) t += '\x82';
      list.Append(t, LineKind::Tagline)->kind = LineKind::Tagline;
      expect.push_back({t, i});
    }
    // Remember identity through the node's address order.
    std::vector<LineNode*> nodes;
    for (LineNode* p = list.head(); p; p = p->next) nodes.push_back(p);
    std::stable_sort(expect.begin(), expect.end(),
                     [](const auto& a, const auto& b) { return TextLess(a.first, b.first); });
    LineNode* chain = list.TakeChain();
    SortChain(chain);
    list.AdoptChain(chain);
    int i = 0;
    // Compares node addresses, not texts, since two equal texts that changed places would look the
    // same.
    for (LineNode* p = list.head(); p; p = p->next, ++i) EXPECT_EQ(p, nodes[static_cast<size_t>(expect[static_cast<size_t>(i)].second)]);
    // A chain that lost its last nodes would pass the loop above; the count catches it.
    EXPECT_EQ(i, n);
    ExpectLinksConsistent(list);
  }
}

}  // namespace
}  // namespace kestro::test
