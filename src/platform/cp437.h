// Code page 437: the glyph of every byte, and the byte of a typed character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestro {

// The Unicode glyph shown for a CP437 byte; control bytes have their PC glyphs.
char32_t Cp437Glyph(uint8_t byte);

// The CP437 byte for a Unicode character (printable range 20h-FFh only), or -1.
int UnicodeToCp437(char32_t ch);

void AppendUtf8(std::string& out, char32_t ch);

}  // namespace kestro
