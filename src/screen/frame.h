// The CP437 box-drawing glyphs Kestro's frames are made of, and the frame drawer.
#pragma once

#include <cstdint>
#include <string>

namespace kestro {

class Machine;

namespace glyph {
constexpr uint8_t Horizontal = 0xC4, Vertical = 0xB3, TopLeft = 0xDA, TopRight = 0xBF, BottomLeft = 0xC0,
                  BottomRight = 0xD9, LeftTee = 0xC3, RightTee = 0xB4;
constexpr uint8_t SquareBullet = 0xFE, LightShade = 0xB0, MediumShade = 0xB1, FullBlock = 0xDB;
constexpr uint8_t UpArrow = 0x18, DownArrow = 0x19, UpTriangle = 0x1E, DownTriangle = 0x1F;
}  // namespace glyph

// One row of a frame as text: `left`, `inner` times `fill`, `right`.
std::string FrameRow(uint8_t left, uint8_t fill, uint8_t right, int inner);
// A single-line frame on the cells from (top, left) to (bottom, right), 0-based.
void DrawFrame(Machine& m, int top, int left, int bottom, int right, uint8_t attribute);

}  // namespace kestro
