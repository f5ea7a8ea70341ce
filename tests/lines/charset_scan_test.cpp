// The scan and the comparison key on messages in sets other than CP437.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "lines/comparison_key.h"
#include "lines/rebuilds.h"
#include "lines/scanning.h"
#include "support/set_texts.h"

namespace kestro::test {
namespace {

std::string In(Charset set, std::string_view utf8) { return Encode(set, Decode(Charset::Utf8, utf8)); }

std::string Repeat(std::string_view s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

std::vector<std::string> Scan(const ScanRules& rules, const std::vector<std::string>& message) {
  LineStore store;
  for (const std::string& line : message) ScanLine(store, rules, line);
  std::vector<std::string> texts;
  for (const LineNode* n = store.lineList.head(); n; n = n->next) texts.emplace_back(n->text());
  return texts;
}

TEST(CharsetScan, Utf8LinesAreCutByCharacters) {
  ScanRules rules;
  rules.charset = Charset::Utf8;
  const std::string zh = "Ж";
  // 77 characters are looked at: the address of an origin within them is found even
  // when it lies past byte 77, and one past them is not.
  const std::vector<std::string> message = {
      "... " + Repeat(zh, 80),
      " * Origin: " + Repeat(zh, 50) + " (2:5020/1)",
      " * Origin: " + Repeat(zh, 70) + " (2:5020/1)",
      "... " + Repeat(zh, 3) + "\xFF\xFE" + Repeat("é", 90),
  };
  EXPECT_EQ(Scan(rules, message), (std::vector<std::string>{
                                      Repeat(zh, 73),
                                      Repeat(zh, 50),
                                      Repeat(zh, 66),
                                      Repeat(zh, 3) + "\xFF\xFE" + Repeat("é", 68),
                                  }));
  // The same message read as CP437 is cut by bytes, as always.
  EXPECT_EQ(Scan(ScanRules{}, {"... " + Repeat(zh, 80)}), (std::vector<std::string>{Repeat(zh, 36) + "\xD0"}));
}

TEST(CharsetScan, APrefixInTheMessagesLettersMatchesItsLines) {
  for (const Charset set : {Charset::Cp866, Charset::Koi8R, Charset::Utf8, Charset::Iso8859_1}) {
    ScanRules rules;
    rules.charset = set;
    LineStore store;
    const std::string prefix = In(set, set == Charset::Iso8859_1 ? "Étiquette: " : "Тэг: ");
    AddPrefix(store.taglinePrefixes, prefix);
    ScanLine(store, rules, prefix + "first");
    // Prefixes ignore the case of the set's own letters.
    ScanLine(store, rules, In(set, set == Charset::Iso8859_1 ? "étiquette: second" : "тэг: second"));
    ScanLine(store, rules, "... third");
    std::vector<std::string> texts;
    for (const LineNode* n = store.lineList.head(); n; n = n->next) texts.emplace_back(n->text());
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "second", "third"})) << CharsetName(set);
  }
}

TEST(CharsetScan, KeysCompareLettersInEverySet) {
  struct Case {
    Charset set;
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {Charset::Cp866, "Тест", "ТЕСТ", true},      {Charset::Cp866, "Ёлка!", "елка", true},
      {Charset::Cp866, "Тест", "Тост", false},     {Charset::Koi8R, "Привет, мир", "ПРИВЕТ МИР", true},
      {Charset::Koi8U, "Їжак", "ЇЖАК", true},      {Charset::Cp1251, "Съешь же", "СЪЕШЬЖЕ", true},
      {Charset::Iso8859_5, "Фидо 2:5020", "фидо2 5020", true},
      {Charset::Iso8859_1, "Café crème", "CAFE CREME", true},
      {Charset::Iso8859_15, "Œuvre €5", "oeuvre 5", true},
      {Charset::Cp852, "Łódź", "LODZ", true},     {Charset::Cp1250, "Žluťoučký", "zlutoucky", true},
      {Charset::Cp850, "Niño", "NINO", true},      {Charset::Cp1252, "Grüße", "GRUSSE", true},
      {Charset::Utf8, "Привет Café", "привет cafe", true}, {Charset::Utf8, "!!!", "???", true},
      {Charset::Utf8, "日本", "日本!", true},      {Charset::Utf8, "日本", "本日", false},
  };
  for (const Case& c : cases) {
    const std::string a = In(c.set, c.a), b = In(c.set, c.b);
    EXPECT_EQ(KeyOf(a, c.set) == KeyOf(b, c.set), c.same) << c.a << " / " << c.b << " in " << CharsetName(c.set);
    EXPECT_EQ(KeyEquals(a, KeyOf(b, c.set), c.set), c.same) << c.a;
  }
  // CP437 keeps its own table, gaps included: ì is no letter there.
  EXPECT_EQ(KeyOf("\x8D" "a", Charset::Cp437), "A");
  EXPECT_EQ(KeyOf("Ca\x87" "a va", Charset::Cp437), KeyOf("Ca\x87" "a va"));
}

