// The pieces that make big lists cheap: the node arena, the key table, and the key
// forms that build no key. Each is checked against the plain form it replaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "lines/comparison_key.h"
#include "lines/key_table.h"
#include "lines/rebuilds.h"
#include "lines/scanning.h"
#include "support/line_list_support.h"

namespace kestro::test {
namespace {

// Short texts over a small alphabet with case, punctuation and accents, so that many
// texts share a key without being equal.
std::string RandomText(std::mt19937& random) {
  static const char Alphabet[] = {'a', 'A', 'b', 'B', '1', ' ', '!', '.', '\x82', 'E', '\x90', 'e', '\x91'};
  std::uniform_int_distribution<size_t> length(0, 6), pick(0, sizeof Alphabet - 1);
  std::string s(length(random), ' ');
  for (char& c : s) c = Alphabet[pick(random)];
  return s;
}

TEST(KeyForms, AgreeWithTheBuiltKey) {
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    const std::string a = RandomText(random), b = RandomText(random);
    const bool same = KeyOf(a) == KeyOf(b);
    ASSERT_EQ(SameKey(a, b), same) << a << " | " << b;
    if (same) {
      ASSERT_EQ(KeyHash(a), KeyHash(b)) << a << " | " << b;
    }
  }
  // Keys longer than one hashed word, differing only past it.
  EXPECT_FALSE(SameKey("abcdefgh-ijklmnopq", "ABCDEFGHIJKLMNOPR"));
  EXPECT_NE(KeyHash("abcdefghijklmnopq"), KeyHash("abcdefghijklmnopr"));
  EXPECT_TRUE(SameKey("", "!!! ..."));
  // A text longer than a line is hashed another way, to the same hash; and the key of
  // another set hashes as CP437's does when the letters agree.
  for (const std::string& key : std::vector<std::string>{"", "a", "abcdefg", "abcdefgh", "abcdefghi", std::string(300, 'q')}) {
    std::string padded = std::string(290, '-') + key;
    EXPECT_EQ(KeyHash(padded), KeyHash(key)) << key.size();
    EXPECT_EQ(KeyHash(padded, Charset::Cp850), KeyHash(key)) << key.size();
  }
}

// Lines of a real length, ASCII stretches among bytes of every value, end where any
// stretch of sixteen may: the hash of a line is the hash of its key, whichever way the
// line is read, byte by byte (another set's key) or in stretches; and two lines are the
// same when their keys are.
TEST(KeyForms, AHashIsItsKeysInEveryLength) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255), ascii(0x20, 0x7E), coin(0, 3);
  std::string before;
  for (size_t length = 0; length <= 120; ++length) {
    for (int round = 0; round < 20; ++round) {
      std::string text(length, ' ');
      const bool high = coin(random) == 0;
      for (char& c : text) c = static_cast<char>(high && coin(random) == 0 ? byte(random) : ascii(random));
      const std::string key = KeyOf(text);
      ASSERT_EQ(KeyHash(text), KeyHash(key)) << length;
      ASSERT_EQ(KeyHash(text), KeyHash(key, Charset::Utf8)) << length;
      ASSERT_EQ(KeyHash(text, Charset::Cp437), KeyHash(text)) << length;
      // Asked with the run's sets, a line is hashed in the set it is read in, and told it.
      for (const std::string& line : {text, text + "Caf\xC3\xA9", "Caf\xC3\xA9 " + text}) {
        for (const LineSets sets : {LineSets{Charset::Cp437, false}, LineSets{Charset::Cp437, true}, LineSets{Charset::Cp866, true}}) {
          Charset set = Charset::Koi8R;
          ASSERT_EQ(KeyHash(line, sets, set), KeyHash(line, sets.Of(line))) << length;
          ASSERT_EQ(set, sets.Of(line)) << length;
        }
      }
      // The same line compared: in other case, beside the line before, beside its key.
      std::string other = text;
      for (char& c : other)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
      ASSERT_TRUE(SameKey(text, other)) << length;
      ASSERT_TRUE(SameKey(text, key)) << length;
      ASSERT_EQ(SameKey(text, before), key == KeyOf(before)) << length;
      if (!key.empty()) {
        ASSERT_FALSE(SameKey(text, key.substr(1))) << length;
      }
      before = text;
    }
  }
}

