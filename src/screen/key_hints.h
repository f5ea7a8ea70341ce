// Keys shown where they act: on the status line and on the bottom frame of a box.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kestro {

class Machine;

// A key and what it does: the key in its own colour, then the word.
struct KeyHint {
  std::string_view key;
  std::string_view word;
};

// On a box's bottom frame from `column` of `row`: " key word " for each hint, a stroke
// of the frame between them. The key takes `keyAttr`, the rest `attr`. Returns the
// column after the last one.
int PutFrameKeys(Machine& m, int row, int column, std::span<const KeyHint> hints, uint8_t attr, uint8_t keyAttr);

}  // namespace kestro