TEST(CharsetScan, TheOptionsPassAndTheScanAgree) {
  ScanRules rules;
  rules.charset = Charset::Koi8R;
  LineStore store;
  for (const char* t : {"Тест", "ТЕСТ", "тест!", "Другой"}) ScanLine(store, rules, "... " + In(Charset::Koi8R, t));
  BuildList(store, rules);
  EXPECT_EQ(DedupeLines(store.lineList, rules.sets()), 2);
  ASSERT_EQ(store.lineList.count(), 3);
  EXPECT_EQ(store.lineList.head()->text(), In(Charset::Koi8R, "тест!"));  // the last of equal lines stays
  rules.dedupeMem = true;
  LineStore scanned;
  for (const char* t : {"Тест", "ТЕСТ", "тест!", "Другой"}) ScanLine(scanned, rules, "... " + In(Charset::Koi8R, t));
  EXPECT_EQ(scanned.lineList.count(), 2);  // the first of equal lines stays
}

}  // namespace
}  // namespace kestro::test

namespace kestro::test {
namespace {

// Each prefix folds by the set of the line it is matched to, never by CP437's table in
// another set.
TEST(CharsetScan, PrefixesFoldByTheLinesOwnSet) {
  struct Case {
    const char* what;
    Charset set;
    std::string prefix, line;
    bool collected;
  };
  const Case cases[] = {
      // FFh is "я" in CP1251 and KOI8-R's 0xD1: a letter, no blank.
      {"CP1251 я in the prefix", Charset::Cp1251, In(Charset::Cp1251, "Моя: "), In(Charset::Cp1251, "моя: x"), true},
      {"CP1251 я is no blank", Charset::Cp1251, In(Charset::Cp1251, "Моя: "), In(Charset::Cp1251, "Мо : x"), false},
      {"CP866 FFh is a blank", Charset::Cp866, "Re\xFF", "RE x", true},
      {"CP437 FFh is a blank", Charset::Cp437, "Re\xFF", "re x", true},
      // 85h is "…" in CP1251, "à" (which CP437 folds to A) in CP437.
      {"CP1251 … is not A", Charset::Cp1251, "\x85 ", "A x", false},
      {"CP1251 … is itself", Charset::Cp1251, "\x85 ", "\x85 x", true},
      {"CP437 à folds to A", Charset::Cp437, "\x85 ", "a x", true},
      {"UTF-8 any case", Charset::Utf8, "Цитата:", "ЦИТАТА: x", true},
      {"UTF-8 lower case", Charset::Utf8, "ЦИТАТА:", "цитата: x", true},
      {"UTF-8 other letters", Charset::Utf8, "Цитата:", "Цитаты: x", false},
      {"KOI8-R any case", Charset::Koi8R, In(Charset::Koi8R, "Тэг "), In(Charset::Koi8R, "ТЭГ x"), true},
      {"Latin-2 any case", Charset::Iso8859_2, In(Charset::Iso8859_2, "Łza "), In(Charset::Iso8859_2, "łZA x"), true},
  };
  for (const Case& c : cases) {
    ScanRules rules;
    rules.charset = c.set;
    LineStore store;
    AddPrefix(store.taglinePrefixes, c.prefix);
    std::array<bool, 256> starts{};
    ASSERT_TRUE(CollectedLineStarts(store, rules, starts));
    ScanLine(store, rules, c.line);
    EXPECT_EQ(store.lineList.count(), c.collected ? 1 : 0) << c.what;
    // The reader's first-byte filter lets every collected line through, and so does its
    // pass over a block that holds no blank of any prefix.
    if (c.collected) {
      EXPECT_TRUE(starts[static_cast<unsigned char>(c.line[0])]) << c.what;
      const LineAnchors anchors = CollectedLineAnchors(store, rules);
      const std::string_view head = std::string_view(c.line).substr(0, anchors.furthest + 1);
      if (!anchors.bytes.empty()) {
        EXPECT_NE(head.find_first_of(std::string_view(anchors.bytes.data(), anchors.bytes.size())), std::string_view::npos)
            << c.what;
      }
    }
  }
}

// Without /CS: each line is read by its own bytes; a prefix in UTF-8 matches the UTF-8
// lines, the default one every line.
TEST(CharsetScan, GuessedSetsPerLine) {
  ScanRules rules;
  rules.guessSets = true;
  LineStore store;
  AddPrefix(store.taglinePrefixes, "Цитата: ");
  for (const char* line : {"цитата: один", "... Caf\xC3\xA9", "... Caf\x82", "... \xD0\x9F\xD1\x80\xE0"})
    ScanLine(store, rules, line);
  std::vector<std::string> texts;
  std::vector<Charset> sets;
  for (const LineNode* n = store.lineList.head(); n; n = n->next) {
    texts.emplace_back(n->text());
    sets.push_back(rules.SetOf(n->text()));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"один", "Caf\xC3\xA9", "Caf\x82", "\xD0\x9F\xD1\x80\xE0"}));
  EXPECT_EQ(sets, (std::vector<Charset>{Charset::Utf8, Charset::Utf8, Charset::Cp437, Charset::Cp437}));
  // Lines of two sets are the same line when their letters are.
  EXPECT_TRUE(SameKey("Caf\xC3\xA9", Charset::Utf8, "CAF\x82", Charset::Cp437));
}

}  // namespace
}  // namespace kestro::test

