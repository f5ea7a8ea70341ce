#include "platform/text_walk.h"

#include <cstdlib>

#include <utf8proc.h>

namespace kestro {

uint8_t CellWidth(char32_t ch) {
  if (ch < 0x1100 || IsEscape(ch)) return 1;  // no wide character below the Hangul Jamo
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(ch)) == 2 ? 2 : 1;
}

bool JoinsBefore(char32_t ch) {
  if (ch < 0x300 || IsEscape(ch) || ch > 0x10FFFF) return false;
  const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(ch));
  if (p->combining_class != 0) return true;
  switch (p->category) {
    case UTF8PROC_CATEGORY_MN: case UTF8PROC_CATEGORY_ME: return true;
    default: break;
  }
  return ch == 0x200D || (ch >= 0xFE00 && ch <= 0xFE0F);  // the joiner, variation selectors
}

std::string ComposedUtf8(std::string_view text) {
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                          static_cast<utf8proc_ssize_t>(text.size()), &out,
                                          static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE));
  std::string composed;
  if (n >= 0 && out) composed.assign(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
  std::free(out);
  return composed;
}

size_t CellCount(std::string_view text, Charset set) {
  if (!IsMultiByte(set)) return text.size();
  size_t cells = 0;
  TextWalk walk(text, set);
  for (WalkChar c; walk.Next(c);) cells += c.width;
  return cells;
}

bool TextWalk::Next(WalkChar& c) {
  if (pos_ >= text_.size()) return false;
  c.pos = pos_;
  c.width = 1;
  const auto b = static_cast<unsigned char>(text_[pos_]);
  if (set_ == Charset::Cp437 || b < 0x80) {
    // CP437 is its own bytes; ASCII is itself in every set. A mark may still follow in
    // UTF-8.
    c.ch = b;
    c.length = 1;
    ++pos_;
    if (set_ != Charset::Utf8 || pos_ >= text_.size() || static_cast<unsigned char>(text_[pos_]) < 0x80) return true;
  } else {
    const CharAt at = DecodeChar(set_, text_, pos_);
    c.ch = at.ch;
    c.length = at.length;
    pos_ += at.length;
    if (set_ != Charset::Utf8) return true;
    c.width = CellWidth(c.ch);
  }
  // UTF-8: the marks after the character join it.
  utf8proc_int32_t cluster[8] = {static_cast<utf8proc_int32_t>(c.ch)};
  utf8proc_ssize_t n = 1;
  while (pos_ < text_.size()) {
    const CharAt next = DecodeChar(set_, text_, pos_);
    if (!JoinsBefore(next.ch)) break;
    if (n < 8) cluster[n++] = static_cast<utf8proc_int32_t>(next.ch);
    pos_ += next.length;
    c.length += next.length;
  }
  if (n > 1 && !IsEscape(c.ch)) {
    // Shown composed where Unicode has the letter; otherwise the letter alone.
    if (utf8proc_normalize_utf32(cluster, n, static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE)) >= 1)
      c.ch = static_cast<char32_t>(cluster[0]);
  }
  return true;
}

}  // namespace kestro
