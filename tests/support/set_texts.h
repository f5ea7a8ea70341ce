// Texts the tests read sets and screens with: a set's name, CP437 cells as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/charset.h"
#include "platform/cp437.h"

namespace kestro {

// The name GoldED+ spells the set with in XLATLOCALSET ("CP866", "KOI8-R", "UTF-8").
inline std::string_view CharsetName(Charset set) {
  switch (set) {
    case Charset::Cp437: return "CP437";
    case Charset::Cp850: return "CP850";
    case Charset::Cp852: return "CP852";
    case Charset::Cp866: return "CP866";
    case Charset::Koi8R: return "KOI8-R";
    case Charset::Koi8U: return "KOI8-U";
    case Charset::Iso8859_1: return "ISO-8859-1";
    case Charset::Iso8859_2: return "ISO-8859-2";
    case Charset::Iso8859_5: return "ISO-8859-5";
    case Charset::Iso8859_15: return "ISO-8859-15";
    case Charset::Cp1250: return "CP1250";
    case Charset::Cp1251: return "CP1251";
    case Charset::Cp1252: return "CP1252";
    case Charset::Cp1125: return "CP1125";
    case Charset::Utf8: break;
  }
  return "UTF-8";
}

inline std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char c : cp437) AppendUtf8(out, Cp437Glyph(c));
  return out;
}

}  // namespace kestro
