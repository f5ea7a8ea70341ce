// The character sets a message and its tagline file may be written in. Text stays in the
// message's own bytes everywhere; these functions read characters out of them and make
// bytes of characters, at the edges where text is shown, typed or compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace kestro {

enum class Charset : uint8_t {
  Cp437, Cp850, Cp852, Cp866, Koi8R, Koi8U,
  Iso8859_1, Iso8859_2, Iso8859_5, Iso8859_15,
  Cp1250, Cp1251, Cp1252, Cp1125, Utf8,
};
// The sets of one byte a character come first, UTF-8 last.
constexpr size_t EightBitSets = static_cast<size_t>(Charset::Utf8);
constexpr size_t CharsetCount = EightBitSets + 1;

// The set a name stands for, in any case, with the usual aliases and the spellings of
// locale code sets ("ISO8859-1", "ANSI_X3.4-1968" is none of them); nullopt when unknown.
std::optional<Charset> FindCharset(std::string_view name);

inline bool IsMultiByte(Charset set) { return set == Charset::Utf8; }

// The key bytes of a character typed for a text in `set`: its bytes in that set, CP437
// bytes for the printable glyphs 20h-FFh; false when the set cannot hold it (or it is a
// control), which makes it no key at all.
bool TypedBytes(Charset set, char32_t ch, std::string& out);
// A printable character beyond ASCII: when TypedBytes refuses one, the set lacks it.
bool IsTypedLetter(char32_t ch);

// A byte a set leaves undefined, or a byte of broken UTF-8, is read as a character of its
// own in this block (the lone low surrogates, which no valid text holds) and written back
// as the same byte.
constexpr char32_t EscapeBase = 0xDC80;
inline bool IsEscape(char32_t ch) { return ch >= EscapeBase && ch <= EscapeBase + 0xFF; }

struct CharAt {
  char32_t ch;
  uint8_t length;  // bytes, at least 1
};

// The character that starts at text[pos] (pos < text.size()).
CharAt DecodeChar(Charset set, std::string_view text, size_t pos);
// Appends the character's bytes; false, with nothing appended, when the set has no such
// character. An escape gives back its byte in every set.
bool EncodeChar(Charset set, char32_t ch, std::string& out);

std::u32string Decode(Charset set, std::string_view text);
// Characters the set cannot hold are left out.
std::string Encode(Charset set, std::u32string_view text);

size_t CharCount(Charset set, std::string_view text);
// How many bytes the first `chars` characters of text take.
size_t CharsPrefixBytes(Charset set, std::string_view text, size_t chars);
// The first `chars` characters of text.
inline std::string_view CutChars(Charset set, std::string_view text, size_t chars) {
  // No text has more characters than bytes.
  if (text.size() <= chars) return text;
  return IsMultiByte(set) ? text.substr(0, CharsPrefixBytes(set, text, chars)) : text.substr(0, chars);
}

// The set a locale's name ends in ("ru_RU.KOI8-R", "uk_UA.cp1125@euro"), nullopt when it
// names none Kestro knows.
std::optional<Charset> CharsetOfLocaleName(std::string_view locale);

// No byte above 7Fh: the same characters in every set. Inline, as most lines are ASCII
// and the question is asked of a line at a time: the bytes or-ed together eight at a time,
// the last eight of a text of eight or more read as the eight that end it.
inline bool IsAscii(std::string_view text) {
  const size_t n = text.size();
  uint64_t all = 0, w = 0;
  if (n < 8) {
    for (const char c : text) all |= static_cast<unsigned char>(c);
  } else {
    for (size_t i = 0; i + 8 <= n; i += 8) {
      std::memcpy(&w, text.data() + i, 8);
      all |= w;
    }
    std::memcpy(&w, text.data() + n - 8, 8);
    all |= w;
  }
  return !(all & 0x8080808080808080u);
}
// Valid UTF-8 holding at least one character of more than one byte: the guess for one
// line when no set is named.
bool IsUtf8Text(std::string_view text);
// IsUtf8Text of the first `chars` characters, the text read as UTF-8; when it is, `cut`
// (if given) gets the bytes those characters take.
bool IsUtf8Prefix(std::string_view text, size_t chars, size_t* cut = nullptr);
// Valid UTF-8, ASCII alone included.
bool IsValidUtf8(std::string_view text);

// Which set a line's bytes are read in: the one set named for every line (/CS:), or
// without one a guess for each line by its own bytes, UTF-8 or the fallback set. A line
// carries no set of its own: its bytes always give the same answer, so the line in the
// list, in the undo stack and in a file read back are all read alike.
struct LineSets {
  Charset set = Charset::Cp437;  // the named set, or the guess's fallback
  bool guessed = false;
  Charset Of(std::string_view line) const {
    return guessed && IsUtf8Text(line) ? Charset::Utf8 : set;
  }
  // The sets lines can be in: for tables made once per set.
  bool Holds(Charset s) const { return s == set || (guessed && s == Charset::Utf8); }
};

// What a message character looks like on the screen: control bytes as the PC shows them,
// a character no set defines as the replacement character.
char32_t ShownGlyph(char32_t ch);

}  // namespace kestro
