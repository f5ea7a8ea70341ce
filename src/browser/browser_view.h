// The browser's view state, shared by every command handler.
#pragma once

#include <cstdint>

#include "lines/line_list.h"

namespace kestro {

// What the window shows. Three fields decide it: the node on the window's first row, its
// list position and the bar's window row. The rest follows from them, the list and the
// window's height, and is worked out by SetView (browser.h), the one place that writes
// any of them; commands read them freely.
struct BrowserView {
  static constexpr int firstRow = 1;

  // Deciding.
  LineNode* topNode = nullptr;
  int32_t topPosition = 1;  // list position of topNode (1 is the head, separator counted)
  int barRow = 1;           // window row of the bar, 1 to rowsShown

  // Derived.
  LineNode* bottomNode = nullptr;   // the node on the window's last used row
  LineNode* currentNode = nullptr;  // the node on the bar's row; null when that row is empty
  int rowsShown = 0;                // rows in use: the window's height unless the list ends
  int32_t bottomIndex = 0;          // list position of bottomNode
};

}  // namespace kestro