// Every other set hashes and compares its key as it reads it: the hash and the answers
// are the built key's, in 8-bit sets whose letters key as two bytes or two letters (ß as
// SS) and in UTF-8 with marks.
TEST(KeyForms, AHashAndAComparisonAreTheKeysInEverySet) {
  std::mt19937 random(5);
  const std::vector<std::string> utf8Pieces = {"a", "Ж", "ж", "ß", "SS", "e\xCC\x81", "é", " ", "!", "日", "1"};
  for (const Charset set : {Charset::Cp866, Charset::Koi8R, Charset::Cp1251, Charset::Iso8859_1, Charset::Utf8}) {
    // Past 256 bytes an 8-bit set's hash takes another way.
    std::uniform_int_distribution<int> byte(0, 255), count(0, 300);
    std::uniform_int_distribution<size_t> pick(0, utf8Pieces.size() - 1);
    std::string previous;
    for (int round = 0; round < 300; ++round) {
      std::string text;
      const int n = count(random);
      for (int i = 0; i < n; ++i)
        text += set == Charset::Utf8 ? utf8Pieces[pick(random)] : std::string(1, static_cast<char>(byte(random)));
      const std::string key = KeyOf(text, set);
      ASSERT_EQ(KeyHash(text, set), KeyHash(key, Charset::Utf8)) << static_cast<int>(set) << ": " << text;
      ASSERT_TRUE(KeyEquals(text, key, set));
      ASSERT_FALSE(KeyEquals(text, key + "S", set));
      ASSERT_EQ(SameKey(text, key, set), KeyOf(key, set) == key);
      ASSERT_EQ(SameKey(text, set, key, Charset::Utf8), KeyOf(key, Charset::Utf8) == key);
      ASSERT_EQ(SameKey(text, previous, set), key == KeyOf(previous, set));
      previous = text;
    }
  }
}

TEST(KeyTable, CollidingHashesAreToldApartByKey) {
  LineList list;
  KeyTable table;
  const char* const texts[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
  for (const char* t : texts) table.Insert(list.Append(t, LineKind::Tagline), 42);  // one hash for all, grows
  for (const char* t : texts) {
    LineNode* found = table.Find(t, 42);
    ASSERT_NE(found, nullptr) << t;
    EXPECT_EQ(found->text(), t);
  }
  EXPECT_EQ(table.Find("A-L-P-H-A!", 42)->text(), "alpha");  // same key, other text
  EXPECT_EQ(table.Find("zeta", 42), nullptr);
  EXPECT_EQ(table.Find("alpha", 43), nullptr);  // another hash is another key
  EXPECT_EQ(table.size(), 5u);
  table.Clear();
  EXPECT_EQ(table.Find("alpha", 42), nullptr);
}

// Entries crowded onto a few homes, some at the table's last slot so that their runs
// wrap round, others differing only in the hash's high half: every key put in is found
// after each growth, and a key never put in is not, though its home lies inside a run.
TEST(KeyTable, CrowdedAndWrappingHomesFindEveryKeyAndNoOther) {
  LineList list;
  KeyTable table;
  std::mt19937 random(23);
  const uint64_t homes[] = {0, 1, 5, 0xFFFFFFFF, 0xFFFFFFFE, 0x100000000, 0x7FFFFFFF00000005};
  std::uniform_int_distribution<size_t> pick(0, std::size(homes) - 1);
  std::vector<std::pair<std::string, uint64_t>> added;
  for (int i = 0; i < 3000; ++i) {
    const std::string text = "in" + std::to_string(i);
    const uint64_t hash = homes[pick(random)] + (i % 3 ? 0 : uint64_t{random() % 4} << 20);
    ASSERT_EQ(table.Find(text, hash), nullptr) << text;
    table.Insert(list.Append(text, LineKind::Tagline), hash);
    added.push_back({text, hash});
    if (i % 499 && i != 2999) continue;
    for (const auto& [t, h] : added) {
      const LineNode* found = table.Find(t, h);
      ASSERT_NE(found, nullptr) << t << " after " << i;
      ASSERT_EQ(found->text(), t);
    }
    for (const uint64_t h : homes) ASSERT_EQ(table.Find("out", h), nullptr) << h;
  }
  EXPECT_EQ(table.size(), added.size());
}

// What the scan's duplicate check and the dialog's dedupe did with a set of key strings.
TEST(KeyTable, ScanAndDedupeKeepWhatAKeySetKept) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::pair<std::string, LineKind>> lines;
    for (int i = 0; i < 400; ++i) lines.push_back({RandomText(random), i % 5 ? LineKind::Tagline : LineKind::Origin});

    ScanRules rules;
    rules.dedupeMem = true;
    LineStore store;
    std::unordered_set<std::string> keys;
    std::vector<std::string> expect;
    for (const auto& [text, kind] : lines) {
      const bool added = AddLine(store, rules, text, kind);
      ASSERT_EQ(added, keys.insert(KeyOf(text)).second) << text;
      if (added) expect.push_back(text);
    }
    ASSERT_EQ(Texts(store.lineList), expect);

    // A message's scan looks its lines up a few lines late, also when some lines in
    // between are scanned the usual way: the same lines, in the same order.
    LineStore now, later, mixed;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string line = (lines[i].second == LineKind::Tagline ? "... " : " * Origin: ") + lines[i].first;
      ScanLine(now, rules, line);
      ScanLineAhead(later, rules, line);
      if (i % 37 == 36) ScanLine(mixed, rules, line); else ScanLineAhead(mixed, rules, line);
    }
    LookUpLinesAhead(later, rules);
    ASSERT_EQ(Texts(later.lineList), Texts(now.lineList));
    BuildList(now, rules);
    BuildList(mixed, rules);
    ASSERT_EQ(Texts(mixed.lineList), Texts(now.lineList));

    // The dialog's dedupe on the whole list, separator in the middle: of equal keys the
    // last stays, and the separator (key "") always stays.
    LineList list;
    for (const auto& [text, kind] : lines) list.Append(text, kind);
    list.InsertBefore(list.head() ? list.head()->next.get() : nullptr, "", LineKind::Separator);
    std::vector<std::string> all = Texts(list), kept;
    keys.clear();
    for (size_t i = all.size(); i-- > 0;) {
      const std::string key = all[i] == "--" ? "" : KeyOf(all[i]);
      if (keys.insert(key).second || all[i] == "--") kept.insert(kept.begin(), all[i]);
    }
    const int32_t freed = DedupeLines(list);
    EXPECT_EQ(Texts(list), kept);
    EXPECT_EQ(freed, static_cast<int32_t>(all.size() - kept.size()));
    ExpectLinksConsistent(list);
  }
}

