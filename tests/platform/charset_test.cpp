/*
 * Checks the conversion between bytes in a character set and Unicode characters, and what is built
 * on it: cutting by characters, guessing UTF-8, folding keys and drawing cells. The rule behind
 * most of it is that no byte gets lost: one that cannot be read becomes an escape character, which
 * Encode turns back into the same byte. The fast UTF-8 routines are compared with slower, plainer
 * ways to the same answer, on random text from fixed seeds.
 */
#include "platform/charset.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <iconv.h>
#endif

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lines/same_line.h"
#include "platform/cell.h"
#include "support/set_texts.h"

namespace kestro::test {
namespace {

constexpr Charset ByteSets[] = {
    Charset::Cp437,     Charset::Cp850,     Charset::Cp852,      Charset::Cp866,  Charset::Koi8R,
    Charset::Koi8U,     Charset::Iso8859_1, Charset::Iso8859_2,  Charset::Iso8859_5, Charset::Iso8859_15,
    Charset::Cp1250,    Charset::Cp1251,    Charset::Cp1252,     Charset::Cp1125,
};
// The table test walks only this list, so a set that is counted in EightBitSets but not listed
// here stops the build instead of going untested.
static_assert(std::size(ByteSets) == kestro::EightBitSets);

// Lies above U+10FFFF, the last Unicode character, so it cannot be mistaken for a converted one.
constexpr char32_t Invalid = 0xFFFFFFFF;

#ifdef _WIN32
// The tables were made from glibc's iconv and are checked against it where it is; here
// only the round trip of every byte is.
constexpr char32_t Unchecked = 0xFFFFFFFE;
char32_t IconvChar(Charset, uint8_t) { return Unchecked; }
#else
constexpr char32_t Unchecked = 0xFFFFFFFE;
// The character glibc's iconv reads for one byte, or Invalid.
char32_t IconvChar(Charset set, uint8_t byte) {
  // Naming the byte order keeps iconv from putting a byte order mark in front, which would fill
  // the first four bytes of the output.
  iconv_t cd = iconv_open("UTF-32LE", std::string(CharsetName(set)).c_str());
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << CharsetName(set);
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = sizeof out;
  const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  // The buffer has room for two characters, so exactly four bytes left means that one was written.
  // An error, no output or a second character all count as Invalid.
  if (r == static_cast<size_t>(-1) || outLeft != 4) return Invalid;
  // Put together from the lowest byte up, whatever the byte order of the machine: C7 00 00 00
  // gives U+00C7.
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}
#endif

TEST(Charset, EveryTableAgreesWithIconvAndEveryByteComesBack) {
  for (const Charset set : ByteSets) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<uint8_t>(b);
      all += static_cast<char>(byte);
      // Reads the byte just added, at the end of the growing string. After the loop the string
      // holds all 256 bytes in order for the checks on the whole text.
      const CharAt c = DecodeChar(set, all, all.size() - 1);
      const char32_t expected = IconvChar(set, byte);
      if (expected != Unchecked) {
        // A byte iconv leaves undefined is kept as its escape.
        EXPECT_EQ(c.ch, expected == Invalid ? EscapeBase + byte : expected) << CharsetName(set) << " byte " << b;
      }
      std::string back;
      ASSERT_TRUE(EncodeChar(set, c.ch, back));
      EXPECT_EQ(back, std::string(1, static_cast<char>(byte))) << CharsetName(set) << " byte " << b;
    }
    EXPECT_EQ(Encode(set, Decode(set, all)), all) << CharsetName(set);
    EXPECT_EQ(CharCount(set, all), 256u);
  }
}

TEST(Charset, Utf8ReadsValidTextAndKeepsEveryBrokenByte) {
  const std::string valid = "Caf\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xB8 \xE2\x82\xAC \xF0\x9F\x98\x80";
  EXPECT_EQ(Decode(Charset::Utf8, valid), U"Café При € 😀");
  // Stray continuation, overlong form, surrogate, past U+10FFFF, cut short at the end,
  // bytes that never start a character.
  const std::vector<std::string> broken = {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                           "a\xE2\x82", "\xFE\xFF", "\xC3\x28"};
  for (const std::string& s : broken) {
    const std::u32string chars = Decode(Charset::Utf8, s);
    // Nothing here may be read as a character above ASCII: "a\xE2\x82" gives 'a' and two escapes,
    // and "\xC3\x28" an escape and '('.
    for (char32_t ch : chars) EXPECT_TRUE(ch < 0x80 || IsEscape(ch)) << s;
    EXPECT_EQ(Encode(Charset::Utf8, chars), s);
    EXPECT_EQ(CharCount(Charset::Utf8, s), chars.size());
  }
  // In this order no lead byte is followed by a continuation byte, so each byte from 0x80 up is
  // broken and has to survive as an escape.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Encode(Charset::Utf8, Decode(Charset::Utf8, all)), all);
}