namespace kestro::test {
namespace {

std::vector<std::string> Sorted(ScanRules rules, Charset set, const std::vector<std::string>& utf8Lines) {
  rules.sortTag = true;
  LineStore store;
  for (const std::string& line : utf8Lines) ScanLine(store, rules, "... " + In(set, line));
  BuildList(store, rules);
  std::vector<std::string> texts;
  for (const LineNode* n = store.lineList.head(); n && n->kind == LineKind::Tagline; n = n->next)
    texts.push_back(Encode(Charset::Utf8, Decode(set, n->text())));
  return texts;
}

// /S sorts by letters in every set but CP437, with the letters of each alphabet in their
// places; equal lines keep their order.
TEST(CharsetScan, SortingGoesByLetters) {
  ScanRules koi8r;
  koi8r.charset = Charset::Koi8R;
  EXPECT_EQ(Sorted(koi8r, Charset::Koi8R, {"Юла", "арбуз", "Ель", "Ёж", "Жук", "яма", "Банан", "тест", "Тест"}),
            (std::vector<std::string>{"арбуз", "Банан", "Ёж", "Ель", "Жук", "Тест", "тест", "Юла", "яма"}));
  ScanRules koi8u;
  koi8u.charset = Charset::Koi8U;
  EXPECT_EQ(Sorted(koi8u, Charset::Koi8U, {"Їжак", "Йод", "Ідея", "Єва", "Ера", "Ґава", "Гора", "Ива"}),
            (std::vector<std::string>{"Гора", "Ґава", "Ера", "Єва", "Ива", "Ідея", "Їжак", "Йод"}));
  ScanRules latin1;
  latin1.charset = Charset::Iso8859_1;
  EXPECT_EQ(Sorted(latin1, Charset::Iso8859_1, {"zebra", "Äpfel", "apfel", "Bär", "b", "Apfel"}),
            (std::vector<std::string>{"Apfel", "apfel", "Äpfel", "b", "Bär", "zebra"}));
  // Without /CS:, a message of CP437 lines keeps its byte order; one UTF-8 line makes it
  // go by letters, each line read in its own set.
  ScanRules guessed;
  guessed.guessSets = true;
  EXPECT_EQ(Sorted(guessed, Charset::Cp437, {"b", "B", "a"}), (std::vector<std::string>{"B", "a", "b"}));
  {
    guessed.sortTag = true;
    LineStore store;
    for (const char* line : {"... b", "... \xC3\xA9t\xC3\xA9", "... B", "... a", "... \x82t\x82s"})
      ScanLine(store, guessed, line);
    BuildList(store, guessed);
    std::vector<std::string> texts;
    for (const LineNode* n = store.lineList.head(); n && n->kind == LineKind::Tagline; n = n->next)
      texts.emplace_back(n->text());
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "B", "b", "\xC3\xA9t\xC3\xA9", "\x82t\x82s"}));
  }
}

}  // namespace
}  // namespace kestro::test

