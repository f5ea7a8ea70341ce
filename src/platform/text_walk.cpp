#include "platform/text_walk.h"

#include <utf8proc.h>

#include "platform/set_tables.h"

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

char32_t DecompositionStart(char32_t ch) {
  if (ch < 0xC0 || ch > 0x10FFFF || IsEscape(ch)) return ch;
  utf8proc_int32_t out[8];
  int last = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(ch), out, 8,
                                                     UTF8PROC_DECOMPOSE, &last);
  return n >= 1 && n <= 8 ? static_cast<char32_t>(out[0]) : ch;
}

size_t CellCount(std::string_view text, Charset set) {
  if (!IsMultiByte(set)) return text.size();
  size_t cells = 0;
  TextWalk walk(text, set);
  for (WalkChar c; walk.Next(c);) cells += c.width;
  return cells;
}

const std::array<char32_t, 256>& ByteChars(Charset set) {
  static SetTables<std::array<char32_t, 256>> tables;
  return tables.Of(IsMultiByte(set) ? Charset::Cp437 : set, [](Charset s) {
    std::array<char32_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      // CP437's cells are its bytes.
      t[static_cast<size_t>(b)] =
          s == Charset::Cp437 ? static_cast<char32_t>(b) : DecodeChar(s, std::string_view(&byte, 1), 0).ch;
    }
    return t;
  });
}

namespace {

// The lead bytes a joining character may begin with: any other byte after a character
// ends it without reading what follows. Four-byte characters are all looked at.
const std::array<bool, 256>& JoinerLeads() {
  static const auto leads = [] {
    std::array<bool, 256> t{};
    std::string bytes;
    for (char32_t ch = 0x300; ch < 0x10000; ++ch) {
      if (ch >= 0xD800 && ch <= 0xDFFF) continue;
      if (!JoinsBefore(ch)) continue;
      bytes.clear();
      EncodeChar(Charset::Utf8, ch, bytes);
      t[static_cast<unsigned char>(bytes[0])] = true;
    }
    for (size_t b = 0xF0; b <= 0xF4; ++b) t[b] = true;
    return t;
  }();
  return leads;
}

}  // namespace

bool TextWalk::NextUtf8(WalkChar& c) {
  c.pos = pos_;
  CharAt first = ahead_;
  if (pos_ != aheadAt_) {
    const auto lead = static_cast<unsigned char>(text_[pos_]);
    const auto second = pos_ + 1 < text_.size() ? static_cast<unsigned char>(text_[pos_ + 1]) : 0;
    // The two-byte letters of most scripts without a call.
    if (lead >= 0xC2 && lead <= 0xDF && (second & 0xC0) == 0x80)
      first = {static_cast<char32_t>(((lead & 0x1Fu) << 6) | (second & 0x3Fu)), 2};
    else
      first = DecodeChar(set_, text_, pos_);
  }
  c.ch = first.ch;
  c.length = c.own = first.length;
  c.width = CellWidth(c.ch);
  pos_ += first.length;
  // The marks after the character join it; most characters are followed by none.
  static const std::array<bool, 256>& joinerLeads = JoinerLeads();
  if (pos_ >= text_.size() || !joinerLeads[static_cast<unsigned char>(text_[pos_])]) return true;
  utf8proc_int32_t cluster[8];
  cluster[0] = static_cast<utf8proc_int32_t>(c.ch);
  utf8proc_ssize_t n = 1;
  while (pos_ < text_.size() && joinerLeads[static_cast<unsigned char>(text_[pos_])]) {
    const CharAt next = pos_ == aheadAt_ ? ahead_ : DecodeChar(set_, text_, pos_);
    if (!JoinsBefore(next.ch)) {
      aheadAt_ = pos_;
      ahead_ = next;
      break;
    }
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
