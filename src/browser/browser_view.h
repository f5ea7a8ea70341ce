// The browser's view state, shared by every command handler.
#pragma once

#include <cstdint>

#include "lines/line_list.h"

namespace kestro {

constexpr int WindowRows = 18;

struct BrowserView {
  LineNode* topNode = nullptr;
  LineNode* bottomNode = nullptr;
  LineNode* currentNode = nullptr;
  uint8_t firstRow = 1;
  uint8_t rowsShown = 0;
  uint8_t barRow = 1;
  int32_t bottomIndex = 0;  // list position of bottomNode
};

}  // namespace kestro
