// The Del and Ctrl-Z commands of the browser, and the redraw they share with the
// line editor.
#pragma once

#include <cstdint>

#include "lines/line_list.h"

namespace kestro {

struct Run;

// The position of the bar's line, known from the window without walking the list.
int32_t CurrentLinePosition(const Run& run);
// Redraws the window with `node` on its first row and the bar on it.
void RedrawFrom(Run& run, LineNode* node);
// The same for a caller that knows the node's position, sparing the walk to the head.
void RedrawFrom(Run& run, LineNode* node, int32_t position);

void DeleteLine(Run& run);  // Del; also every save
// `count` lines from the bar's on, each as DeleteLine would take it out (its undo entry,
// the bar on the next line), with the window drawn once instead of once a line.
void DeleteLines(Run& run, size_t count);
void UndoLast(Run& run);    // Ctrl-Z

}  // namespace kestro
