// The scan and the comparison key on messages in sets other than CP437.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/comparison_key.h"
#include "lines/rebuilds.h"
#include "lines/scanning.h"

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
    ScanLine(store, rules, In(set, "тэг: second"));  // ASCII alone is folded
    ScanLine(store, rules, "... third");
    std::vector<std::string> texts;
    for (const LineNode* n = store.lineList.head(); n; n = n->next) texts.emplace_back(n->text());
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "third"})) << CharsetName(set);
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
  EXPECT_EQ(DedupeLines(store.lineList, rules.charset), 2);
  ASSERT_EQ(store.lineList.count(), 3);
  EXPECT_EQ(store.lineList.head()->text(), In(Charset::Koi8R, "тест!"));  // the last of equal lines stays
  rules.dedupeMem = true;
  LineStore scanned;
  for (const char* t : {"Тест", "ТЕСТ", "тест!", "Другой"}) ScanLine(scanned, rules, "... " + In(Charset::Koi8R, t));
  EXPECT_EQ(scanned.lineList.count(), 2);  // the first of equal lines stays
}

}  // namespace
}  // namespace kestro::test