TEST(LineArena, NodesKeepTheirTextsAcrossBlocksAndCuts) {
  LineList list;
  std::vector<std::string> expect;
  for (int i = 0; i < 20000; ++i) {  // many blocks
    std::string t = std::to_string(i) + std::string(static_cast<size_t>(i % 300), 'x');
    list.Append(t, LineKind::Tagline);
    expect.push_back(t.substr(0, MaxNodeBytes));
  }
  EXPECT_EQ(Texts(list), expect);
  ExpectLinksConsistent(list);
}

TEST(LineArena, AnEditedLineKeepsItsNodeAndAnUnlinkedSlotIsReused) {
  LineList list;
  LineNode* a = list.Append("alpha", LineKind::Tagline);
  LineNode* b = list.Append("bravo", LineKind::Origin);
  LineNode* c = list.Append("charlie", LineKind::Tagline);

  list.SetText(b, std::string(300, 'y'));  // longer than its old slot, and cut
  EXPECT_EQ(b->text(), std::string(MaxNodeBytes, 'y'));
  EXPECT_EQ(b->kind, LineKind::Origin);
  list.SetText(b, "");
  EXPECT_EQ(b->text(), "");
  EXPECT_EQ(a->text(), "alpha");
  EXPECT_EQ(c->text(), "charlie");

  list.Unlink(b);
  LineNode* d = list.InsertBefore(c, "delta", LineKind::Tagline);
  EXPECT_EQ(d, b);  // the slot went back to the arena and was taken again
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"alpha", "delta", "charlie"}));
  ExpectLinksConsistent(list);
}

TEST(LineArena, FreeingKeepsOneBlockForTheNextList) {
  LineStore store;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 50000; ++i) AddLine(store, ScanRules{}, "line " + std::to_string(i), LineKind::Tagline);
    BuildList(store, ScanRules{});
    EXPECT_EQ(store.lineList.count(), 50001);
    ExpectLinksConsistent(store.lineList);
    FreeLines(store);
    EXPECT_TRUE(store.lineList.empty());
    EXPECT_EQ(store.lineList.count(), 0);
  }
  store.lineList.Append("again", LineKind::Tagline);
  EXPECT_EQ(Texts(store.lineList), (std::vector<std::string>{"again"}));
}