TEST(Charset, CutsCountCharacters) {
  const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
  EXPECT_EQ(CutChars(Charset::Utf8, cyrillic, 3), "\xD0\x9F\xD1\x80\xD0\xB8");
  EXPECT_EQ(CutChars(Charset::Utf8, cyrillic, 10), cyrillic);
  // A broken byte counts as one character, so two characters are three bytes here: two for the
  // letter and one for 0xFF.
  EXPECT_EQ(CutChars(Charset::Utf8, "\xD0\x9F\xFF" "abc", 2), "\xD0\x9F\xFF");
  EXPECT_EQ(CutChars(Charset::Cp866, "\x8F\xE0\xA8", 2), "\x8F\xE0");
}

TEST(Charset, NamesAsGoldedSpellsThemInAnyCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"cp437", "CP437"}, {"IBMPC", "CP437"}, {"ibm437", "CP437"}, {"437", "CP437"},
      {"CP850", "CP850"}, {"cp852", "CP852"}, {"IBM866", "CP866"}, {"866", "CP866"},
      {"koi8", "KOI8-R"}, {"Koi8-R", "KOI8-R"}, {"KOI8-U", "KOI8-U"}, {"latin-1", "ISO-8859-1"},
      {"LATIN1", "ISO-8859-1"}, {"iso-8859-1", "ISO-8859-1"}, {"ISO8859-1", "ISO-8859-1"},
      {"ISO-8859-2", "ISO-8859-2"}, {"iso-8859-5", "ISO-8859-5"}, {"ISO-8859-15", "ISO-8859-15"},
      {"cp1250", "CP1250"}, {"CP1251", "CP1251"}, {"cp1252", "CP1252"}, {"utf8", "UTF-8"},
      {"UTF-8", "UTF-8"}, {"cp1125", "CP1125"}, {"IBM1125", "CP1125"}, {"EBCDIC", ""}, {"", ""}, {"KOI8-RU", ""},
  };
  for (const auto& [name, canonical] : cases) {
    // An empty name in the table stands for no set found. "KOI8-RU" is there because a known name
    // at its start must not be enough for a match.
    const auto set = FindCharset(name);
    EXPECT_EQ(set ? std::string(CharsetName(*set)) : std::string(), canonical) << name;
  }
}

TEST(Charset, Utf8GuessNeedsValidTextWithAMultiByteSequence) {
  // Plain ASCII is valid UTF-8 but answers false, since it reads the same in the other sets and
  // gives no sign of UTF-8.
  const std::pair<std::string, bool> cases[] = {
      {"plain ASCII only", false},
      {"Caf\xC3\xA9", true},
      {std::string(40, 'x') + "Caf\xC3\xA9", true},
      {"Caf\x82 in CP437", false},
      {"Caf\xC3\xA9 then \xFF", false},
      {"ends inside \xD0", false},
      {"\xED\xA0\x80 a surrogate", false},
      {"\xF0\x9F\x98\x80", true},
      {"", false},
      // The one letter across the end of an eight-byte stretch, before the last bytes and
      // between two stretches.
      {"1234567\xC3\xA9", true},
      {"1234567\xC3\xA9 and then some more", true},
      {"1234567\xE2\x82\xAC", true},
      {"1234567\xC3 \xA9 then some more", false},
  };
  for (const auto& [text, utf8] : cases) EXPECT_EQ(IsUtf8Text(text), utf8) << text;
  EXPECT_EQ((LineSets{Charset::Cp437, true}.Of("Caf\xC3\xA9")), Charset::Utf8);
  EXPECT_EQ((LineSets{Charset::Cp437, true}.Of("Caf\x82")), Charset::Cp437);
  // With the flag off there is no guess, and even valid UTF-8 text is read in the set given.
  EXPECT_EQ((LineSets{Charset::Koi8R, false}.Of("Caf\xC3\xA9")), Charset::Koi8R);
}

// The guess on a line's first characters, against cutting by characters and then asking:
// random mixes of ASCII, valid sequences and stray bytes, cut at every count.
TEST(Charset, Utf8PrefixGuessIsTheGuessOfTheCutText) {
  const std::string pieces[] = {"a", " ", "\xC3\xA9", "\xD0\x9F", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80",
                                "\xFF", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\x82", "\xE0\x80\x80"};
  // A fixed seed gives the same texts on each run with the same standard library, so a failure can
  // be repeated.
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), length(0, 40);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Every third round takes only the first six pieces, which are valid. With the whole list a
    // broken piece turns up in nearly every longer text, and the answer true would hardly be
    // tested. Neighbours can also join: "\xC3" before "\x80" makes a valid letter.
    for (size_t n = length(random); n > 0; --n) text += pieces[round % 3 == 0 ? pick(random) % 6 : pick(random)];
    // A round of valid pieces has at most 40 characters, so the counts up to 45 also ask for more
    // than such a text holds.
    for (size_t chars = 0; chars <= 45; ++chars)
      ASSERT_EQ(IsUtf8Prefix(text, chars), IsUtf8Text(CutChars(Charset::Utf8, text, chars))) << text << " " << chars;
  }
}

