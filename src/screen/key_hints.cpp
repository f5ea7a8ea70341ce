/*
 * Lays key hints out from left to right with one running column, which becomes the return value. A
 * key of 2 characters and a word of 4 take 9 columns, spaces included; PutCell checks no edge, so
 * the caller must leave room.
 */
#include "screen/key_hints.h"

#include "screen/frame.h"
#include "screen/primitives.h"

namespace kestro {

int PutFrameKeys(Machine& m, int row, int column, std::span<const KeyHint> hints, uint8_t attr, uint8_t keyAttr) {
  bool first = true;
  for (const KeyHint& hint : hints) {
    if (!first) PutCell(m, row, column++, glyph::Horizontal, attr);
    first = false;
    PutCell(m, row, column++, ' ', attr);
    PutText(m, row, column, hint.key, keyAttr);
    column += static_cast<int>(hint.key.size());
    PutCell(m, row, column++, ' ', attr);
    PutText(m, row, column, hint.word, attr);
    column += static_cast<int>(hint.word.size());
    PutCell(m, row, column++, ' ', attr);
  }
  return column;
}

}  // namespace kestro