#include "lines/line_search.h"

namespace kestro::test {
namespace {

// A letter written as its base and a mark is read as the composed letter alike by the
// key, the find, the sort and the prefixes: й decomposed is й, never и.
TEST(CharsetScan, ADecomposedLetterIsTheComposedOneEverywhere) {
  const std::string composed = "\xD0\x99\xD0\xBE\xD0\xB4", decomposed = "\xD0\x98\xCC\x86\xD0\xBE\xD0\xB4";  // Йод
  const std::string plain = "\xD0\x98\xD0\xBE\xD0\xB4";                                                       // Иод
  EXPECT_TRUE(SameKey(composed, decomposed, Charset::Utf8));
  EXPECT_FALSE(SameKey(plain, decomposed, Charset::Utf8));
  EXPECT_TRUE(TextMatcher(U"йод").Matches(decomposed, Charset::Utf8));
  EXPECT_FALSE(TextMatcher(U"иод").Matches(decomposed, Charset::Utf8));
  EXPECT_TRUE(TextMatcher(U"cafe\u0301").Matches("CAF\xC3\x89", Charset::Utf8));  // typed decomposed
  ScanRules utf8;
  utf8.charset = Charset::Utf8;
  EXPECT_EQ(Sorted(utf8, Charset::Utf8, {"Кот", "И\u0306од", "Иод", "Йа"}),
            (std::vector<std::string>{"Иод", "Йа", "И\u0306од", "Кот"}));
  struct Case {
    std::string prefix, line;
  };
  for (const Case& c : {Case{"\xD0\x99: ", "\xD0\x98\xCC\x86: x"}, Case{"\xD0\x98\xCC\x86: ", "\xD0\xB9: x"},
                        Case{"\xC3\x89t\xC3\xA9: ", "e\xCC\x81te\xCC\x81: x"}}) {
    LineStore store;
    AddPrefix(store.taglinePrefixes, c.prefix);
    std::array<bool, 256> starts{};
    ASSERT_TRUE(CollectedLineStarts(store, utf8, starts));
    EXPECT_TRUE(starts[static_cast<unsigned char>(c.line[0])]) << c.line;
    ScanLine(store, utf8, c.line);
    ASSERT_EQ(store.lineList.count(), 1) << c.line;
    EXPECT_EQ(store.lineList.head()->text(), "x");
  }
  // An ASCII prefix meets the line's letters too, not its bytes: a mark after its last
  // letter makes another letter of it.
  LineStore store;
  AddPrefix(store.taglinePrefixes, "Re");
  ScanLine(store, utf8, "Re\xCC\x81sume\xCC\x81");  // Résumé, decomposed
  ScanLine(store, utf8, "Resume");
  ASSERT_EQ(store.lineList.count(), 1);
  EXPECT_EQ(store.lineList.head()->text(), "sume");
}

}  // namespace
}  // namespace kestro::test