// The cut by characters and the validity checks, which pass over ASCII and two-byte
// letters eight bytes at a time, against reading the text one character after another:
// random mixes with broken and cut-short sequences, lead bytes C0 and C1, pieces on every
// side of an eight-byte stretch, cut at every count.
TEST(Charset, Utf8CutAndValidityAreCharacterByCharacter) {
  const std::string pieces[] = {"a", " ", "\xC3\xA9", "\xD0\x9F", "\xDF\xBF", "\xC2\x80", "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80", "\x80", "\xBF", "\xFF", "\xC0\xAF", "\xC1\x81", "\xC3",
                                "\xE2\x82", "\xC3\x28", "\xED\xA0\x80"};
  std::mt19937 random(11);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), length(0, 60);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // The first six pieces are ASCII and two-byte letters, with the lowest and the highest of
    // these among them, so every other round stays with what is read eight bytes at a time.
    for (size_t n = length(random); n > 0; --n) text += pieces[round % 2 == 0 ? pick(random) % 6 : pick(random)];
    // The leading 0 makes the index a count of characters: "a\xC3\xA9" gives {0, 1, 3}, so one
    // character ends at byte 1 and two at byte 3.
    std::vector<size_t> ends = {0};  // the byte after each character
    bool valid = true, multiByte = false;
    for (size_t i = 0; i < text.size();) {
      const CharAt c = DecodeChar(Charset::Utf8, text, i);
      valid = valid && !IsEscape(c.ch);
      multiByte = multiByte || c.length > 1;
      ends.push_back(i += c.length);
    }
    // Runs three counts past the last character. The min keeps the expected value at the full
    // length there.
    for (size_t chars = 0; chars <= ends.size() + 2; ++chars)
      ASSERT_EQ(CharsPrefixBytes(Charset::Utf8, text, chars), ends[std::min(chars, ends.size() - 1)])
          << ::testing::PrintToString(text) << " " << chars;
    ASSERT_EQ(IsValidUtf8(text), valid) << ::testing::PrintToString(text);
    ASSERT_EQ(IsUtf8Text(text), valid && multiByte) << ::testing::PrintToString(text);
  }
}

TEST(Charset, KeyCharsFoldCaseAccentsAndYo) {
  // Ё folds to Е, but Й and Ї are letters of their own and stay. One character can add two
  // letters, as ß does with SS, or none, as the dash, the quotes and the lone code DCFF do.
  const std::pair<std::u32string, std::string> cases[] = {
      {U"Тест", "ТЕСТ"}, {U"ТЕСТ", "ТЕСТ"}, {U"ёлка Ёж", "ЕЛКАЕЖ"}, {U"Café, çà!", "CAFECA"},
      {U"Straße", "STRASSE"}, {U"Łódź", "LODZ"}, {U"їжак", "ЇЖАК"}, {U"Й", "Й"}, {U"1–2 «x»", "12X"},
      {U"\xDCFF", ""},
  };
  for (const auto& [text, key] : cases) {
    std::string k;
    for (char32_t ch : text) AppendKeyChar(k, ch);
    EXPECT_EQ(k, key);
  }
}

TEST(Charset, CellsHoldEitherACp437ByteOrAMessageCharacter) {
  EXPECT_EQ(CellGlyph(Cell{0xC4, 0x07}), U'─');
  EXPECT_EQ(CellGlyph(Cell{0x01, 0x07}), U'☺');
  EXPECT_EQ(CellGlyph(MakeCell(UnicodeCellChar(U'Ж'), 0x07)), U'Ж');
  // The same number as in the first check, but marked as a Unicode character: 0xC4 is now Ä and
  // not the line piece of CP437.
  EXPECT_EQ(CellGlyph(MakeCell(UnicodeCellChar(0xC4), 0x07)), U'Ä');
  EXPECT_EQ(ShownGlyph(0x01), U'☺');
  EXPECT_EQ(ShownGlyph(EscapeBase + 0xFF), U'\xFFFD');
}

}  // namespace
}  // namespace kestro::test

namespace kestro::test {
namespace {

TEST(Charset, ALocaleNameEndsInItsSet) {
  // The set is what stands between the dot and an '@', so "@euro" is left out. A name without a
  // dot, or with a set that is not known, gives no value rather than a default.
  const std::pair<const char*, std::optional<Charset>> cases[] = {
      {"ru_RU.KOI8-R", Charset::Koi8R}, {"uk_UA.CP1125", Charset::Cp1125}, {"de_DE.ISO-8859-15@euro", Charset::Iso8859_15},
      {"en_US.UTF-8", Charset::Utf8},   {"ru_RU.cp866", Charset::Cp866},   {"C", std::nullopt},
      {"ru_RU", std::nullopt},          {"xx.EBCDIC", std::nullopt},       {"", std::nullopt},
  };
  for (const auto& [name, set] : cases) EXPECT_EQ(CharsetOfLocaleName(name), set) << name;
}

}  // namespace
}  // namespace kestro::test