// Texts that tie on long stretches, end inside and just past the sort's keys of seven
// and sixteen bytes, and hold zero and high bytes: the sort must still give byte order,
// prefixes first, ties stable, in runs small and large.
TEST(SortChain, ByteOrderAndStableOnTextsThatTieLong) {
  std::mt19937 random(5);
  const std::string stems[] = {"", "abcdef", "abcdefg", "abcdefgh", "abcdefghijklmn", "abcdefghijklmno",
                               "abcdefghijklmnop", "abcdefghijklmnopq", std::string(40, 'x'), "\xFF\xFF\xFF\xFF\xFF\xFF\xFF"};
  std::uniform_int_distribution<size_t> stem(0, std::size(stems) - 1), tail(0, 20), pick(0, 3);
  const char tails[] = {'\0', 'a', 'b', '\xFF'};
  for (int n : {2, 31, 50, 3000, 40000}) {
    LineList list;
    std::vector<std::pair<std::string, LineNode*>> expect;
    for (int i = 0; i < n; ++i) {
      std::string t = stems[stem(random)];
      for (size_t k = tail(random); k > 0; --k) t += tails[pick(random)];
      t.resize(std::min(t.size(), MaxLineText));
      expect.push_back({t, list.Append(t, LineKind::Tagline)});
    }
    std::stable_sort(expect.begin(), expect.end(), [](const auto& a, const auto& b) { return TextLess(a.first, b.first); });
    LineNode* chain = list.TakeChain();
    LineNode* last = SortChain(chain);
    list.AdoptChain(chain, last, n);
    size_t i = 0;
    for (LineNode* p = list.head(); p; p = p->next, ++i) ASSERT_EQ(p, expect[i].second) << "n " << n << " at " << i;
    EXPECT_EQ(i, static_cast<size_t>(n));
    ExpectLinksConsistent(list);
  }
}

// Long runs of one text, with the odd line that differs from it only near its end, is
// longer or shorter, or comes last: the text's copies keep their order among the others.
TEST(SortChain, RunsOfOneTextKeepTheirOrder) {
  const std::string text = "The one tagline that every message of the area has";
  std::string lastByte = text;
  lastByte.back() = 'r';
  const std::vector<std::vector<std::pair<size_t, std::string>>> odd = {
      {}, {{999, lastByte}}, {{0, text + "!"}, {500, text.substr(0, text.size() - 1)}}, {{40, lastByte}, {41, text + "\x01"}}};
  for (const auto& odds : odd) {
    LineList list;
    std::vector<std::pair<std::string, LineNode*>> expect;
    for (size_t i = 0; i < 1000; ++i) {
      std::string t = text;
      for (const auto& [at, other] : odds)
        if (at == i) t = other;
      expect.push_back({t, list.Append(t, LineKind::Tagline)});
    }
    std::stable_sort(expect.begin(), expect.end(), [](const auto& a, const auto& b) { return TextLess(a.first, b.first); });
    LineNode* chain = list.TakeChain();
    LineNode* last = SortChain(chain);
    list.AdoptChain(chain, last, 1000);
    size_t i = 0;
    for (LineNode* p = list.head(); p; p = p->next, ++i) ASSERT_EQ(p, expect[i].second) << odds.size() << " at " << i;
    EXPECT_EQ(i, expect.size());
    ExpectLinksConsistent(list);
  }
}

TEST(Sorts, LinkTheWholeListBothWays) {
  struct Case { bool tag, origin; std::vector<std::string> expect; };
  const Case cases[] = {
      {true, false, {"a", "b", "c", "--", "z", "x", "y"}},
      {false, true, {"c", "a", "b", "--", "x", "y", "z"}},
      {true, true, {"a", "b", "c", "--", "x", "y", "z"}},
  };
  for (const Case& c : cases) {
    for (bool viaDialog : {false, true}) {
      ScanRules rules;
      rules.sortTag = c.tag && !viaDialog;
      rules.sortOrigin = c.origin && !viaDialog;
      LineStore store;
      for (const char* l : {"... c", " * Origin: z", "... a", " * Origin: x", "... b", " * Origin: y"}) ScanLine(store, rules, l);
      BuildList(store, rules);
      if (viaDialog && c.tag) SortTaglines(store.lineList);
      if (viaDialog && c.origin) SortOrigins(store.lineList);
      EXPECT_EQ(Texts(store.lineList), c.expect);
      ExpectLinksConsistent(store.lineList);
    }
  }
}

}  // namespace
}  // namespace kestro::test
