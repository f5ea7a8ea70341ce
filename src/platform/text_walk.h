// The one walk over a line's characters in its set: drawing, editing, cutting, folding,
// matching and sorting all read characters through it. CP437 goes byte for byte (its
// cells are its bytes); another 8-bit set by its table; UTF-8 by its sequences, a
// combining mark (or another character of no width) taken with the letter before it and
// shown composed (NFC) where Unicode has the composed letter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cell.h"
#include "platform/charset.h"
#include "platform/cp437.h"

namespace kestro {

struct WalkChar {
  size_t pos = 0;      // its first byte in the text
  size_t length = 0;   // its bytes, the marks joined to it included
  char32_t ch = 0;     // CP437: the byte itself; any other set: the character shown
  uint8_t width = 1;   // cells: 2 for a wide character (CJK, emoji, full-width forms)
  uint8_t own = 1;     // its bytes without the marks joined to it
};

// The character each byte of a set of one byte a character is walked as: CP437's byte
// itself, another set's character by its table (U+DC80 plus the byte where it has none).
// Tables made once per set (folds, keys) are made from it.
const std::array<char32_t, 256>& ByteChars(Charset set);

class TextWalk {
 public:
  // From text[from], which begins a character.
  TextWalk(std::string_view text, Charset set, size_t from = 0)
      : text_(text), set_(set), bytes_(IsMultiByte(set) ? nullptr : ByteChars(set).data()), pos_(from) {}
  // The next character; false at the end.
  bool Next(WalkChar& c) {
    if (pos_ >= text_.size()) return false;
    const auto b = static_cast<unsigned char>(text_[pos_]);
    // A set of one byte a character, byte for byte; ASCII in UTF-8 unless a mark may
    // follow it.
    if (bytes_ || (b < 0x80 && (pos_ + 1 == text_.size() || static_cast<unsigned char>(text_[pos_ + 1]) < 0x80))) {
      c.pos = pos_++;
      c.length = c.own = 1;
      c.width = 1;
      c.ch = bytes_ ? bytes_[b] : b;
      return true;
    }
    return NextUtf8(c);
  }
  // Where the next character begins.
  size_t pos() const { return pos_; }
  Charset set() const { return set_; }

 private:
  bool NextUtf8(WalkChar& c);
  std::string_view text_;
  Charset set_;
  const char32_t* bytes_;
  size_t pos_;
  // The character after the last one read, decoded while looking for marks.
  size_t aheadAt_ = static_cast<size_t>(-1);
  CharAt ahead_{0, 1};
};

// The character a walked one stands for in Unicode: CP437's byte read by its table (as
// the other sets' are), any other set's as walked.
inline char32_t UnicodeOf(char32_t walked, Charset set) {
  return set == Charset::Cp437 && walked >= 0x80 ? Cp437Glyph(static_cast<uint8_t>(walked)) : walked;
}
// Whether a UTF-8 character (not a byte read as U+DC80 plus itself) begins at text[pos]:
// how a guess tells a line's set by its first byte past ASCII, without reading the
// character.
inline bool BeginsUtf8Char(std::string_view text, size_t pos) {
  return !IsEscape(DecodeChar(Charset::Utf8, text, pos).ch);
}
// The first character of a text (not empty), as the walk reads it.
inline WalkChar FirstChar(std::string_view text, Charset set) {
  WalkChar c;
  TextWalk(text, set).Next(c);
  return c;
}

// A walked character drawn as its own byte, as Kestro's own cells are: every character
// of CP437, ASCII in every set.
inline bool DrawnAsByte(const WalkChar& c, Charset set) { return set == Charset::Cp437 || c.ch < 0x80; }
// The cell character a walked character is drawn with: its byte, or the character shown.
inline uint32_t CellCharOf(const WalkChar& c, Charset set) {
  return DrawnAsByte(c, set) ? static_cast<uint32_t>(c.ch) : UnicodeCellChar(ShownGlyph(c.ch));
}

// Cells a text takes on the screen, a wide character two.
size_t CellCount(std::string_view text, Charset set);

// Cells a character of a message takes: 2 for a wide one, else 1.
uint8_t CellWidth(char32_t ch);
// A character that joins the one before it: a combining mark, a joiner, a variation
// selector (no width of its own).
bool JoinsBefore(char32_t ch);
// The first character of a character's canonical decomposition (itself when it has
// none): what a decomposed form of it begins with.
char32_t DecompositionStart(char32_t ch);

}  // namespace kestro
