#include "lines/line_search.h"
#include "support/set_texts.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace kestro::test {
namespace {

struct Case {
  const char* what;
  Charset set;
  std::string line;       // bytes in the set
  const char32_t* typed;  // as the user typed it
  int begin;              // byte span of the match; -1 for none
  int end;
};

std::string Utf8(std::u32string_view s) { return Encode(Charset::Utf8, s); }

// The text in its composed form (NFC).
std::u32string Composed(std::u32string_view s) {
  const std::string bytes = Utf8(s);
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                                          static_cast<utf8proc_ssize_t>(bytes.size()), &out,
                                          static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE));
  std::u32string composed(s);
  if (n >= 0 && out) composed = Decode(Charset::Utf8, std::string_view(reinterpret_cast<const char*>(out), static_cast<size_t>(n)));
  std::free(out);
  return composed;
}

TEST(LineSearch, FindsTheTypedTextByItsFoldedLetters) {
  const Case cases[] = {
      {"plain ASCII", Charset::Cp437, "Hello, World!", U"world", 7, 12},
      {"case-blind", Charset::Cp437, "hello WORLD", U"WoRlD", 6, 11},
      {"blank counts as typed", Charset::Cp437, "helloworld", U"o w", -1, -1},
      {"punctuation counts as typed", Charset::Cp437, "Hello World", U"hello,", -1, -1},
      {"punctuation found as typed", Charset::Cp437, "Hello, World", U"o, w", 4, 8},
      {"CP437 accent folded", Charset::Cp437, "Caf\x82 au lait", U"cafe", 0, 4},
      {"typed accent folded", Charset::Cp437, "Cafe au lait", U"CAFÉ", 0, 4},
      {"CP437 n tilde", Charset::Cp437, "se\xA4or", U"SENOR", 0, 5},
      {"CP437 sharp s is SS", Charset::Cp437, "Stra\xE1" "e", U"strasse", 0, 6},
      {"typed sharp s", Charset::Cp437, "STRASSE", U"straße", 0, 7},
      {"half of a sharp s", Charset::Cp437, "Stra\xE1" "e", U"se", 4, 6},
      {"no-break space is a blank", Charset::Cp437, "a\xFF" "b", U"a b", 0, 3},
      {"not there", Charset::Cp437, "modem sysop echo", U"xyzzy", -1, -1},
      {"longer than the line", Charset::Cp437, "echo", U"echoes", -1, -1},
      {"at the very end", Charset::Cp437, "one two", U"two", 4, 7},
      {"first of two", Charset::Cp437, "abcabc", U"bc", 1, 3},
      {"restart inside a partial match", Charset::Cp437, "aaab", U"aab", 1, 4},
      {"CP866 Cyrillic case", Charset::Cp866, "\x8F\xE0\xA8\xA2\xA5\xE2", U"ПРИВЕТ", 0, 6},
      {"CP866 yo is ye", Charset::Cp866, "\x85\xF1\xA6", U"еЕж", 0, 3},
      {"KOI8-R Cyrillic", Charset::Koi8R, "\xF0\xD2\xC9\xD7\xC5\xD4", U"привет", 0, 6},
      {"CP1251 ya is a letter", Charset::Cp1251, "\xCC\xEE\xFF: x", U"моя:", 0, 4},
      {"Latin-1 umlaut", Charset::Iso8859_1, "Gr\xFC\xDF" "e", U"GRUSSE", 0, 5},
      {"UTF-8 Cyrillic", Charset::Utf8, Utf8(U"Цитата: Ёлка"), U"ЕЛКА", 14, 22},
      {"UTF-8 accent", Charset::Utf8, Utf8(U"Déjà vu"), U"deja", 0, 6},
      {"UTF-8 ASCII only", Charset::Utf8, "plain text", U"TEXT", 6, 10},
      {"UTF-8 wide", Charset::Utf8, Utf8(U"日本語テキスト"), U"テキ", 9, 15},
      {"UTF-8 broken byte passed over", Charset::Utf8, "a\xC3 b", U"b", 3, 4},
      {"UTF-8 decomposed letter found as composed", Charset::Utf8, Utf8(U"Cafe\u0301 au"), U"CAFÉ A", 0, 8},
      {"UTF-8 decomposed Cyrillic", Charset::Utf8, Utf8(U"Мое\u0308ж"), U"МОЁЖ", 0, 10},
      {"empty text finds nothing", Charset::Cp437, "anything", U"", -1, -1},
  };
  for (const Case& c : cases) {
    const TextMatcher m(c.typed);
    const auto hit = m.Find(c.line, c.set);
    if (c.begin < 0) {
      EXPECT_FALSE(hit.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(hit.has_value()) << c.what;
    EXPECT_EQ(hit->begin, static_cast<size_t>(c.begin)) << c.what;
    EXPECT_EQ(hit->end, static_cast<size_t>(c.end)) << c.what;
  }
}

// Without a named set each line is read as its own bytes say: valid UTF-8 with a
// character of several bytes is UTF-8, anything else CP437.
TEST(LineSearch, GuessedLinesAreReadInTheirOwnSet) {
  LineList list;
  list.Append("plain ascii", LineKind::Tagline);
  list.Append("Caf\x82 cp437", LineKind::Tagline);
  list.Append("Caf\xC3\xA9 utf8", LineKind::Tagline);
  list.Append("x\xC3\xA9\xFF broken, so cp437", LineKind::Tagline);
  const LineSets guessed{Charset::Cp437, true};
  struct Walk {
    const char32_t* typed;
    int32_t from;
    int32_t found;  // 0: none
  };
  const Walk cases[] = {
      {U"cafe", 1, 2},  {U"cafe", 3, 3}, {U"├⌐", 1, 4},  // CP437's glyphs of C3h A9h: only where it is CP437
      {U"xé", 1, 0},    {U"ASCII", 2, 1}, {U"é b", 1, 0},
  };
  for (const Walk& c : cases) {
    LineNode* from = list.head();
    for (int32_t i = 1; i < c.from; ++i) from = from->next;
    const SearchHit hit = SearchLines(list, from, c.from, true, true, TextMatcher(c.typed), guessed);
    EXPECT_EQ(hit.node ? hit.position : 0, c.found) << Encode(Charset::Utf8, c.typed) << " from " << c.from;
  }
}

// Every set's bytes, folded one by one, against a plain reference: decode, fold, search.
TEST(LineSearch, AgreesWithAPlainFoldAndSearchInEverySet) {
  const std::u32string needles[] = {U"e", U"ss", U"A B", U"ёж", U"Ω", U"."};
  for (size_t s = 0; s <= static_cast<size_t>(Charset::Utf8); ++s) {
    const auto set = static_cast<Charset>(s);
    for (const std::u32string& typed : needles) {
      const TextMatcher m(typed);
      std::u32string folded;
      for (char32_t ch : typed)
        for (uint8_t k = 0; k < FoldForSearch(ch).count; ++k) folded += FoldForSearch(ch).units[k];
      for (int b = 0x20; b < 0x100; ++b) {
        std::string line = "a ";
        line += static_cast<char>(b);
        line += " b.";
        std::u32string stream;
        for (char32_t ch : Decode(set, line))
          for (uint8_t k = 0; k < FoldForSearch(ch).count; ++k) stream += FoldForSearch(ch).units[k];
        EXPECT_EQ(m.Matches(line, set), stream.find(folded) != std::u32string::npos)
            << CharsetName(set) << " byte " << b << " needle size " << typed.size();
      }
    }
  }
}

// Random lines of letters that fold in every way (case, accents, ß, Ё, wide, Greek), in
// UTF-8 and in the 8-bit sets that hold them, against the plain reference.
TEST(LineSearch, AgreesWithThePlainSearchOnRandomLines) {
  const std::u32string alphabet = U"aAeEéÉsSßæÆoO  .,-еЕёЁжЖмМОоыЫ日本αΑάΆ\u0301\u0308“";
  const std::u32string needles[] = {U"ее", U"мо", U"Ёж", U"ss", U"SSe", U"ae", U"e.", U"é", U"жм оы", U"ΑΑ", U"日",
                                    U"s", U"oe", U"e e", U"МОыЫ", U"мЕ", U"e\u0301s"};
  std::mt19937 random(5);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(0, 40);
  // Lines are read as composed text (a letter and its marks are one character), so the
  // reference folds the composed text too: ж with a diaeresis is ӝ, not ж.
  auto fold = [](std::u32string_view s) {
    std::u32string f;
    for (char32_t ch : Composed(s))
      for (uint8_t k = 0; k < FoldForSearch(ch).count; ++k) f += FoldForSearch(ch).units[k];
    return f;
  };
  std::vector<TextMatcher> matchers;
  for (const std::u32string& typed : needles) matchers.emplace_back(typed);
  for (int round = 0; round < 3000; ++round) {
    std::u32string chars;
    for (size_t i = length(random); i > 0; --i) chars += alphabet[pick(random)];
    for (const Charset set : {Charset::Utf8, Charset::Cp866, Charset::Iso8859_1, Charset::Cp437}) {
      const std::string line = Encode(set, chars);  // what the set cannot hold is left out
      const std::u32string stream = fold(Decode(set, line));
      for (size_t k = 0; k < std::size(needles); ++k) {
        const std::u32string& typed = needles[k];
        const auto hit = matchers[k].Find(line, set);
        const size_t at = stream.find(fold(typed));
        ASSERT_EQ(hit.has_value(), at != std::u32string::npos)
            << CharsetName(set) << " " << Encode(Charset::Utf8, Decode(set, line)) << " / " << Encode(Charset::Utf8, typed);
        if (!hit) continue;
        // The span holds the text, and begins no later than the first place that does.
        const std::u32string inside = fold(Decode(set, line.substr(hit->begin, hit->end - hit->begin)));
        EXPECT_NE(inside.find(fold(typed)), std::u32string::npos);
        EXPECT_LE(fold(Decode(set, line.substr(0, hit->begin))).size(), at);
      }
    }
  }
}

}  // namespace
}  // namespace kestro::test
