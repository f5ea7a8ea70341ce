// The one walk over a line's characters in its set: drawing, editing, cutting, folding,
// matching and sorting all read characters through it. CP437 goes byte for byte (its
// cells are its bytes); another 8-bit set by its table; UTF-8 by its sequences, a
// combining mark (or another character of no width) taken with the letter before it and
// shown composed (NFC) where Unicode has the composed letter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cell.h"
#include "platform/charset.h"

namespace kestro {

struct WalkChar {
  size_t pos = 0;      // its first byte in the text
  size_t length = 0;   // its bytes, the marks joined to it included
  char32_t ch = 0;     // CP437: the byte itself; any other set: the character shown
  uint8_t width = 1;   // cells: 2 for a wide character (CJK, emoji, full-width forms)
};

class TextWalk {
 public:
  TextWalk(std::string_view text, Charset set) : text_(text), set_(set) {}
  // The next character; false at the end.
  bool Next(WalkChar& c);
  Charset set() const { return set_; }

 private:
  std::string_view text_;
  Charset set_;
  size_t pos_ = 0;
};

// The cell character a walked character is drawn with: in CP437 its byte (as Kestro's
// own cells are), in any other set ASCII as its byte and the rest as the character shown.
inline uint32_t CellCharOf(const WalkChar& c, Charset set) {
  return set == Charset::Cp437 || c.ch < 0x80 ? static_cast<uint32_t>(c.ch) : UnicodeCellChar(ShownGlyph(c.ch));
}

// Cells a text takes on the screen, a wide character two.
size_t CellCount(std::string_view text, Charset set);

// Cells a character of a message takes: 2 for a wide one, else 1.
uint8_t CellWidth(char32_t ch);
// A character that joins the one before it: a combining mark, a joiner, a variation
// selector (no width of its own).
bool JoinsBefore(char32_t ch);
// Valid UTF-8 in its composed form (NFC); empty for text that is not valid UTF-8.
std::string ComposedUtf8(std::string_view text);

}  // namespace kestro
